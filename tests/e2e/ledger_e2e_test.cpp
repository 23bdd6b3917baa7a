// The built program deciding which logs it counted before, by the keys of
// their listing lines in seen.dat: logs of the same minute on another day,
// month or half of the day, logs rewritten with another size, logs the
// tosser renamed, and ledgers written with the six-character keys of older
// versions. Also the outbound tally over two area network files whose names
// differ only in case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/record_codec.hpp"
#include "store/types.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan {
namespace {

using testing::RunProgram;
using testing::SetModified;

std::string SysPaths() {
  std::string record(360, ' ');
  record.replace(80, 4, "DATA");
  record.replace(280, 5, "AREAS");
  return record;
}

std::string NetConfig(const std::string& area_text) {
  std::string record = "NETCFG01" + area_text;
  record.resize(92, ' ');
  return record;
}

std::string Toss(const std::string& area, const std::string& node) {
  return "12-21-95 09:40:00 Toss {" + area + "} " + node + " 0001\r\n";
}

class LedgerEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::OnPath("faketime")) << testing::kNeedFaketime;
    board_.Write("syspaths.cfg", SysPaths());
    board_.Write("DATA/dbnetcfg.1", NetConfig("LINUX"));
    board_.Write("DATA/networks.lst", "1 4 FidoNet\r\n");
    board_.Write("AREAS/LINUX.NET", "1=FidoNet\r\n");
    Log("VFIDO1.TOS", Toss("LINUX", "1:1/1"));
    Log("VFIDO0.TOS", Toss("LINUX", "1:1/2") + Toss("LINUX", "1:1/3"));
    Log("VFIDO0.pac", "Exp {LINUX} #1 > 1:1/9\r\n");
    Log("VFIDO1.pac", "");
  }

  void Log(const std::string& name, const std::string& text) {
    board_.Write(name, text);
  }

  // Gives every log the same time, as `touch -d` on VFIDO*.* does.
  void TouchLogs(const std::string& utc_time) {
    for (const char* name :
         {"VFIDO1.TOS", "VFIDO0.TOS", "VFIDO0.pac", "VFIDO1.pac"})
      SetModified(board_.path() / name, utc_time);
  }

  // A gathering run at `now`; its status lines.
  std::string Gather(const std::string& now) {
    const testing::ProgramRun run = RunProgram(board_.path(), "", now);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  }

  // LINUX messages tossed in, over every run so far.
  int TossedIn() {
    int count = 0;
    const std::string bytes = board_.Read("DATA/vtraf2.dat");
    using Layout = store::RecordLayout<store::EchoTally>;
    for (size_t at = 0; at + Layout::kLength <= bytes.size();
         at += Layout::kLength)
      count += Layout::Decode(bytes.data() + at).Count;
    return count;
  }

  testing::TempDir board_;
};

constexpr char kCounted[] =
    "Generating Report ... Part 1.\nGenerating Report ... Part 2.\n";
constexpr char kCountedBefore[] =
    "VFIDO1 previously processed.\nVFIDO0 previously processed.\n";

// The logs of 9:45 a.m. counted at noon, then logs of 9:45 p.m. the same
// day: both are counted, and each only once.
TEST_F(LedgerEndToEndTest, LogsTwelveHoursApartAreBothCounted) {
  TouchLogs("1995-12-21 09:45:00");
  EXPECT_EQ(Gather("1995-12-21 12:00:00"), kCounted);
  EXPECT_EQ(TossedIn(), 3);
  EXPECT_EQ(board_.Read("DATA/seen.dat"),
            "9512210945 24\r\n9512210945 0\r\n9512210945 86\r\n"
            "9512210945 43\r\n");

  TouchLogs("1995-12-21 21:45:00");
  EXPECT_EQ(Gather("1995-12-21 22:00:00"), kCounted);
  EXPECT_EQ(TossedIn(), 6);
  EXPECT_EQ(Gather("1995-12-21 23:00:00"), kCountedBefore);
  EXPECT_EQ(TossedIn(), 6);
}

TEST_F(LedgerEndToEndTest, LogsOfTheSameMinuteAreToldApartByDateAndSize) {
  const struct Case {
    const char* name;
    const char* modified;  // of every log, the second time
    bool grow;             // VFIDO1.TOS gets another line, the second time
    int tossed_in;         // after the second run
  } cases[] = {
      {"a month later", "1996-01-21 09:45:00", false, 6},
      {"a year later", "1996-12-21 09:45:00", false, 6},
      {"rewritten in the same minute with another size", "1995-12-21 09:45:00",
       true, 5},
      {"the same logs again", "1995-12-21 09:45:00", false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(board_.path() / "DATA/seen.dat");
    std::filesystem::remove(board_.path() / "DATA/vtraf2.dat");
    Log("VFIDO1.TOS", Toss("LINUX", "1:1/1"));
    TouchLogs("1995-12-21 09:45:00");
    EXPECT_EQ(Gather("1995-12-21 12:00:00"), kCounted);
    ASSERT_EQ(TossedIn(), 3);

    if (c.grow)
      Log("VFIDO1.TOS", Toss("LINUX", "1:1/1") + Toss("LINUX", "1:1/40"));
    TouchLogs(c.modified);
    Gather("1997-01-01 00:00:00");
    EXPECT_EQ(TossedIn(), c.tossed_in);
  }
}

// The tosser renames VFIDO1.TOS to VFIDO0.TOS, which keeps its time and
// size, and starts a new VFIDO1.TOS: only the new log is counted.
TEST_F(LedgerEndToEndTest, ALogTheTosserRenamedIsNotCountedAgain) {
  TouchLogs("1995-12-21 09:45:00");
  SetModified(board_.path() / "VFIDO0.TOS", "1995-12-21 08:10:00");
  EXPECT_EQ(Gather("1995-12-21 12:00:00"), kCounted);
  EXPECT_EQ(TossedIn(), 3);

  std::filesystem::rename(board_.path() / "VFIDO1.TOS",
                          board_.path() / "VFIDO0.TOS");
  Log("VFIDO1.TOS", Toss("LINUX", "1:1/5") + Toss("LINUX", "1:1/6") +
                        Toss("LINUX", "1:1/7") + Toss("LINUX", "1:1/8"));
  SetModified(board_.path() / "VFIDO1.TOS", "1995-12-21 13:00:00");
  EXPECT_EQ(Gather("1995-12-21 14:00:00"),
            "Generating Report ... Part 1.\nVFIDO0 previously processed.\n");
  EXPECT_EQ(TossedIn(), 7);
}

// A ledger of six-character keys, from before keys held the date and size,
// is read by those keys until the first run records keys of the present
// form; from then on only those count, and a log of the same day of month,
// hour and minute a month later is new.
TEST_F(LedgerEndToEndTest, AnOlderLedgerIsReadByItsKeysUntilTheFirstRun) {
  board_.Write("DATA/seen.dat", "010101\r\n210945\r\n");
  TouchLogs("1995-12-21 21:45:00");
  EXPECT_EQ(Gather("1995-12-22 08:00:00"), kCountedBefore);
  EXPECT_EQ(board_.Read("DATA/seen.dat"), "010101\r\n210945\r\n");

  // A new packet log: this run counts it and records the present keys.
  Log("VFIDO1.pac", "Exp {LINUX} #2 > 1:1/8\r\n");
  TouchLogs("1995-12-21 21:45:00");
  SetModified(board_.path() / "VFIDO1.pac", "1995-12-22 08:30:00");
  SetModified(board_.path() / "VFIDO0.TOS", "1995-12-22 08:31:00");
  EXPECT_EQ(Gather("1995-12-22 09:00:00"), kCounted);
  // VFIDO1.TOS was counted before by its old key; VFIDO0.TOS is new.
  EXPECT_EQ(TossedIn(), 2);
  EXPECT_EQ(board_.Read("DATA/seen.dat"),
            "010101\r\n210945\r\n9512212145 24\r\n9512220830 24\r\n"
            "9512220831 86\r\n9512212145 43\r\n");
  EXPECT_EQ(Gather("1995-12-22 10:00:00"), kCountedBefore);

  // 210945 no longer counts: VFIDO1.TOS of 9:45 p.m. a month later is new.
  SetModified(board_.path() / "VFIDO1.TOS", "1996-01-21 21:45:00");
  EXPECT_EQ(Gather("1996-01-22 08:00:00"),
            "Generating Report ... Part 1.\nVFIDO0 previously processed.\n");
  EXPECT_EQ(TossedIn(), 3);
}

// The area network files NETMAIL.NET (empty) and NetMail.NET (which
// confirms network 4) lie side by side: each spelling of the area finds its
// own file, whatever was looked up before.
TEST_F(LedgerEndToEndTest, AreaFilesThatDifferOnlyInCaseEachGiveTheirAnswer) {
  board_.Write("AREAS/NETMAIL.NET", "");
  board_.Write("AREAS/NetMail.NET", "4=1:234/5\r\n");
  board_.Write("DATA/networks.lst", "4 4 Fidonet\r\n");
  Log("VFIDO0.pac",
      "    {NetMail}   > 3:7021/6039.83@fidonet\r\n"
      "  12{ NETMAIL } > 2:854/973\r\n");
  TouchLogs("1995-12-21 09:45:00");
  EXPECT_EQ(Gather("1995-12-21 12:00:00"), kCounted);
  const std::string bytes = board_.Read("DATA/vtraf3.dat");
  using Layout = store::RecordLayout<store::DestNodeTally>;
  ASSERT_EQ(bytes.size(), Layout::kLength);
  const store::DestNodeTally record = Layout::Decode(bytes.data());
  EXPECT_EQ(store::TrimSpaces(store::FieldText(record.Node)),
            "3:7021/6039.83@fidonet");
  EXPECT_EQ(record.Count, 1);
  EXPECT_EQ(store::FieldText(record.NetworkId), "4 ");
}

}  // namespace
}  // namespace zorvikan
