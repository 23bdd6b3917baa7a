// Network lookups through the board's configuration files, read once per run.
#include "gather/network_lookup.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "gather/ledger.hpp"
#include "platform/dos_path.hpp"
#include "platform/line_reader.hpp"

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

}  // namespace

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

std::string NetworkLookup::NetConfigPath(int number) const {
  return data_directory_ + "\\" + NetConfigName(number);
}

platform::Status NetworkLookup::LoadNetConfig(platform::InputFile& file,
                                              uint64_t size,
                                              NetConfig& config) {
  auto bytes = ReadWholeFile(file, size);
  if (!bytes) return bytes.error();
  config.bytes = std::move(*bytes);
  // A trailing piece shorter than a record is not read.
  config.records = config.bytes.size() / store::kNetConfigRecordLength;
  return platform::Status::Ok();
}

bool NetworkLookup::MayHaveNetConfig(int number) {
  if (!std::exchange(data_listed_, true)) {
    auto names = fs_.ListDirectory(data_directory_);
    if (names) {
      for (std::string& name : *names) name = platform::AsciiUpper(name);
      data_names_ = std::move(*names);
    }
  }
  if (!data_names_) return true;
  const std::string wanted = platform::AsciiUpper(NetConfigName(number));
  return std::find(data_names_->begin(), data_names_->end(), wanted) !=
         data_names_->end();
}

std::string NetworkLookup::NetFilePath(std::string_view area) const {
  return area_directory_ + "\\" + std::string(area) + kAreaNetworkSuffix;
}

platform::Status NetworkLookup::ReachNetConfig(int number) {
  NetConfig& config = net_configs_[static_cast<size_t>(number - 1)];
  if (config.reached) return platform::Status::Ok();
  // A file the listing does not hold in any letter case is missing, and
  // passed over without a look.
  if (!MayHaveNetConfig(number)) {
    config.reached = true;
    return platform::Status::Ok();
  }
  const std::string path = NetConfigPath(number);
  // Opened first: the open file tells its size. Only a file that cannot be
  // opened, or does not tell, is looked at by its name.
  auto file = fs_.OpenInput(path);
  std::optional<uint64_t> size;
  if (file) size = (*file)->OpenedSize();
  if (!size) {
    auto named = fs_.FileSize(path);
    if (!named) return named.error();
    if (!named->has_value()) {
      config.reached = true;  // gone since the listing
      return platform::Status::Ok();
    }
    if (**named != 0 && !file) return file.error();
    size = **named;
  }
  if (*size == 0) {
    if (file) file->reset();
    // Nothing is lost when a power cut brings it back: the next run
    // deletes it again.
    if (platform::Status removed = fs_.Discard(path); !removed) return removed;
    if (data_names_) {
      std::erase(*data_names_, platform::AsciiUpper(NetConfigName(number)));
    }
  } else if (platform::Status loaded = LoadNetConfig(**file, *size, config);
             !loaded) {
    return loaded;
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
    if (config.Names(area)) network = number;
  }
  area_networks_.emplace(std::string(area), network);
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
  auto file = fs_.OpenInput(NetFilePath(area));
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
