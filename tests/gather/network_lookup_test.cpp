// Network lookups: dbnetcfg.n for inbound areas, the area's ".NET" file and
// networks.lst for outbound destinations; each file read once per run.
#include "gather/network_lookup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gather/tally_board.hpp"
#include "platform/real_file_system.hpp"
#include "support/fake_file_system.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan::gather {
namespace {

using test_board::MakePaths;
using test_board::NetConfigRecord;

class NetworkLookupTest : public ::testing::Test {
 protected:
  std::optional<int> NetworkOf(std::string_view area) {
    auto network = lookup_.NetworkOfArea(area);
    EXPECT_TRUE(network.ok()) << network.error().Describe();
    return network ? *network : std::nullopt;
  }
  std::optional<std::string> Confirmed(std::string_view area) {
    auto network = lookup_.ConfirmedNetwork(area);
    EXPECT_TRUE(network.ok()) << network.error().Describe();
    if (!network || !*network) return std::nullopt;
    return std::string(**network);
  }
  int Opens(const std::string& path) const {
    int opens = 0;
    for (const std::string& op : fs_.operations()) {
      if (op == "OpenInput " + path) ++opens;
    }
    return opens;
  }

  testing::FakeFileSystem fs_;
  store::SysPathsRecord paths_ = MakePaths("DATA", "AREAS");
  NetworkLookup lookup_{fs_, paths_};
};

TEST_F(NetworkLookupTest, TheLowestConfigurationThatNamesTheAreaWins) {
  fs_.Create("DATA\\dbnetcfg.2", NetConfigRecord("FIDONEWS"));
  fs_.Create("DATA\\dbnetcfg.5", NetConfigRecord("FIDONEWS LINUX.DEV"));
  fs_.Create("DATA\\dbnetcfg.12", NetConfigRecord("FSX_GEN"));
  EXPECT_EQ(NetworkOf("FIDONEWS"), 2);
  // A name inside a longer one matches too.
  EXPECT_EQ(NetworkOf("LINUX"), 5);
  EXPECT_EQ(NetworkOf("FSX_GEN"), 12);
  EXPECT_EQ(NetworkOf(" FIDONEWS"), std::nullopt);
  EXPECT_EQ(NetworkOf("fidonews"), std::nullopt);
  // The missing files are not created by the lookups.
  EXPECT_FALSE(fs_.Exists("DATA\\dbnetcfg.1"));
  EXPECT_FALSE(fs_.Exists("DATA\\dbnetcfg.99"));
}

TEST_F(NetworkLookupTest, MatchesOnlyInsideOneRecordsAreaText) {
  // Header bytes, a name split over two records, and a trailing piece
  // shorter than a record do not name an area.
  std::string records = NetConfigRecord(std::string(80, '.') + "AMIG");
  records += NetConfigRecord("A_SYSOP");
  records += NetConfigRecord(std::string(81, '.') + "ZOR");
  // Every pair of "ZORNETCFG" stands in some AreaText.
  records += NetConfigRecord("RNETCFG");
  records += "NETCFG01SHORTPIECE";
  records.replace(0, 8, "AMIGA123");
  fs_.Create("DATA\\dbnetcfg.1", records);
  fs_.Create("DATA\\dbnetcfg.3", NetConfigRecord("AMIGA"));
  EXPECT_EQ(NetworkOf("AMIGA"), 3);
  EXPECT_EQ(NetworkOf("A_SYSOP"), 1);
  EXPECT_EQ(NetworkOf("SHORTPIECE"), std::nullopt);
  // The end of one AreaText and the header of the next.
  EXPECT_EQ(NetworkOf("ZORNETCFG"), std::nullopt);
  EXPECT_EQ(NetworkOf("ZOR"), 1);
}

TEST_F(NetworkLookupTest, FindsAreasWhoseBytePairsAllOccurInTheFile) {
  // A file is searched only when it has every pair of adjacent bytes of the
  // area; pairs that occur apart, or a name of one byte, must not mislead.
  fs_.Create("DATA\\dbnetcfg.1", NetConfigRecord("AB CD"));
  fs_.Create("DATA\\dbnetcfg.2", NetConfigRecord("BCD ABC"));
  fs_.Create("DATA\\dbnetcfg.3", NetConfigRecord("X"));
  struct Case {
    const char* area;
    std::optional<int> network;
  } cases[] = {
      {"B C", 1},   {"BC", 2},   {"ABCD", std::nullopt}, {"D", 1},
      {"X", 3},     {"CD A", 2}, {"C A", std::nullopt},  {"DA", std::nullopt},
      {"D ABC", 2}, {"CD ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    EXPECT_EQ(NetworkOf(c.area), c.network);
  }
}

TEST_F(NetworkLookupTest, WordsSharedByFilesAndWordsInsideLongerOnes) {
  // dbnetcfg.2 repeats fields of dbnetcfg.1 and adds nothing of its own but
  // "ZZ"; a word runs from byte 60 to byte 70, past the first 64; words
  // stand wholly past the first 64, from byte 64 and to byte 83; in
  // dbnetcfg.3, words at byte 0 and byte 83 of a field whose neighbouring
  // header bytes are the same letters; a field is one word of 84 bytes;
  // words of 8, 9 and 17 bytes share their first eight bytes.
  const std::string long_word = "L" + std::string(82, 'O') + "NG";
  fs_.Create(
      "DATA\\dbnetcfg.1",
      NetConfigRecord("LINUX.DEV FN_CHAT_2 SYSOPS") +
          NetConfigRecord(std::string(60, ' ') + "ACROSS_SIXTY") +
          NetConfigRecord(std::string(64, ' ') + "FROM_64        TO_83") +
          NetConfigRecord(long_word.substr(0, 84)));
  fs_.Create("DATA\\dbnetcfg.2", NetConfigRecord("LINUX.DEV FN_CHAT_2") +
                                     NetConfigRecord("SYSOPS ZZ"));
  std::string edges =
      NetConfigRecord("") + NetConfigRecord("K" + std::string(82, ' ') + "W");
  edges[7] = 'K';
  edges[92] = 'W';
  fs_.Create("DATA\\dbnetcfg.3", edges);
  fs_.Create("DATA\\dbnetcfg.4", NetConfigRecord("LINUX FN_CHAT ABCDEFGH") +
                                     NetConfigRecord("ABCDEFGHI") +
                                     NetConfigRecord("ABCDEFGHIJKLMNOPQ Z"));
  struct Case {
    std::string area;
    std::optional<int> network;
  } cases[] = {
      // Whole words of dbnetcfg.4 that stand inside longer ones of
      // dbnetcfg.1.
      {"LINUX", 1},
      {"FN_CHAT", 1},
      {"SYSOP", 1},
      {"ZZ", 2},
      {"Z", 2},
      {"ACROSS_SIXTY", 1},
      {"CROSS_SIXT", 1},
      {"ACROSS_SIXTYY", std::nullopt},
      {"FROM_64", 1},
      {"TO_83", 1},
      {"TO_83NETCFG", std::nullopt},
      {"K", 3},
      {"W", 3},
      {long_word.substr(0, 84), 1},
      {long_word.substr(1, 83), 1},
      {long_word, std::nullopt},
      {"ABCDEFGH", 4},
      {"ABCDEFGHI", 4},
      {"ABCDEFGHIJ", 4},
      {"ABCDEFGHIJKLMNOPQ", 4},
      {"ABCDEFGHIJKLMNOPR", std::nullopt},
      {"BCDEFGHIJKLMNOPQ", 4},
      {"linux", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    EXPECT_EQ(NetworkOf(c.area), c.network);
  }
}

TEST_F(NetworkLookupTest, NamesWithSpacesReachIntoTheTrailingSpaces) {
  // A field without a space, a name with spaces inside and at its end, and
  // a field of one short word: its trailing spaces are part of the field.
  fs_.Create("DATA\\dbnetcfg.1", NetConfigRecord(std::string(84, 'X')));
  fs_.Create("DATA\\dbnetcfg.2",
             NetConfigRecord("AB  CD") + NetConfigRecord("EF GH"));
  fs_.Create("DATA\\dbnetcfg.3", NetConfigRecord("XX"));
  struct Case {
    std::string area;
    std::optional<int> network;
  } cases[] = {
      {"", 1},
      {"XXX", 1},
      {std::string(84, 'X'), 1},
      {std::string(85, 'X'), std::nullopt},
      {" ", 2},
      {"B  C", 2},
      {"  CD", 2},
      {"D" + std::string(78, ' '), 2},
      {"D" + std::string(79, ' '), std::nullopt},
      {std::string(79, ' '), 2},  // after "EF GH"
      {std::string(80, ' '), 3},
      {std::string(83, ' '), std::nullopt},
      {"XX ", 3},
      {"CD EF", std::nullopt},  // two records
      {"GH", 2},
      {"G", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    EXPECT_EQ(NetworkOf(c.area), c.network);
  }
}

TEST_F(NetworkLookupTest, NamesWithSpacesAreLookedForInTheRecordsReadAgain) {
  fs_.Create("DATA\\dbnetcfg.1", NetConfigRecord("AB CD"));
  fs_.Create("DATA\\dbnetcfg.2", NetConfigRecord("EF GH"));
  fs_.Create("DATA\\dbnetcfg.3", "");
  EXPECT_EQ(NetworkOf("GH"), 2);
  EXPECT_EQ(NetworkOf("F G"), 2);
  EXPECT_EQ(Opens("DATA\\dbnetcfg.1"), 2);
  EXPECT_EQ(Opens("DATA\\dbnetcfg.2"), 2);
  // Files are reached, and empty ones deleted, as for any name.
  EXPECT_EQ(NetworkOf("X Y"), std::nullopt);
  EXPECT_FALSE(fs_.Exists("DATA\\dbnetcfg.3"));
  EXPECT_EQ(Opens("DATA\\dbnetcfg.3"), 1);
  // A file gone since it was reached names nothing.
  ASSERT_TRUE(fs_.Discard("DATA\\dbnetcfg.1").ok());
  EXPECT_EQ(NetworkOf("B C"), std::nullopt);
  EXPECT_EQ(NetworkOf("H "), 2);
}

// Boards made from a few words in many arrangements, checked against the
// plain search: the lowest file with a whole record whose area text holds
// the name. Words recur across files and inside longer ones, records repeat
// the one before with a byte changed, fields hold NULs and bytes >= 0x80, some
// files are missing or empty or end in part of a record, and names run across
// two words, with or without a space.
TEST(NetworkLookupBoardsTest, AgreeWithThePlainSearchOfTheRecords) {
  const std::vector<std::string> words = {"ECHO",
                                          "ECHOMAIL",
                                          "CHO",
                                          "FIDO",
                                          "IDO",
                                          "A",
                                          "AB",
                                          "ABC",
                                          "LINUX.GEN",
                                          "\x8e\x99\xe9",
                                          std::string("N\0L", 3),
                                          "T\tAB",
                                          std::string(84, 'L')};
  std::mt19937 random(20240315);
  auto pick = [&random](size_t n) {
    return static_cast<size_t>(random() % static_cast<uint32_t>(n));
  };
  for (int board = 0; board < 200; ++board) {
    SCOPED_TRACE("board " + std::to_string(board));
    testing::FakeFileSystem fs(testing::FakeFileSystem::Record::kNothing);
    std::vector<std::optional<std::string>> files(1 + pick(12));
    for (std::optional<std::string>& file : files) {
      const size_t kind = pick(8);
      if (kind < 2) continue;  // missing
      file.emplace();
      std::string field;
      for (size_t r = kind == 2 ? 0 : 1 + pick(6); r > 0; --r) {
        if (!field.empty() && pick(2) == 0) {
          // The record before with one byte changed: a word grows, shrinks,
          // splits or joins the next, or another takes its place.
          field[pick(84)] = std::string_view("  AXL\0", 6)[pick(6)];
        } else {
          // Some fields start late, so that words cross byte 63 or run
          // into byte 83.
          field.assign(pick(4) == 0 ? 50 + pick(34) : pick(3), ' ');
          for (size_t w = 1 + pick(5); w > 0; --w) {
            field += words[pick(words.size())];
            field +=
                pick(4) == 0 ? std::string(1, '\0') : std::string(pick(3), ' ');
          }
          field.resize(84, pick(5) == 0 ? '\0' : ' ');
        }
        *file += std::string(8, static_cast<char>(pick(256))) + field;
      }
      if (!file->empty() && pick(4) == 0)
        file->resize(file->size() - 1 - pick(91));
    }
    for (size_t n = 0; n < files.size(); ++n) {
      if (files[n])
        fs.Create("DATA\\dbnetcfg." + std::to_string(n + 1), *files[n]);
    }
    auto plain = [&files](std::string_view area) -> std::optional<int> {
      for (size_t n = 0; n < files.size(); ++n) {
        if (!files[n]) continue;
        const std::string_view bytes = *files[n];
        for (size_t at = 0; at + 92 <= bytes.size(); at += 92) {
          if (bytes.substr(at + 8, 84).find(area) != std::string_view::npos)
            return static_cast<int>(n) + 1;
        }
      }
      return std::nullopt;
    };
    const store::SysPathsRecord paths = MakePaths("DATA", "AREAS");
    NetworkLookup lookup(fs, paths);
    size_t reached = 0;
    for (int q = 0; q < 12; ++q) {
      const std::string& word = words[pick(words.size())];
      std::string area;
      switch (pick(5)) {
        case 0:
          area = word;
          break;
        case 1:
          area = word.substr(pick(word.size()));
          break;
        case 2:
          area = word + words[pick(words.size())];
          break;
        case 3:
          area = word + " " + words[pick(words.size())];
          break;
        default:
          area = " " + word.substr(0, 1 + pick(word.size()));
          break;
      }
      SCOPED_TRACE(area);
      auto network = lookup.NetworkOfArea(area);
      ASSERT_TRUE(network.ok()) << network.error().Describe();
      EXPECT_EQ(*network, plain(area));
      reached = std::max(reached, network->has_value()
                                      ? static_cast<size_t>(**network)
                                      : files.size());
    }
    // The empty files that the lookups reached, and only those, are gone.
    for (size_t n = 0; n < files.size(); ++n) {
      if (!files[n]) continue;
      EXPECT_EQ(fs.Exists("DATA\\dbnetcfg." + std::to_string(n + 1)),
                !files[n]->empty() || n + 1 > reached)
          << "dbnetcfg." << n + 1;
    }
  }
}

TEST_F(NetworkLookupTest, AnEmptyConfigurationIsDeletedWhenALookupReachesIt) {
  fs_.Create("DATA\\dbnetcfg.1", NetConfigRecord("FIDONEWS"));
  fs_.Create("DATA\\dbnetcfg.2", "");
  fs_.Create("DATA\\dbnetcfg.3", NetConfigRecord("FSX_GEN"));
  EXPECT_EQ(NetworkOf("FIDONEWS"), 1);
  EXPECT_TRUE(fs_.Exists("DATA\\dbnetcfg.2"));
  EXPECT_EQ(NetworkOf("FSX_GEN"), 3);
  EXPECT_FALSE(fs_.Exists("DATA\\dbnetcfg.2"));
  EXPECT_EQ(fs_.OperationsStartingWith("Remove"),
            std::vector<std::string>{"Remove DATA\\dbnetcfg.2"});
}

TEST_F(NetworkLookupTest, ReadsEachConfigurationOnce) {
  fs_.Create("DATA\\dbnetcfg.1", NetConfigRecord("FIDONEWS LINUX"));
  EXPECT_EQ(NetworkOf("LINUX"), 1);
  EXPECT_EQ(NetworkOf("AMIGA"), std::nullopt);
  EXPECT_EQ(NetworkOf("FIDONEWS"), 1);
  EXPECT_EQ(NetworkOf("AMIGA"), std::nullopt);
  EXPECT_EQ(Opens("DATA\\dbnetcfg.1"), 1);
  // The data directory is listed once; the files it lacks are not looked for.
  EXPECT_EQ(fs_.OperationsStartingWith("List DATA").size(), 1u);
  EXPECT_TRUE(fs_.OperationsStartingWith("FileSize DATA\\dbnetcfg.2").empty());
}

TEST_F(NetworkLookupTest, PassesConfigurationErrorsOn) {
  fs_.Create("DATA\\dbnetcfg.1", NetConfigRecord("FIDONEWS"));
  fs_.FailOn("Read", "DATA\\dbnetcfg.1", platform::kDeviceIoError);
  auto network = lookup_.NetworkOfArea("FIDONEWS");
  ASSERT_FALSE(network.ok());
  EXPECT_EQ(network.error().number, platform::kDeviceIoError);
  // Nothing was remembered: the next lookup reads the file again.
  EXPECT_EQ(NetworkOf("FIDONEWS"), 1);
}

// The same on disk, where which files are there comes from one listing of
// the data directory, and some are spelled in other letter cases.
TEST(NetworkLookupOnDiskTest, ReachesTheFilesThatAreThereInOrder) {
  testing::TempDir dir;
  auto name_of = [](int n) {
    return (n % 11 == 0 ? "DATA/DBNETCFG." : "DATA/dbnetcfg.") +
           std::to_string(n);
  };
  for (int n = 1; n <= NetworkLookup::kLastNetConfig; ++n) {
    if (n % 7 == 0) continue;  // missing
    const std::string name = name_of(n);
    dir.Write(name, n % 5 == 0 ? std::string()
                               : NetConfigRecord("AREA" + std::to_string(n)));
  }
  platform::RealFileSystem fs([&dir](char drive) -> std::optional<std::string> {
    if (drive == 'C') return dir.path().string();
    return std::nullopt;
  });
  const store::SysPathsRecord paths = MakePaths("C:\\DATA", "C:\\AREAS");
  NetworkLookup ahead(fs, paths);
  // "AREAn" is named by dbnetcfg.n and by every file whose name starts
  // with it ("AREA1" by dbnetcfg.10 to 19 too): the lowest one there and
  // not empty gives the network. A lookup reaches the files up to the one
  // that names its area, or all of them, deleting the empty ones it passes.
  int reached = 0;
  for (int n = 1; n <= NetworkLookup::kLastNetConfig; ++n) {
    const std::string area = "AREA" + std::to_string(n);
    SCOPED_TRACE(area);
    auto network = ahead.NetworkOfArea(area);
    ASSERT_TRUE(network.ok()) << network.error().Describe();
    std::optional<int> expected;
    for (int m = 1; m <= NetworkLookup::kLastNetConfig && !expected; ++m) {
      const bool named = ("AREA" + std::to_string(m)).starts_with(area);
      if (named && m % 7 != 0 && m % 5 != 0) expected = m;
    }
    EXPECT_EQ(*network, expected);
    reached = std::max(reached, expected.value_or(99));
    for (int m = 5; m <= NetworkLookup::kLastNetConfig; m += 5) {
      if (m % 7 == 0) continue;
      EXPECT_EQ(dir.Exists(name_of(m)), m > reached) << m;
    }
  }
  EXPECT_EQ(reached, 99);  // AREA35 is in no file
  for (int m = 7; m <= NetworkLookup::kLastNetConfig; m += 7)
    EXPECT_FALSE(dir.Exists(name_of(m))) << m;
  EXPECT_TRUE(dir.Exists(name_of(22)));
}

TEST(NetworkLookupOnDiskTest, ConfirmsFromTheAreaFiles) {
  testing::TempDir dir;
  dir.Write("DATA/networks.lst",
            test_board::Lines({"1 4 FidoNet", "2 1 Local", "21 4 fsxNet"}));
  dir.Write("DATA/dbnetcfg.1", NetConfigRecord("FIDONEWS LOCAL"));
  dir.Write("AREAS/FIDONEWS.NET", "1=C:\\VBBS\\FIDO\r\n");
  dir.Write("AREAS/LOCAL.NET", "2=x\r\n");
  dir.Write("AREAS/SPACED.NET", "2=x\r\n21=y\r\n");
  dir.Write("AREAS/MIXED.NET", "21=y\r\n");
  dir.Write("AREAS/BIG.NET", std::string(70000, '.') + "\r\n1=x\r\n");
  platform::RealFileSystem fs([&dir](char drive) -> std::optional<std::string> {
    if (drive == 'C') return dir.path().string();
    return std::nullopt;
  });
  const store::SysPathsRecord paths = MakePaths("C:\\DATA", "C:\\AREAS");
  const std::vector<std::string> areas = {
      "FIDONEWS", "LOCAL", "  SPACED ", "Mixed", "BIG", "MISSING", "..\\DATA"};
  // What each lookup gives: the id confirmed, "-" for none, or the error's
  // number.
  auto confirm_all = [&] {
    NetworkLookup lookup(fs, paths);
    for (const std::string& area : areas) (void)lookup.NetworkOfArea(area);
    std::vector<std::string> answers;
    for (const std::string& area : areas) {
      auto network = lookup.ConfirmedNetwork(area);
      if (!network) {
        answers.push_back(std::to_string(network.error().number));
      } else {
        answers.emplace_back(network->value_or("-"));
      }
    }
    return answers;
  };
  const std::vector<std::string> expected = {"1", "-",  "21", "21",
                                             "1", "53", "-"};
  EXPECT_EQ(confirm_all(), expected);
}

TEST_F(NetworkLookupTest, ConfirmsTheFirstIdThatTheNetworkListMarks) {
  fs_.Create("DATA\\networks.lst",
             test_board::Lines({"1 4 FidoNet", "2 1 Local", "21 4 fsxNet",
                                "X=Y 4 Odd", "3", "99 40"}));
  struct Case {
    const char* name;
    std::string net_file;
    std::optional<std::string> network;
  } cases[] = {
      {"a marked id", "1=C:\\VBBS\\FIDO\r\n", "1"},
      {"an id that is the start of a listed one", "2=x\r\n21=y\r\n", "21"},
      {"an unmarked id ends its line", "2=x=1=\r\n21=y\r\n", "21"},
      // "X" is the start of "X=Y 4": listed, unmarked, the line ends.
      {"a longer id behind a listed one", "X=Y=z\r\n", std::nullopt},
      {"unlisted ids try the next '=', then the next line", "Z=1=\r\n1=\r\n",
       "1"},
      {"an empty id matches nothing", "=1\r\n", std::nullopt},
      {"a line too short for the mark", "3=x\r\n", std::nullopt},
      {"lines without '='", "1\r\nFidoNet\r\n", std::nullopt},
      {"an id with spaces is taken unchanged", " 1=x\r\n", std::nullopt},
      {"an empty file", "", std::nullopt},
      {"the mark is the character after the next", "99=x\r\n", "99"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string area = "AREA" + std::to_string(index++);
    fs_.Create("AREAS\\" + area + ".NET", c.net_file);
    EXPECT_EQ(Confirmed(area), c.network);
  }
  EXPECT_EQ(Opens("DATA\\networks.lst"), 1);
}

// Each spelling of an area is read once: two spellings may name two files.
TEST_F(NetworkLookupTest, ReadsEachAreaFileOnceForEachSpelling) {
  fs_.Create("DATA\\networks.lst", "1 4 FidoNet\r\n");
  fs_.Create("AREAS\\FIDONEWS.NET", "1=C:\\VBBS\\FIDO\r\n");
  fs_.Create("AREAS\\AMIGA.NET", "7=x\r\n");
  EXPECT_EQ(Confirmed(" FIDONEWS "), "1");
  EXPECT_EQ(Confirmed("FIDONEWS"), "1");
  EXPECT_EQ(Confirmed("FidoNews"), "1");
  EXPECT_EQ(Confirmed("FidoNews"), "1");
  EXPECT_EQ(Confirmed("AMIGA"), std::nullopt);
  EXPECT_EQ(Confirmed("AMIGA"), std::nullopt);
  EXPECT_EQ(Opens("AREAS\\FIDONEWS.NET"), 1);
  EXPECT_EQ(Opens("AREAS\\FidoNews.NET"), 1);
  EXPECT_EQ(Opens("AREAS\\AMIGA.NET"), 1);
}

// NETMAIL.NET and NetMail.NET side by side: a name spelled exactly so wins,
// and the answers are those of lookups that remember nothing, in whatever
// order the spellings come.
TEST(NetworkLookupOnDiskTest,
     AreaFilesThatDifferOnlyInCaseGiveTheirOwnAnswers) {
  testing::TempDir dir;
  dir.Write("DATA/networks.lst", "4 4 Fidonet\r\n");
  dir.Write("AREAS/NETMAIL.NET", "");
  dir.Write("AREAS/NetMail.NET", "4=1:234/5\r\n");
  platform::RealFileSystem fs([&dir](char drive) -> std::optional<std::string> {
    if (drive == 'C') return dir.path().string();
    return std::nullopt;
  });
  const store::SysPathsRecord paths = MakePaths("C:\\DATA", "C:\\AREAS");
  auto answer = [&](NetworkLookup& lookup, const std::string& area) {
    auto network = lookup.ConfirmedNetwork(area);
    if (!network) return std::to_string(network.error().number);
    return std::string(network->value_or("-"));
  };
  const std::vector<std::string> areas = {"NetMail", " NETMAIL ", "netmail",
                                          "NetMail"};
  std::vector<std::string> uncached;
  for (const std::string& area : areas) {
    NetworkLookup fresh(fs, paths);
    uncached.push_back(answer(fresh, area));
  }
  EXPECT_EQ(uncached[0], "4");
  EXPECT_EQ(uncached[1], "-");
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "in order");
    NetworkLookup lookup(fs, paths);
    for (const std::string& area : areas) (void)lookup.NetworkOfArea(area);
    std::vector<std::string> answers(areas.size());
    for (size_t i = 0; i < areas.size(); ++i) {
      const size_t at = reversed ? areas.size() - 1 - i : i;
      answers[at] = answer(lookup, areas[at]);
    }
    EXPECT_EQ(answers, uncached);
  }
}

TEST_F(NetworkLookupTest, AMissingFileIsFileNotFoundWhenFirstNeeded) {
  // No networks.lst: an area file that offers no id never needs it.
  fs_.Create("AREAS\\LOCAL.NET", "no ids here\r\n");
  fs_.Create("AREAS\\FIDONEWS.NET", "=\r\n");
  EXPECT_EQ(Confirmed("LOCAL"), std::nullopt);
  EXPECT_EQ(Opens("DATA\\networks.lst"), 0);

  auto no_list = lookup_.ConfirmedNetwork("FIDONEWS");
  ASSERT_FALSE(no_list.ok());
  EXPECT_EQ(no_list.error().number, platform::kFileNotFound);

  auto no_area_file = lookup_.ConfirmedNetwork("AMIGA");
  ASSERT_FALSE(no_area_file.ok());
  EXPECT_EQ(no_area_file.error().number, platform::kFileNotFound);
  EXPECT_EQ(no_area_file.error().path, "AREAS\\AMIGA.NET");
}

TEST_F(NetworkLookupTest, AnAreaThatNamesNoFileInTheAreaDirectoryOpensNothing) {
  fs_.Create("DATA\\networks.lst", "1 4 FidoNet\r\n");
  fs_.Create("secret.NET", "1=x\r\n");
  const std::string areas[] = {
      "../secret", "..\\secret", "C:secret", "a/b",
      ".",         "..",         " .. ",     std::string("sec\0ret", 7)};
  for (const std::string& area : areas) {
    SCOPED_TRACE(area);
    EXPECT_EQ(Confirmed(area), std::nullopt);
  }
  EXPECT_TRUE(fs_.operations().empty());
}

}  // namespace
}  // namespace zorvikan::gather
