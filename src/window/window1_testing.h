// For tests: the controls and the inner state of a Window1, which its header keeps private.
#pragma once

#include <QDeadlineTimer>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <optional>

#include "window/help_line_label.h"
#include "window/window1.h"

namespace sorane::testing {

// Reaches into `window` for a test; lives no longer than the window.
class Window1Testing {
 public:
  explicit Window1Testing(Window1& window) : window_(window) {}

  // The area that holds the controls at fixed positions.
  QWidget* content() const { return window_.content_; }
  QTimer* Timer1() const { return window_.Timer1_; }
  QPushButton* ruby() const { return window_.ruby_; }
  QComboBox* POP1() const { return window_.POP1_; }
  QLabel* ST2() const { return window_.ST2_; }
  QLabel* ST1() const { return window_.ST1_; }
  QCheckBox* cbkana() const { return window_.cbkana_; }
  QCheckBox* cbalpha() const { return window_.cbalpha_; }
  QCheckBox* cbruby() const { return window_.cbruby_; }
  QLabel* st_counter() const { return window_.st_counter_; }
  QCheckBox* cbmono() const { return window_.cbmono_; }
  // The open document's name beside the menus; null without a menu bar in the window.
  QLabel* document_label() const { return window_.document_label_; }

  RubyOptions Options() const { return window_.Options(); }
  WindowSettings CurrentSettings() const { return window_.CurrentSettings(); }
  void ApplySettings(const WindowSettings& settings) { window_.ApplySettings(settings); }
  const std::filesystem::path& gMyPref() const { return window_.gMyPref_; }
  const std::filesystem::path& readings_file() const { return window_.readings_file_; }
  // True while a command runs.
  bool running() const { return window_.run_ != nullptr; }
  // Runs the event loop until the command has ended and what follows it on the window's thread
  // is done; false when it still runs after `timeout`.
  bool WaitForCommand(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    QDeadlineTimer deadline(timeout);
    while (window_.run_ && !deadline.hasExpired()) QTest::qWait(2);
    return !window_.run_;
  }
  // The ruby button's handler, waited for to its end.
  void Click() {
    window_.ruby_Action();
    WaitForCommand();
  }

  // The path of the document open now; none without one.
  std::optional<std::filesystem::path> document() const {
    if (!window_.document_) return std::nullopt;
    return window_.document_->path;
  }

 private:
  Window1& window_;
};

// Shorthand: Of(window).ST1().
inline Window1Testing Of(Window1& window) { return Window1Testing(window); }

}  // namespace sorane::testing
