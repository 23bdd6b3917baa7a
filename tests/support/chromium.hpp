// Headless Chromium for the browser tests: found on PATH (or named by
// ZORVIKAN_CHROMIUM), started with a fresh profile and no network services
// of its own, and driven through its DevTools protocol on a pipe: a page
// opened at a chosen width and colour scheme, scripts evaluated in it, the
// requests it made, screenshots. --dump-dom runs are plain runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace zorvikan::testing {

// The browser to run, or why there is none (for GTEST_SKIP).
struct BrowserFound {
  std::string path;
  std::string why_not;
};
BrowserFound FindChromium();

// The flags every run gets: headless, no GPU, no QUIC, no first-run or
// background traffic, no updates, no sync, the given fresh profile, and no
// sandbox when running as root (Chromium refuses to start otherwise).
std::vector<std::string> ChromiumFlags(const std::filesystem::path& profile);

// The page's DOM after its scripts ran, as Chromium's --dump-dom prints it
// (in a window 1280 pixels wide).
struct DumpedDom {
  bool ok = false;
  std::string dom;
  std::string error;
};
DumpedDom DumpDom(const std::string& browser, const std::string& url);

struct Viewport {
  int width = 1280;
  int height = 900;
  bool dark = false;    // prefers-color-scheme: dark
  bool scripts = true;  // the page's scripts run
};

// One browser with one page, driven over --remote-debugging-pipe. Every call
// fails the current test (ADD_FAILURE) on a protocol error or a timeout, and
// gives an empty result.
class DevToolsBrowser {
 public:
  explicit DevToolsBrowser(const std::string& browser);
  ~DevToolsBrowser();
  DevToolsBrowser(const DevToolsBrowser&) = delete;
  DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;

  bool ok() const { return session_.has_value(); }

  // Loads `url` in the page at that size and colour scheme and waits for
  // its load event.
  bool Open(const std::string& url, const Viewport& viewport);
  // The value of a JavaScript expression in the page (by value).
  nlohmann::json Evaluate(const std::string& expression);
  // The document as HTML, read through the DOM (no script needed).
  std::string DocumentHtml();
  // The PNG bytes of the whole page, beyond the viewport too.
  std::string Screenshot();
  // Every URL the page asked for since it was opened (the page itself
  // included), as the network layer saw the requests.
  std::vector<std::string> Requests() const;

 private:
  nlohmann::json Call(const std::string& method, nlohmann::json params,
                      bool in_page = true);
  std::optional<nlohmann::json> Next(std::chrono::steady_clock::time_point by);
  bool WaitForEvent(const std::string& method);
  void Note(const nlohmann::json& message);

  TempDir profile_;
  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  std::string pending_;
  int64_t next_id_ = 1;
  std::optional<std::string> session_;
  std::vector<nlohmann::json> events_;
  std::vector<std::string> requests_;
};

// A PNG's size and what share of its pixels differ from its commonest
// colour; nothing when the bytes are not a PNG.
struct PictureFacts {
  uint32_t width = 0;
  uint32_t height = 0;
  double other_share = 0;  // pixels not of the commonest colour, 0 to 1
  size_t colours = 0;      // distinct colours
  uint32_t commonest = 0;  // 0xRRGGBB
};
std::optional<PictureFacts> ReadPicture(const std::string& png);

std::string DecodeBase64(std::string_view text);

}  // namespace zorvikan::testing
