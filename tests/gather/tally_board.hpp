// A small board in the fake file system for the tally tests: the paths
// record, the context a gathering run passes to its tallies, and builders for
// log lines, listings and network configuration records.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gather/ledger.hpp"
#include "gather/network_lookup.hpp"
#include "gather/run_gathering.hpp"
#include "platform/screen.hpp"
#include "store/statistics_files.hpp"
#include "store/types.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"
#include "support/recording_window.hpp"

namespace zorvikan::gather::test_board {

inline constexpr char kLedger[] = "DATA\\seen.dat";
inline constexpr char kReport[] = "ZORVIKAN.rpt";

// Columns 1-23 of a toss-log line, as the tosser stamps them.
inline constexpr std::string_view kTossStamp = "12-21-95 21:45:07 Toss ";
static_assert(kTossStamp.size() == 23);

// A toss-log line naming `area` and `node`, with a remark after the node.
inline std::string TossLine(std::string_view area, std::string_view node) {
  return std::string(kTossStamp) + "{" + std::string(area) + "} " +
         std::string(node) + " (new)";
}

// A packet-log line sending a message of `area` to `destination`.
inline std::string PacketLine(std::string_view area,
                              std::string_view destination) {
  return "Exp {" + std::string(area) + "} #0001 > " + std::string(destination);
}

// Lines joined with CR LF after each.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

// A dbnetcfg record: 8 bytes of header, then the AreaText padded to 84.
inline std::string NetConfigRecord(std::string_view area_text) {
  std::string record = "NETCFG01";
  record.append(area_text.substr(0, 84));
  record.resize(store::kNetConfigRecordLength, ' ');
  return record;
}

inline store::SysPathsRecord MakePaths(std::string_view data,
                                       std::string_view areas) {
  store::SysPathsRecord paths;
  paths.bytes.fill(' ');
  data.copy(paths.bytes.data() + 40 * store::kDataDirectoryField, data.size());
  areas.copy(paths.bytes.data() + 40 * store::kAreaDirectoryField,
             areas.size());
  return paths;
}

// Listings as the directory listing writes them. Their logs have the
// six-character keys 210945 (VFIDO0) and 211005 (VFIDO1), as ledgers written
// before the present key form hold them (and such a ledger is read so).
inline constexpr char kPacketListing[] =
    " Volume in drive C has no label\r\n"
    " Directory of C:\\VBBS\r\n"
    "\r\n"
    "VFIDO0   PAC         1,024 12-21-95   9:45p\r\n"
    "VFIDO1   PAC           512 12-21-95  10:05p\r\n"
    "        2 file(s)          1,536 bytes\r\n";
inline constexpr char kTossListing[] =
    " Volume in drive C has no label\r\n"
    " Directory of C:\\VBBS\r\n"
    "\r\n"
    "VFIDO0   TOS         2,048 12-21-95   9:45p\r\n"
    "VFIDO1   TOS         4,096 12-21-95  10:05p\r\n"
    "        2 file(s)          6,144 bytes\r\n";
inline constexpr char kVfido0Key[] = "210945";
inline constexpr char kVfido1Key[] = "211005";

// The lines of a listing, without their line ends.
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// One gathering run as the program makes it: the statistics files in DATA
// opened, then the run, with a status window of its own.
inline platform::Status GatherOnce(platform::FileSystem& fs,
                                   const platform::Clock& clock,
                                   platform::Screen& screen,
                                   const store::SysPathsRecord& paths) {
  auto files = store::OpenStatisticsFiles(fs, "DATA\\");
  if (!files) return files.error();
  testing::RecordingWindow window;
  GatherContext context{fs, clock, screen, window, paths, *files};
  return RunGathering(context);
}

struct Board {
  Board() { fs.Create(kLedger, ""); }

  // Opens the run report as the driver does before the tallies.
  std::unique_ptr<platform::OutputFile> OpenReport() {
    auto report = fs.OpenOutput(kReport);
    return report ? std::move(*report) : nullptr;
  }

  testing::FakeFileSystem fs;
  testing::FakeClock clock{{1995, 12, 22, 8, 15, 30}};
  platform::StringSink sink;
  platform::Screen screen{sink, platform::ScreenTraits{}};
  testing::RecordingWindow window;
  store::SysPathsRecord paths = MakePaths("DATA", "AREAS");
  store::StatisticsFiles files;
  GatherContext context{fs, clock, screen, window, paths, files};
  Ledger ledger{fs, kLedger};
  // The listings a run captured, which the tallies look their logs up in.
  std::vector<std::string> packet_listing = SplitLines(kPacketListing);
  std::vector<std::string> toss_listing = SplitLines(kTossListing);
  NetworkLookup networks{fs, paths};
};

}  // namespace zorvikan::gather::test_board
