// Fuzzes a report run from the command line on: the command tail, the choice
// of mode, the period and network parsing, and the report over arbitrary
// statistics files. Pieces: the date of the run (six bytes), the arguments
// (one per line), then the bytes of vtraf1.dat, vtraf2.dat and vtraf3.dat.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "control/command_tail.hpp"
#include "fuzz/sections.hpp"
#include "reports/report_period.hpp"
#include "reports/report_run.hpp"
#include "store/statistics_files.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"

namespace {

using zorvikan::testing::FakeFileSystem;

// Any day from 1980 to 2107, as a DOS clock can give it.
zorvikan::platform::LocalDateTime DateOf(std::string_view bytes) {
  auto byte = [&](size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  return {1980 + static_cast<int>(byte(0) % 128),
          1 + static_cast<int>(byte(1) % 12),
          1 + static_cast<int>(byte(2) % 28),
          static_cast<int>(byte(3) % 24),
          static_cast<int>(byte(4) % 60),
          static_cast<int>(byte(5) % 60)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto pieces = zorvikan::fuzzing::Sections(data, size, 5);
  const zorvikan::platform::LocalDateTime now = DateOf(pieces[0]);
  std::vector<std::string> args;
  for (std::string_view arg : zorvikan::fuzzing::SplitLines(pieces[1]))
    args.emplace_back(arg);
  const std::string tail = zorvikan::control::CommandTail(args);

  for (auto frequency : {zorvikan::reports::Frequency::Daily,
                         zorvikan::reports::Frequency::Weekly,
                         zorvikan::reports::Frequency::Monthly}) {
    const auto period =
        zorvikan::reports::ComputeReportPeriod(tail, frequency, now);
    if (period.NetworkId.size() > 2) __builtin_trap();
    if (period.StartDate.size() != 10) __builtin_trap();
  }
  if (zorvikan::control::SelectMode(tail) != zorvikan::control::Mode::Report)
    return 0;

  FakeFileSystem fs(FakeFileSystem::Record::kNothing);
  fs.Create("DATA\\vtraf1.dat", std::string(pieces[2]));
  fs.Create("DATA\\vtraf2.dat", std::string(pieces[3]));
  fs.Create("DATA\\vtraf3.dat", std::string(pieces[4]));
  auto files = zorvikan::store::OpenStatisticsFiles(fs, "DATA\\");
  if (!files) __builtin_trap();
  zorvikan::testing::FakeClock clock(now);
  zorvikan::platform::StringSink out;
  zorvikan::platform::Screen screen(out, {false, false, (size & 1) != 0});
  (void)zorvikan::reports::RunReport(tail, *files, clock, screen);
  return 0;
}
