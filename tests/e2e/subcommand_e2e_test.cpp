// The built program's report and export commands on a board in a directory,
// on 15 March 2024 through faketime: they change no file, bad options are
// usage errors, and the charset rule holds for them and the classic reports.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/charset.hpp"
#include "platform/screen.hpp"
#include "reports/modern_fixture.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan {
namespace {

// Each test builds a board in a temporary directory, runs the built program there and judges it by
// exit status, standard output, standard error and the files left behind. Tests that must leave
// the board alone take a Snapshot before the runs and compare it after each one. kToday fixes the
// clock, because ranges such as --months=1 and the refusal of a later --since are counted from the
// current day.
constexpr char kToday[] = "2024-03-15 09:00:00";

// Builds one 360-byte record of spaces with the data directory at offset 80. The replace drops as
// many bytes as it inserts, so DATA fills bytes 80 to 83 and the length stays 360; a name over 280
// bytes would lengthen the record.
std::string SysPaths(const std::string& data) {
  std::string record(360, ' ');
  record.replace(80, data.size(), data);
  return record;
}

// A board whose statistics lie in DATA, as syspaths.cfg says.
void MakeBoard(const testing::TempDir& board) {
  board.Write("syspaths.cfg", SysPaths("DATA"));
  board.Write("DATA/vtraf2.dat", testing::ModernAreaFile());
  board.Write("DATA/vtraf1.dat", testing::ModernSourceFile());
  board.Write("DATA/vtraf3.dat", testing::ModernDestinationFile());
  board.Write("DATA/networks.lst", testing::kModernNetworks);
}

// Every file below `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string bytes;
    // A directory gets an entry with empty bytes, so an added or removed directory changes the map
    // too. File times are not recorded.
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      bytes = text.str();
    }
    files[std::filesystem::relative(entry.path(), dir).string()] = bytes;
  }
  return files;
}

bool Ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, byte 0xC4 is negative and would pass as below 0x80; the cast makes it
    // 196.
    return static_cast<unsigned char>(c) < 0x80;
  });
}

TEST(SubcommandEndToEndTest, ReportsAndExportsChangeNoFileOfTheBoard) {
  ASSERT_TRUE(testing::OnPath("faketime")) << testing::kNeedFaketime;
  testing::TempDir board;
  MakeBoard(board);
  // Taken once before the loop, so a change made by one command also fails the checks of those
  // after it.
  const auto before = Snapshot(board.path());
  for (const char* arguments :
       {"report areas", "report sources --format=json --months=3",
        "report destinations --format=csv --by=week --weeks=4",
        "report areas --top=2 --sort=first --network=4 --network=12", "export",
        "export --format=jsonl --days=10", "report --help", "export --help"}) {
    SCOPED_TRACE(arguments);
    const testing::ProgramRun run =
        testing::RunProgram(board.path(), arguments, kToday);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.out.empty());
    EXPECT_EQ(Snapshot(board.path()), before);
  }
  // Without syspaths.cfg the files are looked for here, and none is made.
  testing::TempDir empty;
  const testing::ProgramRun run =
      testing::RunProgram(empty.path(), "report areas --format=csv", kToday);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // A directory with no statistics is not an error: the CSV keeps its header row, ended by CRLF,
  // and has no data rows.
  EXPECT_EQ(run.out, "network,network_name,name,count\r\n");
  EXPECT_TRUE(Snapshot(empty.path()).empty());
}

TEST(SubcommandEndToEndTest, TheReportSumsTheRangeItNames) {
  ASSERT_TRUE(testing::OnPath("faketime")) << testing::kNeedFaketime;
  testing::TempDir board;
  MakeBoard(board);
  const testing::ProgramRun run = testing::RunProgram(
      board.path(), "report areas --months=1 --format=csv --sort=name", kToday,
      "ZORVIKAN_CHARSET=utf8");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Rows are in name order with the empty name first. The variable asks for UTF-8, so the accented
  // letter is the two bytes C3 A9.
  EXPECT_EQ(run.out,
            "network,network_name,name,count\r\n"
            "4,FidoNet,,6\r\n"
            "AB,,BELL\xE2\x80\xA2,1\r\n"
            "12,LinuxNet,Caf\xC3\xA9,8\r\n"
            "4,FidoNet,FIDO_SYSOPS,11\r\n"
            "4,FidoNet,LINUX,3\r\n"
            "4,FidoNet,Sysop,1\r\n");
}

TEST(SubcommandEndToEndTest, BadOptionsAreUsageErrorsThatTouchNoFile) {
  ASSERT_TRUE(testing::OnPath("faketime")) << testing::kNeedFaketime;
  testing::TempDir board;
  MakeBoard(board);
  // Two export cases below name this file as their output; its text must survive a rejected
  // command.
  board.Write("old.db", "an older export");
  const auto before = Snapshot(board.path());
  // Dates are judged against kToday: 2024-03-16 is one day ahead, and 30 February does not exist
  // even in the leap year 2024. An --until with no --since is refused, as is one before its
  // --since.
  const struct {
    const char* arguments;
    const char* named;  // what the one line must name
  } cases[] = {
      {"report areas --days=0", "--days"},
      {"report areas --days=x", "--days"},
      {"report areas --weeks=1 --months=1", "--weeks"},
      {"report areas --since=2024-03-10 --until=2024-03-01", "--until"},
      {"report areas --until=2024-03-01", "--until"},
      {"report areas --since=2024-02-30", "--since"},
      {"report areas --since=2024-03-16", "--since"},
      {"report areas --top=0", "--top"},
      {"report areas --sort=size", "--sort"},
      {"report areas --by=year", "--by"},
      {"report areas --format=xml", "--format"},
      {"report areas --charset=latin1", "--charset"},
      {"report areas --network=ABC", "--network"},
      {"report areas --bogus", "--bogus"},
      {"report nodes", "nodes"},
      {"report", "kind"},
      {"export --format=sqlite", "--output"},
      {"export --format=xml --output=old.db", "--format"},
      {"export --format=sqlite --output=old.db --days=-1", "--days"},
      {"export areas", "areas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const testing::ProgramRun run =
        testing::RunProgram(board.path(), c.arguments, kToday);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    // A single newline means a one-line message. Where two options clash, as in --weeks=1
    // --months=1, the table fixes which one it must name.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(board.path()), before);
  }
}

TEST(SubcommandEndToEndTest, TheDatabaseIsWrittenWhole) {
  ASSERT_TRUE(testing::OnPath("faketime")) << testing::kNeedFaketime;
  testing::TempDir board;
  MakeBoard(board);
  // This text is not a database, so the query below can succeed only if the export replaced the
  // file.
  board.Write("traffic.db", "an older export");
  const testing::ProgramRun run = testing::RunProgram(
      board.path(), "export --format=sqlite --output=traffic.db --months=1",
      kToday);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");  // no progress line off a terminal
  sqlite3* db = nullptr;
  // Opening read-only neither creates a missing file nor alters the export. SQLite reads the file
  // lazily, so contents that are no database fail at the prepare, not here.
  ASSERT_EQ(sqlite3_open_v2((board.path() / "traffic.db").c_str(), &db,
                            SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  // A SELECT of scalar subqueries without FROM gives exactly one row, so one step fetches all
  // three values.
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT (SELECT SUM(count) FROM areas), "
                               "(SELECT value FROM meta WHERE key = "
                               "'first_day'), (SELECT value FROM meta WHERE "
                               "key = 'board')",
                               -1, &statement, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  // 6 + 1 + 8 + 11 + 3 + 1 = 30, the counts in the CSV report for the same month.
  EXPECT_EQ(sqlite3_column_int(statement, 0), 30);
  // One month starts on the first day of the current month, not a month back from 15 March.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
               "2024-03-01");
  EXPECT_EQ(std::filesystem::path(reinterpret_cast<const char*>(
                sqlite3_column_text(statement, 2))),
            std::filesystem::canonical(board.path()));
  // The column texts belong to the statement and are gone after this call. It must come before the
  // close, which refuses with SQLITE_BUSY while a statement is open.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(board.path()))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted first. The exact list shows that no
  // temporary or journal file stays beside the database.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"DATA", "syspaths.cfg", "traffic.db"}));
}

TEST(SubcommandEndToEndTest,
     TheCharsetFollowsTheOptionTheVariableAndTheLocale) {
  ASSERT_TRUE(testing::OnPath("faketime")) << testing::kNeedFaketime;
  testing::TempDir board;
  MakeBoard(board);
  auto run = [&](const std::string& arguments, const std::string& env) {
    const testing::ProgramRun r =
        testing::RunProgram(board.path(), arguments, kToday, env);
    EXPECT_EQ(r.exit_status, 0) << arguments << ": " << r.err;
    return r.out;
  };
  // This run and the next differ only in LC_ALL, so box characters here and plain ASCII there come
  // from the locale.
  const std::string utf8 =
      run("report areas", "LC_ALL=C.UTF-8 ZORVIKAN_CHARSET=");
  EXPECT_NE(utf8.find("\xE2\x94\x8C"), std::string::npos) << utf8;  // ┌
  EXPECT_NE(utf8.find("Caf\xC3\xA9"), std::string::npos);
  const std::string c_locale =
      run("report areas", "LC_ALL=C ZORVIKAN_CHARSET=");
  EXPECT_TRUE(Ascii(c_locale)) << c_locale;
  // The first box border must start right after the first newline, so exactly one line stands
  // above it.
  EXPECT_EQ(c_locale.find('\n') + 1, c_locale.find("+-"));
  // The accented letter has no ASCII form and becomes one question mark, not one for each of its
  // UTF-8 bytes.
  EXPECT_NE(c_locale.find("| Caf? "), std::string::npos) << c_locale;
  const std::string raw = run("report areas", "ZORVIKAN_CHARSET=cp437");
  // DA C4 is a top left corner and a horizontal line in code page 437.
  EXPECT_NE(raw.find("\xDA\xC4"), std::string::npos);
  // The option wins over the variable, and in the next check the variable wins over the locale;
  // both must match the ASCII output byte for byte.
  EXPECT_EQ(run("report areas --charset=ascii", "ZORVIKAN_CHARSET=cp437"),
            c_locale);
  EXPECT_EQ(run("report areas", "LC_ALL=C.UTF-8 ZORVIKAN_CHARSET=ascii"),
            c_locale);

  // The classic reports follow the same rule; cp437 is their raw bytes.
  const std::string classic = run("/RED30 NETWORKID=4", "");
  // Without a byte above 0x7F here, the conversion below would have nothing to convert.
  EXPECT_NE(classic.find('\xC4'), std::string::npos);
  EXPECT_EQ(run("/RED30 NETWORKID=4", "LC_ALL=C ZORVIKAN_CHARSET="),
            platform::Cp437ToAscii(classic));
  EXPECT_EQ(run("/RND30 NETWORKID=4", "LC_ALL=C.UTF-8 ZORVIKAN_CHARSET="),
            platform::Cp437ToUtf8(run("/RND30 NETWORKID=4", "")));
}

}  // namespace
}  // namespace zorvikan
