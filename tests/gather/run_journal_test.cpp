// The rollback journal: what it records, and how an unfinished run is undone.
#include "gather/run_journal.hpp"

#include <gtest/gtest.h>

#include "support/fake_file_system.hpp"

namespace zorvikan::gather {
namespace {

// Runs the journal through its life over a fake data directory. Begin records the state of the
// statistics files and the ledger before anything is appended; then either Commit keeps the
// appends or a later Recover puts the recorded state back. Recover returns true only when it
// rolled something back, and a journal without a complete, readable record is dropped without
// touching the data.
constexpr char kJournal[] = "DATA\\zorvikan.jnl";
constexpr char kLedger[] = "DATA\\seen.dat";

// EXPECT rather than ASSERT, because ASSERT macros need a function that returns void.
store::StatisticsFiles Open(testing::FakeFileSystem& fs) {
  auto files = store::OpenStatisticsFiles(fs, "DATA\\");
  EXPECT_TRUE(files.ok());
  return std::move(*files);
}

TEST(RunJournalTest, UndoesTheAppendsOfAnUnfinishedRun) {
  testing::FakeFileSystem fs;
  const std::string node_records(26 * 3, 'n');
  const std::string echo_records = std::string(46, 'e') + "partial";
  fs.Create("DATA\\vtraf1.dat", node_records);
  fs.Create("DATA\\vtraf2.dat", echo_records);
  fs.Create(kLedger, "210945\r\n");
  store::StatisticsFiles files = Open(fs);
  RunJournal journal(fs, kJournal, kLedger);
  ASSERT_TRUE(journal.Begin(files).ok());
  // Each line holds a name and a length in bytes, then in hex whatever follows the last whole
  // record. For vtraf2.dat, 53 is one record of 46 plus the 7 bytes of "partial". The append
  // overwrites those bytes, so cutting the file back to 53 would not restore them.
  EXPECT_EQ(fs.Read(kJournal),
            "ZORVIKAN ROLLBACK JOURNAL 1\n"
            "vtraf1.dat 78 \n"
            "vtraf2.dat 53 7061727469616c\n"
            "vtraf3.dat 0 \n"
            "seen.dat 8 \n"
            "END\n");

  // The run appends, overwriting the damaged tail, then dies.
  std::vector<store::EchoTally> echoes(2);
  ASSERT_TRUE(files.Echoes().Append(echoes).ok());
  ASSERT_TRUE(
      files.SourceNodes().Append(std::vector<store::SourceNodeTally>(1)).ok());
  fs.Create(kLedger, "210945\r\n220107\r\n");

  // A fresh object, as in a new process: what to undo must come from the journal file alone.
  RunJournal next(fs, kJournal, kLedger);
  auto recovered = next.Recover(files);
  ASSERT_TRUE(recovered.ok());
  EXPECT_TRUE(*recovered);
  EXPECT_EQ(fs.Read("DATA\\vtraf1.dat"), node_records);
  EXPECT_EQ(fs.Read("DATA\\vtraf2.dat"), echo_records);
  EXPECT_EQ(fs.Read("DATA\\vtraf3.dat"), "");
  EXPECT_EQ(fs.Read(kLedger), "210945\r\n");
  EXPECT_FALSE(fs.Exists(kJournal));
}

TEST(RunJournalTest, RemovesALedgerThatTheUnfinishedRunCreated) {
  testing::FakeFileSystem fs;
  store::StatisticsFiles files = Open(fs);
  RunJournal journal(fs, kJournal, kLedger);
  ASSERT_TRUE(journal.Begin(files).ok());
  fs.Create(kLedger, "220107\r\n");
  // There was no ledger at Begin, so undoing means deleting it, not leaving an empty one.
  ASSERT_TRUE(journal.Recover(files).ok());
  EXPECT_FALSE(fs.Exists(kLedger));
}

TEST(RunJournalTest, DiscardsAJournalThatWasNeverFinished) {
  testing::FakeFileSystem fs;
  fs.Create("DATA\\vtraf1.dat", std::string(26 * 2, 'n'));
  store::StatisticsFiles files = Open(fs);
  for (const char* text :
       {"", "ZORVIKAN ROLLBACK JOURNAL 1\nvtraf1.dat 26 \n",
        "ZORVIKAN ROLLBACK JOURNAL 1\nvtraf1.dat 26 \nEND", "garbage\nEND\n",
        "ZORVIKAN ROLLBACK JOURNAL 1\nvtraf1.dat x \nEND\n"}) {
    SCOPED_TRACE(text);
    fs.Create(kJournal, text);
    RunJournal journal(fs, kJournal, kLedger);
    auto recovered = journal.Recover(files);
    ASSERT_TRUE(recovered.ok());
    EXPECT_FALSE(*recovered);
    EXPECT_FALSE(fs.Exists(kJournal));
    // Two of the texts give a length of 26; obeying either would have cut off the second record.
    EXPECT_EQ(fs.Read("DATA\\vtraf1.dat").size(), 52u);
  }
}

TEST(RunJournalTest, CommitLeavesTheAppendsInPlace) {
  testing::FakeFileSystem fs;
  store::StatisticsFiles files = Open(fs);
  RunJournal journal(fs, kJournal, kLedger);
  ASSERT_TRUE(journal.Begin(files).ok());
  ASSERT_TRUE(
      files.DestNodes().Append(std::vector<store::DestNodeTally>(1)).ok());
  ASSERT_TRUE(journal.Commit().ok());
  auto recovered = journal.Recover(files);
  ASSERT_TRUE(recovered.ok());
  EXPECT_FALSE(*recovered);
  EXPECT_EQ(fs.Read("DATA\\vtraf3.dat").size(), 46u);
}

}  // namespace
}  // namespace zorvikan::gather
