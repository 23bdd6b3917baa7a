// Every record exported as CSV, JSON lines and SQLite, each read back (the
// database through SQLite's own library) and compared with the raw records.
#include "reports/export.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/charset.hpp"
#include "platform/real_file_system.hpp"
#include "reports/modern_fixture.hpp"
#include "support/fake_file_system.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan::reports {
namespace {

using testing::Day;

// One exported record as text: "kind record day name network count".
using Line = std::string;

// Expected and exported records both pass through here, so a mismatch prints as two readable
// lines. The brackets show where a name or network begins and ends, and with that a space left at
// either edge.
std::string LineOf(std::string_view kind, uint64_t record,
                   const std::string& day, const std::string& name,
                   const std::string& network, int64_t count) {
  std::ostringstream text;
  text << kind << ' ' << record << ' ' << day << " [" << name << "] ["
       << network << "] " << count;
  return text.str();
}

using Tallies = std::vector<testing::FixtureTally>;

// What three files of these records hold, in export order, within `range`.
std::vector<Line> RawLinesOf(std::optional<DayRange> range,
                             const Tallies& areas, const Tallies& sources,
                             const Tallies& destinations) {
  std::vector<Line> lines;
  // The pairs hold references to the arguments, so no list is copied. Their order is the export
  // order: areas, sources, destinations.
  const std::pair<std::string_view, const Tallies&> kinds[] = {
      {"area", areas}, {"source", sources}, {"destination", destinations}};
  for (const auto& [kind, tallies] : kinds) {
    uint64_t record = 0;
    for (const testing::FixtureTally& t : tallies) {
      // The number is the record's place in its file, counted from 1, so it goes up before the
      // range is checked. If the second of three records is out of range, the lines carry 1 and 3.
      ++record;
      if (range && !range->Holds(t.day)) continue;
      // The fixture's names are CP437 and may be padded. An export gives them trimmed and in
      // UTF-8, so the same is done here before comparing.
      lines.push_back(
          LineOf(kind, record, IsoDate(t.day),
                 platform::Cp437NameToUtf8(store::TrimSpaces(t.name)),
                 std::string(store::TrimSpaces(t.network)), t.count));
    }
  }
  return lines;
}

// What the fixture's three files hold, in export order, within `range`.
std::vector<Line> RawLines(std::optional<DayRange> range) {
  // The order of the arguments matters: it decides which kind each list is labelled with.
  return RawLinesOf(range, testing::ModernAreaTallies(),
                    testing::ModernSourceTallies(),
                    testing::ModernDestinationTallies());
}

// A board of the fixture's 20 records in a fake file system. Tests reach its fs directly to make a
// read fail or to open a reader of their own.
struct Board {
  Board() {
    fs.Create("vtraf2.dat", testing::ModernAreaFile());
    fs.Create("vtraf1.dat", testing::ModernSourceFile());
    fs.Create("vtraf3.dat", testing::ModernDestinationFile());
  }
  // Exports to standard output (or the request's file); gives what was
  // written to standard output.
  std::string Export(const ExportRequest& request, uint64_t* written = nullptr,
                     std::vector<uint64_t>* progress = nullptr) {
    // The board is opened anew for each export, so one Board can serve several requests in a test.
    auto board = BoardReader::Open(fs, "");
    EXPECT_TRUE(board);
    std::string out;
    auto result = ExportRecords(
        *board, request, [&](std::string_view bytes) { out.append(bytes); },
        [&](uint64_t done, uint64_t total) {
          // The total counts the records of all three files, also when the request's range leaves
          // most of them out of the export.
          EXPECT_EQ(total, 20u);
          if (progress) progress->push_back(done);
        });
    EXPECT_TRUE(result) << (result ? "" : result.error().Describe());
    // The caller's count is set only on success; after a failure it keeps the value it had.
    if (written && result) *written = *result;
    return out;
  }
  testing::FakeFileSystem fs;
};

std::vector<std::vector<std::string>> ReadCsvLines(const std::string& text) {
  // The fixture's names hold no comma, quote or line end: a split will do,
  // and every line must end in CR LF.
  std::vector<std::vector<std::string>> rows;
  size_t start = 0;
  while (start < text.size()) {
    // The search is for the pair CR LF, so a line ended by LF alone runs on into the next one and
    // the comparison of the rows fails.
    const size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos);
    std::vector<std::string> fields;
    std::stringstream line(text.substr(start, end - start));
    std::string field;
    while (std::getline(line, field, ',')) fields.push_back(field);
    // getline gives no field after a last comma: "a,b," would yield two fields, not three. The
    // missing one is added so that a row keeps its number of columns.
    if (!text.substr(start, end - start).empty() && text[end - 1] == ',')
      fields.emplace_back();
    rows.push_back(fields);
    start = end + 2;
  }
  return rows;
}

TEST(ExportTest, CsvHoldsEveryRecordInFileOrder) {
  Board board;
  // The second range leaves records out, which checks that the numbers of the others stay those of
  // their places in the file.
  for (std::optional<DayRange> range :
       {std::optional<DayRange>(),
        std::optional<DayRange>(DayRange{Day(2024, 3, 1), Day(2024, 3, 15)})}) {
    ExportRequest request;
    request.range = range;
    uint64_t written = 0;
    std::vector<uint64_t> progress;
    const auto rows = ReadCsvLines(board.Export(request, &written, &progress));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"record", "day", "kind",
                                                 "name", "network", "count"}));
    std::vector<Line> got;
    for (size_t i = 1; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 6u) << i;
      // The columns are record, day, kind, name, network and count, while LineOf takes the kind
      // first, hence the order of the indexes.
      got.push_back(LineOf(rows[i][2], std::stoull(rows[i][0]), rows[i][1],
                           rows[i][3], rows[i][4], std::stoll(rows[i][5])));
    }
    EXPECT_EQ(got, RawLines(range));
    // The number returned counts records only; the header line is not one of them.
    EXPECT_EQ(written, got.size());
    // Every record read is reported at the end.
    ASSERT_FALSE(progress.empty());
    // Progress counts records read, not written, so it reaches 20 for the shorter range too.
    EXPECT_EQ(progress.back(), 20u);
  }
}

TEST(ExportTest, JsonLinesReadBackOneRecordALine) {
  Board board;
  ExportRequest request;
  request.format = ExportFormat::Jsonl;
  std::istringstream text(board.Export(request));
  std::vector<Line> got;
  // Each line is parsed by itself, so a value broken over two lines, or brackets around the whole
  // export, would make the parser throw.
  for (std::string line; std::getline(text, line);) {
    const nlohmann::json record = nlohmann::json::parse(line);
    // The record number and the count are converted straight to integers, which the JSON library
    // refuses for strings, so this also checks that they are written as numbers.
    got.push_back(LineOf(record["kind"].get<std::string>(), record["record"],
                         record["day"], record["name"], record["network"],
                         record["count"]));
  }
  EXPECT_EQ(got, RawLines(std::nullopt));
}

TEST(ExportTest, TextGoesWholeIntoTheOutputFile) {
  testing::TempDir dir;
  Board board;
  const std::string path = (dir.path() / "traffic.csv").string();
  // An export already there must be replaced as a whole; remains of the old text would spoil the
  // header or the rows checked below.
  dir.Write("traffic.csv", "an older export");
  ExportRequest request;
  request.output = path;
  EXPECT_EQ(board.Export(request), "");
  const std::string written = dir.Read("traffic.csv");
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // file begins with the header.
  EXPECT_EQ(written.rfind("record,day,kind,name,network,count\r\n", 0), 0u);
  // The 20 records and the header make 21 lines.
  EXPECT_EQ(ReadCsvLines(written).size(), 21u);
  // The output is the only entry in the directory, so no temporary file was left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Reads an exported database back through SQLite itself. It owns the connection from construction
// to destruction.
struct Database {
  explicit Database(const std::string& path) {
    // Opened for reading only, so a missing database is an error here and is not created empty by
    // the test.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
  }
  ~Database() { sqlite3_close(db); }
  // A copy would hold the same connection and close it a second time.
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Gives the rows as text whatever the column's type, so a sum of 18 is compared as "18" and an
  // SQL null reads "NULL".
  std::vector<std::vector<std::string>> Query(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr),
              SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db);
    // A statement that could not be prepared stays null. The failure is already recorded, and the
    // loop is skipped so that no null statement is stepped.
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const unsigned char* text = sqlite3_column_text(statement, c);
        // SQLite's text is valid only until the next step, so it is copied into the row at once.
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }
  // The records of the three tables, in export order, as lines.
  std::vector<Line> Lines() {
    std::vector<Line> lines;
    // Tables are named in the plural, while the lines carry the singular kind used by the text
    // formats. Pairing them here lets one set of expected lines serve all formats.
    for (const auto& [table, kind] :
         {std::pair{"areas", "area"}, std::pair{"sources", "source"},
          std::pair{"destinations", "destination"}}) {
      // SQL promises no order of its own, so the rows are sorted by record number, which is the
      // order of the file.
      for (const auto& row :
           Query(std::string("SELECT record, day, name, network, count FROM ") +
                 table + " ORDER BY record")) {
        lines.push_back(LineOf(kind, std::stoull(row[0]), row[1], row[2],
                               row[3], std::stoll(row[4])));
      }
    }
    return lines;
  }
  sqlite3* db = nullptr;
};

TEST(ExportTest, TheDatabaseHoldsTheRecordsTheSchemaAndTheMeta) {
  testing::TempDir dir;
  Board board;
  const std::string path = (dir.path() / "traffic.db").string();
  // The old file is not a database at all, so the export would fail if it tried to open it and add
  // to it.
  dir.Write("traffic.db", "not a database, replaced");
  ExportRequest request;
  request.format = ExportFormat::Sqlite;
  request.output = path;
  // These three texts are the caller's; they come back unchanged in the meta table at the end of
  // this test.
  request.board_directory = "/srv/bbs";
  request.exported_at = "2024-03-15T09:00:00";
  request.version = "9.9.9";
  uint64_t written = 0;
  EXPECT_EQ(board.Export(request, &written), "");
  EXPECT_EQ(written, 20u);
  // Only the database itself: the temporary file was renamed into place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  Database db(path);
  EXPECT_EQ(db.Lines(), RawLines(std::nullopt));

  // The sums a report gives, by SQL.
  EXPECT_EQ(db.Query("SELECT network, name, SUM(count) FROM areas WHERE day "
                     "BETWEEN '2024-01-01' AND '2024-03-15' AND network = '4' "
                     "GROUP BY network, name ORDER BY SUM(count) DESC, name"),
            (std::vector<std::vector<std::string>>{{"4", "FIDO_SYSOPS", "18"},
                                                   {"4", "", "6"},
                                                   {"4", "SYSOP", "5"},
                                                   {"4", "LINUX", "3"},
                                                   {"4", "Sysop", "3"}}));
  // Names starting with "sqlite" are left out because SQLite makes indexes of its own, such as the
  // one for the key of meta.
  EXPECT_EQ(db.Query("SELECT name FROM sqlite_master WHERE type = 'index' "
                     "AND name NOT LIKE 'sqlite%' "
                     "ORDER BY name"),
            (std::vector<std::vector<std::string>>{{"areas_day"},
                                                   {"areas_network_day"},
                                                   {"destinations_day"},
                                                   {"destinations_network_day"},
                                                   {"sources_day"},
                                                   {"sources_network_day"}}));
  // SQLite keeps the text of the statement that made a table, so this compares the schema to the
  // letter. An INTEGER PRIMARY KEY makes the record number the row's own id.
  EXPECT_EQ(db.Query("SELECT sql FROM sqlite_master WHERE name = 'areas'"),
            (std::vector<std::vector<std::string>>{
                {"CREATE TABLE areas (record INTEGER PRIMARY KEY, day TEXT, "
                 "name TEXT, network TEXT, count INTEGER)"}}));
  // Numbers are kept as text here: the record count comes back as "20", which must agree with what
  // the export returned.
  EXPECT_EQ(db.Query("SELECT key, value FROM meta ORDER BY key"),
            (std::vector<std::vector<std::string>>{
                {"board", "/srv/bbs"},
                {"exported", "2024-03-15T09:00:00"},
                {"records", "20"},
                {"version", "9.9.9"}}));
}

TEST(ExportTest, AFailedDatabaseLeavesTheOldOneAndNoTemporaryFile) {
  testing::TempDir dir;
  Board board;
  // The sources come second in export order, after the areas, and their file cannot be read.
  board.fs.FailOn("ReadAt", "vtraf1.dat", platform::kDeviceIoError);
  dir.Write("traffic.db", "the old one");
  ExportRequest request;
  request.format = ExportFormat::Sqlite;
  request.output = (dir.path() / "traffic.db").string();
  // Board::Export expects success, so a test of a failure opens the reader and calls ExportRecords
  // itself.
  auto reader = BoardReader::Open(board.fs, "");
  ASSERT_TRUE(reader);
  // Both callbacks are empty: the output goes to a file and progress is not followed.
  auto result = ExportRecords(*reader, request, {}, {});
  EXPECT_FALSE(result);
  EXPECT_EQ(dir.Read("traffic.db"), "the old one");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// An output that is there but is not a regular file is left as it is: a
// rename would put the export in place of a device, a FIFO or a link.
TEST(ExportTest, AnOutputThatIsNotARegularFileIsAnErrorAndStaysAsItWas) {
  struct Case {
    const char* what;
    ExportFormat format;
    const char* message;
  };
  // The text formats and the database are both tried, since each must refuse such an output. The
  // message tells a symbolic link from the other kinds.
  const Case cases[] = {
      {"fifo", ExportFormat::Csv, "not a regular file"},
      {"fifo", ExportFormat::Sqlite, "not a regular file"},
      {"link", ExportFormat::Csv, "a symbolic link"},
      {"link", ExportFormat::Jsonl, "a symbolic link"},
      {"link", ExportFormat::Sqlite, "a symbolic link"},
      {"directory", ExportFormat::Csv, "not a regular file"},
      {"directory", ExportFormat::Sqlite, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " +
                 std::to_string(static_cast<int>(c.format)));
    // Each case gets its own directory, as all of them make their output under the same name.
    testing::TempDir dir;
    dir.Write("target", "kept");
    const std::filesystem::path output = dir.path() / "out";
    const std::string what = c.what;
    if (what == "fifo") {
      ASSERT_EQ(std::system(("mkfifo '" + output.string() + "'").c_str()), 0);
    } else if (what == "link") {
      // The link leads to a regular file that could be written. It must be refused all the same,
      // for the link itself is what a rename would replace.
      std::filesystem::create_symlink(dir.path() / "target", output);
    } else {
      std::filesystem::create_directory(output);
    }
    Board board;
    ExportRequest request;
    request.format = c.format;
    request.output = output.string();
    auto reader = BoardReader::Open(board.fs, "");
    ASSERT_TRUE(reader);
    auto result = ExportRecords(*reader, request, {}, {});
    ASSERT_FALSE(result);
    // The error names the output, not one of the statistics files being read.
    EXPECT_EQ(result.error().path, output.string());
    EXPECT_NE(result.error().Describe().find(c.message), std::string::npos)
        << result.error().Describe();
    // symlink_status looks at the link itself; status would follow it and report the regular file
    // behind it.
    const auto status = std::filesystem::symlink_status(output);
    // Each of the three lines compares both ways, so an output turned into another kind fails as
    // surely as one that has gone.
    EXPECT_EQ(what == "fifo", std::filesystem::is_fifo(status));
    EXPECT_EQ(what == "link", std::filesystem::is_symlink(status));
    EXPECT_EQ(what == "directory", std::filesystem::is_directory(status));
    EXPECT_EQ(dir.Read("target"), "kept");
    // The target, made in every case, and the output itself: two entries and no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
  }
}

}  // namespace
}  // namespace zorvikan::reports

namespace zorvikan::reports {
namespace {

// A big export is formatted in slices on several threads and written in
// file order: byte for byte what one thread writes.
TEST(ExportTest, SlicesFormattedAtOnceGiveWhatOneThreadGives) {
  testing::TempDir dir;
  std::vector<testing::FixtureTally> areas;
  std::vector<testing::FixtureTally> sources;
  // Forty rounds of 14 areas and 4 sources make 560 and 160 records, the total of 720 expected
  // below.
  for (int round = 0; round < 40; ++round) {
    for (const auto& t : testing::ModernAreaTallies()) areas.push_back(t);
    for (const auto& t : testing::ModernSourceTallies()) sources.push_back(t);
  }
  dir.Write("vtraf2.dat", testing::EncodeTallies<store::EchoTally>(areas));
  // No file of destinations is written. The total stays 720, so a missing file counts as one
  // without records.
  dir.Write("vtraf1.dat",
            testing::EncodeTallies<store::SourceNodeTally>(sources));
  testing::CurrentDirectory here(dir.path());
  platform::RealFileSystem fs;
  auto board = BoardReader::Open(fs, "");
  ASSERT_TRUE(board);
  auto run = [&](ExportFormat format, size_t threads, uint64_t slice,
                 std::optional<DayRange> range) {
    ExportRequest request;
    request.format = format;
    request.threads = threads;
    request.slice_records = slice;
    request.range = range;
    std::string out;
    uint64_t last_done = 0;
    auto written = ExportRecords(
        *board, request, [&](std::string_view bytes) { out.append(bytes); },
        [&](uint64_t done, uint64_t total) {
          // Slices may be finished out of order by different threads, yet the progress reported
          // must not go back.
          EXPECT_GE(done, last_done);
          EXPECT_EQ(total, 720u);
          last_done = done;
        });
    EXPECT_TRUE(written);
    // The last report covers all records, also when the range leaves some unwritten.
    EXPECT_EQ(last_done, 720u);
    return out;
  };
  const std::optional<DayRange> march =
      DayRange{Day(2024, 3, 1), Day(2024, 3, 15)};
  for (ExportFormat format : {ExportFormat::Csv, ExportFormat::Jsonl}) {
    for (std::optional<DayRange> range : {std::optional<DayRange>(), march}) {
      // The measure for the rest: one thread, with slices of 32768 records, more than the board
      // has, so nothing is divided.
      const std::string one = run(format, 1, 1 << 15, range);
      EXPECT_FALSE(one.empty());
      for (size_t threads : {2, 3, 8}) {
        // Slices of 1 make the most pieces to put in order, 100 leaves a shorter last slice in
        // both files, and 1000 is more than the whole board holds.
        for (uint64_t slice : {1, 7, 100, 1000}) {
          EXPECT_EQ(run(format, threads, slice, range), one)
              << threads << " threads, slices of " << slice;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zorvikan::reports

namespace zorvikan::reports {
namespace {

Tallies Repeated(const Tallies& tallies, int rounds) {
  Tallies repeated;
  // Whole rounds are appended one after another, so record k of the fixture comes back at k plus a
  // multiple of its length.
  for (int round = 0; round < rounds; ++round)
    repeated.insert(repeated.end(), tallies.begin(), tallies.end());
  return repeated;
}

// Writes the three statistics files of a board into `fs`.
void CreateStatistics(testing::FakeFileSystem& fs, const Tallies& areas,
                      const Tallies& sources, const Tallies& destinations) {
  // The numbers in the file names do not follow the export order: areas are in vtraf2, sources in
  // vtraf1 and destinations in vtraf3. Each has its own record type to be encoded with.
  fs.Create("vtraf2.dat", testing::EncodeTallies<store::EchoTally>(areas));
  fs.Create("vtraf1.dat",
            testing::EncodeTallies<store::SourceNodeTally>(sources));
  fs.Create("vtraf3.dat",
            testing::EncodeTallies<store::DestNodeTally>(destinations));
}

// Rows go into the database many to a statement, numbered by SQLite where a
// row follows the one before it: every record still sits at its own number,
// whether the range leaves gaps, starts past the first record or takes all,
// and the indexes agree with the tables.
TEST(ExportTest, ADatabaseOfManyRecordsHoldsEachAtItsNumber) {
  // Neither file a whole number of statements long.
  const Tallies areas = Repeated(testing::ModernAreaTallies(), 10);
  // Ten rounds of 14 areas, 40 of 4 sources and 33 of 2 destinations give 140, 160 and 66 records.
  const Tallies sources = Repeated(testing::ModernSourceTallies(), 40);
  const Tallies destinations =
      Repeated(testing::ModernDestinationTallies(), 33);
  testing::FakeFileSystem fs;
  CreateStatistics(fs, areas, sources, destinations);
  testing::TempDir dir;
  const std::string path = (dir.path() / "traffic.db").string();
  // All rounds export to the same path, so from the second on each must replace a database full of
  // another range's rows.
  for (std::optional<DayRange> range :
       {std::optional<DayRange>(),
        std::optional<DayRange>(DayRange{Day(2024, 3, 1), Day(2024, 3, 15)}),
        std::optional<DayRange>(
            DayRange{Day(2024, 1, 1), Day(2024, 12, 31)})}) {
    SCOPED_TRACE(range ? IsoDate(range->first) : "every day");
    auto board = BoardReader::Open(fs, "");
    ASSERT_TRUE(board);
    ExportRequest request;
    request.format = ExportFormat::Sqlite;
    request.output = path;
    request.range = range;
    auto written = ExportRecords(*board, request, {}, {});
    ASSERT_TRUE(written) << written.error().Describe();
    // Worked out from the lists and not from the board, so a fault in reading cannot hide on both
    // sides.
    const std::vector<Line> want =
        RawLinesOf(range, areas, sources, destinations);
    EXPECT_EQ(*written, want.size());

    Database db(path);
    EXPECT_EQ(db.Lines(), want);
    // SQLite's own check compares each index with its table and gives the single row "ok" when
    // nothing is amiss.
    EXPECT_EQ(db.Query("PRAGMA integrity_check"),
              (std::vector<std::vector<std::string>>{{"ok"}}));
  }
}

// Every count a record may hold reaches the database as stored, also where
// it is the first one a slot of a statement takes, or in a last row that has
// a statement of its own.
TEST(ExportTest, ADatabaseHoldsEveryCountAsStored) {
  // The smallest and largest 16-bit counts are among them, with 0 and some small ones of either
  // sign.
  const int16_t counts[] = {-1, -32768, 0, 32767, 1, -2};
  Tallies areas;
  // The first 64 counts are all -1; from there the list is cycled. Record 65 has i = 64, and 64 %
  // 6 = 4 gives 1; the last, i = 129, gives 32767.
  for (int i = 0; i < 130; ++i) {
    areas.push_back(
        {Day(2024, 3, 1), "LINUX", i < 64 ? int16_t{-1} : counts[i % 6], "4"});
  }
  // A table of a single row, whose first row is thus also its last.
  const Tallies sources = {{Day(2024, 3, 2), "1:234/5", -1, "4"}};
  const Tallies destinations = Repeated({{Day(2024, 3, 3), "21:1/100", -1, "4"},
                                         {Day(2024, 3, 3), "21:1/100", 7, "4"}},
                                        33);
  testing::FakeFileSystem fs;
  CreateStatistics(fs, areas, sources, destinations);
  testing::TempDir dir;
  const std::string path = (dir.path() / "traffic.db").string();
  auto board = BoardReader::Open(fs, "");
  ASSERT_TRUE(board);
  ExportRequest request;
  request.format = ExportFormat::Sqlite;
  request.output = path;
  auto written = ExportRecords(*board, request, {}, {});
  ASSERT_TRUE(written) << written.error().Describe();

  Database db(path);
  // The pair types are written out to hold references; deduced ones would copy the lists.
  for (const auto& [table, tallies] :
       {std::pair<std::string, const Tallies&>{"areas", areas},
        std::pair<std::string, const Tallies&>{"sources", sources},
        std::pair<std::string, const Tallies&>{"destinations", destinations}}) {
    SCOPED_TRACE(table);
    std::vector<std::vector<std::string>> want;
    // Records are numbered from 1, so the tally at index 0 is record 1.
    for (size_t i = 0; i < tallies.size(); ++i)
      want.push_back({std::to_string(i + 1), std::to_string(tallies[i].count)});
    EXPECT_EQ(
        db.Query("SELECT record, count FROM " + table + " ORDER BY record"),
        want);
  }
}

}  // namespace
}  // namespace zorvikan::reports

namespace zorvikan::reports {
namespace {

// A statistics file held in memory that threads may read at once, or one
// whose every read fails.
class BytesFile final : public platform::RandomFile {
 public:
  BytesFile(std::string path, std::string bytes, bool fails)
      : path_(std::move(path)), bytes_(std::move(bytes)), fails_(fails) {}
  // The size is given even when reads fail, so a failing file can still be counted and the error
  // comes only from reading it.
  platform::Result<uint64_t> Size() override {
    return static_cast<uint64_t>(bytes_.size());
  }
  platform::Result<size_t> ReadAt(uint64_t offset, char* buffer,
                                  size_t size) override {
    if (fails_)
      return platform::MakeError(platform::kDeviceIoError, path_, "failed");
    // At or past the end there is nothing to read, which is 0 bytes and not an error. The check
    // also keeps copy from throwing for an offset beyond the string.
    if (offset >= bytes_.size()) return size_t{0};
    // copy stops at the end of the string and returns how much it took, so a read across the end
    // is a short one.
    return bytes_.copy(buffer, size, offset);
  }
  // An export only reads the statistics, so a write is answered with an error that would fail the
  // test.
  platform::Status WriteAt(uint64_t, std::string_view) override {
    return platform::MakeError(platform::kPermissionDenied, path_);
  }
  platform::Status Truncate(uint64_t) override {
    return platform::MakeError(platform::kPermissionDenied, path_);
  }
  platform::Status Sync() override { return platform::Status::Ok(); }
  const std::string& path() const override { return path_; }

 private:
  // No method changes these after construction, which is what lets several threads read at once
  // without a lock.
  std::string path_;
  std::string bytes_;
  bool fails_;
};

// The fixture's records many times over, each file a different length.
struct ManyRecords {
  // The lists hold 140, 160 and 66 records, 366 together, the total the progress below must reach.
  Tallies areas = Repeated(testing::ModernAreaTallies(), 10);
  Tallies sources = Repeated(testing::ModernSourceTallies(), 40);
  Tallies destinations = Repeated(testing::ModernDestinationTallies(), 33);

  BoardReader Reader(platform::FileSystem& fs,
                     const std::string& failing = "") const {
    // The board is put together from files in memory instead of being opened, so the test chooses
    // which one fails. Each call encodes the lists afresh and leaves them as they are, so the
    // readers share no file.
    store::StatisticsFiles files;
    auto file = [&](const char* name, std::string bytes) {
      return std::make_unique<BytesFile>(name, std::move(bytes),
                                         failing == name);
    };
    files.echoes =
        file("vtraf2.dat", testing::EncodeTallies<store::EchoTally>(areas));
    files.source_nodes = file(
        "vtraf1.dat", testing::EncodeTallies<store::SourceNodeTally>(sources));
    files.dest_nodes =
        file("vtraf3.dat",
             testing::EncodeTallies<store::DestNodeTally>(destinations));
    // The reader takes over the three files; nothing here refers to them afterwards.
    return BoardReader(fs, "", std::move(files));
  }
};

// Counts the entries directly in the directory, of whatever kind, so a leftover temporary file
// raises the number.
size_t FilesIn(const std::filesystem::path& dir) {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator(dir),
                    std::filesystem::directory_iterator()));
}

// A big export loads the sources and destinations on threads of their own
// into files beside it and copies them in: the database holds what one
// table after the other gives, and nothing else is left beside it.
TEST(ExportTest, TablesLoadedBesideTheExportHoldWhatOneAfterTheOtherHolds) {
  const ManyRecords records;
  platform::RealFileSystem fs;
  testing::TempDir dir;
  const std::string path = (dir.path() / "traffic.db").string();
  // One thread and three must give the same database, so both runs are held to the same expected
  // lines.
  for (size_t threads : {1, 3}) {
    for (std::optional<DayRange> range :
         {std::optional<DayRange>(), std::optional<DayRange>(DayRange{
                                         Day(2024, 3, 1), Day(2024, 3, 15)})}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " +
                   (range ? "March" : "every day"));
      BoardReader board = records.Reader(fs);
      ExportRequest request;
      request.format = ExportFormat::Sqlite;
      request.output = path;
      request.range = range;
      request.threads = threads;
      uint64_t last_done = 0;
      auto written =
          ExportRecords(board, request, {}, [&](uint64_t done, uint64_t total) {
            EXPECT_EQ(total, 366u);
            last_done = done;
          });
      ASSERT_TRUE(written) << written.error().Describe();
      EXPECT_EQ(last_done, 366u);
      EXPECT_EQ(FilesIn(dir.path()), 1u);
      const std::vector<Line> want = RawLinesOf(
          range, records.areas, records.sources, records.destinations);
      EXPECT_EQ(*written, want.size());

      Database db(path);
      EXPECT_EQ(db.Lines(), want);
      EXPECT_EQ(db.Query("PRAGMA integrity_check"),
                (std::vector<std::vector<std::string>>{{"ok"}}));
      // Row ids of sqlite_master follow the order of creation. The three tables and meta come
      // first and the indexes after them, table by table, whichever thread loaded the rows.
      EXPECT_EQ(db.Query("SELECT name FROM sqlite_master ORDER BY rowid"),
                (std::vector<std::vector<std::string>>{
                    {"areas"},
                    {"sources"},
                    {"destinations"},
                    {"meta"},
                    {"sqlite_autoindex_meta_1"},
                    {"areas_day"},
                    {"areas_network_day"},
                    {"sources_day"},
                    {"sources_network_day"},
                    {"destinations_day"},
                    {"destinations_network_day"}}));
      // The count kept in meta is that of the rows exported, so for the March range it is below
      // 366.
      EXPECT_EQ(db.Query("SELECT value FROM meta WHERE key = 'records'"),
                (std::vector<std::vector<std::string>>{
                    {std::to_string(want.size())}}));
    }
  }
}

// A file that cannot be read, whether its table loads here or beside the
// export, fails the export with that file's error and leaves the old
// database and no other file.
TEST(ExportTest, AFailedTableBesideTheExportLeavesTheOldDatabaseAlone) {
  const ManyRecords records;
  platform::RealFileSystem fs;
  // Each file fails in turn, as the areas and the tables loaded beside the export may report their
  // errors by different ways.
  for (const char* failing : {"vtraf2.dat", "vtraf1.dat", "vtraf3.dat"}) {
    SCOPED_TRACE(failing);
    testing::TempDir dir;
    dir.Write("traffic.db", "the old one");
    BoardReader board = records.Reader(fs, failing);
    ExportRequest request;
    request.format = ExportFormat::Sqlite;
    request.output = (dir.path() / "traffic.db").string();
    request.threads = 3;
    auto written = ExportRecords(board, request, {}, {});
    ASSERT_FALSE(written);
    // BytesFile puts its own name in the error, so this shows that the failing file's error
    // arrives and not one that follows from it.
    EXPECT_EQ(written.error().path, failing);
    EXPECT_EQ(dir.Read("traffic.db"), "the old one");
    // Only the old database may remain; files begun for the other tables must be gone as well.
    EXPECT_EQ(FilesIn(dir.path()), 1u);
  }
}

}  // namespace
}  // namespace zorvikan::reports
