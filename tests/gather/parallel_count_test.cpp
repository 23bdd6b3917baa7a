// Counting a log by regions on several threads: the lines come out as one
// reader going through the log would give them, the tallies built from them
// match those of that one reader byte for byte (rows, records, network files
// looked at, errors), and an error stops the count in the order of the log.
#include "gather/parallel_count.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gather/packet_tally.hpp"
#include "gather/tally_board.hpp"
#include "gather/toss_tally.hpp"
#include "platform/line_reader.hpp"
#include "store/record_codec.hpp"

namespace zorvikan::gather {
namespace {

using test_board::NetConfigRecord;

// A file in memory that several threads may read at any offset; reads at or
// past `fail_from` fail with a device error. It tells how often it was read
// in order, as one reader reads a file.
class SharedInput final : public platform::InputFile {
 public:
  explicit SharedInput(std::string bytes, uint64_t fail_from = ~uint64_t{0})
      : bytes_(std::move(bytes)), fail_from_(fail_from) {}
  platform::Result<size_t> Read(char* buffer, size_t size) override {
    ++reads_in_order_;
    auto got = ReadAt(offset_, buffer, size);
    if (got) offset_ += *got;
    return got;
  }
  std::optional<uint64_t> SharedSize() override { return bytes_.size(); }
  platform::Result<size_t> ReadAt(uint64_t offset, char* buffer,
                                  size_t size) override {
    const size_t at = std::min<size_t>(offset, bytes_.size());
    const size_t n = std::min(size, bytes_.size() - at);
    if (n > 0 && at + n > fail_from_)
      return platform::MakeError(platform::kDeviceIoError, path_);
    bytes_.copy(buffer, n, at);
    return n;
  }
  const std::string& path() const override { return path_; }
  size_t reads_in_order() const { return reads_in_order_; }

 private:
  std::string bytes_;
  uint64_t fail_from_;
  uint64_t offset_ = 0;
  size_t reads_in_order_ = 0;
  std::string path_ = "VFIDO1.TOS";
};

// Keeps the lines it is given; it numbers no names.
struct LinePart {
  struct Dictionary {
    size_t size() const { return 0; }
  };
  void BeginRegion(Dictionary& /*unused*/) {}
  void EndRegion() {}
  platform::Status CountLine(std::string_view line) {
    lines.emplace_back(line);
    return platform::Status::Ok();
  }
  std::vector<std::string> lines;
};

// Counts `input` by `plan`, and puts the lines of the parts taken in `lines`
// in the order taken.
platform::Status TakeLines(const CountingPlan& plan, SharedInput& input,
                           std::vector<std::string>& lines) {
  ParallelLineCounter<LinePart> counter(plan);
  return counter.Count(input, [&](LinePart& part) {
    lines.insert(lines.end(), part.lines.begin(), part.lines.end());
    part.lines.clear();
    return platform::Status::Ok();
  });
}

std::vector<std::string> LinesOf(const std::string& bytes) {
  SharedInput input(bytes);
  platform::LineReader reader(input);
  std::vector<std::string> lines;
  EXPECT_TRUE(reader
                  .ForEachLine([&](std::string_view line) {
                    lines.emplace_back(line);
                    return platform::Status::Ok();
                  })
                  .ok());
  return lines;
}

// Plans that cut small logs into many regions, with reading blocks smaller
// than most lines. The counters given the second share their threads.
std::vector<CountingPlan> SmallPlans() {
  return {
      {.threads = 2,
       .region_bytes = 97,
       .first_region_bytes = 13,
       .block_bytes = 32,
       .parallel_from = 0},
      {.threads = 4,
       .region_bytes = 1000,
       .first_region_bytes = 1,
       .block_bytes = 64,
       .parallel_from = 0,
       .workers = std::make_shared<CountingWorkers>()},
      {.threads = 3,
       .region_bytes = 5,
       .first_region_bytes = 5,
       .block_bytes = 16,
       .parallel_from = 0},
  };
}

std::string RandomText(uint32_t seed, size_t lines) {
  std::mt19937 random(seed);
  const std::string pieces[] = {"a",       "Toss {AREA} 1:2/3 x",
                                "\x1a",    "\r",
                                "  ",      "{",
                                "}",       "\r\n",
                                "\n",      "\n\n",
                                "\x1a\x1a"};
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    const size_t parts = random() % 6;
    for (size_t p = 0; p < parts; ++p)
      text += pieces[random() % std::size(pieces)];
    text += random() % 3 == 0 ? "\n" : "\r\n";
  }
  if (random() % 2 == 0) text += "last line without an end";
  return text;
}

TEST(ParallelCountTest, HandsOnTheLinesInTheOrderOfTheLog) {
  std::vector<std::string> texts = {
      "",
      "one line\r\n",
      "no line end",
      "a\r\nb\nc\r\n\r\n\nd",
      "ends in Ctrl-Z\r\n\x1a",
      "\x1a\x1a\x1a",
      "in\x1aside\r\n\r\x1a\n",
      // A line longer than the longest kept is cut, across many regions.
      "before\r\n" + std::string(300 * 1024, 'x') + "\r\nafter\r\n",
      std::string(300 * 1024, 'y'),
  };
  for (uint32_t seed = 1; seed <= 20; ++seed)
    texts.push_back(RandomText(seed, 50 + seed * 10));

  for (const std::string& text : texts) {
    const std::vector<std::string> expected = LinesOf(text);
    for (const CountingPlan& plan : SmallPlans()) {
      // Regions of a few bytes over a long line: thousands of regions that
      // show nothing regions of a hundred do not.
      if (text.size() > 65536 && plan.region_bytes < 64) continue;
      SCOPED_TRACE(::testing::Message()
                   << "text of " << text.size() << " bytes, regions of "
                   << plan.region_bytes << ", " << plan.threads << " threads");
      SharedInput input(text);
      std::vector<std::string> lines;
      ASSERT_TRUE(TakeLines(plan, input, lines).ok());
      EXPECT_EQ(lines, expected);
    }
  }
}

// Workers that the counters of a plan share, once started for a big log,
// count a later log from a smaller size. Before they run, a log of that size
// is read by the calling thread alone; after, by regions, with the same
// lines.
TEST(ParallelCountTest, RunningWorkersCountSmallerLogsToo) {
  const CountingPlan plan{.threads = 3,
                          .region_bytes = 64,
                          .first_region_bytes = 16,
                          .block_bytes = 32,
                          .parallel_from = 4000,
                          .parallel_with_workers_from = 400,
                          .workers = std::make_shared<CountingWorkers>()};
  const std::string small = RandomText(5, 60);
  const std::string big = RandomText(6, 600);
  ASSERT_GE(small.size(), plan.parallel_with_workers_from);
  ASSERT_LT(small.size(), plan.parallel_from);
  ASSERT_GE(big.size(), plan.parallel_from);
  struct Step {
    const std::string& text;
    bool by_regions;
  } const steps[] = {{small, false}, {big, true}, {small, true}};
  for (const Step& step : steps) {
    SharedInput input(step.text);
    std::vector<std::string> lines;
    ASSERT_TRUE(TakeLines(plan, input, lines).ok());
    EXPECT_EQ(lines, LinesOf(step.text)) << step.text.size();
    EXPECT_EQ(input.reads_in_order() == 0, step.by_regions) << step.text.size();
  }
}

// Regions worked out as empty (a plan of no size) still cover the log.
TEST(ParallelCountTest, APlanOfEmptyRegionsStillCountsEveryLine) {
  const std::string text = RandomText(7, 40);
  const CountingPlan plan{.threads = 4,
                          .region_bytes = 0,
                          .first_region_bytes = 1,
                          .smallest_region_bytes = 0,
                          .block_bytes = 16,
                          .parallel_from = 0};
  SharedInput input(text);
  std::vector<std::string> lines;
  ASSERT_TRUE(TakeLines(plan, input, lines).ok());
  EXPECT_EQ(lines, LinesOf(text));
}

// A counter that has freed its parts, blocks and dictionaries counts the
// next log as a new one would, on the threads it kept.
TEST(ParallelCountTest, ACounterReleasedCountsTheNextLogAfresh) {
  const std::string first = RandomText(3, 200);
  const std::string second = RandomText(4, 300);
  for (const CountingPlan& plan : SmallPlans()) {
    ParallelLineCounter<LinePart> counter(plan);
    for (const std::string* text : {&first, &second}) {
      SharedInput input(*text);
      std::vector<std::string> lines;
      ASSERT_TRUE(counter
                      .Count(input,
                             [&](LinePart& part) {
                               lines.insert(lines.end(), part.lines.begin(),
                                            part.lines.end());
                               part.lines.clear();
                               return platform::Status::Ok();
                             })
                      .ok());
      EXPECT_EQ(lines, LinesOf(*text));
      counter.Release();
    }
  }
}

TEST(ParallelCountTest, AReadErrorComesAfterTheLinesBeforeIt) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
  const std::vector<std::string> all = LinesOf(text);
  const CountingPlan plan{.threads = 4,
                          .region_bytes = 500,
                          .first_region_bytes = 100,
                          .block_bytes = 64,
                          .parallel_from = 0};
  const size_t fail_from = text.size() / 2;
  SharedInput input(text, fail_from);
  std::vector<std::string> lines;
  const platform::Status status = TakeLines(plan, input, lines);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kDeviceIoError);
  // The lines read before the failing read are taken, in order, and none
  // after it: at most the lines that end before the failing byte, at least
  // those of the regions before the failing one.
  const size_t before = text.substr(0, fail_from).rfind("\r\n");
  const size_t whole = LinesOf(text.substr(0, before + 2)).size();
  ASSERT_LE(lines.size(), whole);
  ASSERT_GE(lines.size() + 500 / 8, whole);
  EXPECT_TRUE(std::equal(lines.begin(), lines.end(), all.begin()));
}

TEST(ParallelCountTest, AnErrorOfATakeEndsTheCount) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  const CountingPlan plan{.threads = 4,
                          .region_bytes = 100,
                          .first_region_bytes = 100,
                          .block_bytes = 64,
                          .parallel_from = 0};
  ParallelLineCounter<LinePart> counter(plan);
  SharedInput input(text);
  int takes = 0;
  const platform::Status status = counter.Count(input, [&](LinePart& part) {
    part.lines.clear();
    if (++takes == 3)
      return platform::Status(
          platform::MakeError(platform::kFileNotFound, "AREAS\\X.NET"));
    return platform::Status::Ok();
  });
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kFileNotFound);
  EXPECT_EQ(takes, 3);
}

// A board whose logs mix every kind of line: areas some configuration names
// and some none names, spelled with spaces around, excluded areas, lines
// without a node (whose counted lines take the node of an earlier line,
// perhaps one in an earlier region), lines of no interest, both line ends.
struct MixedBoard {
  // With `distinct_nodes`, most lines come from and go to nodes drawn from
  // that many; `more_lines` makes the logs longer.
  explicit MixedBoard(uint32_t seed, bool missing_net_file = false,
                      uint32_t distinct_nodes = 0, size_t more_lines = 0) {
    fs.Create("DATA\\dbnetcfg.1", NetConfigRecord("FIDO_SYSOPS LINUX"));
    fs.Create("DATA\\dbnetcfg.2", "");
    fs.Create("DATA\\dbnetcfg.3", NetConfigRecord("AMIGA  A B"));
    fs.Create("DATA\\networks.lst", "1 4\r\n3 4\r\n");
    fs.Create("AREAS\\FIDO_SYSOPS.NET", "1=\r\n");
    fs.Create("AREAS\\AMIGA.NET", "3=\r\n");
    fs.Create("AREAS\\LINUX.NET", "2=\r\n");
    fs.Create("AREAS\\A B.NET", "3=\r\n");
    fs.Create("AREAS\\NetMail.NET", "");
    if (!missing_net_file) fs.Create("AREAS\\LOCAL.NET", "9=\r\n");
    std::mt19937 random(seed);
    const char* areas[] = {"FIDO_SYSOPS", "AMIGA",   " AMIGA", "AMIGA ",
                           "LINUX",       "LOCAL",   "A B",    "ARCMAIL",
                           "EMAIL",       "NetMail", ""};
    const char* nodes[] = {"1:234/567", "2:292/854.1", "21:1/100", "", "1:1/1"};
    auto pick = [&](const auto& from) {
      return std::string(from[random() % std::size(from)]);
    };
    auto pick_node = [&] {
      if (distinct_nodes > 0 && random() % 8 != 0)
        return "2:" + std::to_string(random() % distinct_nodes) + "/1";
      return pick(nodes);
    };
    auto toss_log = [&](size_t lines) {
      std::string text;
      for (size_t i = 0; i < lines; ++i) {
        const std::string stamp(test_board::kTossStamp);
        switch (random() % 8) {
          case 0:  // no space after the node: no node given
            text += stamp + "{" + pick(areas) + "} " + pick_node();
            break;
          case 1:
            text += "Tosser started";
            break;
          default:
            text += test_board::TossLine(pick(areas), pick_node());
        }
        text += random() % 4 == 0 ? "\n" : "\r\n";
      }
      return text;
    };
    auto packet_log = [&](size_t lines) {
      std::string text;
      for (size_t i = 0; i < lines; ++i) {
        text += random() % 6 == 0
                    ? std::string("Pkt header")
                    : test_board::PacketLine(
                          pick(areas),
                          pick_node() + (random() % 3 == 0 ? " " : ""));
        text += random() % 4 == 0 ? "\n" : "\r\n";
      }
      return text;
    };
    fs.Create("VFIDO1.TOS", toss_log(more_lines + 300 + random() % 200));
    fs.Create("VFIDO0.TOS", toss_log(more_lines / 2 + random() % 100));
    fs.Create("VFIDO0.pac", packet_log(more_lines + 200 + random() % 100));
    fs.Create("VFIDO1.pac", packet_log(more_lines / 2 + random() % 100));
  }

  test_board::Board board;
  testing::FakeFileSystem& fs = board.fs;
};

// What a tally made: its result, the report, what the window shows last, and
// the file operations other than reads, in order.
struct Outcome {
  std::string result;
  std::string report;
  std::vector<std::string> window;
  std::vector<std::string> operations;

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "result " << ::testing::PrintToString(outcome.result) << "\nwindow "
       << ::testing::PrintToString(outcome.window) << "\noperations "
       << ::testing::PrintToString(outcome.operations) << "\nreport\n"
       << outcome.report;
}

template <typename Tally>
Outcome TallyOn(MixedBoard& mixed, const std::optional<CountingPlan>& plan,
                Tally&& tally) {
  test_board::Board& board = mixed.board;
  if (plan) {
    board.fs.AllowSharedReads();
    board.context.counting = *plan;
  } else {
    board.context.counting.threads = 1;
  }
  auto report = board.OpenReport();
  board.fs.ClearOperations();
  Outcome outcome;
  outcome.result = tally(board, *report);
  outcome.report = board.fs.Read(test_board::kReport);
  for (ui::Control control :
       {ui::Control::Text1, ui::Control::Text2, ui::Control::Text3,
        ui::Control::Text4, ui::Control::Text5, ui::Control::Text6}) {
    outcome.window.push_back(board.window.Text(control));
  }
  for (const std::string& operation : board.fs.operations()) {
    if (!operation.starts_with("Read "))
      outcome.operations.push_back(operation);
  }
  return outcome;
}

std::string TossResult(test_board::Board& board, platform::OutputFile& report) {
  auto tally = TallyTossLogs(board.context, board.ledger, board.networks,
                             board.toss_listing, report);
  if (!tally) return tally.error().Describe();
  return store::RecordFile<store::SourceNodeTally>::Encode(
             tally->source_nodes) +
         "|" + store::RecordFile<store::EchoTally>::Encode(tally->echoes);
}

std::string PacketResult(test_board::Board& board,
                         platform::OutputFile& report) {
  auto tally = TallyPacketLogs(board.context, board.ledger, board.networks,
                               board.packet_listing, report);
  if (!tally) return tally.error().Describe();
  return store::RecordFile<store::DestNodeTally>::Encode(tally->dest_nodes);
}

TEST(ParallelCountTest, TalliesMatchThoseOfOneReaderByteForByte) {
  int failed = 0;  // runs that met the missing ".NET" file
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    for (bool missing : {false, true}) {
      for (const CountingPlan& plan : SmallPlans()) {
        SCOPED_TRACE(::testing::Message()
                     << "seed " << seed
                     << (missing ? ", a .NET file missing" : "")
                     << ", regions of " << plan.region_bytes);
        MixedBoard one(seed, missing);
        MixedBoard many(seed, missing);
        const Outcome toss_one = TallyOn(one, std::nullopt, TossResult);
        const Outcome toss_many = TallyOn(many, plan, TossResult);
        EXPECT_EQ(toss_many, toss_one);
        EXPECT_FALSE(toss_one.report.empty());
        Outcome packets_one = TallyOn(one, std::nullopt, PacketResult);
        Outcome packets_many = TallyOn(many, plan, PacketResult);
        if (packets_one.result.find("LOCAL.NET") != std::string::npos) {
          // The window shows how far the counting got before the error:
          // farther when whole regions went before.
          ++failed;
          packets_one.window.clear();
          packets_many.window.clear();
        }
        EXPECT_EQ(packets_many, packets_one);
      }
    }
  }
  EXPECT_GT(failed, 0);
}

// Logs of tens of thousands of distinct nodes, counted with dictionaries
// that are left behind after a few hundred names (or after every name) and
// workers held back by the new names waiting: the same rows, records,
// report and window as one reader that keeps one dictionary throughout.
TEST(ParallelCountTest, ManyDistinctNamesTallyAsOneReaderDoes) {
  CountingPlan kept_dictionary;
  kept_dictionary.threads = 1;
  kept_dictionary.block_bytes = 256;
  kept_dictionary.renew_dictionary_at = ~size_t{0};
  MixedBoard reference(7, false, 30000, 20000);
  const Outcome toss_one = TallyOn(reference, kept_dictionary, TossResult);
  const Outcome packets_one = TallyOn(reference, kept_dictionary, PacketResult);
  // Thousands of rows: many of the names made it into the tables.
  EXPECT_GT(toss_one.report.size(), 5000u * 57);
  EXPECT_GT(packets_one.report.size(), 5000u * 57);

  CountingPlan renewing_reader = kept_dictionary;
  renewing_reader.renew_dictionary_at = 300;
  const std::vector<CountingPlan> plans = {
      renewing_reader,
      {.threads = 4,
       .region_bytes = 4096,
       .first_region_bytes = 100,
       .block_bytes = 512,
       .parallel_from = 0,
       .renew_dictionary_at = 300,
       .most_pending_names = 500},
      {.threads = 3,
       .region_bytes = 700,
       .first_region_bytes = 700,
       .block_bytes = 64,
       .parallel_from = 0,
       .renew_dictionary_at = 1,
       .most_pending_names = 1},
  };
  for (const CountingPlan& plan : plans) {
    SCOPED_TRACE(::testing::Message()
                 << plan.threads << " threads, regions of " << plan.region_bytes
                 << ", dictionaries of " << plan.renew_dictionary_at);
    MixedBoard many(7, false, 30000, 20000);
    EXPECT_EQ(TallyOn(many, plan, TossResult), toss_one);
    EXPECT_EQ(TallyOn(many, plan, PacketResult), packets_one);
  }
}

}  // namespace
}  // namespace zorvikan::gather
