// Network lookups through the board's configuration files, read once per run.
#include "gather/network_lookup.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <thread>

#include "gather/ledger.hpp"
#include "platform/line_reader.hpp"
#include "platform/memory_file.hpp"

namespace zorvikan::gather {
namespace {

constexpr size_t kAreaTextOffset = 8;
constexpr size_t kAreaTextLength = 84;
static_assert(kAreaTextOffset + kAreaTextLength ==
              store::kNetConfigRecordLength);

constexpr char kNetworkList[] = "networks.lst";
constexpr char kAreaNetworkSuffix[] = ".NET";
// networks.lst marks the networks whose outbound traffic is tallied with this
// character in the column after the one that follows the id.
constexpr char kTalliedMark = '4';

std::string NetConfigName(int number) {
  char digits[4];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  return "dbnetcfg." + std::string(digits, end);
}

// The area name comes from a log, so it must not reach outside the area
// directory or into a device.
bool NamesFileInAreaDirectory(std::string_view area) {
  if (area == "." || area == "..") return false;
  return area.find_first_of(std::string_view("/\\:\0", 4)) ==
         std::string_view::npos;
}

// Reads straight into the string, with room for `expected` bytes and one
// more, so that a file of the size expected takes one read and the one that
// finds its end.
platform::Result<std::string> ReadWholeFile(platform::InputFile& file,
                                            uint64_t expected) {
  std::string bytes(static_cast<size_t>(expected) + 1, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(2 * bytes.size());
    platform::Result<size_t> got =
        file.Read(bytes.data() + used, bytes.size() - used);
    if (!got) return got.error();
    if (*got == 0) break;
    used += *got;
  }
  bytes.resize(used);
  return bytes;
}

constexpr size_t kPairWords = 65536 / 64;

size_t PairOf(char first, char second) {
  return size_t{static_cast<unsigned char>(first)} << 8 |
         static_cast<unsigned char>(second);
}

uint64_t Load64(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void SetBit(uint64_t* bits, size_t bit) {
  bits[bit / 64] |= uint64_t{1} << (bit % 64);
}

bool HasBit(const uint64_t* bits, size_t bit) {
  return (bits[bit / 64] >> (bit % 64) & 1) != 0;
}

}  // namespace

bool NetworkLookup::NetConfig::MayName(std::string_view area) const {
  if (records == 0) return false;
  // A name of one byte has no pair: such a file is searched.
  for (size_t i = 0; i + 1 < area.size(); ++i) {
    if (!HasBit(pairs.data(), PairOf(area[i], area[i + 1]))) return false;
  }
  return true;
}

bool NetworkLookup::NetConfig::Names(std::string_view area) const {
  if (area.size() > kAreaTextLength) return false;
  // One search through all the records: a match counts when it lies inside
  // one record's AreaText.
  const std::string_view all(bytes.data(),
                             records * store::kNetConfigRecordLength);
  for (size_t at = all.find(area); at != std::string_view::npos;
       at = all.find(area, at + 1)) {
    const size_t in_record = at % store::kNetConfigRecordLength;
    if (in_record >= kAreaTextOffset &&
        in_record + area.size() <= store::kNetConfigRecordLength) {
      return true;
    }
  }
  return false;
}

NetworkLookup::NetworkLookup(platform::FileSystem& fs,
                             const store::SysPathsRecord& paths)
    : fs_(fs),
      data_directory_(paths.Path(store::kDataDirectoryField)),
      area_directory_(paths.Path(store::kAreaDirectoryField)) {}

NetworkLookup::~NetworkLookup() {
  std::vector<platform::FileSystem::Aside*> works;
  if (net_files_ahead_) {
    {
      std::lock_guard lock(net_files_ahead_->mutex);
      net_files_ahead_->stop = true;
    }
    net_files_ahead_->wake.notify_one();
    if (net_files_ahead_->work) works.push_back(net_files_ahead_->work.get());
  }
  if (ahead_) {
    ahead_->stop = true;
    for (const auto& work : ahead_->work) works.push_back(work.get());
  }
  for (platform::FileSystem::Aside* work : works) {
    try {
      (void)work->Wait();
    } catch (...) {  // NOLINT(bugprone-empty-catch): nothing was taken from it
    }
  }
}

std::string NetworkLookup::NetConfigPath(int number) const {
  return data_directory_ + "\\" + NetConfigName(number);
}

platform::Status NetworkLookup::LoadNetConfig(const std::string& path,
                                              uint64_t size,
                                              NetConfig& config) {
  auto file = fs_.OpenInput(path);
  if (!file) return file.error();
  auto bytes = ReadWholeFile(**file, size);
  if (!bytes) return bytes.error();
  config.bytes = std::move(*bytes);
  // A trailing piece shorter than a record is not read.
  config.records = config.bytes.size() / store::kNetConfigRecordLength;
  if (config.records > 0) config.pairs.assign(kPairWords, 0);
  uint64_t* bits = config.pairs.data();
  for (size_t r = 0; r < config.records; ++r) {
    const char* text = config.bytes.data() + r * store::kNetConfigRecordLength +
                       kAreaTextOffset;
    // Fields are mostly padding spaces at the end: their pairs are set
    // once, the rest one by one.
    size_t end = kAreaTextLength;
    constexpr uint64_t kSpaces = 0x2020202020202020;
    while (end >= 8 && Load64(text + end - 8) == kSpaces) end -= 8;
    while (end > 0 && text[end - 1] == ' ') --end;
    for (size_t i = 0; i + 1 < end; ++i)
      SetBit(bits, PairOf(text[i], text[i + 1]));
    if (end > 0 && end < kAreaTextLength)
      SetBit(bits, PairOf(text[end - 1], ' '));
    if (end + 1 < kAreaTextLength) SetBit(bits, PairOf(' ', ' '));
  }
  return platform::Status::Ok();
}

void NetworkLookup::ReadAhead() {
  if (ahead_) return;
  auto ahead = std::make_unique<Ahead>();
  Ahead& files = *ahead;
  ahead->work.reserve(kReadersAhead);
  for (int first = 1; first <= kReadersAhead; ++first) {
    // A reader that cannot be started leaves its files to the lookups.
    std::unique_ptr<platform::FileSystem::Aside> work;
    try {
      work = fs_.RunAside([this, &files, first] {
        ReadFilesAhead(files, first);
        return platform::Status::Ok();
      });
    } catch (...) {  // NOLINT(bugprone-empty-catch): no reader then
    }
    if (!work) {
      for (int number = first; number <= kLastNetConfig;
           number += kReadersAhead) {
        files.files[static_cast<size_t>(number - 1)].done = true;
      }
      continue;
    }
    ahead->work.push_back(std::move(work));
  }
  ahead_ = std::move(ahead);

  auto net_files = std::make_unique<NetFilesAhead>();
  NetFilesAhead& net = *net_files;
  bool here = false;
  try {
    // This reader waits for areas to be asked for, which only this thread
    // asks: run here (by a file system without threads), it returns, and
    // nothing is queued for it.
    const std::thread::id caller = std::this_thread::get_id();
    net_files->work = fs_.RunAside([this, &net, &here, caller] {
      if (std::this_thread::get_id() == caller) {
        here = true;  // only then: `here` goes when ReadAhead returns
      } else {
        ReadNetFilesAhead(net);
      }
      return platform::Status::Ok();
    });
  } catch (...) {
    return;  // the ".NET" files are read when asked for
  }
  if (!here) net_files_ahead_ = std::move(net_files);
}

std::string NetworkLookup::NetFilePath(std::string_view area) const {
  return area_directory_ + "\\" + std::string(area) + kAreaNetworkSuffix;
}

std::optional<std::string> NetworkLookup::ReadNetFile(
    const std::string& area, std::vector<char>& block) {
  try {
    auto file = fs_.OpenInput(NetFilePath(area));
    if (!file) return std::nullopt;
    // One block for all the files; each keeps only its own bytes.
    block.resize(kLargestNetFileAhead + 1);
    size_t used = 0;
    while (used < block.size()) {
      auto got = (*file)->Read(block.data() + used, block.size() - used);
      if (!got) return std::nullopt;
      if (*got == 0) break;
      used += *got;
    }
    if (used > kLargestNetFileAhead) return std::nullopt;
    return std::string(block.data(), used);
  } catch (...) {  // left for the lookup to meet
    return std::nullopt;
  }
}

// Reads the files of the areas queued, until told to stop; what it cannot
// read is left for ConfirmedNetwork to read.
void NetworkLookup::ReadNetFilesAhead(NetFilesAhead& ahead) {
  std::vector<char> block;
  std::unique_lock lock(ahead.mutex);
  for (;;) {
    while (ahead.queue.empty() && !ahead.stop) {
      ahead.waiting = true;
      ahead.wake.wait(lock);
      ahead.waiting = false;
    }
    if (ahead.stop) return;
    const std::string area = std::move(ahead.queue.front());
    ahead.queue.pop_front();
    if (ahead.held >= kMostHeldAhead) continue;
    lock.unlock();
    std::optional<std::string> bytes = ReadNetFile(area, block);
    lock.lock();
    if (bytes && ahead.held + bytes->size() <= kMostHeldAhead) {
      try {
        const size_t size = bytes->size();
        if (ahead.read.emplace(area, std::move(*bytes)).second)
          ahead.held += size;
      } catch (const std::bad_alloc&) {  // NOLINT(bugprone-empty-catch)
      }
    }
  }
}

// Only reads: whatever it meets (a missing file, an error, no memory) is
// left for the lookup that reaches the file to meet again.
void NetworkLookup::ReadFilesAhead(Ahead& ahead, int first) {
  using Found = AheadFile::Found;
  for (int number = first; number <= kLastNetConfig; number += kReadersAhead) {
    AheadFile& file = ahead.files[static_cast<size_t>(number - 1)];
    if (!ahead.stop) {
      try {
        const std::string path = NetConfigPath(number);
        auto size = fs_.FileSize(path);
        if (size && !size->has_value()) {
          file.found = Found::Missing;
        } else if (size && **size == 0) {
          file.found = Found::Empty;
        } else if (size &&
                   ahead.held.fetch_add(**size) + **size <= kMostConfigAhead) {
          file.found = LoadNetConfig(path, **size, file.config) ? Found::Read
                                                                : Found::Failed;
        }  // else Failed, as it starts: left for the lookup to read
      } catch (...) {
        // Met again, and thrown then, by the lookup that reaches the file.
        file.found = Found::Failed;
      }
    }
    file.done.store(true, std::memory_order_release);
    file.done.notify_one();
  }
}

platform::Status NetworkLookup::ReachNetConfig(int number) {
  NetConfig& config = net_configs_[static_cast<size_t>(number - 1)];
  if (config.reached) return platform::Status::Ok();
  if (ahead_) {
    AheadFile& ahead = ahead_->files[static_cast<size_t>(number - 1)];
    ahead.done.wait(false, std::memory_order_acquire);
    switch (ahead.found) {
      case AheadFile::Found::Missing:
        config.reached = true;
        return platform::Status::Ok();
      case AheadFile::Found::Read:
        config = std::move(ahead.config);
        config.reached = true;
        return platform::Status::Ok();
      case AheadFile::Found::Empty:
        // Looked at again before it is deleted: it may have been filled
        // since.
      case AheadFile::Found::Failed:
        break;  // read now, as without reading ahead
    }
  }
  const std::string path = NetConfigPath(number);
  auto size = fs_.FileSize(path);
  if (!size) return size.error();
  if (size->has_value() && **size == 0) {
    // Nothing is lost when a power cut brings it back: the next run
    // deletes it again.
    if (platform::Status removed = fs_.Discard(path); !removed) return removed;
  } else if (size->has_value()) {
    if (platform::Status loaded = LoadNetConfig(path, **size, config);
        !loaded) {
      return loaded;
    }
  }
  config.reached = true;
  return platform::Status::Ok();
}

platform::Result<std::optional<int>> NetworkLookup::NetworkOfArea(
    std::string_view area) {
  if (auto known = area_networks_.find(area); known != area_networks_.end()) {
    return known->second;
  }
  std::optional<int> network;
  for (int number = 1; number <= kLastNetConfig && !network; ++number) {
    if (platform::Status reached = ReachNetConfig(number); !reached) {
      return reached.error();
    }
    const NetConfig& config = net_configs_[static_cast<size_t>(number - 1)];
    if (config.MayName(area) && config.Names(area)) network = number;
  }
  area_networks_.emplace(std::string(area), network);
  if (net_files_ahead_) {
    // The ".NET" file that the packet logs' lookup of the area will read.
    const std::string_view trimmed = store::TrimSpaces(area);
    if (NamesFileInAreaDirectory(trimmed) &&
        net_files_asked_.emplace(std::string(trimmed), true).second) {
      bool wake = false;
      {
        std::lock_guard lock(net_files_ahead_->mutex);
        net_files_ahead_->queue.emplace_back(trimmed);
        wake = net_files_ahead_->waiting;
      }
      if (wake) net_files_ahead_->wake.notify_one();
    }
  }
  return network;
}

platform::Status NetworkLookup::LoadNetworkList() {
  if (network_list_) return platform::Status::Ok();
  auto lines = ReadListing(fs_, data_directory_ + "\\" + kNetworkList);
  if (!lines) return lines.error();
  network_list_ = std::move(*lines);
  return platform::Status::Ok();
}

platform::Result<std::optional<std::string>> NetworkLookup::ConfirmFromFile(
    std::string_view area) {
  const std::string path = NetFilePath(area);
  std::string bytes_ahead;
  std::unique_ptr<platform::InputFile> read_ahead;
  if (net_files_ahead_) {
    std::lock_guard lock(net_files_ahead_->mutex);
    if (auto found = net_files_ahead_->read.find(area);
        found != net_files_ahead_->read.end()) {
      bytes_ahead = std::move(found->second);
      net_files_ahead_->held -= bytes_ahead.size();
      net_files_ahead_->read.erase(found);
      read_ahead =
          std::make_unique<platform::MemoryInputFile>(bytes_ahead, path);
    }
  }
  platform::Result<std::unique_ptr<platform::InputFile>> file =
      read_ahead ? std::move(read_ahead) : fs_.OpenInput(path);
  if (!file) return file.error();
  if (!line_block_) {
    line_block_ = std::make_unique_for_overwrite<char[]>(
        platform::LineReader::kFirstBlock);
  }
  platform::LineReader reader(**file, line_block_.get(),
                              platform::LineReader::kFirstBlock);
  for (;;) {
    auto line = reader.Next();
    if (!line) return line.error();
    if (!*line) return std::optional<std::string>();
    const std::string_view text = **line;
    // Every "=" offers the text before it; a listed id that networks.lst
    // does not mark ends the line.
    for (size_t equals = text.find('='); equals != std::string_view::npos;
         equals = text.find('=', equals + 1)) {
      if (platform::Status loaded = LoadNetworkList(); !loaded) {
        return loaded.error();
      }
      const std::string_view candidate = text.substr(0, equals);
      const auto listed = std::find_if(
          network_list_->begin(), network_list_->end(),
          [candidate](const std::string& entry) {
            return !candidate.empty() && entry.starts_with(candidate);
          });
      if (listed == network_list_->end()) continue;
      const size_t mark = candidate.size() + 1;
      if (listed->size() > mark && (*listed)[mark] == kTalliedMark) {
        return std::optional<std::string>(candidate);
      }
      break;
    }
  }
}

platform::Result<std::optional<std::string_view>>
NetworkLookup::ConfirmedNetwork(std::string_view area) {
  area = store::TrimSpaces(area);
  if (!NamesFileInAreaDirectory(area)) return std::optional<std::string_view>();
  auto known = confirmed_.find(area);
  if (known == confirmed_.end()) {
    auto network = ConfirmFromFile(area);
    if (!network) return network.error();
    known = confirmed_.emplace(std::string(area), std::move(*network)).first;
  }
  if (!known->second) return std::optional<std::string_view>();
  return std::optional<std::string_view>(*known->second);
}

}  // namespace zorvikan::gather
