// The names and the network configuration of the benchmark board, made from
// a seed, and the board's own rules for which network an echo area belongs
// to, written down apart from the program so that a run can be checked.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvikan::bench {

inline constexpr int kNetConfigFiles = 99;
inline constexpr size_t kNetConfigRecordBytes = 92;
inline constexpr size_t kAreaTextOffset = 8;
inline constexpr size_t kAreaTextBytes = 84;

struct BoardArea {
  std::string name;        // as the tosser writes it between the braces
  std::string network_id;  // where its traffic is reported; empty: nowhere
  std::string net_file;    // the text of its ".NET" file
};

struct NetConfigFile {
  enum class State { Missing, Empty, Records };
  State state = State::Missing;
  std::vector<std::string> area_texts;  // kAreaTextBytes each
};

struct BoardModel {
  std::vector<BoardArea> areas;
  std::vector<std::string> source_nodes;
  std::vector<std::string> destinations;
  // The network each node's statistics records are kept under.
  std::vector<std::string> source_networks;
  std::vector<std::string> destination_networks;
  std::array<NetConfigFile, kNetConfigFiles> net_configs;  // dbnetcfg.1 ...
  std::string network_list;                                // networks.lst
};

// The networks whose traffic the board tallies, busiest first.
inline constexpr std::array<std::string_view, 5> kNetworkIds = {"2", "7", "12",
                                                                "40", "77"};

// `real_tags` are echo tags of real networks; the rest of the areas are
// made up. Sizes are those of a busy hub: 500 areas, 2000 source nodes, 1500
// destinations.
BoardModel MakeBoardModel(uint64_t seed,
                          const std::vector<std::string>& real_tags);

// The echo tags of an echo list (tag, space, description, one a line).
std::vector<std::string> ReadEchoTags(std::string_view list_text);

// The network of an area as a gathering run finds it. Answers are kept, as
// every name is asked about many times.
class NetworkRules {
 public:
  explicit NetworkRules(const BoardModel& model);

  // The lowest n whose dbnetcfg.n holds the area anywhere in the AreaText of
  // a record; 0 when none does.
  int InboundNetwork(const std::string& area);

  // The id that an outbound message in `area` is tallied under: the text
  // before an "=" of the area's ".NET" file that networks.lst marks with "4".
  std::optional<std::string> OutboundNetwork(std::string_view area);

 private:
  std::optional<std::string> ConfirmFromText(std::string_view net_file) const;

  const BoardModel& model_;
  std::vector<std::string> list_lines_;
  std::map<std::string, const BoardArea*, std::less<>> by_file_name_;
  std::map<std::string, int, std::less<>> inbound_;
  std::map<std::string, std::optional<std::string>, std::less<>> outbound_;
};

// Lines without their CR LF or LF ends.
std::vector<std::string_view> SplitLines(std::string_view text);
std::string_view Trimmed(std::string_view text);
std::string UpperCase(std::string_view text);

}  // namespace zorvikan::bench
