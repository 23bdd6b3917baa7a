// Which network an echo area belongs to, from the board's network
// configuration: dbnetcfg.1 to dbnetcfg.99 in the data directory for inbound
// traffic, and for outbound traffic the area's own ".NET" file in the area
// directory together with networks.lst. Each file is read once per run, the
// first time a lookup needs it, and lookups are answered from memory.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "store/types.hpp"

namespace zorvikan::gather {

class NetworkLookup {
 public:
  static constexpr int kLastNetConfig = 99;

  NetworkLookup(platform::FileSystem& fs, const store::SysPathsRecord& paths);
  // Ends the reading ahead.
  ~NetworkLookup();
  NetworkLookup(const NetworkLookup&) = delete;
  NetworkLookup& operator=(const NetworkLookup&) = delete;

  // Starts reading dbnetcfg.1 to dbnetcfg.99 ahead, on a thread of the file
  // system's where it has one, so that the first lookups of a run find the
  // files read rather than wait for each in turn. What lookups do and give
  // stays as it was: a file is taken when a lookup first reaches it (an
  // empty one deleted then, not before), and a file that could not be read
  // ahead is read then, its error (if it has one still) given then.
  // From then on, each area that NetworkOfArea is asked for has its ".NET"
  // file read ahead too, for ConfirmedNetwork, which reads a file again
  // when it was not read ahead (or not yet) under the same name.
  void ReadAhead();

  // The lowest n whose dbnetcfg.n has a record whose AreaText (84 bytes at
  // offset 8 of each 92-byte record) contains `area` (exactly, anywhere);
  // nothing when no file does. Files are reached in order: a missing one is
  // passed over and not created, an empty one is deleted when first reached.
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
  // Every area that a run meets is looked for in each file up to the one
  // that names it; `pairs` marks the pairs of adjacent bytes that occur in
  // the fields, so that a file that lacks a pair of the area's is passed over
  // without a search.
  struct NetConfig {
    bool reached = false;
    size_t records = 0;
    std::string bytes;            // the file's records
    std::vector<uint64_t> pairs;  // 65,536 bits once reached, if it has any

    // False when the fields lack a pair of adjacent bytes of `area`.
    bool MayName(std::string_view area) const;
    // Whether a field contains `area`.
    bool Names(std::string_view area) const;
  };

  // What the reading ahead found of one file, once `done`.
  struct AheadFile {
    enum class Found { Missing, Empty, Read, Failed };
    std::atomic<bool> done = false;
    Found found = Found::Failed;
    NetConfig config;  // when Read
  };
  struct Ahead {
    std::array<AheadFile, kLastNetConfig> files;
    std::atomic<bool> stop = false;
    std::atomic<uint64_t> held = 0;  // the bytes of the files read ahead
    std::vector<std::unique_ptr<platform::FileSystem::Aside>> work;
  };
  // The most bytes of configuration files read ahead; the files beyond are
  // read when a lookup reaches them, so that files no lookup reaches cost
  // no more memory than a few of the usual size.
  static constexpr uint64_t kMostConfigAhead = uint64_t{16} << 20;
  // The threads that read ahead, each every so many files.
  static constexpr int kReadersAhead = 3;
  // The ".NET" files read ahead, by the area as ConfirmedNetwork takes it.
  struct NetFilesAhead {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;  // guarded by mutex, as the rest
    bool waiting = false;
    bool stop = false;
    NameMap<std::string> read;
    size_t held = 0;  // the bytes of the files in `read`
    std::unique_ptr<platform::FileSystem::Aside> work;
  };
  // A ".NET" file larger than this is left to be read when asked for.
  static constexpr size_t kLargestNetFileAhead = size_t{64} << 10;
  // The most bytes of ".NET" files held read ahead at once; the files
  // beyond are read when asked for.
  static constexpr size_t kMostHeldAhead = size_t{4} << 20;

  std::string NetConfigPath(int number) const;
  // Reads a file of `size` bytes into `config`.
  [[nodiscard]] platform::Status LoadNetConfig(const std::string& path,
                                               uint64_t size,
                                               NetConfig& config);
  // Reads files first, first + kReadersAhead, ...
  void ReadFilesAhead(Ahead& ahead, int first);
  void ReadNetFilesAhead(NetFilesAhead& ahead);
  // The ".NET" file of `area` (trimmed), whole, or nothing when it cannot be
  // read or is too large; read through `block`.
  std::optional<std::string> ReadNetFile(const std::string& area,
                                         std::vector<char>& block);
  std::string NetFilePath(std::string_view area) const;
  [[nodiscard]] platform::Status ReachNetConfig(int number);
  [[nodiscard]] platform::Result<std::optional<std::string>> ConfirmFromFile(
      std::string_view area);
  [[nodiscard]] platform::Status LoadNetworkList();

  platform::FileSystem& fs_;
  std::string data_directory_;
  std::string area_directory_;
  std::array<NetConfig, kLastNetConfig> net_configs_;
  NameMap<std::optional<int>> area_networks_;
  // Keyed by the area exactly as asked for (spaces around it removed): two
  // spellings of one area may name two files, since a file spelled exactly
  // so wins over one that differs in case.
  NameMap<std::optional<std::string>> confirmed_;
  std::optional<std::vector<std::string>> network_list_;
  // The reading block of the ".NET" files, one for all of them.
  std::unique_ptr<char[]> line_block_;
  // The areas whose ".NET" files were asked to be read ahead.
  NameMap<bool> net_files_asked_;
  // Last: the reading ahead ends before what it uses goes.
  std::unique_ptr<NetFilesAhead> net_files_ahead_;
  std::unique_ptr<Ahead> ahead_;
};

}  // namespace zorvikan::gather
