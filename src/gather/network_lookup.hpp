// Which network an echo area belongs to, from the board's network
// configuration: dbnetcfg.1 to dbnetcfg.99 in the data directory for inbound
// traffic, and for outbound traffic the area's own ".NET" file in the area
// directory together with networks.lst. Each file is read once per run, the
// first time a lookup needs it, and lookups are answered from memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "store/name_key.hpp"
#include "store/types.hpp"

namespace zorvikan::gather {

class NetworkLookup {
 public:
  static constexpr int kLastNetConfig = 99;

  NetworkLookup(platform::FileSystem& fs, const store::SysPathsRecord& paths);
  NetworkLookup(const NetworkLookup&) = delete;
  NetworkLookup& operator=(const NetworkLookup&) = delete;

  // The lowest n whose dbnetcfg.n has a record whose AreaText (84 bytes at
  // offset 8 of each 92-byte record) contains `area` (exactly, anywhere);
  // nothing when no file does. Files are reached in order: a missing one is
  // passed over and not created, an empty one is deleted when first reached.
  // Which of them are there is read from one listing of the data directory,
  // taken when the first file is reached.
  [[nodiscard]] platform::Result<std::optional<int>> NetworkOfArea(
      std::string_view area);

  // The network id that confirms outbound traffic of `area` (leading and
  // trailing spaces removed): the text before some "=" of a line of the
  // area's ".NET" file that networks.lst marks with "4". Nothing when no id
  // is confirmed, and, without opening any file, when the area cannot name a
  // file inside the area directory. A missing ".NET" file, or a missing
  // networks.lst when a candidate id is to be checked, is error 53. The view
  // stays valid as long as this object.
  [[nodiscard]] platform::Result<std::optional<std::string_view>>
  ConfirmedNetwork(std::string_view area);

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  template <typename Value>
  using NameMap =
      std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

  // The AreaText fields of one configuration file; nothing until reached.
  // Most areas hold no space, and such an area stands in a field only
  // inside one of its words: those are kept once, in the lowest file that
  // has them, so that a lookup reads a few KiB instead of every record.
  struct NetConfig {
    bool reached = false;
    // The words (runs of bytes other than spaces) of the fields that no
    // lower file has, each followed by a space.
    std::string new_words;
    // Each record's field without its trailing spaces, and its length.
    std::string fields;
    std::vector<uint8_t> lengths;

    // Whether a field contains `area`.
    bool Names(std::string_view area) const;
  };

  std::string NetConfigPath(int number) const;
  // Whether dbnetcfg.`number` may be in the data directory: false only when
  // the directory's listing holds no name like it.
  [[nodiscard]] bool MayHaveNetConfig(int number);
  // Reads the file that `file` opened, of `size` bytes, into `config`.
  [[nodiscard]] platform::Status LoadNetConfig(platform::InputFile& file,
                                               uint64_t size,
                                               NetConfig& config);
  std::string NetFilePath(std::string_view area) const;
  [[nodiscard]] platform::Status ReachNetConfig(int number);
  [[nodiscard]] platform::Result<std::optional<std::string>> ConfirmFromFile(
      std::string_view area);
  [[nodiscard]] platform::Status LoadNetworkList();

  platform::FileSystem& fs_;
  std::string data_directory_;
  std::string area_directory_;
  std::array<NetConfig, kLastNetConfig> net_configs_;
  // Every word of the files reached so far, once.
  std::vector<std::string> words_;
  store::NameIndex word_index_;
  // Words of up to eight bytes known to be in words_, by their bytes: the
  // fields of a file mostly repeat a few short words.
  struct ShortWord {
    uint64_t bytes = 0;
    size_t size = 0;  // 0: none
  };
  std::array<ShortWord, 512> short_words_{};
  // The reading block of the configuration files, one for all of them.
  std::unique_ptr<char[]> config_block_;
  size_t config_block_size_ = 0;
  // The names in the data directory, upper-cased, once listed; nothing when
  // it could not be listed (each file is then looked for by its name).
  std::optional<std::vector<std::string>> data_names_;
  bool data_listed_ = false;
  NameMap<std::optional<int>> area_networks_;
  // Keyed by the area exactly as asked for (spaces around it removed): two
  // spellings of one area may name two files, since a file spelled exactly
  // so wins over one that differs in case.
  NameMap<std::optional<std::string>> confirmed_;
  std::optional<std::vector<std::string>> network_list_;
  // The reading block of the ".NET" files, one for all of them.
  std::unique_ptr<char[]> line_block_;
};

}  // namespace zorvikan::gather
