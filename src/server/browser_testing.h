// For tests: a headless Chromium driven over the DevTools protocol through a pipe
// (--remote-debugging-pipe), one page open in it: navigate, type, click, press keys and read
// the page's DOM as a person would use it, with or without the page's own script.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorane::testing {

// The Chromium to run: $SORANE_CHROMIUM, else chromium, chromium-browser or google-chrome on
// PATH; empty when there is none.
std::filesystem::path FindChromium();

// A failure of the browser or of the protocol: the test that meets one fails.
class BrowserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Browser {
 public:
  // Starts `chromium` headless with a fresh profile in `profile` (which must exist), and opens
  // one blank page. `scripts` false: the page's scripts do not run (the DevTools' own still
  // do). Throws BrowserError when it does not start.
  Browser(const std::filesystem::path& chromium, const std::filesystem::path& profile,
          bool scripts = true);
  // Closes the browser, and kills it if it does not end.
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // A command of the protocol on the page; its result. Throws BrowserError for an error
  // answer, or when no answer comes within the time-out.
  nlohmann::json Call(const std::string& method, nlohmann::json params = nlohmann::json::object());

  // Opens `url` and waits until it has loaded.
  void Navigate(const std::string& url);
  // Waits for the page that is loading now (after a form was sent) to have loaded.
  void WaitForLoad();

  // The value of a JavaScript expression in the page (a promise is awaited), as JSON. Throws
  // BrowserError for an exception.
  nlohmann::json Evaluate(const std::string& expression);
  // Evaluates `condition` every 50 ms until it is true; false when `timeout` passes first.
  bool WaitFor(const std::string& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Moves the focus to the element `selector` names (without the page's script).
  void Focus(const std::string& selector);
  // Types `text` into the element in focus, as an input method would.
  void InsertText(const std::string& text);
  // Clicks the middle of the element `selector` names, with the mouse.
  void Click(const std::string& selector);
  // Picks files for the file field `selector` names, as its dialog would.
  void PickFiles(const std::string& selector, const std::vector<std::filesystem::path>& files);
  // Presses a key with modifiers (2: Ctrl), as the keyboard would: "Enter", "Tab".
  void PressKey(const std::string& key, int modifiers = 0);

  // The page as a PNG picture of `width` x `height` CSS pixels at `scale`.
  std::string Screenshot(int width, int height, double scale = 1);

  // The events the browser sent since the last call, for the tests that look at requests.
  std::deque<nlohmann::json> TakeEvents();

 private:
  nlohmann::json Send(const std::string& method, nlohmann::json params, bool on_page);
  // Reads what the browser sent until a message with `id` comes; events are kept.
  nlohmann::json ReadUntil(int id, std::chrono::steady_clock::time_point deadline);
  // Waits for an event `method` of the page; false when the time-out passes first.
  bool WaitForEvent(const std::string& method, std::chrono::milliseconds timeout);
  // The middle of the element `selector` names, in CSS pixels of the view.
  std::pair<double, double> Middle(const std::string& selector);

  int pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  int next_id_ = 1;
  std::string session_;
  std::string pending_;
  std::deque<nlohmann::json> events_;
};

}  // namespace sorane::testing
