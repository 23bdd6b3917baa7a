// Parsing and running `zorvikan report` and `zorvikan export`.
#include "control/subcommands.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>

#include "control/start_up.hpp"
#include "platform/charset.hpp"
#include "platform/page_directory.hpp"
#include "platform/standard_streams.hpp"
#include "reports/dashboard_page.hpp"
#include "reports/dashboard_tally.hpp"
#include "reports/day_range.hpp"
#include "reports/export.hpp"
#include "reports/range_tally.hpp"
#include "reports/report_output.hpp"
#include "store/day_number.hpp"
#include "store/types.hpp"

namespace zorvikan::control {
namespace {

// Turns the arguments after the program name into one run of report, export or html and an exit
// status. RunSubcommand picks the command by its first word; the command then describes its
// options to CLI11, parses, checks what the parser can't, resolves the range of days, and only
// then opens the board, so a usage error ends the run before a board file is opened. Counting,
// rendering and exporting are left to the reports code, which gets a request built here. Results
// go to services.screen and diagnostics to services.errors, and Finished turns a failed write into
// a failing status.
constexpr int64_t kMostDays = 3'000'000;

// A usage error found after parsing: "--network: ..." and the like.
struct UsageError {
  std::string line;
};

// The board in the current directory, opened for reading only.
platform::Result<reports::BoardReader> OpenBoard(platform::FileSystem& fs) {
  // StartUp would not do here: it creates missing files, and these commands must leave the board
  // as it is.
  platform::Result<StartedProgram> program = StartUpForReading(fs);
  if (!program) return program.error();
  return reports::BoardReader(fs, program->data_prefix,
                              std::move(program->files));
}

// Writes one diagnostic line that names the command at both ends. Command "report" with the line
// "--top: bad" gives "zorvikan report: --top: bad (zorvikan report --help lists the options)".
int UsageFailure(Services& services, std::string_view command,
                 const std::string& line) {
  std::string text = "zorvikan " + std::string(command) + ": " + line;
  // The text can quote arguments as typed, so control bytes, line breaks among them, become '?'
  // and the diagnostic stays on one line. The cast matters where char is signed: without it, bytes
  // from 0x80 up would be negative, compare below 0x20 and be replaced too, which would spoil
  // UTF-8 names.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  services.errors.Write(text + " (zorvikan " + std::string(command) +
                        " --help lists the options)\n");
  return kExitUsage;
}

int RunFailure(Services& services, const platform::Error& error) {
  services.errors.Write(DiagnosticLine(error));
  return kExitFailure;
}

// What could not be written to standard output makes the run a failure.
int Finished(Services& services) {
  // The flush comes before the status is asked for, so that an error met while writing out the
  // last of the output still counts.
  services.screen.Flush();
  if (platform::Status out = services.screen.OutputStatus(); !out)
    return RunFailure(services, out.error());
  return kExitOk;
}

// The range options both commands take.
struct RangeOptions {
  int64_t days = 0;
  int64_t weeks = 0;
  int64_t months = 0;
  std::string since;
  std::string until;
  // The app owns these options, so the pointers hold only while it lives. AddTo sets them and must
  // run before Given or Request, which follow them without a null check.
  CLI::Option* days_option = nullptr;
  CLI::Option* weeks_option = nullptr;
  CLI::Option* months_option = nullptr;
  CLI::Option* since_option = nullptr;
  CLI::Option* until_option = nullptr;

  // Ties the options to this object's fields. CLI11 keeps references to the fields and fills them
  // while parsing, so the object must stay in place until the parse is over. The default_text only
  // appears in the help of --days; it sets no default.
  void AddTo(CLI::App& app, const char* default_text) {
    days_option = app.add_option("--days", days,
                                 std::string("the last N days, today "
                                             "included (") +
                                     default_text + ")")
                      ->type_name("N")
                      ->check(CLI::Range(int64_t{1}, kMostDays));
    // The limit keeps the range within kMostDays after the weeks are turned into days: 3,000,000 /
    // 7 is 428,571 in whole numbers, and 428,571 x 7 is 2,999,997.
    weeks_option = app.add_option("--weeks", weeks, "the last N x 7 days")
                       ->type_name("N")
                       ->check(CLI::Range(int64_t{1}, kMostDays / 7));
    months_option =
        app.add_option("--months", months,
                       "N calendar months back, the current month included")
            ->type_name("N")
            ->check(CLI::Range(int64_t{1}, int64_t{108000}));
    since_option =
        app.add_option("--since", since, "from this day on (to today)")
            ->type_name("YYYY-MM-DD");
    // --until is missing from the list of forms below because it goes together with --since. It
    // still can't be combined with --days: it needs --since, and --since excludes --days.
    until_option = app.add_option("--until", until, "up to this day, inclusive")
                       ->type_name("YYYY-MM-DD")
                       ->needs(since_option);
    CLI::Option* forms[] = {days_option, weeks_option, months_option,
                            since_option};
    // Each of the four forms shuts out the other three, so at most one of them reaches Request.
    // The test for a != b is needed because CLI11 throws when an option is told to exclude itself.
    for (CLI::Option* a : forms) {
      for (CLI::Option* b : forms) {
        if (a != b) a->excludes(b);
      }
    }
  }

  // --until need not be counted, since the parser accepts it only beside --since. An export uses
  // this to tell a full run from one limited to a range.
  bool Given() const {
    return days_option->count() + weeks_option->count() +
               months_option->count() + since_option->count() >
           0;
  }

  // Goes by the options' counts, not by the values, so a field of the request is set only for an
  // option that was really given. The two dates are passed on as typed, for ResolveRange to judge.
  reports::RangeRequest Request() const {
    reports::RangeRequest request;
    if (days_option->count() > 0) request.days = days;
    if (weeks_option->count() > 0) request.weeks = weeks;
    if (months_option->count() > 0) request.months = months;
    if (since_option->count() > 0) request.since = since;
    if (until_option->count() > 0) request.until = until;
    return request;
  }
};

// Parses `args` with `app`; gives an exit status when the run ends here
// (help printed, or a usage error).
std::optional<int> Parse(CLI::App& app, const std::vector<std::string>& args,
                         std::string_view command, Services& services) {
  // CLI11 takes arguments from the back of the vector it is given, so they go in reversed:
  // "areas", "--top=3" is handed over as "--top=3", "areas".
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(std::move(reversed));
  } catch (const CLI::CallForHelp&) {
    // Asking for help is a normal end of the run, so the text goes to the screen and not to the
    // error sink. CallForHelp derives from ParseError, so its handler has to come first, or --help
    // would be reported as a usage error.
    services.screen.WriteControl(app.help());
    return Finished(services);
  } catch (const CLI::ParseError& error) {
    return UsageFailure(services, command, error.what());
  }
  return std::nullopt;
}

// The option goes before the environment, which is asked only when ParseCharset gives nothing for
// the word.
platform::Charset ChosenCharset(const std::string& option) {
  if (std::optional<platform::Charset> named = platform::ParseCharset(option))
    return *named;
  return platform::EnvironmentCharset();
}

// --- report ---

struct ReportArguments {
  std::string kind;
  RangeOptions range;
  std::vector<std::string> networks;
  // The initial values from here on are the defaults, since the parser leaves the field of an
  // absent option alone. The help texts repeat some of them. A top of 0 means that no limit was
  // given, which is unambiguous because the parser accepts only values from 1 up.
  std::string sort = "count";
  size_t top = 0;
  std::string by;
  std::string format = "table";
  std::string charset;
};

// The words allowed for kind, --sort, --by and --format must match those that KindNamed,
// SortNamed, GroupingNamed and FormatNamed compare with. A word accepted here but unknown there
// would silently turn into that function's fallback.
void DescribeReport(CLI::App& app, ReportArguments& a) {
  app.description(
      "Sums the messages of every echo area (areas: tossed in, vtraf2.dat), "
      "source node (sources: tossed in, vtraf1.dat) or destination node "
      "(destinations: tossed out, vtraf3.dat) over a range of days. Reads "
      "the board in the current directory and changes nothing.");
  app.add_option("kind", a.kind, "areas, sources or destinations")
      ->required()
      ->check(CLI::IsMember({"areas", "sources", "destinations"}));
  a.range.AddTo(app, "default: --days=30");
  // A vector option would otherwise take the bare words that follow it, and `--network 4 areas`
  // would swallow the kind. With one value per use, two networks are given as `--network=4
  // --network=7`.
  app.add_option("--network", a.networks,
                 "only this network (repeatable); default: every network")
      ->type_name("ID")
      ->allow_extra_args(false);
  app.add_option("--sort", a.sort,
                 "count (largest first, ties by name), name, or first "
                 "(first appearance, as the classic reports)")
      ->check(CLI::IsMember({"count", "name", "first"}));
  app.add_option("--top", a.top,
                 "the first N rows; the rest are summed in one \"others\" row")
      ->type_name("N")
      ->check(CLI::Range(size_t{1}, size_t{1} << 40));
  app.add_option("--by", a.by,
                 "a trend table: one column per day, week (seven days back "
                 "from the last) or calendar month, and the change against "
                 "the period before")
      ->check(CLI::IsMember({"day", "week", "month"}));
  app.add_option("--format", a.format, "table, csv, tsv or json")
      ->check(CLI::IsMember({"table", "csv", "tsv", "json"}));
  app.add_option("--charset", a.charset,
                 "utf8, ascii or cp437, for lines and names; default: "
                 "ZORVIKAN_CHARSET, else utf8 on a UTF-8 locale, else ascii")
      ->check(CLI::IsMember({"utf8", "ascii", "cp437"}));
  app.footer(
      "Examples:\n"
      "  zorvikan report areas --months=1            busiest areas this "
      "month\n"
      "  zorvikan report sources --top=10            top ten feeds, last 30 "
      "days\n"
      "  zorvikan report areas --weeks=2 --by=week   last week against the "
      "week before\n"
      "  zorvikan report destinations --format=csv   every network, for a "
      "spreadsheet");
}

// Trims the ids in place and gives the message for the first one that is too long, or nothing when
// all of them fit. It has to run before the list goes to NetworkFilter, so that the filter gets
// the trimmed ids. The length is measured after trimming, but the message quotes the id as typed;
// "123" is refused.
std::optional<std::string> CheckNetworks(std::vector<std::string>& networks) {
  for (std::string& id : networks) {
    const std::string_view trimmed = store::TrimSpaces(id);
    if (trimmed.size() > 2) {
      return "--network: \"" + id +
             "\" is longer than a network id (two "
             "characters)";
    }
    // The view can point into id's own buffer, so the characters are copied to a new string before
    // id is overwritten.
    id = std::string(trimmed);
  }
  return std::nullopt;
}

// Looks the word up among the plurals in the kinds' facts instead of listing the words again. The
// parser has already limited the word, so Areas is only the fallback that a function with a return
// value needs.
reports::Kind KindNamed(const std::string& word) {
  for (reports::Kind kind : reports::AllKinds()) {
    if (reports::FactsOf(kind).plural == word) return kind;
  }
  return reports::Kind::Areas;
}

// Without --by the word is empty and falls through to None, which asks for no grouping by period.
reports::Grouping GroupingNamed(const std::string& word) {
  if (word == "day") return reports::Grouping::Day;
  if (word == "week") return reports::Grouping::Week;
  if (word == "month") return reports::Grouping::Month;
  return reports::Grouping::None;
}

reports::SortOrder SortNamed(const std::string& word) {
  if (word == "name") return reports::SortOrder::Name;
  if (word == "first") return reports::SortOrder::First;
  return reports::SortOrder::Count;
}

reports::ReportFormat FormatNamed(const std::string& word) {
  if (word == "csv") return reports::ReportFormat::Csv;
  if (word == "tsv") return reports::ReportFormat::Tsv;
  if (word == "json") return reports::ReportFormat::Json;
  return reports::ReportFormat::Table;
}

// Sorting and the limit on rows come after the counting: TallyRange gets only the kind, range,
// networks and grouping, and TakeRows then picks rows from the finished tally. RenderReport needs
// both the tally and the rows.
int RunReportCommand(const std::vector<std::string>& args, Services& services) {
  CLI::App app("", "zorvikan report");
  ReportArguments a;
  DescribeReport(app, a);
  if (std::optional<int> ended = Parse(app, args, "report", services))
    return *ended;
  if (std::optional<std::string> problem = CheckNetworks(a.networks))
    return UsageFailure(services, "report", *problem);
  const int64_t today = store::DayNumber(services.clock);
  // No default length is passed here, so ResolveRange's own applies, unlike in RunHtmlCommand.
  // When no range comes back, problem holds the text for the user.
  const reports::ResolvedRange range =
      reports::ResolveRange(a.range.Request(), today);
  if (!range.range) return UsageFailure(services, "report", range.problem);

  platform::Result<reports::BoardReader> board = OpenBoard(services.fs);
  if (!board) return RunFailure(services, board.error());
  auto names = board->NetworkNames();
  if (!names) return RunFailure(services, names.error());
  const reports::TallyRequest request{KindNamed(a.kind), *range.range,
                                      reports::NetworkFilter(a.networks),
                                      GroupingNamed(a.by)};
  platform::Result<reports::RangeTally> tally =
      reports::TallyRange(*board, request);
  if (!tally) return RunFailure(services, tally.error());

  const reports::ReportRows rows = reports::TakeRows(
      *tally, SortNamed(a.sort),
      a.top > 0 ? std::optional<size_t>(a.top) : std::nullopt);
  reports::ReportLook look;
  look.format = FormatNamed(a.format);
  look.charset = ChosenCharset(a.charset);
  look.terminal = services.screen.traits().is_terminal;
  // The column count is asked for only on a terminal. A report sent to a file or pipe gets 0, so
  // it does not depend on the window it was started from.
  look.width = look.terminal
                   ? static_cast<size_t>(platform::StandardOutputColumns())
                   : 0;
  look.networks = a.networks;
  look.network_names = std::move(*names);
  services.screen.WriteControl(reports::RenderReport(*tally, rows, look));
  return Finished(services);
}

// --- export ---

struct ExportArguments {
  RangeOptions range;
  std::string format = "csv";
  std::string output;
};

void DescribeExport(CLI::App& app, ExportArguments& a) {
  app.description(
      "Writes every record of the three statistics files, in file order: "
      "the record number, the day, the kind (area, source, destination), "
      "the name in UTF-8, the network and the count. Reads the board in the "
      "current directory and changes nothing.");
  app.add_option("--format", a.format,
                 "csv (RFC 4180, the default), jsonl (one JSON object a "
                 "line) or sqlite (a database; needs --output)")
      ->check(CLI::IsMember({"csv", "jsonl", "sqlite"}));
  app.add_option("--output", a.output,
                 "the file to write, replaced as a whole; default: standard "
                 "output")
      ->type_name("FILE");
  a.range.AddTo(app, "default: every record");
  app.footer(
      "Examples:\n"
      "  zorvikan export > traffic.csv\n"
      "  zorvikan export --format=sqlite --output=traffic.db\n"
      "  zorvikan export --format=jsonl --months=1");
}

// "done of total records (percent), rate", redrawn in place.
class ProgressLine {
 public:
  explicit ProgressLine(platform::Sink& errors) : errors_(errors) {}
  ~ProgressLine() {
    // Meant to take the progress line away, so that whatever is printed next starts at the left
    // edge. Nothing is written if no progress was shown.
    if (drawn_) errors_.Write("\r\x1b[K");
  }
  // A copy would write the clearing sequence a second time from its own destructor.
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Draws at most once every 100 ms, however often the export reports: calls at 0, 40 and 120 ms
  // draw at 0 and 120. The first call draws whatever last_ holds, because drawn_ is still false.
  void Show(uint64_t done, uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // This is the average since the object was made, not the current speed. The test avoids
    // dividing by zero when the clock has not moved yet.
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char line[160];
    // The carriage return goes back to the start of the line, and the closing escape sequence
    // erases what is left of a longer line before it. At 500 of 2000 records the percentage is 500
    // * 100 / 2000 = 25; a total of 0 shows as 100 instead of dividing by zero.
    std::snprintf(
        line, sizeof line,
        "\rzorvikan export: %llu of %llu records (%llu %%), "
        "%.0f records/s\x1b[K",
        static_cast<unsigned long long>(done),
        static_cast<unsigned long long>(total),
        static_cast<unsigned long long>(total ? done * 100 / total : 100),
        rate);
    errors_.Write(line);
  }

 private:
  platform::Sink& errors_;
  std::chrono::steady_clock::time_point start_ =
      std::chrono::steady_clock::now();
  // Has a meaning only once drawn_ is true.
  std::chrono::steady_clock::time_point last_;
  bool drawn_ = false;
};

std::string ExportTime(const platform::LocalDateTime& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", now.year,
                now.month, now.day, now.hour, now.minute, now.second);
  return text;
}

int RunExportCommand(const std::vector<std::string>& args, Services& services) {
  CLI::App app("", "zorvikan export");
  ExportArguments a;
  DescribeExport(app, a);
  if (std::optional<int> ended = Parse(app, args, "export", services))
    return *ended;
  // This rule ties one option's value to another option, so it is checked by hand after the parse,
  // and before the board is opened. An empty file name counts as none.
  if (a.format == "sqlite" && a.output.empty()) {
    return UsageFailure(services, "export",
                        "--format=sqlite needs --output=FILE");
  }
  reports::ExportRequest request;
  // Without a range option request.range stays unset, which is how every record gets exported; the
  // default length of the other commands must not slip in here.
  if (a.range.Given()) {
    const reports::ResolvedRange range = reports::ResolveRange(
        a.range.Request(), store::DayNumber(services.clock));
    if (!range.range) return UsageFailure(services, "export", range.problem);
    request.range = range.range;
  }
  request.format = a.format == "sqlite"  ? reports::ExportFormat::Sqlite
                   : a.format == "jsonl" ? reports::ExportFormat::Jsonl
                                         : reports::ExportFormat::Csv;
  request.output = a.output;
  // With an error code, current_path gives an empty path on failure instead of throwing, so the
  // export goes on without the directory's name.
  std::error_code ignored;
  request.board_directory = std::filesystem::current_path(ignored).string();
  request.exported_at = ExportTime(services.clock.Now());
  request.version = ZORVIKAN_VERSION;

  platform::Result<reports::BoardReader> board = OpenBoard(services.fs);
  if (!board) return RunFailure(services, board.error());
  // Stays empty when standard error is not a terminal, so that a log file isn't filled with
  // redrawn lines.
  std::optional<ProgressLine> progress;
  if (platform::StandardErrorIsTerminal()) progress.emplace(services.errors);
  platform::Result<uint64_t> written = reports::ExportRecords(
      *board, request,
      [&](std::string_view bytes) { services.screen.WriteControl(bytes); },
      [&](uint64_t done, uint64_t total) {
        if (progress) progress->Show(done, total);
      });
  // Ends the progress line before an error can be printed, or the two would share a line.
  progress.reset();
  if (!written) return RunFailure(services, written.error());
  return Finished(services);
}

// --- html ---

constexpr int64_t kDashboardDays = 90;
// The help of --top and HelpText both spell this number out, so all three have to change together.
constexpr size_t kDashboardTop = 15;
// The days a record can carry while the program runs: 18 February 1982 to
// 5 November 2071. A page covers none outside them (a bar per day).
constexpr reports::DayRange kRecordDays{0, 32767};

struct HtmlArguments {
  std::string output;
  RangeOptions range;
  std::vector<std::string> networks;
  size_t top = kDashboardTop;
};

void DescribeHtml(CLI::App& app, HtmlArguments& a) {
  app.description(
      "Writes a traffic dashboard, DIR/index.html: one page with the "
      "messages in and out per day, the busiest echo areas, source nodes and "
      "destination nodes, every network, and the areas and nodes that went "
      "quiet, each chart with its numbers as a table. The page needs nothing "
      "else and loads nothing. DIR is replaced as a whole, in one rename: it "
      "must be new, empty, or a directory this command wrote. Reads the "
      "board in the current directory and changes nothing there.");
  app.add_option("--output", a.output,
                 "the directory to write (relative to the board directory)")
      ->type_name("DIR")
      ->required();
  a.range.AddTo(app, "default: --days=90");
  app.add_option("--network", a.networks,
                 "only this network (repeatable); default: every network")
      ->type_name("ID")
      ->allow_extra_args(false);
  app.add_option("--top", a.top,
                 "the busiest N names of each kind (default 15); the rest "
                 "are summed as \"others\"")
      ->type_name("N")
      ->check(CLI::Range(size_t{1}, size_t{10000}));
  app.footer(
      "Examples:\n"
      "  zorvikan html --output=/var/www/html/traffic\n"
      "  zorvikan html --output=site --days=30 --network=4 --top=10");
}

std::string MadeTime(const platform::LocalDateTime& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", now.year,
                now.month, now.day, now.hour, now.minute);
  return text;
}

int RunHtmlCommand(const std::vector<std::string>& args, Services& services) {
  CLI::App app("", "zorvikan html");
  HtmlArguments a;
  DescribeHtml(app, a);
  if (std::optional<int> ended = Parse(app, args, "html", services))
    return *ended;
  if (std::optional<std::string> problem = CheckNetworks(a.networks))
    return UsageFailure(services, "html", *problem);
  // The parser only makes sure that --output was given, so an empty value is caught here, before
  // any counting.
  if (a.output.empty())
    return UsageFailure(services, "html", "--output: give a directory");
  const int64_t today = store::DayNumber(services.clock);
  const reports::ResolvedRange range =
      reports::ResolveRange(a.range.Request(), today, kDashboardDays);
  if (!range.range) return UsageFailure(services, "html", range.problem);
  // Cuts the range to days 0 to 32767: -500 to 200 becomes 0 to 200. A range wholly outside comes
  // out reversed, as 40000 to 40010 becomes 40000 to 32767, and the test below refuses it.
  const reports::DayRange days{std::max(range.range->first, kRecordDays.first),
                               std::min(range.range->last, kRecordDays.last)};
  if (days.first > days.last) {
    return UsageFailure(services, "html",
                        "the range holds no day a record can have (" +
                            reports::IsoDate(kRecordDays.first) + " to " +
                            reports::IsoDate(kRecordDays.last) + ")");
  }

  platform::Result<reports::BoardReader> board = OpenBoard(services.fs);
  if (!board) return RunFailure(services, board.error());
  auto names = board->NetworkNames();
  if (!names) return RunFailure(services, names.error());
  reports::DashboardRequest request;
  request.range = days;
  request.networks = reports::NetworkFilter(a.networks);
  request.top = a.top;
  request.network_names = std::move(*names);
  std::error_code ignored;
  request.board = std::filesystem::current_path(ignored).string();
  request.made = MadeTime(services.clock.Now());
  request.version = ZORVIKAN_VERSION;
  platform::Result<reports::DashboardModel> model =
      reports::TallyDashboard(*board, request);
  if (!model) return RunFailure(services, model.error());
  // The new directory is made only once the page is known: a run cut off
  // while counting leaves nothing beside the old page.
  auto output = platform::PageDirectory::Begin(a.output, "index.html");
  if (!output) return RunFailure(services, output.error());

  // The reference points into the object that output owns, so output must live until Commit is
  // done. Commit can fail as well, and its status decides whether the run succeeded.
  platform::PageDirectory& site = **output;
  site.Append(reports::RenderDashboardPage(*model));
  if (platform::Status written = site.Commit(); !written)
    return RunFailure(services, written.error());
  return Finished(services);
}

}  // namespace

// Call this before RunSubcommand, which reads the first argument without checking that there is
// one. The word must match exactly and come first, so "Report" is not a subcommand.
bool IsSubcommand(const std::vector<std::string>& args) {
  return !args.empty() &&
         (args[0] == "report" || args[0] == "export" || args[0] == "html");
}

int RunSubcommand(const std::vector<std::string>& args, Services& services) {
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    if (args[0] == "report") return RunReportCommand(rest, services);
    if (args[0] == "html") return RunHtmlCommand(rest, services);
    // Whatever is neither report nor html runs the export, so a new subcommand needs a branch here
    // as well as its word in IsSubcommand.
    return RunExportCommand(rest, services);
  } catch (const std::bad_alloc&) {
    // Caught here so that running out of memory is reported as such; in main's handler it would be
    // called an internal error.
    return RunFailure(services,
                      platform::MakeError(platform::kOutOfMemory, "",
                                          "while running zorvikan " + args[0]));
  }
}

}  // namespace zorvikan::control
