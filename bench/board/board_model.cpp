// Names, network configuration and network rules of the benchmark board.
#include "board/board_model.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

#include "board/random.hpp"

namespace zorvikan::bench {
namespace {

constexpr size_t kAreas = 500;
constexpr size_t kSourceNodes = 2000;
constexpr size_t kDestinations = 1500;
constexpr size_t kRecordsPerNetConfig = 200;

// Network configuration files that a sysop removed or left empty.
constexpr std::array<int, 10> kMissingNetConfigs = {3,  5,  11, 13, 23,
                                                    31, 47, 53, 61, 97};
constexpr std::array<int, 5> kEmptyNetConfigs = {4, 19, 33, 58, 90};

// The network list: the five tallied networks, and one the board keeps but
// does not tally outbound ("3" instead of "4").
constexpr char kNetworkList[] =
    "2 4 FidoNet\r\n"
    "7 4 AmigaNet\r\n"
    "9 3 LocalNet\r\n"
    "12 4 VirNet\r\n"
    "40 4 RBBSNet\r\n"
    "77 4 FamilyNet\r\n";
constexpr char kUntalliedNetFile[] = "9=LocalNet\r\n";

constexpr std::array<std::string_view, 8> kRegions = {"FN", "ZA", "NL", "DE",
                                                      "UK", "AU", "RU", "IT"};
constexpr std::array<std::string_view, 20> kTopics = {
    "CHAT", "SYSOP", "FILES", "DEV",   "NEWS",    "GAMES", "HAM",
    "UNIX", "TECH",  "HELP",  "MUSIC", "SCIFI",   "FOOD",  "TRAVEL",
    "ADS",  "OS2",   "DOS",   "MODEM", "WEATHER", "SPORT"};

// Made-up echo tags in the style of regional echoes: FN_CHAT, ZA_SYSOP_2.
std::string MadeUpTag(size_t i) {
  std::string tag =
      std::string(kRegions[i % kRegions.size()]) + "_" +
      std::string(kTopics[(i / kRegions.size()) % kTopics.size()]);
  const size_t round = i / (kRegions.size() * kTopics.size());
  if (round > 0) tag += "_" + std::to_string(round + 1);
  return tag;
}

// Networks by share of the areas: the first carries most of the traffic.
std::string PickNetwork(Random& random) {
  const uint64_t roll = random.Below(100);
  if (roll < 40) return std::string(kNetworkIds[0]);
  if (roll < 60) return std::string(kNetworkIds[1]);
  if (roll < 80) return std::string(kNetworkIds[2]);
  if (roll < 91) return std::string(kNetworkIds[3]);
  return std::string(kNetworkIds[4]);
}

std::string NetworkName(std::string_view id) {
  if (id == "2") return "FidoNet";
  if (id == "7") return "AmigaNet";
  if (id == "12") return "VirNet";
  if (id == "40") return "RBBSNet";
  return "FamilyNet";
}

// The ".NET" file of an area: mostly its network alone, sometimes behind the
// untallied local network, a comment or an id with a second "=".
std::string NetFileText(std::string_view id, Random& random) {
  std::string line = std::string(id) + "=" + NetworkName(id) + "\r\n";
  const uint64_t roll = random.Below(100);
  if (roll < 8) return kUntalliedNetFile + line;
  if (roll < 12) return "; echo area network file\r\n" + line;
  if (roll < 14)
    return "Z" + std::string(id) + "=x=" + NetworkName(id) + "\r\n" + line;
  return line;
}

std::vector<BoardArea> MakeAreas(Random& random,
                                 const std::vector<std::string>& real_tags) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  auto add = [&](std::string name) {
    if (seen.insert(name).second) names.push_back(std::move(name));
  };
  for (const std::string& tag : real_tags) add(tag);
  // An ordinary area for the toss log, though the packet log leaves out any
  // area that starts with it.
  add("NETMAIL");
  // Longer than the report's 25 columns, and longer than a record's 40 bytes.
  add("FIDONET_SYSOPS_INTERNATIONAL_CHAT");
  add("REGIONAL_BULLETIN_BOARD_SYSTEMS_ANNOUNCEMENTS");
  for (size_t i = 0; names.size() < kAreas; ++i) add(MadeUpTag(i));
  // Busy areas are spread over the list rather than the first tags of the
  // alphabet.
  for (size_t i = names.size() - 1; i > 0; --i) {
    std::swap(names[i], names[random.Below(i + 1)]);
  }

  std::vector<BoardArea> areas;
  for (std::string& name : names) {
    BoardArea area;
    area.name = std::move(name);
    const uint64_t roll = random.Below(100);
    if (roll < 3) {
      // Carried for the local network only: counted nowhere.
      area.net_file = kUntalliedNetFile;
    } else {
      area.network_id = PickNetwork(random);
      // A few areas are named in the network configuration but go out to no
      // tallied network.
      area.net_file = roll < 5 ? std::string(kUntalliedNetFile)
                               : NetFileText(area.network_id, random);
    }
    areas.push_back(std::move(area));
  }
  return areas;
}

std::string Address(Random& random) {
  static constexpr std::array<int, 8> kZones = {1, 1, 1, 2, 2, 2, 3, 4};
  char text[32];
  const int zone = kZones[random.Below(kZones.size())];
  const auto net = static_cast<int>(100 + random.Below(900));
  const auto node = static_cast<int>(1 + random.Below(999));
  if (random.Chance(10'000)) {
    // 17 to 20 characters: the run report wraps such a row.
    std::snprintf(text, sizeof text, "%d:%d/%d.%d", 10 + zone, 1000 + net,
                  10000 + node, static_cast<int>(1000 + random.Below(9000)));
  } else if (random.Chance(150'000)) {
    std::snprintf(text, sizeof text, "%d:%d/%d.%d", zone, net, node,
                  static_cast<int>(1 + random.Below(99)));
  } else {
    std::snprintf(text, sizeof text, "%d:%d/%d", zone, net, node);
  }
  return text;
}

std::vector<std::string> MakeAddresses(Random& random, size_t count,
                                       const std::vector<std::string>& shared,
                                       size_t shared_count) {
  std::vector<std::string> addresses;
  std::set<std::string> seen;
  for (size_t i = 0; i < shared_count && i < shared.size(); ++i) {
    if (seen.insert(shared[i]).second) addresses.push_back(shared[i]);
  }
  while (addresses.size() < count) {
    std::string address = Address(random);
    if (seen.insert(address).second) addresses.push_back(std::move(address));
  }
  for (size_t i = addresses.size() - 1; i > 0; --i) {
    std::swap(addresses[i], addresses[random.Below(i + 1)]);
  }
  return addresses;
}

std::string AreaText(std::string_view text) {
  std::string field(text.substr(0, kAreaTextBytes));
  field.resize(kAreaTextBytes, ' ');
  return field;
}

// One to three areas to a record, the rest of a file's 200 records unused.
void FillNetConfigs(BoardModel& model, Random& random) {
  std::map<int, std::vector<std::string>> listed;
  for (const BoardArea& area : model.areas) {
    if (area.network_id.empty()) continue;
    listed[std::stoi(area.network_id)].push_back(area.name);
    // Some areas are in a second network's configuration as well.
    if (random.Chance(50'000)) {
      listed[std::stoi(PickNetwork(random))].push_back(area.name);
    }
  }
  for (int n = 1; n <= kNetConfigFiles; ++n) {
    NetConfigFile& file = model.net_configs[static_cast<size_t>(n - 1)];
    if (std::find(kMissingNetConfigs.begin(), kMissingNetConfigs.end(), n) !=
        kMissingNetConfigs.end()) {
      file.state = NetConfigFile::State::Missing;
      continue;
    }
    if (std::find(kEmptyNetConfigs.begin(), kEmptyNetConfigs.end(), n) !=
        kEmptyNetConfigs.end()) {
      file.state = NetConfigFile::State::Empty;
      continue;
    }
    file.state = NetConfigFile::State::Records;
    const std::vector<std::string>& names = listed[n];
    size_t next = 0;
    while (next < names.size()) {
      std::string text = names[next++];
      const uint64_t more = random.Below(3);
      for (uint64_t k = 0; k < more && next < names.size(); ++k) {
        if (text.size() + 1 + names[next].size() > kAreaTextBytes) break;
        text += " " + names[next++];
      }
      file.area_texts.push_back(AreaText(text));
    }
    while (file.area_texts.size() < kRecordsPerNetConfig) {
      char spare[48];
      std::snprintf(spare, sizeof spare, "spare entry %03zu of network %02d",
                    file.area_texts.size() + 1, n);
      file.area_texts.push_back(AreaText(spare));
    }
  }
}

}  // namespace

BoardModel MakeBoardModel(uint64_t seed,
                          const std::vector<std::string>& real_tags) {
  Random random(seed);
  BoardModel model;
  model.areas = MakeAreas(random, real_tags);
  model.source_nodes = MakeAddresses(random, kSourceNodes, {}, 0);
  // A third of the destinations are also source nodes: hubs send and
  // receive.
  model.destinations =
      MakeAddresses(random, kDestinations, model.source_nodes, 500);
  for (size_t i = 0; i < model.source_nodes.size(); ++i)
    model.source_networks.push_back(PickNetwork(random));
  for (size_t i = 0; i < model.destinations.size(); ++i)
    model.destination_networks.push_back(PickNetwork(random));
  FillNetConfigs(model, random);
  model.network_list = kNetworkList;
  return model;
}

std::vector<std::string> ReadEchoTags(std::string_view list_text) {
  std::vector<std::string> tags;
  for (std::string_view line : SplitLines(list_text)) {
    const std::string_view tag = line.substr(0, line.find(' '));
    if (!tag.empty()) tags.emplace_back(tag);
  }
  return tags;
}

NetworkRules::NetworkRules(const BoardModel& model) : model_(model) {
  for (std::string_view line : SplitLines(model.network_list))
    list_lines_.emplace_back(line);
  for (const BoardArea& area : model.areas)
    by_file_name_.emplace(UpperCase(area.name), &area);
}

int NetworkRules::InboundNetwork(const std::string& area) {
  if (auto known = inbound_.find(area); known != inbound_.end())
    return known->second;
  int network = 0;
  for (int n = 1; n <= kNetConfigFiles && network == 0; ++n) {
    const NetConfigFile& file = model_.net_configs[static_cast<size_t>(n - 1)];
    for (const std::string& text : file.area_texts) {
      if (text.find(area) != std::string::npos) {
        network = n;
        break;
      }
    }
  }
  inbound_.emplace(area, network);
  return network;
}

std::optional<std::string> NetworkRules::ConfirmFromText(
    std::string_view net_file) const {
  for (std::string_view line : SplitLines(net_file)) {
    for (size_t equals = line.find('='); equals != std::string_view::npos;
         equals = line.find('=', equals + 1)) {
      const std::string_view id = line.substr(0, equals);
      if (id.empty()) continue;
      const auto listed = std::find_if(
          list_lines_.begin(), list_lines_.end(),
          [id](const std::string& entry) { return entry.starts_with(id); });
      if (listed == list_lines_.end()) continue;
      if (listed->size() > id.size() + 1 && (*listed)[id.size() + 1] == '4')
        return std::string(id);
      break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> NetworkRules::OutboundNetwork(
    std::string_view area) {
  const std::string key = UpperCase(Trimmed(area));
  if (auto known = outbound_.find(key); known != outbound_.end())
    return known->second;
  const auto file = by_file_name_.find(key);
  // Every area of the board has its file; the packet log names no other.
  std::optional<std::string> network;
  if (file != by_file_name_.end())
    network = ConfirmFromText(file->second->net_file);
  outbound_.emplace(key, network);
  return network;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace zorvikan::bench
