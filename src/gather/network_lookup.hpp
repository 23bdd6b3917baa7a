// Which network an echo area belongs to, from the board's network
// configuration: dbnetcfg.1 to dbnetcfg.99 in the data directory for inbound
// traffic, and for outbound traffic the area's own ".NET" file in the area
// directory together with networks.lst. Each file is read once per run, the
// first time a lookup needs it, and lookups are answered from memory; only
// an area whose name holds a space, which may stand anywhere in a record,
// has the configuration files that it reaches read again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

  // What a lookup needs of one configuration file; nothing until reached.
  // Most areas hold no space, and such an area stands in a field only
  // inside one of its words: those are kept once, in words_, after the
  // words of the lower files, so that a lookup searches a few KiB instead
  // of every record.
  struct NetConfig {
    bool reached = false;
    size_t records = 0;
    // Where the words that this file adds to words_ end.
    size_t words_end = 0;
  };

  // The words in words_, each once: open addressing over slots that hold a
  // word's first eight bytes, its length and where it is in words_.
  class KnownWords {
   public:
    struct Slot {
      uint64_t head = 0;
      uint32_t size = 0;  // 0: free
      uint32_t at = 0;
    };
    // Where the slots and the text are, kept apart from the object while a
    // file's words are looked up, so that they stay in registers; taken
    // again after each Insert.
    struct View {
      const Slot* slots;
      size_t mask;
      int shift;
      const char* text;
      // Whether the `size` bytes at `word`, of which `head` holds the first
      // eight (zero-padded), are known.
      bool Has(const char* word, uint32_t size, uint64_t head) const;
    };

    KnownWords() { Allocate(kInitialBits); }
    View Look(const std::string& text) const {
      return View{slots_.get(), (size_t{1} << bits_) - 1, 64 - bits_,
                  text.data()};
    }
    // Makes a word known that is not: the `size` bytes at `at` in `text`,
    // `head` their first eight.
    void Insert(uint32_t size, uint64_t head, const std::string& text,
                uint32_t at);

   private:
    static constexpr int kInitialBits = 11;
    void Allocate(int bits);
    std::unique_ptr<Slot[]> slots_;  // 2^bits_ of them, at most half used
    int bits_ = 0;
    size_t used_ = 0;
  };

  std::string NetConfigPath(int number) const;
  // Whether dbnetcfg.`number` may be in the data directory: false only when
  // the directory's listing holds no name like it.
  [[nodiscard]] bool MayHaveNetConfig(int number);
  // Reads the file that `file` opened, of about `size` bytes, into
  // config_block_; the number of whole records there.
  [[nodiscard]] platform::Result<size_t> ReadNetConfig(
      platform::InputFile& file, uint64_t size);
  // Whether a record of dbnetcfg.`number` holds `area`, read again for it.
  [[nodiscard]] platform::Result<bool> RecordsName(int number,
                                                   std::string_view area);
  // Reads the file that `file` opened, of `size` bytes, into `config`.
  [[nodiscard]] platform::Status LoadNetConfig(platform::InputFile& file,
                                               uint64_t size,
                                               NetConfig& config);
  std::string NetFilePath(std::string_view area) const;
  // Appends a word met for the first time to words_ and makes it known.
  void AddWord(const char* word, uint32_t size, uint64_t head);
  [[nodiscard]] platform::Status ReachNetConfig(int number);
  [[nodiscard]] platform::Result<std::optional<std::string>> ConfirmFromFile(
      std::string_view area);
  [[nodiscard]] platform::Status LoadNetworkList();

  platform::FileSystem& fs_;
  std::string data_directory_;
  std::string area_directory_;
  std::array<NetConfig, kLastNetConfig> net_configs_;
  // The words of the fields of the files reached so far, each once and
  // followed by a space, in the order of the files reached; a word whose
  // bytes stand the same in the record before is left out, as it lies
  // inside one of that record's words.
  std::string words_;
  KnownWords known_words_;
  // The reading block of the configuration files, one for all of them.
  std::unique_ptr<char[]> config_block_;
  size_t config_block_size_ = 0;
  // The names the data directory holds, in capitals, once listed; nothing
  // when it could not be listed (each file is then looked for by its name).
  std::optional<std::unordered_set<std::string>> listed_names_;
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
