// Temporary directories for tests.
#include "support/temp_dir.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorvikan::testing {

// Ties changes to the real disk and to the process to the lifetime of objects: constructors make a
// directory or enter one, and destructors undo that while ignoring errors. A CurrentDirectory
// declared after its TempDir is destroyed first, so the process has left the directory before it
// is deleted.
TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable string, and it is
  // the real path afterwards.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "zorvikan-test-XXXXXX")
          .string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken rights away from the directory; without write and search permission its
  // entries could not be deleted.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& relative,
                    const std::string& bytes) const {
  std::filesystem::path target = path_ / relative;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempDir::Exists(const std::string& relative) const {
  return std::filesystem::exists(path_ / relative);
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& path)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace zorvikan::testing
