// Replacing a page's directory in one rename, in a temporary directory on
// the real disk.
#include "platform/page_directory.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace zorvikan::platform {
namespace {

namespace fs = std::filesystem;

// Exercises replacing a directory that holds a single page, both in one call and in steps through
// Begin, Append and Commit. Each test works in its own temporary root and reads back the page, and
// many also list the root, because a working directory left beside the target would show up there.
// The names are sorted since directory iteration has no fixed order. Together the tests pin down
// that the old page stays until the replacement, that a directory with other files is refused, and
// that an abandoned start leaves no trace.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PageDirectoryTest, ANewDirectoryIsMadeWithThePageAlone) {
  testing::TempDir root;
  const std::string dir = (root.path() / "site").string();
  ASSERT_TRUE(ReplaceDirectoryWithPage(dir, "index.html", "<p>one</p>"));
  EXPECT_EQ(root.Read("site/index.html"), "<p>one</p>");
  EXPECT_EQ(Entries(root.path()), std::vector<std::string>{"site"});
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"index.html"});
  // Searchable by whoever may read the page.
  struct stat facts {};
  ASSERT_EQ(::stat(dir.c_str(), &facts), 0);
  // Shifting the read bits right by two puts each on the search bit of the same class: mode 0755
  // gives 0444 >> 2 = 0111, so owner, group and others must each have both bits or neither. This
  // holds under any umask that treats the two alike.
  EXPECT_EQ(facts.st_mode & 0111, (facts.st_mode & 0444) >> 2);
}

TEST(PageDirectoryTest, TheOldPageIsReplacedWholeAndNothingIsLeftBeside) {
  testing::TempDir root;
  const std::string dir = (root.path() / "site").string();
  ASSERT_TRUE(ReplaceDirectoryWithPage(dir, "index.html", "old page"));
  // A reader that opened the old page keeps reading the old page.
  std::ifstream reader(root.path() / "site" / "index.html", std::ios::binary);
  // The trailing slash must name the same directory, not an entry inside it.
  ASSERT_TRUE(ReplaceDirectoryWithPage(dir + "/", "index.html", "new page"));
  // The text is extracted only after the replacement, through the stream opened before it. It
  // would differ if the old file were rewritten in place instead of being left to its open
  // readers.
  std::string seen((std::istreambuf_iterator<char>(reader)),
                   std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "old page");
  EXPECT_EQ(root.Read("site/index.html"), "new page");
  EXPECT_EQ(Entries(root.path()), std::vector<std::string>{"site"});
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"index.html"});
}

TEST(PageDirectoryTest, AnEmptyDirectoryTakesThePageAndKeepsItsMode) {
  testing::TempDir root;
  const fs::path dir = root.path() / "site";
  fs::create_directory(dir);
  ::chmod(dir.c_str(), 0750);
  ASSERT_TRUE(ReplaceDirectoryWithPage(dir.string(), "index.html", "page"));
  EXPECT_EQ(root.Read("site/index.html"), "page");
  struct stat facts {};
  ASSERT_EQ(::stat(dir.c_str(), &facts), 0);
  // The mask also covers the set-id and sticky bits, so the mode must match exactly. A freshly
  // made directory put in place of the old one has to be given this mode.
  EXPECT_EQ(facts.st_mode & 07777, 0750u);
}

TEST(PageDirectoryTest, ADirectoryOfOtherFilesIsRefusedAndLeftAsItIs) {
  testing::TempDir root;
  root.Write("site/index.html", "old page");
  root.Write("site/notes.txt", "the sysop's own");
  const std::string dir = (root.path() / "site").string();
  const Status status = ReplaceDirectoryWithPage(dir, "index.html", "new");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().number, kPathFileAccessError);
  // The error carries the directory as the caller spelled it, not the page's path or a temporary
  // name.
  EXPECT_EQ(status.error().path, dir);
  EXPECT_NE(status.error().Describe().find("holds files besides index.html"),
            std::string::npos);
  EXPECT_EQ(root.Read("site/index.html"), "old page");
  EXPECT_EQ(root.Read("site/notes.txt"), "the sysop's own");
  EXPECT_EQ(Entries(root.path()), std::vector<std::string>{"site"});
}

TEST(PageDirectoryTest, WhatIsNoDirectoryOrHasNoParentIsAnError) {
  testing::TempDir root;
  root.Write("plain", "a file");
  struct Case {
    std::string dir;
    int number;
  };
  // A plain file in the way, as the target or as its parent, is an access error, while a missing
  // parent is not found: parents are not created. An empty name is rejected as a name.
  const Case cases[] = {
      {(root.path() / "plain").string(), kPathFileAccessError},
      {(root.path() / "missing" / "site").string(), kFileNotFound},
      {(root.path() / "plain" / "site").string(), kPathFileAccessError},
      {"", kBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    const Status status = ReplaceDirectoryWithPage(c.dir, "index.html", "x");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().number, c.number);
  }
  EXPECT_EQ(root.Read("plain"), "a file");
  EXPECT_EQ(Entries(root.path()), std::vector<std::string>{"plain"});
}

TEST(PageDirectoryTest, ALinkKeepsPointingAtTheReplacedDirectory) {
  testing::TempDir root;
  root.Write("real/index.html", "old page");
  fs::create_directory_symlink(root.path() / "real", root.path() / "link");
  const std::string link = (root.path() / "link").string();
  ASSERT_TRUE(ReplaceDirectoryWithPage(link, "index.html", "new page"));
  // Renaming over the link itself would turn it into a directory and leave the old page in real,
  // so the target has to be resolved first.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(root.Read("real/index.html"), "new page");
  EXPECT_EQ(Entries(root.path()), (std::vector<std::string>{"link", "real"}));
}

TEST(PageDirectoryTest,
     InStepsThePageIsWhatWasAppendedAndTheOldOneStaysTillCommit) {
  testing::TempDir root;
  const std::string dir = (root.path() / "site").string();
  ASSERT_TRUE(ReplaceDirectoryWithPage(dir, "index.html", "old page"));
  Result<std::unique_ptr<PageDirectory>> page =
      PageDirectory::Begin(dir, "index.html");
  ASSERT_TRUE(page);
  (*page)->Append("<p>new");
  (*page)->Append("");
  (*page)->Append(" page</p>");
  // Appended text must not be visible under the final name before Commit; the empty piece adds
  // nothing to the result.
  EXPECT_EQ(root.Read("site/index.html"), "old page");
  ASSERT_TRUE((*page)->Commit());
  EXPECT_EQ(root.Read("site/index.html"), "<p>new page</p>");
  EXPECT_EQ(Entries(root.path()), std::vector<std::string>{"site"});
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"index.html"});
}

TEST(PageDirectoryTest, ABeginningNeverCommittedLeavesNothingBehind) {
  struct Case {
    std::string name;
    bool old_page;
  };
  const Case cases[] = {{"a new directory", false}, {"an old page", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir root;
    const std::string dir = (root.path() / "site").string();
    if (c.old_page) root.Write("site/index.html", "old page");
    {
      // The inner block ends the page object's life without a Commit, so the checks after it see
      // what its destruction leaves. With no old page the root must be empty, which means that not
      // even the target directory remains.
      Result<std::unique_ptr<PageDirectory>> page =
          PageDirectory::Begin(dir, "index.html");
      ASSERT_TRUE(page);
      (*page)->Append("never shown");
    }
    if (c.old_page) {
      EXPECT_EQ(root.Read("site/index.html"), "old page");
      EXPECT_EQ(Entries(root.path()), std::vector<std::string>{"site"});
    } else {
      EXPECT_TRUE(Entries(root.path()).empty());
    }
  }
}

TEST(PageDirectoryTest, ARefusedDirectoryIsRefusedBeforeAnythingIsMade) {
  testing::TempDir root;
  root.Write("site/notes.txt", "the sysop's own");
  const Result<std::unique_ptr<PageDirectory>> page =
      PageDirectory::Begin((root.path() / "site").string(), "index.html");
  // The refusal comes from Begin itself, so a caller learns of it before producing any page text.
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().number, kPathFileAccessError);
  EXPECT_EQ(Entries(root.path()), std::vector<std::string>{"site"});
}

}  // namespace
}  // namespace zorvikan::platform
