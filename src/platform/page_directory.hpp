// A directory that holds one generated page and is replaced as a whole, so
// that a web server serving it never sees a half-written page.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace zorvikan::platform {

// Makes `dir` a directory holding exactly `file_name` with `bytes`.
//
// The new directory is written beside it (`dir` + ".tmp-XXXXXX", the page
// synced to disk) and then takes the place of `dir` in one rename: a missing
// `dir` is created that way, an existing one is exchanged with it and the
// old one removed. Where the file system cannot exchange two directories,
// the page alone is renamed into the existing directory, which is still one
// rename. A `dir` that is a symbolic link keeps the link; the directory it
// points to is the one replaced.
//
// Because the whole directory is replaced, an existing `dir` must be one this
// function wrote, or empty: one that holds anything besides `file_name` is
// refused (kPathFileAccessError) and left as it is, as is a `dir` that is not
// a directory. The parent directory must exist. Nothing is left behind when
// writing fails.
[[nodiscard]] Status ReplaceDirectoryWithPage(const std::string& dir,
                                              std::string_view file_name,
                                              std::string_view bytes);

// The same in steps, so that the new directory can be made while the page
// is still being worked out: Begin does every check ReplaceDirectoryWithPage
// does and makes the new directory with the page empty in it; Append adds to
// the page and starts writing it out; Commit makes it durable and renames it
// into place. Destroyed without a Commit that succeeded, it leaves nothing
// behind.
class PageDirectory {
 public:
  [[nodiscard]] static Result<std::unique_ptr<PageDirectory>> Begin(
      const std::string& dir, std::string_view file_name);
  ~PageDirectory();
  PageDirectory(const PageDirectory&) = delete;
  PageDirectory& operator=(const PageDirectory&) = delete;

  // Adds `bytes` to the end of the page. What failed is kept for Commit to
  // report, and nothing more is written.
  void Append(std::string_view bytes);
  // Call once.
  [[nodiscard]] Status Commit();

 private:
  struct Place;
  explicit PageDirectory(std::unique_ptr<Place> place);
  std::unique_ptr<Place> place_;
};

}  // namespace zorvikan::platform
