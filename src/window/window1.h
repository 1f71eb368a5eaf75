// Window1, the tool's one window: the grade popup, the four options, the ruby button, the help
// line and the remaining-uses line, with the handlers that tie them to the ruby command, the
// settings file, the daily quota and the front-application watcher.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "bridge/bridge.h"
#include "command/ruby_command.h"
#include "lookup/furigana_lookup.h"
#include "store/daily_quota.h"
#include "store/readings_file.h"
#include "store/settings_file.h"
#include "window/file_opener.h"
#include "window/message_box.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QTimer;

namespace sorane {

// What the window works with; everything outside the window comes in here, so that tests can
// hand in fakes. The referenced objects must outlive the window.
struct Window1Deps {
  Bridge& bridge;
  // The reading source, which counts each of its requests in `quota`.
  FuriganaLookup& lookup;
  // The day's request count, kept in the counter file of the preferences folder.
  DailyQuota& quota;
  MessageBox& message_box;
  // Opens the user's reading dictionary in the system's editor.
  FileOpener& file_opener;
  // Folder of the settings file and the user's reading dictionary.
  std::filesystem::path prefs_folder;
  // The menu bar; the window takes it over where menu bars live inside windows. May be null.
  QMenuBar* menu_bar = nullptr;
  // Ends the application after the settings are written; empty means QCoreApplication::quit.
  std::function<void()> quit;
};

class Window1 : public QMainWindow, public HelpLine, public RequestQuota {
  Q_OBJECT

 public:
  // Content size at creation, and the size limits of the content area.
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 179;
  static constexpr int kMinSide = 64;
  static constexpr int kMaxSide = 32000;
  // Period of the front-application watcher.
  static constexpr int kTimerPeriodMs = 1000;

  // Sets up the window and its controls, Timer1 first; the timer runs from here on. Neither
  // shows the window nor opens it: the caller shows it, then calls Event_Open.
  explicit Window1(Window1Deps deps, QWidget* parent = nullptr);
  ~Window1() override;

  // Each tick: shows the window while the host application or the tool is in front, hides it
  // otherwise. When the bridge cannot tell, the visibility stays as it was.
  void Timer1_Action();

  // The ruby button: runs the ruby command with the controls' states and the user's reading
  // dictionary, read afresh. A failure to reach the host application is shown in the message
  // box; it never ends the tool. When the command ends with the starting text in the help
  // line, a dictionary with bad lines (or one that cannot be read) is named there instead,
  // unless the count could not be saved, which is said there then.
  void ruby_Action();

  // The File menu's "読みの辞書を編集…": opens the user's reading dictionary in the system's
  // editor, creating it first with a commented header when there is none. A file that cannot
  // be created or opened, or bad lines in it, are said in the help line, in red.
  void EditReadings();

  // Hover help: each shows its control's text in the help line, in black.
  void ruby_MouseEnter();
  // Shows the help of the grade selected at this moment; with no item selected, nothing.
  void POP1_MouseEnter();
  void ST2_MouseEnter();
  void cbkana_MouseEnter();
  void cbalpha_MouseEnter();
  void cbruby_MouseEnter();
  void cbmono_MouseEnter();

  // Opening: loads the daily count, applies the settings file, brings the host application to
  // the front (or says that it is not running), then shows the remaining uses.
  void Event_Open();

  // Closing, by the close box or by quitting: writes the settings file, then quits. A failed
  // write is said in the message box, leaves the old file as it was and still quits. Runs
  // once; later calls do nothing.
  void Event_Close();

  // Brings the host application to the front; when that fails, the modal message
  // "InDesignを起動してください。".
  void INDD_ACCTIVE();

  // The help line: colour first (red when `emphasis`, else black), then the text, then an
  // immediate repaint, so that a status shows while a command is still running.
  void SetST1(const std::string& text, bool emphasis) override;

  // Writes the count to the counter file, then refreshes st_counter. A failed write is said in
  // the help line, in red; the tool goes on and the count in memory stays valid, to be saved
  // by the next command.
  void Save_counter() override;
  // Shows the remaining uses of today in st_counter.
  void Setlimittext();

  int32_t gMyCounter_num() const override { return quota_.gMyCounter_num(); }
  int32_t gMyCounter_limit() const override { return quota_.gMyCounter_limit(); }

  // The controls' states as the ruby command reads them.
  RubyOptions Options() const;
  // Position, grade and options as the settings file stores them; the position is the top-left
  // corner of the window's frame, as pos() and move() use it.
  WindowSettings CurrentSettings() const;
  // Moves the window and selects the grade; switches on the options that are on in
  // `settings` and never switches one off.
  void ApplySettings(const WindowSettings& settings);

  // The area that holds the controls at fixed positions.
  QWidget* content() const { return content_; }
  QTimer* Timer1() const { return Timer1_; }
  QPushButton* ruby() const { return ruby_; }
  QComboBox* POP1() const { return POP1_; }
  QLabel* ST2() const { return ST2_; }
  QLabel* ST1() const { return ST1_; }
  QCheckBox* cbkana() const { return cbkana_; }
  QCheckBox* cbalpha() const { return cbalpha_; }
  QCheckBox* cbruby() const { return cbruby_; }
  QLabel* st_counter() const { return st_counter_; }
  QCheckBox* cbmono() const { return cbmono_; }

  const std::filesystem::path& gMyPref() const { return gMyPref_; }
  // The user's reading dictionary, in the preferences folder.
  const std::filesystem::path& readings_file() const { return readings_file_; }
  DailyQuota& quota() { return quota_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  // Says in the help line, in red, what is wrong with the dictionary `file` as read; leaves the
  // line alone when nothing is.
  void ShowReadingsTrouble(const Result<UserReadingsFile>& file);

  Bridge& bridge_;
  MessageBox& message_box_;
  FileOpener& file_opener_;
  std::function<void()> quit_;
  std::filesystem::path gMyPref_;
  std::filesystem::path readings_file_;
  DailyQuota& quota_;
  RubyCommand command_;
  bool closed_ = false;
  // False once the count of this click could not be saved, whose message then stays in the
  // help line.
  bool count_saved_ = true;

  QWidget* content_ = nullptr;
  QTimer* Timer1_ = nullptr;
  QPushButton* ruby_ = nullptr;
  QComboBox* POP1_ = nullptr;
  QLabel* ST2_ = nullptr;
  QLabel* ST1_ = nullptr;
  QCheckBox* cbkana_ = nullptr;
  QCheckBox* cbalpha_ = nullptr;
  QCheckBox* cbruby_ = nullptr;
  QLabel* st_counter_ = nullptr;
  QCheckBox* cbmono_ = nullptr;
};

}  // namespace sorane
