// Fuzzes the network lookups over arbitrary dbnetcfg.1 to dbnetcfg.3,
// networks.lst and ".NET" files, and arbitrary area names. Pieces: the three
// configuration files, networks.lst, the ".NET" text, then one area per line;
// every second area has its ".NET" file, the others have none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/sections.hpp"
#include "gather/network_lookup.hpp"
#include "gather/tally_board.hpp"
#include "support/fake_file_system.hpp"

namespace {

using zorvikan::gather::test_board::MakePaths;
using zorvikan::testing::FakeFileSystem;

// The lowest of the three files with a record whose AreaText holds `area`,
// found the plain way.
std::optional<int> PlainNetworkOf(const std::vector<std::string_view>& files,
                                  std::string_view area) {
  for (size_t n = 0; n < files.size(); ++n) {
    for (size_t at = 0; at + 92 <= files[n].size(); at += 92) {
      if (files[n].substr(at + 8, 84).find(area) != std::string_view::npos)
        return static_cast<int>(n) + 1;
    }
  }
  return std::nullopt;
}

struct Answer {
  std::optional<int> network;
  std::optional<std::string_view> confirmed;  // a view into the lookup
  std::string copy;                           // what it said at the time
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto pieces = zorvikan::fuzzing::Sections(data, size, 6);
  FakeFileSystem fs(FakeFileSystem::Record::kNothing);
  for (int n = 1; n <= 3; ++n) {
    fs.Create("DATA\\dbnetcfg." + std::to_string(n),
              std::string(pieces[static_cast<size_t>(n - 1)]));
  }
  fs.Create("DATA\\networks.lst", std::string(pieces[3]));
  const std::vector<std::string_view> areas =
      zorvikan::fuzzing::SplitLines(pieces[5]);
  for (size_t i = 0; i < areas.size(); i += 2) {
    fs.Create("AREAS\\" + std::string(areas[i]) + ".NET",
              std::string(pieces[4]));
  }

  const zorvikan::store::SysPathsRecord paths = MakePaths("DATA", "AREAS");
  zorvikan::gather::NetworkLookup lookup(fs, paths);
  std::vector<Answer> answers;
  for (std::string_view area : areas) {
    Answer answer;
    auto network = lookup.NetworkOfArea(area);
    if (!network) __builtin_trap();  // a lookup over files that exist
    answer.network = *network;
    if (answer.network !=
        PlainNetworkOf({pieces[0], pieces[1], pieces[2]}, area)) {
      __builtin_trap();
    }
    auto confirmed = lookup.ConfirmedNetwork(area);
    if (confirmed && *confirmed) {
      answer.confirmed = **confirmed;
      answer.copy = std::string(**confirmed);
    }
    answers.push_back(answer);
  }
  // Answers are kept: asked again, the same; the views given earlier still
  // read what they said.
  for (size_t i = 0; i < areas.size(); ++i) {
    auto network = lookup.NetworkOfArea(areas[i]);
    if (!network || *network != answers[i].network) __builtin_trap();
    if (answers[i].confirmed &&
        std::string(*answers[i].confirmed) != answers[i].copy)
      __builtin_trap();
  }
  return 0;
}
