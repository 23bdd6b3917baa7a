// Compares snapshots of a board's files (one string of bytes per file) and
// names the first file and offset that differ, with a few bytes around it,
// instead of printing whole statistics files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zorvikan::testing {

inline std::string Excerpt(const std::string& bytes, size_t at) {
  const size_t from = at < 16 ? 0 : at - 16;
  std::string text;
  for (char c : bytes.substr(from, 40)) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f) {
      text += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
      text += escaped;
    }
  }
  return "\"" + text + "\" from offset " + std::to_string(from);
}

inline ::testing::AssertionResult SameFiles(
    const std::vector<std::string>& names,
    const std::vector<std::string>& actual,
    const std::vector<std::string>& expected) {
  for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (actual[i] == expected[i]) continue;
    size_t at = 0;
    while (at < actual[i].size() && at < expected[i].size() &&
           actual[i][at] == expected[i][at])
      ++at;
    return ::testing::AssertionFailure()
           << (i < names.size() ? names[i] : "file " + std::to_string(i))
           << " differs at offset " << at << " (" << actual[i].size()
           << " bytes, expected " << expected[i].size()
           << "): " << Excerpt(actual[i], at) << ", expected "
           << Excerpt(expected[i], at);
  }
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "different numbers of files";
  return ::testing::AssertionSuccess();
}

}  // namespace zorvikan::testing
