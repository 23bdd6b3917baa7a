// Ledger keys from listing lines, lookups and the ledger update.
#include "gather/ledger.hpp"

#include <gtest/gtest.h>

#include "support/fake_file_system.hpp"

namespace zorvikan::gather {
namespace {

// Checks how a directory listing line becomes a ledger key, and how the ledger looks keys up and
// adds them. The first tests call the key functions directly; the later ones run a Ledger over a
// fake file system and compare its answers and the exact bytes of the file. Record does a whole
// update, while Append and Synced split it so that the caller can do the sync.
constexpr char kLedger[] = "DATA\\seen.dat";

// The key is year, month, day, hour and minute, then the size without its commas: 12-21-95 9:45p
// with 1,087 gives 9512212145 1087. Midnight and noon are the edge cases, 12:05a becoming 0005 and
// 12:00p staying 1200.
TEST(ListingKeyTest, TakesTheDateTheTimeOnThe24HourClockAndTheSize) {
  struct Case {
    const char* line;
    const char* key;
    // Day, hour as printed and minute, so 9:45a and 9:45p on the 21st both give 210945. The longer
    // key exists beside it to tell such logs apart.
    const char* six_character_key;
  } cases[] = {
      {"VFIDO1   TOS         1,087 12-21-95   9:45p", "9512212145 1087",
       "210945"},
      {"VFIDO1   TOS         1,087 12-21-95   9:45a", "9512210945 1087",
       "210945"},
      {"VFIDO1   TOS         1,234 12-21-95  12:05a", "9512210005 1234",
       "211205"},
      {"VFIDO1   TOS         1,234 12-21-95  12:00p", "9512211200 1234",
       "211200"},
      {"VFIDO0   PAC            10 07-04-01   1:07p", "0107041307 10",
       "040107"},
      {"VFIDO0   PAC             0 07-04-01  10:30a", "0107041030 0", "041030"},
      {"VFIDO0   PAC   123,456,789 01-31-00  11:59p", "0001312359 123456789",
       "311159"},
      // The name and what follows the time are not part of it.
      {"VF       PAC            10 07-04-01   1:07p  vf.pac", "0107041307 10",
       "040107"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ListingKey(c.line), std::optional<std::string>(c.key));
    EXPECT_EQ(SixCharacterKey(c.line),
              std::optional<std::string>(c.six_character_key));
  }
}

// The lines each spoil a part of the stamp or the size: month 13, day 00 or 32, hour 0 or 13 on
// the 12-hour clock, minute 60, a capital P, a size that is missing or holds something other than
// digits and commas. Both key functions must refuse them alike.
TEST(ListingKeyTest, GivesNoKeyForALineWithoutDateTimeOrSize) {
  const char* const lines[] = {
      "VF",
      "VFIDO0   PAC            10 07-04-01  1:",
      "VFIDO0   PAC            10 07-04-01   1:07",
      "VFIDO0   PAC            10               1:07p",
      "VFIDO0   PAC            10 07/04/01   1:07p",
      "VFIDO0   PAC            10 13-04-01   1:07p",
      "VFIDO0   PAC            10 07-00-01   1:07p",
      "VFIDO0   PAC            10 07-32-01   1:07p",
      "VFIDO0   PAC            10 07-04-0x   1:07p",
      "VFIDO0   PAC            10 07-04-01         ",
      "VFIDO0   PAC            10 07-04-01  13:07p",
      "VFIDO0   PAC            10 07-04-01   0:07a",
      "VFIDO0   PAC            10 07-04-01   1:60p",
      "VFIDO0   PAC            10 07-04-01   1.07p",
      "VFIDO0   PAC            10 07-04-01   1:07x",
      "VFIDO0   PAC            10 07-04-01   1:07P",
      "VFIDO0   PAC               07-04-01   1:07p",
      "VFIDO0   PAC             , 07-04-01   1:07p",
      "VFIDO0   PAC          1.024 07-04-01   1:07p",
      "VFIDO0   PAC          1 024 07-04-01   1:07p",
      "VFIDO0   PAC         <DIR> 07-04-01   1:07p",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ListingKey(line), std::nullopt);
    EXPECT_EQ(SixCharacterKey(line), std::nullopt);
  }
}

// The present form is ten digits, a single space and a size in digits. Spaces around the whole are
// ignored, but a trailing space does not stand in for a missing size.
TEST(ListingKeyTest, TellsKeysOfThePresentFormFromOlderLines) {
  struct Case {
    const char* line;
    bool listing_key;
  } cases[] = {
      {"9512212145 1087", true},   {"  9512212145 0  ", true},
      {"210945", false},           {"9512212145", false},
      {"9512212145 ", false},      {"951221214 1087", false},
      {"9512212145  1087", false}, {"9512212145 10x7", false},
      {"95122121451087", false},   {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(IsListingKey(c.line), c.listing_key);
  }
}

TEST(LedgerTest, AMissingLedgerIsEmptyAndIsNotCreatedByLookups) {
  testing::FakeFileSystem fs;
  Ledger ledger(fs, kLedger);
  // A missing file must read as an empty ledger, a success with the answer false, and not as an
  // error.
  auto found = ledger.CountedBefore(
      {"VFIDO1   TOS         1,234 12-21-95   9:45p"}, "VFIDO1");
  ASSERT_TRUE(found.ok());
  EXPECT_FALSE(*found);
  EXPECT_FALSE(fs.Exists(kLedger));
}

TEST(LedgerTest, MatchesKeysWithoutSurroundingSpaces) {
  testing::FakeFileSystem fs;
  fs.Create(kLedger, "  9512212145 1234  \r\n0107041307 10\r\n");
  Ledger ledger(fs, kLedger);
  // The directory heading gives no key and must be skipped, not taken as a failure.
  const std::vector<std::string> listing = {
      " Directory of C:\\VBBS",
      "VFIDO0   TOS         1,234 12-22-95   9:45p",
      "VFIDO1   TOS         1,234 12-21-95   9:45p",
  };
  EXPECT_TRUE(*ledger.CountedBefore(listing, "VFIDO1"));
  EXPECT_FALSE(*ledger.CountedBefore(listing, "VFIDO0"));
  // The name picks the row of the listing and is compared with regard to case, so the lowercase
  // name finds no row and the answer is false.
  EXPECT_FALSE(*ledger.CountedBefore(listing, "vfido1"));
  // No name in the key: a log the tosser renamed is the log counted before.
  EXPECT_TRUE(*ledger.CountedBefore(
      {"VFIDO0   TOS         1,234 12-21-95   9:45p"}, "VFIDO0"));
}

// A log written in the same minute as one counted before, twelve hours or a
// month later, or with another size, is a log of its own.
TEST(LedgerTest, TellsLogsOfTheSameDayHourAndMinuteApart) {
  testing::FakeFileSystem fs;
  // Only the first case builds this key. The others give 9512212145, 9601210945, 9612210945 or
  // size 1088, and the last, lacking its a or p, gives no key, which counts as not held.
  fs.Create(kLedger, "9512210945 1087\r\n");
  Ledger ledger(fs, kLedger);
  struct Case {
    const char* line;
    bool counted_before;
  } cases[] = {
      {"VFIDO1   TOS         1,087 12-21-95   9:45a", true},
      {"VFIDO1   TOS         1,087 12-21-95   9:45p", false},
      {"VFIDO1   TOS         1,087 01-21-96   9:45a", false},
      {"VFIDO1   TOS         1,087 12-21-96   9:45a", false},
      {"VFIDO1   TOS         1,088 12-21-95   9:45a", false},
      {"VFIDO1   TOS         1,087 12-21-95   9:45", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto found = ledger.Holds(c.line);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, c.counted_before);
  }
}

// A ledger written before keys held the date and size is read by its
// six-character keys until a key of the present form is recorded; from
// then on only keys of that form count.
TEST(LedgerTest, ReadsAnOlderLedgerByItsSixCharacterKeysUntilUpgraded) {
  testing::FakeFileSystem fs;
  // This is the six-character key of the first log below; the second would give 211005, which is
  // not in the file.
  fs.Create(kLedger, "210945\r\n");
  const std::string counted = "VFIDO1   TOS         1,087 12-21-95   9:45p";
  const std::string written_later =
      "VFIDO0   TOS           512 12-21-95  10:05p";
  {
    Ledger ledger(fs, kLedger);
    EXPECT_TRUE(*ledger.Holds(counted));
    EXPECT_FALSE(*ledger.Holds(written_later));
    // The first log already matches by its old key, yet its new key is written too. Without that
    // it would look uncounted as soon as old keys stop being compared.
    ASSERT_TRUE(ledger.Record({{counted, written_later}}).ok());
    EXPECT_TRUE(*ledger.Holds(counted));
    EXPECT_TRUE(*ledger.Holds(written_later));
  }
  EXPECT_EQ(fs.Read(kLedger),
            "210945\r\n9512212145 1087\r\n9512212205 512\r\n");
  // A new object has only the file to go by, so this shows that the upgrade lasts beyond the
  // ledger that made it.
  Ledger upgraded(fs, kLedger);
  EXPECT_TRUE(*upgraded.Holds(counted));
  EXPECT_TRUE(*upgraded.Holds(written_later));
  // 210945 is compared no more: a log of 9:45p a month later is new.
  EXPECT_FALSE(*upgraded.Holds("VFIDO1   TOS         1,087 01-21-96   9:45p"));
}

TEST(LedgerTest, RecordsEachNewKeyOnceInListingOrder) {
  testing::FakeFileSystem fs;
  fs.Create(kLedger, "9512212145 10\r\n");
  Ledger ledger(fs, kLedger);
  // The first two packets share date, time and size, so they give one key, 9512221307 10. The
  // third differs by a byte in size and gets its own.
  const std::vector<std::string> packets = {
      " Volume in drive C has no label",
      "VFIDO0   PAC            10 12-22-95   1:07p",
      "VFIDO1   PAC            10 12-22-95   1:07p",
      "VFIDO2   PAC            11 12-22-95   1:07p",
      "        3 file(s)             31 bytes",
  };
  // Only the second line adds a key, 9512230005 1000. The first is in the file already, the third
  // has its time cut short, and the lowercase one is not taken as a log although its date, time
  // and size are well formed.
  const std::vector<std::string> tosses = {
      "VFIDO0   TOS            10 12-21-95   9:45p",
      "VFIDO1   TOS         1,000 12-23-95  12:05a",
      "VFIDO2   TOS            10 12-24-95   1:0",
      "vfido3   tos            10 12-24-95  12:05a",
  };
  ASSERT_TRUE(ledger.Record({packets, tosses}).ok());
  EXPECT_EQ(fs.Read(kLedger),
            "9512212145 10\r\n9512221307 10\r\n9512221307 11\r\n"
            "9512230005 1000\r\n");
}

// A listing without logs is a success that writes nothing, so no empty ledger is left behind.
TEST(LedgerTest, CreatesTheLedgerOnlyWhenALogIsListed) {
  testing::FakeFileSystem fs;
  Ledger ledger(fs, kLedger);
  ASSERT_TRUE(
      ledger.Record({{" Volume in drive C has no label", "File not found"}})
          .ok());
  EXPECT_FALSE(fs.Exists(kLedger));
  ASSERT_TRUE(
      ledger.Record({{"VFIDO0   PAC            10 12-22-95   1:07p"}}).ok());
  EXPECT_EQ(fs.Read(kLedger), "9512221307 10\r\n");
}

// An append whose keys are synced by the caller: they count once its sync
// succeeded; after one that failed they do not, and the next record cuts
// off what was written and writes them again, once.
TEST(LedgerTest, KeysAppendedCountOnlyOnceTheirSyncSucceeded) {
  testing::FakeFileSystem fs;
  fs.Create(kLedger, "9512212145 10\r\n");
  Ledger ledger(fs, kLedger);
  const std::vector<std::vector<std::string>> listings = {
      {"VFIDO0   PAC            10 12-22-95   1:07p"}};
  const std::string key_line = "VFIDO0   PAC            10 12-22-95   1:07p";

  // Append writes the keys and returns the open file, whose sync is then up to the caller; Synced
  // must be told how that went.
  auto appended = ledger.Append(listings);
  ASSERT_TRUE(appended.ok());
  ASSERT_NE(*appended, nullptr);
  EXPECT_EQ(fs.Read(kLedger), "9512212145 10\r\n9512221307 10\r\n");
  // The key is in the file by now, but until a good sync is reported the ledger must not vouch for
  // it.
  EXPECT_FALSE(*ledger.Holds(key_line));
  // Synced hands the caller's error back unchanged, and the key stays uncounted.
  const platform::Status failed =
      ledger.Synced(platform::MakeError(platform::kDeviceIoError, kLedger));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().number, platform::kDeviceIoError);
  EXPECT_FALSE(*ledger.Holds(key_line));

  // Cleared so that the counts below cover this Record alone.
  fs.ClearOperations();
  ASSERT_TRUE(ledger.Record(listings).ok());
  EXPECT_EQ(fs.Read(kLedger), "9512212145 10\r\n9512221307 10\r\n");
  EXPECT_TRUE(*ledger.Holds(key_line));
  // The one truncation removes the key left by the failed append; without it the same key would
  // stand in the file twice.
  EXPECT_EQ(fs.OperationsStartingWith("Truncate").size(), 1u);
  EXPECT_EQ(fs.OperationsStartingWith("Sync").size(), 2u);

  // Once they count, nothing more is written, and no file is left to sync.
  appended = ledger.Append(listings);
  ASSERT_TRUE(appended.ok());
  // A null file with an ok result means there was nothing to write, so callers must test the
  // pointer before syncing.
  EXPECT_EQ(*appended, nullptr);
  EXPECT_EQ(fs.Read(kLedger), "9512212145 10\r\n9512221307 10\r\n");
}

TEST(LedgerTest, PassesReadErrorsOn) {
  testing::FakeFileSystem fs;
  fs.Create(kLedger, "9512221307 10\r\n");
  // The key is in the file, but it cannot be read. The error must come through, since an answer of
  // false would let a log be counted a second time.
  fs.FailOn("OpenInput", kLedger, platform::kDeviceIoError);
  Ledger ledger(fs, kLedger);
  auto found = ledger.Contains("9512221307 10");
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().number, platform::kDeviceIoError);
}

}  // namespace
}  // namespace zorvikan::gather
