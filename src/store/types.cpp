// Small helpers of the record types.
#include "store/types.hpp"

namespace zorvikan::store {

// Cuts space padding off views without copying, so each result is valid only while the text it
// points into lives.
std::string_view TrimTrailingSpaces(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{}
                                       : text.substr(0, end + 1);
}

std::string_view TrimSpaces(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  // All spaces or empty: substr(npos) would throw, so this returns first.
  if (begin == std::string_view::npos) return {};
  return TrimTrailingSpaces(text.substr(begin));
}

std::string_view SysPathsRecord::Path(int index) const {
  return TrimTrailingSpaces(Field(index));
}

}  // namespace zorvikan::store
