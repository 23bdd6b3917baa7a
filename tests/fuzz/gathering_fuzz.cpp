// Fuzzes whole gathering runs over arbitrary logs and an arbitrary ledger.
// Pieces: VFIDO1.TOS, VFIDO0.TOS, VFIDO0.pac, VFIDO1.pac and seen.dat; a piece
// that reads "absent" leaves its file out. After a run that ends normally,
// the statistics files hold whole records, the ledger holds the key of every
// listed log, and a second run over the same logs counts nothing again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/sections.hpp"
#include "gather/ledger.hpp"
#include "gather/run_gathering.hpp"
#include "gather/tally_board.hpp"
#include "platform/screen.hpp"
#include "store/statistics_files.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"
#include "support/recording_window.hpp"

namespace {

using zorvikan::gather::test_board::MakePaths;
using zorvikan::gather::test_board::NetConfigRecord;
using zorvikan::testing::FakeFileSystem;

struct Board {
  FakeFileSystem fs{FakeFileSystem::Record::kNothing};
  zorvikan::testing::FakeClock clock{{1995, 12, 22, 8, 0, 0}};
  zorvikan::platform::StringSink out;
  zorvikan::platform::Screen screen{out, {}};
  zorvikan::store::SysPathsRecord paths = MakePaths("DATA", "AREAS");

  bool Gather() {
    auto files = zorvikan::store::OpenStatisticsFiles(fs, "DATA\\");
    if (!files) __builtin_trap();
    zorvikan::testing::RecordingWindow window;
    zorvikan::gather::GatherContext context{fs,     clock, screen,
                                            window, paths, *files};
    const bool ok = zorvikan::gather::RunGathering(context).ok();
    // A run that found both toss logs counted before ends without looking
    // at the packet logs or the ledger.
    updated_ledger =
        ok && !window.CallsStartingWith("Text10=Generating Report ... Part 2.")
                   .empty();
    return ok;
  }

  bool updated_ledger = false;

  std::string Statistics() const {
    std::string all;
    for (const char* name :
         {"DATA\\vtraf1.dat", "DATA\\vtraf2.dat", "DATA\\vtraf3.dat"}) {
      all += fs.Exists(name) ? fs.Read(name) : std::string("-");
      all += '|';
    }
    return all;
  }

  // Every log of both listings is in the ledger now: none can be counted
  // again.
  void CheckEveryLogRecorded() {
    zorvikan::gather::Ledger ledger(fs, "DATA\\seen.dat");
    for (const char* listing : {"temp.dat", "temp2.dat"}) {
      auto lines = zorvikan::gather::ReadListing(fs, listing);
      if (!lines) __builtin_trap();
      for (const std::string& line : *lines) {
        if (!zorvikan::gather::IsLogLine(line)) continue;
        if (!zorvikan::gather::ListingKey(line)) continue;
        auto found = ledger.Holds(line);
        if (!found || !*found) __builtin_trap();
      }
    }
  }

  void CheckWholeRecords() const {
    const struct {
      const char* name;
      size_t length;
    } files[] = {{"DATA\\vtraf1.dat", 26},
                 {"DATA\\vtraf2.dat", 46},
                 {"DATA\\vtraf3.dat", 46}};
    for (const auto& file : files) {
      if (fs.Exists(file.name) && fs.Read(file.name).size() % file.length != 0)
        __builtin_trap();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto pieces = zorvikan::fuzzing::Sections(data, size, 5);
  Board board;
  board.fs.Create("DATA\\dbnetcfg.1", NetConfigRecord("FIDO_SYSOPS LINUX"));
  board.fs.Create("DATA\\dbnetcfg.2", NetConfigRecord("AMIGA"));
  board.fs.Create("DATA\\networks.lst", "1 4\r\n2 4\r\n");
  board.fs.Create("AREAS\\FIDO_SYSOPS.NET", "1=\r\n");
  board.fs.Create("AREAS\\AMIGA.NET", "2=\r\n");
  const char* const names[] = {"VFIDO1.TOS", "VFIDO0.TOS", "VFIDO0.pac",
                               "VFIDO1.pac", "DATA\\seen.dat"};
  for (size_t i = 0; i < 5; ++i) {
    if (pieces[i] == "absent") continue;
    // Each log written at its own minute, so each has its own key.
    board.fs.Create(names[i], std::string(pieces[i]),
                    {1995, 12, 21, 21, 45 + static_cast<int>(i), 0});
  }

  const bool first = board.Gather();
  if (!board.fs.Exists("DATA\\zorvikan.jnl")) board.CheckWholeRecords();
  if (!first) return 0;
  if (board.fs.Exists("DATA\\zorvikan.jnl")) __builtin_trap();
  if (board.updated_ledger) board.CheckEveryLogRecorded();
  const std::string counted = board.Statistics();
  if (!board.Gather()) return 0;
  if (board.Statistics() != counted) __builtin_trap();  // counted twice
  return 0;
}
