// Network lookups through the board's configuration files, read once per run.
#include "gather/network_lookup.hpp"

#include <algorithm>
#include <bit>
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

// The slots of the short words known, and the multiplier that places them.
constexpr int kShortWordBits = 9;
constexpr uint64_t kShortWordSeed = 0x9E3779B97F4A7C15;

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

constexpr uint64_t kSpaces = 0x2020202020202020;

// The position of the first space in `bytes` from `at` on, or `size`:
// eight bytes at a time.
size_t NextSpace(const char* bytes, size_t at, size_t size) {
  constexpr uint64_t kLow = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x8080808080808080;
  for (; at + 8 <= size; at += 8) {
    const uint64_t word = store::name_key::Load64(bytes + at) ^ kSpaces;
    // The lowest byte that was a space has its high bit set; bytes above
    // it may too, never bytes below.
    const uint64_t spaces = (word - kLow) & ~word & kHigh;
    if (spaces != 0)
      return at + static_cast<size_t>(std::countr_zero(spaces)) / 8;
  }
  while (at < size && bytes[at] != ' ') ++at;
  return at;
}

// The area name comes from a log, so it must not reach outside the area
// directory or into a device.
bool NamesFileInAreaDirectory(std::string_view area) {
  if (area == "." || area == "..") return false;
  return area.find_first_of(std::string_view("/\\:\0", 4)) ==
         std::string_view::npos;
}

}  // namespace

bool NetworkLookup::NetConfig::Names(std::string_view area) const {
  if (area.size() > kAreaTextLength) return false;
  // Any field holds the empty name.
  if (area.empty()) return !lengths.empty();
  if (area.find(' ') == std::string_view::npos)
    return new_words.find(area) != std::string::npos;
  // A name with a space may reach into a field's trailing spaces: each
  // field is searched whole.
  char field[kAreaTextLength];
  size_t start = 0;
  for (const uint8_t length : lengths) {
    std::copy_n(fields.data() + start, length, field);
    std::fill(field + length, field + kAreaTextLength, ' ');
    start += length;
    if (std::string_view(field, kAreaTextLength).find(area) !=
        std::string_view::npos) {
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
  // Room for the size expected and one byte more, so that a file of that
  // size takes one read and the one that finds its end.
  auto grow = [this](size_t want, size_t used) {
    auto bigger = std::make_unique_for_overwrite<char[]>(want);
    std::copy_n(config_block_.get(), used, bigger.get());
    config_block_ = std::move(bigger);
    config_block_size_ = want;
  };
  if (config_block_size_ <= size) grow(static_cast<size_t>(size) + 1, 0);
  size_t used = 0;
  for (;;) {
    if (used == config_block_size_) grow(2 * used, used);
    platform::Result<size_t> got =
        file.Read(config_block_.get() + used, config_block_size_ - used);
    if (!got) return got.error();
    if (*got == 0) break;
    used += *got;
  }
  // A trailing piece shorter than a record is not read.
  const size_t records = used / store::kNetConfigRecordLength;
  auto field_of = [this](size_t record) {
    return config_block_.get() + record * store::kNetConfigRecordLength +
           kAreaTextOffset;
  };
  config.lengths.resize(records);
  size_t kept = 0;
  for (size_t r = 0; r < records; ++r) {
    const char* const field = field_of(r);
    size_t length = kAreaTextLength;
    while (length >= 8 &&
           store::name_key::Load64(field + length - 8) == kSpaces)
      length -= 8;
    while (length > 0 && field[length - 1] == ' ') --length;
    config.lengths[r] = static_cast<uint8_t>(length);
    kept += length;
  }
  config.fields.clear();
  config.fields.reserve(kept);
  config.new_words.clear();
  auto name_of = [this](size_t word) { return std::string_view(words_[word]); };
  for (size_t r = 0; r < records; ++r) {
    const char* const field = field_of(r);
    const size_t length = config.lengths[r];
    config.fields.append(field, length);
    for (size_t at = 0; at < length;) {
      if (field[at] == ' ') {
        ++at;
        continue;
      }
      const size_t end = NextSpace(field, at + 1, length);
      const std::string_view word(field + at, end - at);
      at = end;
      ShortWord* known = nullptr;
      if (word.size() <= 8) {
        const uint64_t bytes =
            store::name_key::PartialWord(word.data(), word.size());
        known = &short_words_[((bytes ^ word.size()) * kShortWordSeed) >>
                              (64 - kShortWordBits)];
        if (known->bytes == bytes && known->size == word.size()) continue;
        *known = ShortWord{bytes, word.size()};
      }
      const store::NameKey key(word);
      if (word_index_.Find(key, word, name_of) == store::NameIndex::kNone) {
        word_index_.Insert(key, words_.size());
        words_.emplace_back(word);
        config.new_words.append(word).push_back(' ');
      }
    }
  }
  config.new_words.shrink_to_fit();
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
