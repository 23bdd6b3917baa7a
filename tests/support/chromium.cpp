// Running headless Chromium for the browser tests.
#include "support/chromium.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace zorvikan::testing {
namespace {

using Clock = std::chrono::steady_clock;
// The limit covers one whole Call or WaitForEvent. Each fixes its deadline once at the start, so a
// stream of unrelated events cannot stretch the wait.
constexpr auto kCallTimeout = std::chrono::seconds(60);

// A file that cannot be opened gives an empty string, not an error. DumpDom counts that as a
// failed run.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first match in PATH order wins. An empty entry stands for the current directory:
// "/usr/bin::/opt" tries /usr/bin, then ".", then /opt.
std::string Which(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path candidate =
        std::filesystem::path(dir.empty() ? "." : dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// The pointers lead into the strings of `args`, which must stay alive and unchanged until execv.
// Both callers build the array before fork, so the child has nothing to allocate.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

// Waits for the process group's leader to end, killing the group when it
// takes longer than `limit`. Gives the exit status, -1 when killed.
int Reap(pid_t pid, std::chrono::milliseconds limit) {
  // waitpid has no time limit of its own, so the loop asks without blocking and sleeps 20 ms
  // between tries.
  const auto by = Clock::now() + limit;
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // A signal only means another try. Any other failure, such as there being no such child,
    // leaves no status to report.
    if (done < 0 && errno != EINTR) return -1;
    // A negative pid addresses the process group, which the child made its own with setpgid. The
    // second, blocking waitpid collects the killed leader, so no zombie stays behind.
    if (Clock::now() > by) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Helpers the browser started end with it; any left over go now.
  ::kill(-pid, SIGKILL);
  // A browser ended by a signal gives -1 as well. A program that execv could not start shows as
  // 127, the child's own _exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Fills either `path` or `why_not`, not both. A variable that is set but unusable is reported and
// PATH is not tried, so a mistyped name cannot quietly run another browser. An empty variable
// counts as unset.
BrowserFound FindChromium() {
  if (const char* named = std::getenv("ZORVIKAN_CHROMIUM");
      named != nullptr && *named != '\0') {
    if (::access(named, X_OK) == 0) return {named, {}};
    return {{},
            std::string("ZORVIKAN_CHROMIUM names ") + named +
                ", which is not an executable program"};
  }
  for (const char* name : {"chromium", "chromium-browser"}) {
    std::string found = Which(name);
    if (!found.empty()) return {found, {}};
  }
  return {{},
          "headless Chromium is not installed (Debian package chromium; "
          "scripts/setup installs it, or set ZORVIKAN_CHROMIUM)"};
}

std::vector<std::string> ChromiumFlags(const std::filesystem::path& profile) {
  std::vector<std::string> flags = {
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--user-data-dir=" + profile.string(),
  };
  if (::geteuid() == 0) flags.emplace_back("--no-sandbox");
  return flags;
}

// Runs the browser once to its end, with a profile of its own, and collects what it printed.
// Failures are returned in `error`; no test failure is raised here.
DumpedDom DumpDom(const std::string& browser, const std::string& url) {
  TempDir profile;
  std::vector<std::string> args = {browser};
  for (std::string& flag : ChromiumFlags(profile.path() / "profile"))
    args.push_back(std::move(flag));
  args.emplace_back("--window-size=1280,900");
  args.emplace_back("--dump-dom");
  args.push_back(url);
  // Output goes to files and not to pipes, because the parent reads only after the browser has
  // ended, and a full pipe would block the browser until the time limit.
  const std::filesystem::path out = profile.path() / "dom.html";
  const std::filesystem::path err = profile.path() / "stderr.txt";
  std::vector<char*> argv = Argv(args);
  // The child leads a new process group, so the kill in Reap reaches the browser's helpers too and
  // leaves the test program alone.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  DumpedDom result;
  if (pid < 0) {
    result.error = "fork failed";
    return result;
  }
  const int status = Reap(pid, std::chrono::seconds(60));
  result.dom = Slurp(out);
  // A clean exit that printed nothing is a failure too. The error then shows status 0 with
  // whatever the browser wrote to stderr.
  result.ok = status == 0 && !result.dom.empty();
  if (!result.ok) {
    result.error = "chromium --dump-dom ended with status " +
                   std::to_string(status) + ": " + Slurp(err);
  }
  return result;
}

// Makes the pipes, starts the browser, finds its page and attaches to it. session_ is set last, so
// ok() holds only when every step worked. After an early return Open refuses to run.
DevToolsBrowser::DevToolsBrowser(const std::string& browser) {
  int commands[2];  // we write, the browser reads on its fd 3
  int replies[2];   // the browser writes on its fd 4, we read
  // Close-on-exec keeps our ends out of the browser. If it held a copy of the write end of its own
  // command pipe, it would never see that pipe close.
  if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  std::vector<std::string> args = {browser};
  for (std::string& flag : ChromiumFlags(profile_.path() / "profile"))
    args.push_back(std::move(flag));
  // With this flag Chromium takes commands on fd 3 and answers on fd 4, each message ended by a
  // NUL byte.
  args.emplace_back("--remote-debugging-pipe");
  args.emplace_back("about:blank");
  std::vector<char*> argv = Argv(args);
  const std::filesystem::path log = profile_.path() / "stderr.txt";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    // Out of the way of 3 and 4 first, then into them, inherited by exec.
    const int read_end = ::fcntl(commands[0], F_DUPFD, 10);
    // F_DUPFD gives the lowest free number from 10 up. Without this step a pipe end that already
    // sat on 3 or 4 could be overwritten by the first dup2 before it was copied. The copies do not
    // carry close-on-exec.
    const int write_end = ::fcntl(replies[1], F_DUPFD, 10);
    ::dup2(read_end, 3);
    ::dup2(write_end, 4);
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(log_fd, 1);
    ::dup2(log_fd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(commands[0]);
  ::close(replies[1]);
  // The browser's ends are closed on our side by now, so its death shows as end of file here, and
  // Next returns at once instead of waiting out the minute.
  to_browser_ = commands[1];
  from_browser_ = replies[0];
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  // There is no session yet, so this and the attach go to the browser itself, with in_page false.
  const nlohmann::json targets =
      Call("Target.getTargets", nlohmann::json::object(), false);
  std::string page;
  if (targets.contains("targetInfos")) {
    // Other kinds of target may be listed as well; the first of type "page" is taken.
    for (const nlohmann::json& target : targets["targetInfos"]) {
      if (target.value("type", "") == "page") {
        page = target.value("targetId", "");
        break;
      }
    }
  }
  if (page.empty()) {
    ADD_FAILURE() << "chromium shows no page; its log:\n" << Slurp(log);
    return;
  }
  // With `flatten`, the page's replies and events come over the same pipe as plain messages marked
  // with a sessionId, so Next needs no second layer of unpacking.
  const nlohmann::json attached = Call(
      "Target.attachToTarget", {{"targetId", page}, {"flatten", true}}, false);
  if (attached.contains("sessionId")) {
    session_ = attached["sessionId"].get<std::string>();
  }
}

// Asks the browser to close, shuts the pipes, then gives it ten seconds before Reap kills the
// group. Reaping in the body matters: members are destroyed after it, so profile_ outlives the
// browser that uses it.
DevToolsBrowser::~DevToolsBrowser() {
  if (pid_ > 0 && to_browser_ >= 0) {
    // Browser.close, written by hand: nothing here may throw.
    const std::string close = "{\"id\":" + std::to_string(next_id_++) +
                              ",\"method\":\"Browser.close\"}";
    // One byte more than size() sends the NUL that ends the message. The count is not looked at,
    // as Reap ends a browser that did not get the request.
    [[maybe_unused]] const ssize_t sent =
        ::write(to_browser_, close.c_str(), close.size() + 1);
  }
  if (to_browser_ >= 0) ::close(to_browser_);
  if (from_browser_ >= 0) ::close(from_browser_);
  if (pid_ > 0) Reap(pid_, std::chrono::seconds(10));
}

// Takes in the messages that are not the reply being waited for. Requests keep their order and
// repeats, and a redirect adds an entry for each hop, because Chromium sends the event again.
void DevToolsBrowser::Note(const nlohmann::json& message) {
  if (message.value("method", "") == "Network.requestWillBeSent" &&
      message.contains("params")) {
    requests_.push_back(
        message["params"]["request"].value("url", std::string()));
  }
  events_.push_back(message);
}

// Cuts one message off the front of pending_, reading more only while no NUL is there. One read
// may bring a message and a half; the half stays for the next call. Timeout, end of file and read
// errors give nothing. Text that is not JSON gives a discarded value, which the callers skip.
std::optional<nlohmann::json> DevToolsBrowser::Next(Clock::time_point by) {
  while (true) {
    const size_t end = pending_.find('\0');
    if (end != std::string::npos) {
      nlohmann::json message =
          nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
      pending_.erase(0, end + 1);
      return message;
    }
    // Worked out afresh each round, so interrupted polls and partial messages do not lengthen the
    // wait. A message already buffered is handed out above even when the deadline has passed.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(by - Clock::now())
            .count();
    if (left <= 0) return std::nullopt;
    pollfd ready{from_browser_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t got = ::read(from_browser_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

// Sends one command and reads until the reply with its id comes. Events that arrive first go to
// Note, where WaitForEvent finds them later. Only one command is under way at a time.
nlohmann::json DevToolsBrowser::Call(const std::string& method,
                                     nlohmann::json params, bool in_page) {
  if (pid_ <= 0 || (in_page && !session_)) return {};
  const int64_t id = next_id_++;
  nlohmann::json message = {
      {"id", id}, {"method", method}, {"params", std::move(params)}};
  // The session id directs the command to the page; without it the browser itself answers.
  if (in_page) message["sessionId"] = *session_;
  const std::string text = message.dump();
  // The string's own terminating NUL is sent as the end mark. dump() escapes control characters,
  // so no NUL can occur inside the text.
  if (::write(to_browser_, text.c_str(), text.size() + 1) !=
      static_cast<ssize_t>(text.size() + 1)) {
    ADD_FAILURE() << method << ": the browser took no command";
    return {};
  }
  const auto by = Clock::now() + kCallTimeout;
  while (std::optional<nlohmann::json> reply = Next(by)) {
    if (reply->is_discarded()) continue;
    // Events carry no id and read as 0 here, which matches no command because ids start at 1. A
    // late reply to a call that timed out is passed over in the same way.
    if (reply->value("id", int64_t{0}) != id) {
      Note(*reply);
      continue;
    }
    if (reply->contains("error")) {
      ADD_FAILURE() << method << ": " << (*reply)["error"].dump();
      return {};
    }
    return reply->value("result", nlohmann::json::object());
  }
  ADD_FAILURE() << method << ": no answer from the browser";
  return {};
}

// Looks through the noted events first, since the event may have come in during a Call. Found
// events are not removed, so a second wait for the same one returns at once until Open clears the
// list.
bool DevToolsBrowser::WaitForEvent(const std::string& method) {
  for (const nlohmann::json& event : events_) {
    if (event.value("method", "") == method) return true;
  }
  const auto by = Clock::now() + kCallTimeout;
  while (std::optional<nlohmann::json> message = Next(by)) {
    if (message->is_discarded()) continue;
    Note(*message);
    if (message->value("method", "") == method) return true;
  }
  ADD_FAILURE() << "no " << method << " from the browser";
  return false;
}

bool DevToolsBrowser::Open(const std::string& url, const Viewport& viewport) {
  if (!ok()) return false;
  events_.clear();
  requests_.clear();
  Call("Network.enable", nlohmann::json::object());
  Call("Page.enable", nlohmann::json::object());
  // The size, colour scheme and script setting are in force before navigation, so the page loads
  // under them from the start. A width of 390 counts as mobile, 600 does not.
  Call("Emulation.setDeviceMetricsOverride",
       {{"width", viewport.width},
        {"height", viewport.height},
        {"deviceScaleFactor", 1},
        {"mobile", viewport.width < 600}});
  Call("Emulation.setScrollbarsHidden", {{"hidden", true}});
  Call("Emulation.setScriptExecutionDisabled", {{"value", !viewport.scripts}});
  Call("Emulation.setEmulatedMedia",
       {{"features", nlohmann::json::array(
                         {{{"name", "prefers-color-scheme"},
                           {"value", viewport.dark ? "dark" : "light"}}})}});
  // Turning the domains on can bring events of the page shown before. A leftover
  // Page.loadEventFired would end the wait below before the new page had loaded.
  events_.clear();
  requests_.clear();
  const nlohmann::json navigated = Call("Page.navigate", {{"url", url}});
  // A page that cannot be reached is no protocol error: the reply succeeds and carries errorText,
  // so Call does not report it.
  if (navigated.contains("errorText")) {
    ADD_FAILURE() << "navigating to " << url << ": " << navigated.dump();
    return false;
  }
  return WaitForEvent("Page.loadEventFired");
}

// A script that throws also comes back as a normal reply, with exceptionDetails. An expression
// that is undefined has no "value" and gives JSON null.
nlohmann::json DevToolsBrowser::Evaluate(const std::string& expression) {
  const nlohmann::json result =
      Call("Runtime.evaluate",
           {{"expression", expression}, {"returnByValue", true}});
  if (result.contains("exceptionDetails")) {
    ADD_FAILURE() << "script failed: " << result["exceptionDetails"].dump();
    return {};
  }
  if (!result.contains("result")) return {};
  return result["result"].value("value", nlohmann::json());
}

std::string DevToolsBrowser::DocumentHtml() {
  // The root is asked for on each call, since node ids do not outlast the document they came from.
  const nlohmann::json document =
      Call("DOM.getDocument", nlohmann::json::object());
  if (!document.contains("root")) return {};
  const nlohmann::json html = Call(
      "DOM.getOuterHTML", {{"nodeId", document["root"].value("nodeId", 0)}});
  return html.value("outerHTML", std::string());
}

std::string DevToolsBrowser::Screenshot() {
  const nlohmann::json shot =
      Call("Page.captureScreenshot",
           {{"format", "png"}, {"captureBeyondViewport", true}});
  return DecodeBase64(shot.value("data", std::string()));
}

std::vector<std::string> DevToolsBrowser::Requests() const { return requests_; }

// Gathers six bits per character and gives out a byte whenever eight are there. In "TWFu", T is 19
// and W is 22: 19 * 64 + 22 = 1238, and 1238 >> 4 = 77, which is 'M', with four bits left for the
// next byte. Bits left over at the end are dropped, so "TQ==" gives just "M".
std::string DecodeBase64(std::string_view text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (value < 0) continue;  // padding and line breaks
    // Used bits are not cleared. They move up and fall off the top, and the 0xFF mask below keeps
    // them out of the result.
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::optional<PictureFacts> ReadPicture(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
    return std::nullopt;
  // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it. Grey,
  // palette and 16-bit pictures are all converted to three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, which the loop below needs to step through the
  // pixels by threes.
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  std::unordered_map<uint32_t, uint64_t> histogram;
  for (size_t at = 0; at + 2 < pixels.size(); at += 3) {
    ++histogram[(uint32_t{pixels[at]} << 16) | (uint32_t{pixels[at + 1]} << 8) |
                pixels[at + 2]];
  }
  PictureFacts facts;
  facts.width = image.width;
  facts.height = image.height;
  facts.colours = histogram.size();
  uint64_t most = 0;
  for (const auto& [colour, count] : histogram) {
    // On a tie the colour met first in the map's unspecified order wins. other_share is the same
    // either way.
    if (count > most) {
      most = count;
      facts.commonest = colour;
    }
  }
  // Widened before multiplying, as 32 bits could overflow. With 100 pixels, 75 of them white,
  // other_share is 0.25.
  const uint64_t all = uint64_t{image.width} * image.height;
  facts.other_share =
      all == 0 ? 0 : static_cast<double>(all - most) / static_cast<double>(all);
  return facts;
}

}  // namespace zorvikan::testing
