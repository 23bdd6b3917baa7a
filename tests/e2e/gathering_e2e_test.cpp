// The built program over several days on a small board: a gathering run, the
// same logs again, new logs the next day, then the six reports. Every file it
// leaves and everything it prints is compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "gather/counting_plan.hpp"
#include "store/record_codec.hpp"
#include "store/types.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan {
namespace {

using testing::RunProgram;
using testing::SetModified;

std::filesystem::path GoldenPath(const std::string& name) {
  return std::filesystem::path(ZORVIKAN_SOURCE_DIR) / "tests/golden/e2e" / name;
}

std::string Golden(const std::string& name) {
  std::ifstream in(GoldenPath(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Compares with a golden file and names the first differing offset.
// With ZORVIKAN_WRITE_GOLDEN=1 set, writes the golden file instead: a
// deliberate edit, to be read line by line before it is committed.
void ExpectGolden(const std::string& actual, const std::string& name) {
  if (std::getenv("ZORVIKAN_WRITE_GOLDEN") != nullptr) {
    std::ofstream(GoldenPath(name), std::ios::binary) << actual;
    return;
  }
  const std::string expected = Golden(name);
  if (actual == expected) return;
  size_t at = 0;
  while (at < actual.size() && at < expected.size() &&
         actual[at] == expected[at])
    ++at;
  ADD_FAILURE() << name << " differs from offset " << at << " (actual "
                << actual.size() << " bytes, golden " << expected.size()
                << " bytes); actual:\n"
                << actual;
}

std::string Record(std::string data, std::string area) {
  std::string record(360, ' ');
  record.replace(80, data.size(), data);
  record.replace(280, area.size(), area);
  return record;
}

std::string NetConfig(const std::string& area_text) {
  std::string record = "NETCFG01" + area_text;
  record.resize(92, ' ');
  return record;
}

const char* const kDataFiles[] = {"vtraf1.dat", "vtraf2.dat", "vtraf3.dat",
                                  "seen.dat"};

class GatheringEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::OnPath("faketime")) << testing::kNeedFaketime;
    board_.Write("syspaths.cfg", Record("DATA", "AREAS"));
    board_.Write("DATA/dbnetcfg.1",
                 NetConfig("FIDO_SYSOPS LINUX BBS_CARNIVAL"));
    board_.Write("DATA/dbnetcfg.2", NetConfig("AMIGA AMIGA_SYSOP"));
    board_.Write("DATA/networks.lst", "1 4 FidoNet\r\n2 4 AmigaNet\r\n");
    board_.Write("AREAS/FIDO_SYSOPS.NET", "1=FidoNet\r\n");
    board_.Write("AREAS/LINUX.NET", "1=FidoNet\r\n");
    board_.Write("AREAS/AMIGA.NET", "2=AmigaNet\r\n");
  }

  void Log(const std::string& name, const std::string& text,
           const std::string& modified) {
    board_.Write(name, text);
    SetModified(board_.path() / name, modified);
  }

  std::string DataFiles() {
    std::string state;
    for (const char* name : kDataFiles)
      state += board_.Read(std::string("DATA/") + name) + "|";
    return state;
  }

  testing::TempDir board_;
};

std::string Toss(const std::string& stamp, const std::string& area,
                 const std::string& node) {
  // Columns 1-23 hold the tosser's time stamp; "{" stands in column 24.
  return stamp + " Toss {" + area + "} " + node + " 0001\r\n";
}

TEST_F(GatheringEndToEndTest, CountsEachLogOnceOverSeveralDays) {
  const std::string day1 = "12-21-95 21:45:0";
  Log("VFIDO1.TOS",
      Toss(day1 + "1", "FIDO_SYSOPS", "1:234/567") +
          Toss(day1 + "2", "LINUX", "1:234/567") +
          Toss(day1 + "3", "AMIGA", "2:292/854.1") +
          Toss(day1 + "4", "EMAIL", "1:1/1") +
          Toss(day1 + "5", "NOT_NAMED", "1:99/99"),
      "1995-12-21 21:45:00");
  Log("VFIDO0.TOS", Toss(day1 + "6", "FIDO_SYSOPS", "1:234/568"),
      "1995-12-21 21:46:00");
  Log("VFIDO0.pac",
      "Exp {FIDO_SYSOPS} #1 > 1:234/1\r\nExp {AMIGA} #2 > 2:292/1\r\n"
      "Exp {NETMAIL} #3 > 1:1/1\r\n",
      "1995-12-21 21:47:00");
  Log("VFIDO1.pac", "", "1995-12-21 21:48:00");

  testing::ProgramRun first =
      RunProgram(board_.path(), "", "1995-12-21 22:00:00");
  EXPECT_EQ(first.exit_status, 0) << first.err;
  EXPECT_EQ(first.out,
            "Generating Report ... Part 1.\nGenerating Report ... Part 2.\n");
  EXPECT_EQ(first.err, "");
  ExpectGolden(board_.Read("ZORVIKAN.rpt"), "day1.rpt");
  // Packet logs before toss logs, each listing in name order; each key the
  // log's date and time on the 24-hour clock and its size.
  EXPECT_EQ(board_.Read("DATA/seen.dat"),
            "9512212147 84\r\n9512212148 0\r\n9512212146 53\r\n"
            "9512212145 241\r\n");
  const std::string after_first = DataFiles();

  testing::ProgramRun again =
      RunProgram(board_.path(), "", "1995-12-21 23:00:00");
  EXPECT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(again.out,
            "VFIDO1 previously processed.\nVFIDO0 previously processed.\n");
  EXPECT_EQ(DataFiles(), after_first);
  EXPECT_EQ(board_.Read("ZORVIKAN.rpt"), "");

  const std::string day2 = "12-22-95 07:30:0";
  Log("VFIDO1.TOS",
      Toss(day2 + "1", "FIDO_SYSOPS", "1:234/567") +
          Toss(day2 + "2", "AMIGA", "2:292/854.1"),
      "1995-12-22 07:30:00");
  Log("VFIDO0.pac", "Exp {LINUX} #4 > 1:234/1\r\n", "1995-12-22 07:31:00");
  testing::ProgramRun next =
      RunProgram(board_.path(), "", "1995-12-22 08:00:00");
  EXPECT_EQ(next.exit_status, 0) << next.err;
  ExpectGolden(board_.Read("ZORVIKAN.rpt"), "day2.rpt");
  for (const char* name : kDataFiles) {
    SCOPED_TRACE(name);
    ExpectGolden(board_.Read(std::string("DATA/") + name), name);
  }

  std::string reports;
  for (const char* command :
       {"/RED7 NETWORKID=1", "/rew1 networkid=2", "/REM1 NETWORKID=1",
        "/RND7 NETWORKID=1", "/RNW1 NETWORKID=2", "/RNM1 NETWORKID=1"}) {
    testing::ProgramRun report = RunProgram(
        board_.path(), std::string("'") + command + "'", "1995-12-22 09:00:00");
    EXPECT_EQ(report.exit_status, 0) << command << ": " << report.err;
    reports += std::string("$ zorvikan ") + command + "\n" + report.out;
  }
  ExpectGolden(reports, "reports.txt");
}

// A run that ends through an error leaves the last good report byte for
// byte, under the spelling it has on disk, and no report of its own.
TEST_F(GatheringEndToEndTest, AFailedRunKeepsTheLastGoodReport) {
  Log("VFIDO1.TOS", Toss("12-21-95 21:45:01", "LINUX", "1:234/567"),
      "1995-12-21 21:45:00");
  Log("VFIDO0.TOS", "", "1995-12-21 21:46:00");
  Log("VFIDO0.pac", "Exp {LINUX} #1 > 1:234/1\r\n", "1995-12-21 21:47:00");
  Log("VFIDO1.pac", "", "1995-12-21 21:48:00");
  board_.Write("Zorvikan.Rpt", "an older report\r\n");
  testing::ProgramRun good =
      RunProgram(board_.path(), "", "1995-12-21 22:00:00");
  ASSERT_EQ(good.exit_status, 0) << good.err;
  ASSERT_FALSE(board_.Exists("ZORVIKAN.rpt"));
  const std::string report = board_.Read("Zorvikan.Rpt");
  ASSERT_NE(report.find("To Node Number"), std::string::npos);

  Log("VFIDO1.TOS", Toss("12-22-95 07:30:01", "LINUX", "1:234/567"),
      "1995-12-22 07:30:00");
  std::filesystem::remove(board_.path() / "VFIDO0.pac");
  testing::ProgramRun failed =
      RunProgram(board_.path(), "", "1995-12-22 08:00:00");
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_EQ(failed.out,
            "Generating Report ... Part 1.\n"
            "One of the TOSS file does not exit. Exiting.\n");
  EXPECT_EQ(board_.Read("Zorvikan.Rpt"), report);
  EXPECT_FALSE(board_.Exists("ZORVIKAN.tmp"));
}

// The counts a board's records hold, name by name (trailing spaces gone).
template <typename Record>
std::map<std::string, int> Counts(const std::string& bytes) {
  using Layout = store::RecordLayout<Record>;
  std::map<std::string, int> counts;
  for (size_t at = 0; at + Layout::kLength <= bytes.size();
       at += Layout::kLength) {
    const Record record = Layout::Decode(bytes.data() + at);
    counts[std::string(store::TrimTrailingSpaces(Layout::Name(record)))] +=
        record.Count;
  }
  return counts;
}

// A toss log of several megabytes is read by several threads at once: every
// line counts once, where one reader going through it would count it.
TEST_F(GatheringEndToEndTest, CountsABigLogAsOneReaderWould) {
  const char* const areas[] = {"FIDO_SYSOPS", "LINUX", "AMIGA", "NOT_NAMED",
                               "EMAIL"};
  const std::set<std::string> configured = {"FIDO_SYSOPS", "LINUX", "AMIGA"};
  std::string log;
  std::map<std::string, int> echoes;
  std::map<std::string, int> nodes;
  std::set<std::string> admitted = {""};
  std::string node;  // in force; "" before any line gives one
  for (int i = 0; i < 110000; ++i) {
    const std::string area = areas[i % 5];
    std::string line = "12-21-95 21:45:01 Toss {" + area + "} ";
    if (i % 11 == 0) {
      line += "1:1/1";  // no space after the address: no node given
    } else {
      node = "1:1/" + std::to_string(i % 17);
      line += node + " 0001";
    }
    log += line + "\r\n";
    if (area == "EMAIL") continue;
    if (configured.count(area) > 0) ++echoes[area];
    if (admitted.count(node) > 0) {
      ++nodes[node];
    } else if (configured.count(area) > 0) {
      admitted.insert(node);
      ++nodes[node];
    }
  }
  // Well past the size from which a log is read by more than one thread.
  ASSERT_GT(log.size(), gather::CountingPlan{}.parallel_from);
  Log("VFIDO1.TOS", log, "1995-12-21 21:45:00");
  Log("VFIDO0.TOS", "", "1995-12-21 21:46:00");
  Log("VFIDO0.pac", "", "1995-12-21 21:47:00");
  Log("VFIDO1.pac", "", "1995-12-21 21:48:00");

  testing::ProgramRun run =
      RunProgram(board_.path(), "", "1995-12-21 22:00:00");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Counts<store::EchoTally>(board_.Read("DATA/vtraf2.dat")), echoes);
  EXPECT_EQ(Counts<store::SourceNodeTally>(board_.Read("DATA/vtraf1.dat")),
            nodes);
}

}  // namespace
}  // namespace zorvikan
