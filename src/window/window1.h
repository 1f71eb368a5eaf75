// Window1, the tool's one window: the grade popup, the four options, the ruby button, the help
// line and the remaining-uses line, with the handlers that tie them to the ruby command, the
// host application or the document standing in for it, the settings file, the daily quota and
// the front-application watcher.
#pragma once

#include <QMainWindow>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/host_undo.h"
#include "command/ruby_command.h"
#include "lookup/furigana_lookup.h"
#include "store/daily_quota.h"
#include "store/readings_file.h"
#include "store/settings_file.h"
#include "window/document_chooser.h"
#include "window/document_undo.h"
#include "window/file_opener.h"
#include "window/help_texts.h"
#include "window/host_document.h"
#include "window/message_box.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QTimer;

namespace sorane {
class HelpLineLabel;
}

namespace sorane {

namespace testing {
class Window1Testing;
}

// What the window works with; everything outside the window comes in here, so that tests can
// hand in fakes. The referenced objects must outlive the window.
struct Window1Deps {
  // The reading source, which counts each of its requests to a remote service in `quota`.
  FuriganaLookup& lookup;
  // The day's request count, kept in the counter file of the preferences folder; untouched
  // with the built-in engine, which is not rationed.
  DailyQuota& quota;
  MessageBox& message_box;
  // Opens the user's reading dictionary in the system's editor.
  FileOpener& file_opener;
  // The dialog of ファイル > 開く….
  DocumentChooser& chooser;
  // Folder of the settings file and the user's reading dictionary.
  std::filesystem::path prefs_folder;
  // Folder of the copies that undo puts back.
  std::filesystem::path undo_folder;
  // The host application's bridge (the scripts on macOS); null when documents on disk stand
  // in for it, opened through `open_document`.
  Bridge* application = nullptr;
  DocumentOpener open_document = {};
  // The document opened as the window opens; none: the window offers ファイル > 開く….
  std::optional<std::filesystem::path> document = std::nullopt;
  ServiceKind service = ServiceKind::kRemote;
  // Sources to look items up on side by side (the built-in engine's, one a core); fewer than
  // two: one item at a time, on `lookup`. See RubyCommand::set_workers.
  std::vector<FuriganaLookup*> workers = {};
  size_t run_bytes = 0;
  // The menu bar; the window takes it over where menu bars live inside windows. May be null.
  QMenuBar* menu_bar = nullptr;
  // Ends the application after the settings are written; empty means QCoreApplication::quit.
  std::function<void()> quit;
};

class Window1 : public QMainWindow {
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

  // The ruby button: starts the ruby command with the controls' states and the user's reading
  // dictionary, read afresh, on a thread of its own; while it runs, the button shows the
  // progress ("中止 3/12") and a click on it (or Esc) stops it after the current item. A failure to
  // reach the host application is shown in the message box; it never ends the tool. When the
  // command ends with the starting text in the help line, a dictionary with bad lines (or one that
  // cannot be read) is named there instead, unless the count could not be saved, which is said
  // there then. Over a document, the document is first copied for undo (no copy, no command), and
  // the help line then says how many rubies were set, or that nothing changed.
  void ruby_Action();

  // ファイル > 開く…: lets the user pick a document and opens it (OpenDocumentFile).
  void OpenDocument();
  // Opens `path` as the document the commands work on, in place of the one open before, and
  // names it in the title and the help line. A file that cannot be opened is said, with why,
  // in the message box, and the document open before stays open.
  void OpenDocumentFile(const std::filesystem::path& path);

  // 編集 > 元に戻す over a document: puts the document back as it was before the last ruby
  // command that changed it. When the document changed since, or the command was cut off,
  // the user is asked first, and nothing changes without a yes. With the host application,
  // where its bridge offers it: undoes there the steps of the last command that made any, and
  // only those. The help line says what was undone, or why nothing (more) could be: a change
  // made after them, the document closed or not in front.
  void UndoRuby();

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

  // Opening: loads the daily count (with a remote service), applies the settings file, brings
  // the host application to the front (or says that it is not running) or opens the document
  // given (or offers ファイル > 開く…), then shows the remaining uses.
  void Event_Open();

  // Closing, by the close box or by quitting: writes the settings file, then quits. A failed
  // write is said in the message box, leaves the old file as it was and still quits. Runs
  // once; later calls do nothing.
  void Event_Close();

  // Brings the host application to the front; when that fails, the modal message
  // "InDesignを起動してください。".
  void INDD_ACCTIVE();

  // The help line: colour first (red when `emphasis`, else black), then the text, then an
  // immediate repaint. The line's tooltip, which holds the details of a status, is cleared, or
  // holds the whole text when it is longer than the line shows.
  void SetST1(const std::string& text, bool emphasis);

  // Writes the count to the counter file, then refreshes st_counter. A failed write is said in
  // the help line, in red; the tool goes on and the count in memory stays valid, to be saved
  // by the next command.
  void Save_counter();
  // Shows the remaining uses of today in st_counter; with the built-in engine, that it has no
  // daily limit.
  void Setlimittext();

  int32_t gMyCounter_num() const { return quota_.gMyCounter_num(); }
  int32_t gMyCounter_limit() const { return quota_.gMyCounter_limit(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class testing::Window1Testing;
  class HostBridge;
  class CommandSide;
  struct Reports;
  struct Run;

  // The second click, or Esc: the command stops before its next item.
  void StopCommand();
  // The command's progress on the ruby button; called on the command's thread.
  void ShowProgress(int32_t item, int32_t count);
  // What a save of the count shows: st_counter, and the help line when it failed.
  void ShowCounterSaved(bool saved);
  // Around the command, on its thread, over a document: the copy undo needs, made before it
  // (or the command does not run), and what it left, recorded after it.
  void KeepForUndo(const HostDocument& document, Run& run);
  void EndForUndo(const HostDocument& document, Run& run);
  // Once the command's thread is done: what follows a command on the window's thread (the
  // document's undo copy, the help line, the details). Does nothing when no command runs.
  void FinishCommand();

  void CreateControls();
  void ConnectMenus(QMenuBar* menu_bar);
  // The controls' states as the ruby command reads them.
  RubyOptions Options() const;
  // Position, grade and options as the settings file stores them; the position is the top-left
  // corner of the window's frame, as pos() and move() use it.
  WindowSettings CurrentSettings() const;
  // Moves the window and selects the grade; switches on the options that are on in
  // `settings` and never switches one off.
  void ApplySettings(const WindowSettings& settings);
  // Says in the help line, in red, what is wrong with the dictionary `file` as read; leaves the
  // line alone when nothing is.
  void ShowReadingsTrouble(const Result<UserReadingsFile>& file);
  // Writes what the document's bridge still holds; false, said in the message box, when it
  // cannot.
  bool FlushDocument();
  // The help line's whole text as its tooltip when the line cuts it; else no tooltip.
  void ShowWholeText();
  // The details of the help line's status, shown as its tooltip.
  void ShowDetails(const std::vector<std::string>& lines);
  // Shows in the help line what the document's bridge reported outside a command.
  void ShowReports();
  // Names the open document in the title and beside the menus, and enables undo for it.
  void ShowDocument();
  // The undo of the last command in the host application, and what it did.
  void UndoInHost(HostUndo& host_undo);
  // Enables 元に戻す when there is something to undo.
  void ShowUndo();

  const WindowTexts& texts_;
  const ServiceKind service_;
  Bridge* const application_;
  DocumentOpener open_document_;
  std::optional<std::filesystem::path> initial_document_;
  MessageBox& message_box_;
  FileOpener& file_opener_;
  DocumentChooser& chooser_;
  std::function<void()> quit_;
  std::filesystem::path gMyPref_;
  std::filesystem::path readings_file_;
  DailyQuota& quota_;
  DocumentUndo undo_;
  // Declared before the document, whose bridge reports into it until it goes.
  std::unique_ptr<Reports> reports_;
  std::optional<HostDocument> document_;
  std::unique_ptr<HostBridge> host_;
  // The command's view of the help line and the quota, from its own thread.
  std::unique_ptr<CommandSide> command_side_;
  RubyCommand command_;
  // The command running now; null while none does.
  std::unique_ptr<Run> run_;
  std::atomic<bool> stop_asked_{false};
  // Written by the command's thread while it runs; read once it is done.
  std::vector<LookupProblem> problems_;
  bool closed_ = false;
  // False once the count of this click could not be saved, whose message then stays in the
  // help line.
  bool count_saved_ = true;

  QAction* open_item_ = nullptr;
  QAction* undo_item_ = nullptr;
  QLabel* document_label_ = nullptr;

  QWidget* content_ = nullptr;
  QTimer* Timer1_ = nullptr;
  QPushButton* ruby_ = nullptr;
  QComboBox* POP1_ = nullptr;
  QLabel* ST2_ = nullptr;
  HelpLineLabel* ST1_ = nullptr;
  QCheckBox* cbkana_ = nullptr;
  QCheckBox* cbalpha_ = nullptr;
  QCheckBox* cbruby_ = nullptr;
  QLabel* st_counter_ = nullptr;
  QCheckBox* cbmono_ = nullptr;
};

}  // namespace sorane
