// Ledger keys from listing lines, lookups and the ledger update.
#include "gather/ledger.hpp"

#include <gtest/gtest.h>

#include "support/fake_file_system.hpp"

namespace zorvikan::gather {
namespace {

constexpr char kLedger[] = "DATA\\seen.dat";

TEST(ListingKeyTest, TakesDayHourAndMinute) {
  struct Case {
    const char* line;
    const char* key;
  } cases[] = {
      {"VFIDO1   TOS         1,234 12-21-95   9:45p", "210945"},
      {"VFIDO1   TOS         1,234 12-21-95  12:05a", "211205"},
      {"VFIDO0   PAC            10 07-04-01   1:07p", "040107"},
      {"VFIDO0   PAC            10 07-04-01  10:30a", "041030"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ListingKey(c.line), std::optional<std::string>(c.key));
  }
  EXPECT_EQ(ListingKey("VFIDO0   PAC            10 07-04-01  1:"),
            std::nullopt);
  EXPECT_EQ(ListingKey("VF"), std::nullopt);
}

TEST(LedgerTest, AMissingLedgerIsEmptyAndIsNotCreatedByLookups) {
  testing::FakeFileSystem fs;
  Ledger ledger(fs, kLedger);
  auto found = ledger.CountedBefore(
      {"VFIDO1   TOS         1,234 12-21-95   9:45p"}, "VFIDO1");
  ASSERT_TRUE(found.ok());
  EXPECT_FALSE(*found);
  EXPECT_FALSE(fs.Exists(kLedger));
}

TEST(LedgerTest, MatchesKeysWithoutSurroundingSpaces) {
  testing::FakeFileSystem fs;
  fs.Create(kLedger, "  210945  \r\n040107\r\n");
  Ledger ledger(fs, kLedger);
  const std::vector<std::string> listing = {
      " Directory of C:\\VBBS",
      "VFIDO0   TOS           999 12-22-95   9:45p",
      "VFIDO1   TOS         1,234 12-21-95   9:45p",
  };
  EXPECT_TRUE(*ledger.CountedBefore(listing, "VFIDO1"));
  // The key holds no month or name: VFIDO0 of another day matches too.
  EXPECT_FALSE(*ledger.CountedBefore(listing, "VFIDO0"));
  EXPECT_FALSE(*ledger.CountedBefore(listing, "vfido1"));
  EXPECT_FALSE(*ledger.CountedBefore(
      {"VFIDO1   TOS         1,234 01-04-96   1:07a"}, "VFIDO9"));
  EXPECT_TRUE(*ledger.CountedBefore(
      {"VFIDO1   TOS         1,234 01-04-96   1:07a"}, "VFIDO1"));
}

TEST(LedgerTest, RecordsEachNewKeyOnceInListingOrder) {
  testing::FakeFileSystem fs;
  fs.Create(kLedger, "210945\r\n");
  Ledger ledger(fs, kLedger);
  const std::vector<std::string> packets = {
      " Volume in drive C has no label",
      "VFIDO0   PAC            10 12-22-95   1:07p",
      "VFIDO1   PAC            10 12-22-95   1:07p",
      "        2 file(s)             20 bytes",
  };
  const std::vector<std::string> tosses = {
      "VFIDO0   TOS            10 12-21-95   9:45p",
      "VFIDO1   TOS            10 12-23-95  12:05a",
      "vfido2   tos            10 12-24-95  12:05a",
  };
  ASSERT_TRUE(ledger.Record({packets, tosses}).ok());
  EXPECT_EQ(fs.Read(kLedger), "210945\r\n220107\r\n231205\r\n");
}

TEST(LedgerTest, CreatesTheLedgerOnlyWhenALogIsListed) {
  testing::FakeFileSystem fs;
  Ledger ledger(fs, kLedger);
  ASSERT_TRUE(
      ledger.Record({{" Volume in drive C has no label", "File not found"}})
          .ok());
  EXPECT_FALSE(fs.Exists(kLedger));
  ASSERT_TRUE(
      ledger.Record({{"VFIDO0   PAC            10 12-22-95   1:07p"}}).ok());
  EXPECT_EQ(fs.Read(kLedger), "220107\r\n");
}

TEST(LedgerTest, PassesReadErrorsOn) {
  testing::FakeFileSystem fs;
  fs.Create(kLedger, "210945\r\n");
  fs.FailOn("OpenInput", kLedger, platform::kDeviceIoError);
  Ledger ledger(fs, kLedger);
  auto found = ledger.Contains("210945");
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().number, platform::kDeviceIoError);
}

}  // namespace
}  // namespace zorvikan::gather
