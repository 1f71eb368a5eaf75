#include "server/browser_testing.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace sorane::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kCallTimeout{30};

std::string Base64Decode(const std::string& text) {
  std::string out;
  int bits = 0, value = 0;
  for (const char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z') {
      digit = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      digit = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      digit = c - '0' + 52;
    } else if (c == '+') {
      digit = 62;
    } else if (c == '/') {
      digit = 63;
    } else {
      continue;  // padding
    }
    value = (value << 6) | digit;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace

fs::path FindChromium() {
  if (const char* set = std::getenv("SORANE_CHROMIUM"); set && *set) return set;
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
      const fs::path candidate = fs::path(folder) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

Browser::Browser(const fs::path& chromium, const fs::path& profile, bool scripts) {
  int to[2], from[2];
  if (::pipe(to) != 0 || ::pipe(from) != 0) throw BrowserError("no pipe for the browser");
  std::vector<std::string> args = {chromium.string(),
                                   "--headless",
                                   "--remote-debugging-pipe",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-quic",
                                   "--disable-extensions",
                                   "--hide-scrollbars",
                                   "--mute-audio",
                                   "--user-data-dir=" + profile.string()};
  // Chromium refuses to start as root with its sandbox; users never run it so.
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("about:blank");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // File names are UTF-8 (教材 第1課.txt): without a UTF-8 locale, as on a fresh machine with no
  // LANG, the browser reads them in the C locale's encoding and cannot pick or name them.
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string_view(*variable).rfind("LC_ALL=", 0) != 0) environment.emplace_back(*variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw BrowserError("cannot start the browser");
  if (pid_ == 0) {
    // The browser reads the protocol on descriptor 3 and writes it on 4.
    const int in = ::dup(to[0]), out = ::dup(from[1]);
    ::dup2(in, 3);
    ::dup2(out, 4);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (int fd = 5; fd < 1024; ++fd) ::close(fd);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  to_browser_ = to[1];
  from_browser_ = from[0];
  ::fcntl(to_browser_, F_SETFD, FD_CLOEXEC);
  ::fcntl(from_browser_, F_SETFD, FD_CLOEXEC);

  const nlohmann::json target = Send("Target.createTarget", {{"url", "about:blank"}}, false);
  const nlohmann::json attached = Send(
      "Target.attachToTarget", {{"targetId", target.at("targetId")}, {"flatten", true}}, false);
  session_ = attached.at("sessionId").get<std::string>();
  Call("Page.enable");
  Call("Runtime.enable");
  Call("Network.enable");
  if (!scripts) Call("Emulation.setScriptExecutionDisabled", {{"value", true}});
}

Browser::~Browser() {
  if (pid_ <= 0) return;
  try {
    Send("Browser.close", nlohmann::json::object(), false);
  } catch (const BrowserError&) {
  }
  ::close(to_browser_);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(from_browser_);
}

nlohmann::json Browser::Send(const std::string& method, nlohmann::json params, bool on_page) {
  const int id = next_id_++;
  nlohmann::json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (on_page) message["sessionId"] = session_;
  std::string bytes = message.dump();
  bytes += '\0';
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::write(to_browser_, bytes.data() + sent, bytes.size() - sent);
    if (n <= 0) throw BrowserError("the browser is gone (" + method + ")");
    sent += static_cast<size_t>(n);
  }
  const nlohmann::json answer = ReadUntil(id, Clock::now() + kCallTimeout);
  if (answer.contains("error")) throw BrowserError(method + ": " + answer["error"].dump());
  return answer.value("result", nlohmann::json::object());
}

nlohmann::json Browser::ReadUntil(int id, Clock::time_point deadline) {
  while (true) {
    for (size_t end; (end = pending_.find('\0')) != std::string::npos;) {
      nlohmann::json message = nlohmann::json::parse(pending_.substr(0, end));
      pending_.erase(0, end + 1);
      if (message.contains("id") && message["id"] == id) return message;
      if (message.contains("method")) events_.push_back(std::move(message));
    }
    if (id < 0) return {};  // only gathering events
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) throw BrowserError("the browser did not answer in time");
    pollfd poll{from_browser_, POLLIN, 0};
    if (::poll(&poll, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(from_browser_, buffer, sizeof buffer);
    if (n <= 0) throw BrowserError("the browser is gone");
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

nlohmann::json Browser::Call(const std::string& method, nlohmann::json params) {
  return Send(method, std::move(params), true);
}

bool Browser::WaitForEvent(const std::string& method, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if ((*it)["method"] == method && it->value("sessionId", "") == session_) {
        events_.erase(it);
        return true;
      }
    }
    if (Clock::now() > deadline) return false;
    // Reads what has come; a call with no answer to wait for only gathers events.
    pollfd poll{from_browser_, POLLIN, 0};
    if (::poll(&poll, 1, 50) > 0) {
      char buffer[65536];
      const ssize_t n = ::read(from_browser_, buffer, sizeof buffer);
      if (n <= 0) throw BrowserError("the browser is gone");
      pending_.append(buffer, static_cast<size_t>(n));
      ReadUntil(-1, deadline);
    }
  }
}

void Browser::Navigate(const std::string& url) {
  std::erase_if(events_,
                [](const nlohmann::json& e) { return e["method"] == "Page.loadEventFired"; });
  const nlohmann::json navigated = Call("Page.navigate", {{"url", url}});
  if (navigated.contains("errorText")) throw BrowserError(url + ": " + navigated.dump());
  WaitForLoad();
}

void Browser::WaitForLoad() {
  if (!WaitForEvent("Page.loadEventFired", kCallTimeout)) {
    throw BrowserError("the page did not load in time");
  }
}

nlohmann::json Browser::Evaluate(const std::string& expression) {
  const nlohmann::json result =
      Call("Runtime.evaluate",
           {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
  if (result.contains("exceptionDetails")) {
    throw BrowserError("the page's script failed: " + result["exceptionDetails"].dump());
  }
  return result["result"].value("value", nlohmann::json());
}

bool Browser::WaitFor(const std::string& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (Evaluate("Boolean(" + condition + ")") == true) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

namespace {

int NodeOf(Browser& browser, const std::string& selector) {
  const nlohmann::json document = browser.Call("DOM.getDocument");
  const nlohmann::json found = browser.Call(
      "DOM.querySelector", {{"nodeId", document["root"]["nodeId"]}, {"selector", selector}});
  const int node = found.value("nodeId", 0);
  if (node == 0) throw BrowserError("no element " + selector);
  return node;
}

}  // namespace

void Browser::Focus(const std::string& selector) {
  Call("DOM.focus", {{"nodeId", NodeOf(*this, selector)}});
}

void Browser::PickFiles(const std::string& selector, const std::vector<fs::path>& files) {
  nlohmann::json paths = nlohmann::json::array();
  for (const fs::path& file : files) paths.push_back(file.string());
  Call("DOM.setFileInputFiles", {{"nodeId", NodeOf(*this, selector)}, {"files", paths}});
}

void Browser::InsertText(const std::string& text) { Call("Input.insertText", {{"text", text}}); }

std::pair<double, double> Browser::Middle(const std::string& selector) {
  const int node = NodeOf(*this, selector);
  Call("DOM.scrollIntoViewIfNeeded", {{"nodeId", node}});
  const nlohmann::json box = Call("DOM.getBoxModel", {{"nodeId", node}});
  const nlohmann::json& quad = box["model"]["border"];
  return {(quad[0].get<double>() + quad[4].get<double>()) / 2,
          (quad[1].get<double>() + quad[5].get<double>()) / 2};
}

void Browser::Click(const std::string& selector) {
  const auto [x, y] = Middle(selector);
  Call("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}});
  for (const char* type : {"mousePressed", "mouseReleased"}) {
    Call("Input.dispatchMouseEvent",
         {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}});
  }
}

void Browser::PressKey(const std::string& key, int modifiers) {
  const int code = key == "Enter" ? 13 : key == "Tab" ? 9 : 0;
  for (const char* type : {"rawKeyDown", "keyUp"}) {
    Call("Input.dispatchKeyEvent", {{"type", type},
                                    {"key", key},
                                    {"code", key},
                                    {"windowsVirtualKeyCode", code},
                                    {"modifiers", modifiers}});
  }
}

std::string Browser::Screenshot(int width, int height, double scale) {
  Call("Emulation.setDeviceMetricsOverride",
       {{"width", width}, {"height", height}, {"deviceScaleFactor", scale}, {"mobile", false}});
  const nlohmann::json shot =
      Call("Page.captureScreenshot",
           {{"format", "png"},
            {"clip", {{"x", 0}, {"y", 0}, {"width", width}, {"height", height}, {"scale", 1}}}});
  return Base64Decode(shot.at("data").get<std::string>());
}

std::deque<nlohmann::json> Browser::TakeEvents() {
  ReadUntil(-1, Clock::now());
  return std::exchange(events_, {});
}

}  // namespace sorane::testing
