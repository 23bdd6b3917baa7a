// Syncing a finished file before it is renamed into place.
#include "platform/file_sync.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/temp_dir.hpp"

namespace zorvikan::platform {
namespace {

// Calls SyncFileToDisk on a file that exists, whose content must stay as it was, and on one that
// does not, where the error has to carry the path, the host's ENOENT and the matching
// kFileNotFound.
TEST(FileSyncTest, SyncsAFileAndNamesOneItCannotOpen) {
  testing::TempDir dir;
  dir.Write("export.csv", "record,day\r\n");
  EXPECT_TRUE(SyncFileToDisk((dir.path() / "export.csv").string()));
  EXPECT_EQ(dir.Read("export.csv"), "record,day\r\n");

  const std::string missing = (dir.path() / "missing.csv").string();
  const Status synced = SyncFileToDisk(missing);
  ASSERT_FALSE(synced);
  EXPECT_EQ(synced.error().path, missing);
  EXPECT_EQ(synced.error().host_errno, ENOENT);
  EXPECT_EQ(synced.error().number, kFileNotFound);
}

}  // namespace
}  // namespace zorvikan::platform
