// Path rules: separators, drive mapping, NUL bytes, 8.3 names and wildcards.
#include "platform/dos_path.hpp"

#include <gtest/gtest.h>

namespace zorvikan::platform {
namespace {

// Checks how DOS paths become host paths, which names fit the 8.3 form and how wildcards match
// them. OnlyDriveC supplies the drive table: C is /srv/board and other letters have no mapping. It
// compares with a capital C, so the path code must raise the letter before asking, as c:/vbbs/data
// shows. SplitDosPath gives parts that JoinHostPath puts together, DosHostPath gets there in one
// step, and ToShortName makes the name that MatchesWildcard takes.
DriveLookup OnlyDriveC() {
  return [](char drive) -> std::optional<std::string> {
    if (drive == 'C') return std::string("/srv/board");
    return std::nullopt;
  };
}

// Backslashes become slashes, and the names keep their case. An unmapped drive and an empty path
// fail with different error numbers.
TEST(SplitDosPathTest, MapsDrivesAndSeparators) {
  struct Case {
    const char* path;
    int error;  // 0 when the path resolves
    const char* host;
  } cases[] = {
      {"C:\\VBBS\\DATA\\seen.dat", 0, "/srv/board/VBBS/DATA/seen.dat"},
      {"c:/vbbs/data", 0, "/srv/board/vbbs/data"},
      {"DATA\\vtraf1.dat", 0, "DATA/vtraf1.dat"},
      {"\\abs\\x", 0, "/abs/x"},
      {"vtraf1.dat", 0, "vtraf1.dat"},
      {"D:\\VBBS", kDeviceUnavailable, ""},
      {"", kBadFileName, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<SplitPath> split = SplitDosPath(c.path, OnlyDriveC());
    if (c.error != 0) {
      ASSERT_FALSE(split.ok());
      EXPECT_EQ(split.error().number, c.error);
    } else {
      ASSERT_TRUE(split.ok());
      EXPECT_EQ(JoinHostPath(*split), c.host);
    }
  }
}

// The host path made without splitting is the one splitting and joining
// make, errors included.
TEST(SplitDosPathTest, HostPathIsTheJoinedSplitPath) {
  const char* const paths[] = {"DATA\\vtraf1.dat",
                               "data/AREAS\\x.NET",
                               "\\abs\\x",
                               "/abs//x/",
                               "a\\\\b",
                               "x",
                               "ab",
                               "\\",
                               "/",
                               "//",
                               "C:\\VBBS\\DATA",
                               "c:",
                               "D:\\VBBS",
                               "1:x",
                               "",
                               "DATA\\..\\x",
                               ".",
                               "\\\\a"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    Result<SplitPath> split = SplitDosPath(path, OnlyDriveC());
    Result<std::string> host = DosHostPath(path, OnlyDriveC());
    // Both must agree on success before a value or an error is read from either.
    ASSERT_EQ(host.ok(), split.ok());
    if (split.ok()) {
      EXPECT_EQ(*host, JoinHostPath(*split));
    } else {
      EXPECT_EQ(host.error().number, split.error().number);
    }
  }
  // Kept out of the table, where a NUL would end the C string. Added as a char, it stays inside
  // the std::string.
  const std::string nul = std::string("DATA\\") + '\0' + "x";
  ASSERT_FALSE(DosHostPath(nul, OnlyDriveC()).ok());
  EXPECT_EQ(DosHostPath(nul, OnlyDriveC()).error().number, kBadFileName);
}

TEST(SplitDosPathTest, RejectsNulBytes) {
  // The 40 zero bytes count towards the length, so this path is neither empty nor just \seen.dat.
  std::string path = std::string(40, '\0') + "\\seen.dat";
  Result<SplitPath> split = SplitDosPath(path, OnlyDriveC());
  ASSERT_FALSE(split.ok());
  EXPECT_EQ(split.error().number, kBadFileName);
}

// A valid name has a base, at most one dot and up to 3 characters after it, and comes back in
// capitals. So vf.tosx fails on its extension of 4 and .hidden on its empty base, while README
// passes with an empty extension.
TEST(ShortNameTest, AcceptsOnlyNamesDosCouldHold) {
  struct Case {
    const char* name;
    bool valid;
    const char* base;
    const char* ext;
  } cases[] = {
      {"vfido1.tos", true, "VFIDO1", "TOS"},
      {"VFIDO0.pac", true, "VFIDO0", "PAC"},
      {"README", true, "README", ""},
      {"vfido-archive.tos", false, "", ""},
      {"vf.tos.bak", false, "", ""},
      {"vf x.tos", false, "", ""},
      {"vf.tosx", false, "", ""},
      {".hidden", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ShortName> name = ToShortName(c.name);
    ASSERT_EQ(name.has_value(), c.valid);
    if (name) {
      EXPECT_EQ(name->base, c.base);
      EXPECT_EQ(name->extension, c.ext);
    }
  }
}

// ToShortName gives capitals and the patterns are in small letters, so case must not matter. The
// star may stand for nothing, as with VF.TOS.
TEST(WildcardTest, MatchesLikeDos) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"vfido1.tos", "vf*.tos", true},  {"VF.TOS", "vf*.tos", true},
      {"vfido1.pac", "vf*.tos", false}, {"xvfido.tos", "vf*.tos", false},
      {"vfido1", "vf*.tos", false},     {"vfido0.pac", "vf*.pac", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.pattern);
    std::optional<ShortName> name = ToShortName(c.name);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(MatchesWildcard(*name, c.pattern), c.match);
  }
}

}  // namespace
}  // namespace zorvikan::platform
