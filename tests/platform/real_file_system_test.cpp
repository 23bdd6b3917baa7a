// The host file system with DOS path rules, on a real temporary directory.
#include "platform/real_file_system.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace zorvikan::platform {
namespace {

using testing::CurrentDirectory;
using testing::TempDir;

RealFileSystem WithDriveC(const TempDir& dir) {
  std::string root = dir.path().string();
  return RealFileSystem([root](char drive) -> std::optional<std::string> {
    if (drive == 'C') return root;
    return std::nullopt;
  });
}

std::string ReadAll(FileSystem& fs, const std::string& path) {
  auto file = fs.OpenInput(path);
  EXPECT_TRUE(file.ok()) << path;
  if (!file) return {};
  std::string bytes(64, '\0');
  auto n = (*file)->Read(bytes.data(), bytes.size());
  EXPECT_TRUE(n.ok());
  bytes.resize(n.ok() ? *n : 0);
  return bytes;
}

TEST(RealFileSystemTest, MatchesEveryComponentWithoutRegardToCase) {
  TempDir dir;
  dir.Write("Vbbs/Data/Seen.Dat", "210945\r\n");
  dir.Write("Vbbs/Data/seen.dat.bak", "no");
  RealFileSystem fs = WithDriveC(dir);
  EXPECT_EQ(ReadAll(fs, "C:\\VBBS\\DATA\\SEEN.DAT"), "210945\r\n");
  EXPECT_EQ(ReadAll(fs, "c:/vbbs/data/seen.dat"), "210945\r\n");
}

TEST(RealFileSystemTest, AnExactMatchWins) {
  TempDir dir;
  dir.Write("VFIDO1.TOS", "upper");
  dir.Write("vfido1.tos", "lower");
  CurrentDirectory here(dir.path());
  RealFileSystem fs;
  EXPECT_EQ(ReadAll(fs, "vfido1.tos"), "lower");
  EXPECT_EQ(ReadAll(fs, "VFIDO1.TOS"), "upper");
}

TEST(RealFileSystemTest, CreatesFilesAsTheProgramSpellsThem) {
  TempDir dir;
  dir.Write("Data/keep", "");
  CurrentDirectory here(dir.path());
  RealFileSystem fs;
  auto file = fs.OpenRandom("DATA\\vtraf1.dat", Access::ReadWrite);
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(dir.Exists("Data/vtraf1.dat"));
  auto again = fs.OpenAppend("data\\VTRAF1.DAT");
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(dir.Exists("Data/VTRAF1.DAT"));
}

TEST(RealFileSystemTest, ReportsErrorsWithTheirNumbers) {
  TempDir dir;
  dir.Write("adir/x", "");
  CurrentDirectory here(dir.path());
  RealFileSystem fs([](char) { return std::nullopt; });
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {"missing.tos", kFileNotFound},
      {"nodir\\missing.tos", kFileNotFound},
      {std::string("bad\0name", 8), kBadFileName},
      {"Q:\\VBBS\\seen.dat", kDeviceUnavailable},
      {"adir", kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto file = fs.OpenInput(c.path);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().number, c.number);
  }
}

TEST(RealFileSystemTest, ReportsSizesWithoutCreatingFiles) {
  TempDir dir;
  dir.Write("dbnetcfg.2", std::string(92, ' '));
  CurrentDirectory here(dir.path());
  RealFileSystem fs;
  auto missing = fs.FileSize("DBNETCFG.1");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
  EXPECT_FALSE(dir.Exists("DBNETCFG.1"));
  auto present = fs.FileSize("DBNETCFG.2");
  ASSERT_TRUE(present.ok());
  EXPECT_EQ(present->value_or(0), 92u);
}

// Opening for reading only creates nothing: a file missing from a directory
// that is there is none, a directory that is not there is an error.
TEST(RealFileSystemTest, OpensAnExistingFileForReadingOnly) {
  TempDir dir;
  dir.Write("Data/VTRAF2.DAT", "records");
  RealFileSystem fs = WithDriveC(dir);
  for (const char* spelled : {"C:\\DATA\\vtraf2.dat", "C:\\Data\\VTRAF2.DAT"}) {
    auto found = fs.OpenRandomIfExists(spelled);
    ASSERT_TRUE(found.ok()) << spelled;
    ASSERT_NE(*found, nullptr) << spelled;
    auto size = (*found)->Size();
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(*size, 7u);
  }
  auto missing = fs.OpenRandomIfExists("C:\\DATA\\vtraf1.dat");
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(*missing, nullptr);
  EXPECT_FALSE(dir.Exists("Data/vtraf1.dat"));
  auto nowhere = fs.OpenRandomIfExists("C:\\NOWHERE\\vtraf1.dat");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error().number, kFileNotFound);
  EXPECT_FALSE(dir.Exists("NOWHERE"));
}

TEST(RealFileSystemTest, ListsTheCurrentDirectory) {
  TempDir dir;
  dir.Write("vfido1.tos", "12345");
  dir.Write("sub/x", "");
  CurrentDirectory here(dir.path());
  RealFileSystem fs;
  auto entries = fs.ListCurrentDirectory();
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 2u);
  for (const DirEntry& entry : *entries) {
    if (entry.name == "vfido1.tos") {
      EXPECT_EQ(entry.size, 5u);
      EXPECT_FALSE(entry.is_directory);
    } else {
      EXPECT_EQ(entry.name, "sub");
      EXPECT_TRUE(entry.is_directory);
    }
  }
}

// Only the entries the patterns match are given, sizes and times with them.
TEST(RealFileSystemTest, ListsTheCurrentDirectorysMatchingEntries) {
  TempDir dir;
  dir.Write("VFIDO1.TOS", "12345");
  dir.Write("vfido0.pac", "12");
  dir.Write("vfido0.pac.old", "no 8.3 name");
  dir.Write("temp.dat", "");
  dir.Write("VFDIR.TOS/x", "");
  CurrentDirectory here(dir.path());
  RealFileSystem fs;
  const std::string_view patterns[] = {"vf*.pac", "vf*.tos"};
  auto entries = fs.ListCurrentDirectoryMatching(patterns);
  ASSERT_TRUE(entries.ok()) << entries.error().Describe();
  std::vector<std::string> listed;
  for (const DirEntry& entry : *entries) {
    listed.push_back(entry.name + " " + std::to_string(entry.size) +
                     (entry.is_directory ? " dir" : ""));
  }
  std::sort(listed.begin(), listed.end());
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[1], "VFIDO1.TOS 5");
  EXPECT_TRUE(listed[0].starts_with("VFDIR.TOS ") &&
              listed[0].ends_with(" dir"))
      << listed[0];
  EXPECT_EQ(listed[2], "vfido0.pac 2");
}

// A directory's names are read once, when a name is first looked up there;
// what the file system itself creates, deletes and renames there keeps them
// true, so that later lookups in any letter case find what is on disk.
TEST(RealFileSystemTest, LookupsFollowTheFilesItCreatesDeletesAndRenames) {
  TempDir dir;
  dir.Write("Data/SEEN.DAT", "old");
  dir.Write("Data/Report.Tmp", "new");
  RealFileSystem fs = WithDriveC(dir);
  auto size = fs.FileSize("C:\\DATA\\seen.dat");
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size->value_or(0), 3u);

  // Deleted: the name is spelled as the program spells it when made again.
  ASSERT_TRUE(fs.Remove("C:\\DATA\\seen.dat").ok());
  auto made = fs.OpenOutput("C:\\DATA\\seen.dat");
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE((*made)->Close().ok());
  EXPECT_TRUE(dir.Exists("Data/seen.dat"));
  EXPECT_FALSE(dir.Exists("Data/SEEN.DAT"));

  // Created: found in another letter case.
  auto journal = fs.OpenOutput("C:\\DATA\\Journal.Jnl");
  ASSERT_TRUE(journal.ok());
  ASSERT_TRUE((*journal)->Write("j").ok());
  ASSERT_TRUE((*journal)->Close().ok());
  size = fs.FileSize("C:\\DATA\\JOURNAL.JNL");
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size->value_or(0), 1u);
  EXPECT_TRUE(fs.Discard("C:\\DATA\\journal.jnl").ok());
  EXPECT_FALSE(dir.Exists("Data/Journal.Jnl"));

  // Renamed: the old name is gone, the new one there in its spelling.
  ASSERT_TRUE(fs.Rename("C:\\DATA\\REPORT.TMP", "C:\\DATA\\Report.Rpt").ok());
  EXPECT_EQ(ReadAll(fs, "C:\\DATA\\REPORT.RPT"), "new");
  size = fs.FileSize("C:\\DATA\\report.tmp");
  ASSERT_TRUE(size.ok());
  EXPECT_FALSE(size->has_value());
  auto names = fs.ListDirectory("C:\\data");
  ASSERT_TRUE(names.ok());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"Report.Rpt", "seen.dat"}));
}

TEST(RealFileSystemTest, ASecondLockWaitsThenGivesUp) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  RealFileSystem fs;
  auto first = fs.Lock("zorvikan.lck", 0, {});
  ASSERT_TRUE(first.ok());
  auto second = fs.Lock("ZORVIKAN.LCK", 100, {});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().number, kLockTimeout);
  first->reset();
  EXPECT_TRUE(fs.Lock("zorvikan.lck", 0, {}).ok());
}

// Whether someone holds a lock on the file the name names now.
bool NamedFileIsLocked(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

// A clean-up that deletes the lock file of a run that holds it does not let
// a second run in.
TEST(RealFileSystemTest, ALockFileDeletedWhileHeldAdmitsNoSecondLock) {
  TempDir dir;
  RealFileSystem fs = WithDriveC(dir);
  auto first = fs.Lock("C:\\zorvikan.lck", 0, {});
  ASSERT_TRUE(first.ok());
  std::filesystem::remove(dir.path() / "zorvikan.lck");
  auto second = fs.Lock("C:\\zorvikan.lck", 200, {});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().number, kLockTimeout);
  first->reset();
  auto third = fs.Lock("C:\\zorvikan.lck", 0, {});
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(NamedFileIsLocked(dir.path() / "zorvikan.lck"));
}

// A run that waits on the lock file while it is deleted and made anew gets
// the new file, and holds what the name names.
TEST(RealFileSystemTest, AWaiterOnAReplacedLockFileLocksTheNewOne) {
  TempDir dir;
  RealFileSystem fs = WithDriveC(dir);
  const std::filesystem::path path = dir.path() / "zorvikan.lck";
  auto first = fs.Lock("C:\\zorvikan.lck", 0, {});
  ASSERT_TRUE(first.ok());
  Result<std::unique_ptr<FileLock>> second = MakeError(kLockTimeout, "");
  std::thread waiter([&] { second = fs.Lock("C:\\zorvikan.lck", 10000, {}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Another program replaces the file and holds the new one for a while.
  std::filesystem::remove(path);
  const int replaced = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(replaced, 0);
  ASSERT_EQ(::flock(replaced, LOCK_EX | LOCK_NB), 0);
  first->reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::close(replaced);
  waiter.join();
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(NamedFileIsLocked(path));
}

// A wait of about a second is told once, with the host's name of the file.
TEST(RealFileSystemTest, ALongWaitForALockIsToldOnce) {
  TempDir dir;
  RealFileSystem fs = WithDriveC(dir);
  auto first = fs.Lock("C:\\ZORVIKAN.LCK", 0, {});
  ASSERT_TRUE(first.ok());
  std::vector<std::string> told;
  const auto start = std::chrono::steady_clock::now();
  auto second = fs.Lock("C:\\zorvikan.lck", 1500, [&](const std::string& f) {
    told.push_back(f);
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(1000));
  });
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(told,
            std::vector<std::string>{(dir.path() / "ZORVIKAN.LCK").string()});
  told.clear();
  EXPECT_FALSE(fs.Lock("C:\\zorvikan.lck", 500, [&](const std::string& f) {
                   told.push_back(f);
                 }).ok());
  EXPECT_TRUE(told.empty());
}

}  // namespace
// A directory's names as spelled there, found through the program's path
// in any letter case; a directory that is not there cannot be listed.
TEST(RealFileSystemTest, ListsADirectorysNames) {
  TempDir dir;
  dir.Write("Data/dbnetcfg.1", "x");
  dir.Write("Data/DBNETCFG.2", "");
  dir.Write("Data/Sub/inner", "");
  RealFileSystem fs = WithDriveC(dir);
  auto names = fs.ListDirectory("C:\\DATA");
  ASSERT_TRUE(names.ok()) << names.error().Describe();
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names,
            (std::vector<std::string>{"DBNETCFG.2", "Sub", "dbnetcfg.1"}));
  EXPECT_FALSE(fs.ListDirectory("C:\\NOWHERE").ok());
}

// Only regular files are opened or sized, and without blocking: a FIFO no
// one writes and a device are errors at once.
TEST(RealFileSystemTest, OpensOnlyRegularFiles) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  RealFileSystem fs;
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", "zero"), 0);
  ASSERT_EQ(::mkdir("folder", 0755), 0);
  for (const char* name : {"pipe", "zero", "folder"}) {
    SCOPED_TRACE(name);
    const std::vector<Error> errors = {
        fs.OpenInput(name).error(),
        fs.OpenRandom(name, Access::ReadWrite).error(),
        fs.OpenRandom(name, Access::ReadOnly).error(),
        fs.FileSize(name).error(),
    };
    for (const Error& error : errors) {
      EXPECT_EQ(error.number, kPathFileAccessError);
      EXPECT_EQ(error.path, name);
      EXPECT_EQ(error.context, "not a regular file");
    }
  }
  // Written: a FIFO without a reader, and a directory.
  EXPECT_EQ(fs.OpenOutput("pipe").error().context, "not a regular file");
  EXPECT_EQ(fs.OpenAppend("pipe").error().context, "not a regular file");
  EXPECT_EQ(fs.OpenOutput("folder").error().number, kPathFileAccessError);
}

// A file that is created or emptied is never reached through a link; files
// that exist are read and written through one.
TEST(RealFileSystemTest, CreatesAndEmptiesNoFileThroughALink) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  RealFileSystem fs;
  dir.Write("target", "kept");
  ASSERT_EQ(::symlink("target", "linked"), 0);
  ASSERT_EQ(::symlink("nowhere", "dangling"), 0);
  for (const char* name : {"linked", "dangling"}) {
    SCOPED_TRACE(name);
    const std::vector<Error> errors = {
        fs.OpenOutput(name).error(),
        fs.OpenAppend(name).error(),
        fs.OpenRandom(name, Access::ReadWriteNoLink).error(),
    };
    for (const Error& error : errors) {
      EXPECT_EQ(error.number, kPathFileAccessError);
      EXPECT_EQ(error.context, "a symbolic link, not followed to write a file");
    }
  }
  // A missing file is not created at the end of a dangling link.
  EXPECT_FALSE(fs.OpenRandom("dangling", Access::ReadWrite).ok());
  EXPECT_FALSE(dir.Exists("nowhere"));
  // An existing file is opened through its link.
  EXPECT_TRUE(fs.OpenRandom("linked", Access::ReadWrite).ok());
  EXPECT_EQ(ReadAll(fs, "linked"), "kept");
  EXPECT_EQ(dir.Read("target"), "kept");
}

}  // namespace zorvikan::platform
