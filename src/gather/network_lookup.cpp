// Network lookups through the board's configuration files, read once per run.
#include "gather/network_lookup.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <utility>

#include "gather/ledger.hpp"
#include "platform/dos_path.hpp"
#include "platform/find_byte.hpp"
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

// Room after the bytes read from a configuration file, so that the last
// field's last word is loaded eight bytes at a time like any other.
constexpr size_t kBlockSlack = 16;

// The bytes of an 84-byte field, byte i at bit i.
using FieldBits = unsigned __int128;

// The bits of the 84 bytes at `field` that `mask` (of 64 bytes) sets.
template <typename Mask>
FieldBits FieldMask(const char* field, Mask mask) {
  return FieldBits{mask(field)} |
         FieldBits{mask(field + kAreaTextLength - 64) >>
                   (128 - kAreaTextLength)}
             << 64;
}

size_t LowZeros(FieldBits bits) {
  const auto low = static_cast<uint64_t>(bits);
  return static_cast<size_t>(
      low != 0 ? std::countr_zero(low)
               : 64 + std::countr_zero(static_cast<uint64_t>(bits >> 64)));
}

size_t HighestBit(FieldBits bits) {
  const auto high = static_cast<uint64_t>(bits >> 64);
  return static_cast<size_t>(
      high != 0 ? 127 - std::countl_zero(high)
                : 63 - std::countl_zero(static_cast<uint64_t>(bits)));
}

// The first `n` bytes of a word, n up to 8.
constexpr std::array<uint64_t, 9> kHeadMasks = [] {
  std::array<uint64_t, 9> masks{};
  for (size_t n = 1; n <= 8; ++n) masks[n] = ~uint64_t{0} >> (64 - 8 * n);
  return masks;
}();

// The area name comes from a log, so it must not reach outside the area
// directory or into a device.
bool NamesFileInAreaDirectory(std::string_view area) {
  if (area == "." || area == "..") return false;
  return area.find_first_of(std::string_view("/\\:\0", 4)) ==
         std::string_view::npos;
}

// Where a word's search starts: its first eight bytes and length, and for a
// longer word its last eight too, since many share their first eight.
[[gnu::always_inline]] inline size_t FirstSlot(const char* word, uint32_t size,
                                               uint64_t head, int shift) {
  using store::name_key::kSeed0;
  using store::name_key::kSeed1;
  uint64_t key = head + size;
  if (size > 8) key ^= store::name_key::Load64(word + size - 8) * kSeed1;
  return static_cast<size_t>((key * kSeed0) >> shift);
}

}  // namespace

inline bool NetworkLookup::KnownWords::View::Has(const char* word,
                                                 uint32_t size,
                                                 uint64_t head) const {
  for (size_t slot = FirstSlot(word, size, head, shift);;
       slot = (slot + 1) & mask) {
    const Slot& known = slots[slot];
    // Up to 8 bytes, the first eight are the whole word.
    if (known.head == head && known.size == size &&
        (size <= 8 || store::SameBytes(text + known.at, word, size))) {
      return true;
    }
    if (known.size == 0) return false;
  }
}

void NetworkLookup::KnownWords::Allocate(int bits) {
  bits_ = bits;
  slots_ = std::make_unique<Slot[]>(size_t{1} << bits);
}

void NetworkLookup::KnownWords::Insert(uint32_t size, uint64_t head,
                                       const std::string& text, uint32_t at) {
  auto place = [this, &text](const Slot& known) {
    const size_t mask = (size_t{1} << bits_) - 1;
    size_t slot =
        FirstSlot(text.data() + known.at, known.size, known.head, 64 - bits_);
    while (slots_[slot].size != 0) slot = (slot + 1) & mask;
    slots_[slot] = known;
  };
  place(Slot{head, size, at});
  if (2 * ++used_ <= size_t{1} << bits_) return;
  const std::unique_ptr<Slot[]> old = std::move(slots_);
  const size_t old_size = size_t{1} << bits_;
  Allocate(bits_ + 1);
  for (size_t i = 0; i < old_size; ++i) {
    if (old[i].size != 0) place(old[i]);
  }
}

NetworkLookup::NetworkLookup(platform::FileSystem& fs,
                             const store::SysPathsRecord& paths)
    : fs_(fs),
      data_directory_(paths.Path(store::kDataDirectoryField)),
      area_directory_(paths.Path(store::kAreaDirectoryField)) {}

std::string NetworkLookup::NetConfigPath(int number) const {
  return data_directory_ + "\\" + NetConfigName(number);
}

platform::Result<size_t> NetworkLookup::ReadNetConfig(platform::InputFile& file,
                                                      uint64_t size) {
  // Room for the size expected and one byte more, so that a file of that
  // size takes one read and the one that finds its end.
  auto grow = [this](size_t want, size_t used) {
    auto bigger = std::make_unique_for_overwrite<char[]>(want + kBlockSlack);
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
  std::fill_n(config_block_.get() + used, kBlockSlack, ' ');
  // A trailing piece shorter than a record is not read.
  return used / store::kNetConfigRecordLength;
}

platform::Status NetworkLookup::LoadNetConfig(platform::InputFile& file,
                                              uint64_t size,
                                              NetConfig& config) {
  platform::Result<size_t> records = ReadNetConfig(file, size);
  if (!records) return records.error();
  config.records = *records;
  using store::name_key::Load64;
  KnownWords::View known = known_words_.Look(words_);
  for (size_t r = 0; r < config.records; ++r) {
    const char* const field = config_block_.get() +
                              r * store::kNetConfigRecordLength +
                              kAreaTextOffset;
    const FieldBits words = FieldMask(field, [](const char* bytes) {
      return ~platform::ByteMask64(bytes, ' ');
    });
    // A word with no byte changed from the record before lies inside one of
    // that record's words, and so, record by record, inside a word in
    // words_, as does any name it holds: only the words that hold a changed
    // byte are looked up.
    FieldBits seeds = words;
    if (r != 0) {
      seeds &= FieldMask(field, [](const char* bytes) {
        return ~platform::SameBytesMask64(
            bytes, bytes - store::kNetConfigRecordLength);
      });
    }
    // Eight bytes after a word are in the block or its slack.
    while (seeds != 0) {
      const size_t seed = LowZeros(seeds);
      const FieldBits spaces_below = ~words & ((FieldBits{1} << seed) - 1);
      const size_t start = spaces_below == 0 ? 0 : HighestBit(spaces_below) + 1;
      const size_t end = seed + LowZeros(~words >> seed);
      seeds &= ~((FieldBits{1} << end) - 1);
      const char* const word = field + start;
      const auto bytes = static_cast<uint32_t>(end - start);
      const uint64_t head =
          Load64(word) & kHeadMasks[std::min<size_t>(bytes, 8)];
      if (!known.Has(word, bytes, head)) {
        AddWord(word, bytes, head);
        known = known_words_.Look(words_);
      }
    }
  }
  config.words_end = words_.size();
  return platform::Status::Ok();
}

void NetworkLookup::AddWord(const char* word, uint32_t size, uint64_t head) {
  const auto at = static_cast<uint32_t>(words_.size());
  words_.append(word, size).push_back(' ');
  known_words_.Insert(size, head, words_, at);
}

bool NetworkLookup::MayHaveNetConfig(int number) {
  if (!std::exchange(data_listed_, true)) {
    if (auto names = fs_.ListDirectory(data_directory_)) {
      listed_names_.emplace();
      for (const std::string& name : *names)
        listed_names_->insert(platform::AsciiUpper(name));
    }
  }
  return !listed_names_ ||
         listed_names_->contains(platform::AsciiUpper(NetConfigName(number)));
}

std::string NetworkLookup::NetFilePath(std::string_view area) const {
  return area_directory_ + "\\" + std::string(area) + kAreaNetworkSuffix;
}

platform::Status NetworkLookup::ReachNetConfig(int number) {
  NetConfig& config = net_configs_[static_cast<size_t>(number - 1)];
  if (config.reached) return platform::Status::Ok();
  auto reached = [this, &config] {
    config.reached = true;
    config.words_end = words_.size();
    return platform::Status::Ok();
  };
  // A file the listing does not hold in any letter case is missing, and
  // passed over without a look.
  if (!MayHaveNetConfig(number)) return reached();
  const std::string path = NetConfigPath(number);
  // Opened first: the open file tells its size. Only a file that cannot be
  // opened, or does not tell, is looked at by its name.
  auto file = fs_.OpenInput(path);
  std::optional<uint64_t> size;
  if (file) size = (*file)->OpenedSize();
  if (!size) {
    auto named = fs_.FileSize(path);
    if (!named) return named.error();
    if (!named->has_value()) return reached();  // gone since the listing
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
  return reached();
}

platform::Result<bool> NetworkLookup::RecordsName(int number,
                                                  std::string_view area) {
  if (area.size() > kAreaTextLength) return false;
  const std::string path = NetConfigPath(number);
  auto file = fs_.OpenInput(path);
  if (!file) {
    // Gone since it was reached: no record names the area.
    auto named = fs_.FileSize(path);
    if (!named) return named.error();
    if (!named->has_value()) return false;
    return file.error();
  }
  platform::Result<size_t> records =
      ReadNetConfig(**file, (*file)->OpenedSize().value_or(0));
  if (!records) return records.error();
  for (size_t r = 0; r < *records; ++r) {
    const std::string_view field(config_block_.get() +
                                     r * store::kNetConfigRecordLength +
                                     kAreaTextOffset,
                                 kAreaTextLength);
    if (field.find(area) != std::string_view::npos) return true;
  }
  return false;
}

platform::Result<std::optional<int>> NetworkLookup::NetworkOfArea(
    std::string_view area) {
  if (auto known = area_networks_.find(area); known != area_networks_.end()) {
    return known->second;
  }
  std::optional<int> network;
  if (area.empty() || area.find(' ') != std::string_view::npos) {
    // Any field holds the empty name; a name with a space may reach into a
    // field's trailing spaces: each field is searched whole, in the file
    // read again for it.
    for (int number = 1; number <= kLastNetConfig && !network; ++number) {
      if (platform::Status reached = ReachNetConfig(number); !reached) {
        return reached.error();
      }
      if (net_configs_[static_cast<size_t>(number - 1)].records == 0) continue;
      if (area.empty()) {
        network = number;
        continue;
      }
      platform::Result<bool> names = RecordsName(number, area);
      if (!names) return names.error();
      if (*names) network = number;
    }
  } else {
    // A name without a space stands in a field only inside one of its
    // words. Each word of a file lies inside one in words_ before that
    // file's words_end, and the words after the file before's are its own:
    // so the first match is among the words of the lowest file that holds
    // the name. The words of the files reached are searched at once, then
    // each file's that is reached for the name.
    size_t reached = 0;
    while (reached < net_configs_.size() && net_configs_[reached].reached)
      ++reached;
    for (size_t begin = 0;;) {
      if (const char* found = platform::FindText(words_.data() + begin,
                                                 words_.size() - begin, area)) {
        const auto at = static_cast<size_t>(found - words_.data());
        network = 1;
        while (net_configs_[static_cast<size_t>(*network - 1)].words_end <= at)
          ++*network;
        break;
      }
      if (reached == net_configs_.size()) break;
      begin = words_.size();
      if (auto s = ReachNetConfig(static_cast<int>(++reached)); !s)
        return s.error();
    }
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
