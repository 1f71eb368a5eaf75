// sorane: the tool window. Reads the command line, builds the host's bridge and the reading
// service the options name, opens the window and runs the event loop.

#include <QPixmap>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/menu_bar1.h"
#include "app/sorane_options.h"
#include "app/termination_signals.h"
#include "app/wiring.h"
#include "bridge/script_runner.h"
#include "cmdline/command_line.h"
#include "service/service_config.h"
#include "store/prefs_folder.h"
#include "window/document_chooser.h"
#include "window/message_box.h"
#include "window/window1.h"

namespace {

using namespace sorane;

// The tool's message box: modal over the window while someone is there to close it; once
// nobody is (a --screenshot run, an end by a signal, which no box may hold up), a line on
// standard error, every question answered no.
class ToolMessageBox : public MessageBox {
 public:
  void set_parent(QWidget* parent) { modal_.set_parent(parent); }
  void set_unattended() { unattended_ = true; }
  void Show(const std::string& text) override {
    if (unattended_) {
      std::cerr << "sorane: " << text << "\n";
    } else {
      modal_.Show(text);
    }
  }
  bool Ask(const std::string& text) override {
    if (!unattended_) return modal_.Ask(text);
    std::cerr << "sorane: " << text << " (no)\n";
    return false;
  }

 private:
  QtMessageBox modal_;
  bool unattended_ = false;
};

#ifdef Q_OS_MACOS
// The host application's scripts: inside the application bundle, else in the source tree.
std::filesystem::path ScriptsFolder() {
  const std::filesystem::path bundled =
      std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / ".." /
      "Resources" / "scripts";
  std::error_code error;
  if (std::filesystem::is_directory(bundled, error)) return bundled;
  return SORANE_BRIDGE_SCRIPTS_DIR;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const Result<SoraneOptions> parsed = ParseSoraneOptions(args);
  if (!parsed) return ReportUsageError(kSoraneProgram, parsed.description(), std::cerr);
  const SoraneOptions& options = *parsed;
  if (options.help || options.version) {
    std::cout << (options.help ? SoraneUsage() : SoraneVersion() + "\n");
    return 0;
  }

  const Result<ServiceConfig> resolved =
      ResolveServiceConfig(ServiceOptions{options.service, options.appid, options.time_limit});
  if (!resolved) return ReportUsageError(kSoraneProgram, resolved.description(), std::cerr);
  const ServiceConfig& config = *resolved;

  // A screenshot needs no screen: without a display it is drawn offscreen.
  if (options.screenshot && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The toolkit sees no arguments of ours: a document name never reads as a toolkit option.
  int app_argc = 1;
  char* app_argv[] = {argv[0], nullptr};
  App app(app_argc, app_argv);

  // On macOS the host is the page-layout application through its scripts, unless a document
  // stands in for it; elsewhere documents always do.
#ifdef Q_OS_MACOS
  ProcessScriptRunner script_runner;
  const std::unique_ptr<Bridge> application =
      options.document ? nullptr : MakeApplicationBridge(&script_runner, ScriptsFolder());
#else
  const std::unique_ptr<Bridge> application;
#endif
  ReadingService service = MakeReadingService(config);
  // The files an earlier version kept straight in ~/.config move into the tool's own folder
  // before any of them is read.
  SystemClock clock;
  const Result<std::vector<std::string>> moved = MoveOldPreferences(clock);
  if (!moved) std::cerr << "sorane: " << moved.description() << "\n";
  for (const std::string& note : moved ? *moved : std::vector<std::string>{}) {
    std::cerr << "sorane: " << note << "\n";
  }
  const std::filesystem::path prefs = PreferencesFolder();
  std::error_code ignored;
  std::filesystem::create_directories(prefs, ignored);
  ToolMessageBox message_box;
  if (options.screenshot) message_box.set_unattended();
  WindowReading reading(service, config, prefs, clock);
  DesktopFileOpener file_opener;
  QtDocumentChooser chooser(kDocumentNameFilters);
  Window1Deps deps = MakeWindowDeps(reading, service, message_box, file_opener, chooser, prefs,
                                    StateFolder() / "undo");
  deps.application = application.get();
  deps.document = options.document;
  const std::string encoding = options.encoding.value_or("utf-8");
  deps.open_document = [encoding](const std::filesystem::path& path, BridgeReport report) {
    return OpenHostDocument(path, std::move(report), encoding);
  };
  // Created before the window, as the application's menu bar; on macOS it stays the
  // application's, elsewhere the window shows it.
  auto* menu_bar = new MenuBar1();
  deps.menu_bar = menu_bar;
  Window1 window(std::move(deps));
  message_box.set_parent(&window);
  chooser.set_parent(&window);
#ifdef Q_OS_MACOS
  std::unique_ptr<MenuBar1> owned_menu_bar(menu_bar);
#endif

  // SIGTERM, SIGINT and SIGHUP end the tool as the close box does, at once, whatever runs:
  // a modal box is left (the event loops all end), and the close shows none.
  bool ended_by_signal = false;
  TerminationSignals termination([&window, &message_box, &ended_by_signal] {
    ended_by_signal = true;
    message_box.set_unattended();
    window.Event_Close();
    QCoreApplication::exit(0);
  });
  window.show();
  window.Event_Open();
  if (ended_by_signal) return 0;

  if (options.screenshot) {
    const bool saved = window.grab().save(QString::fromStdString(*options.screenshot), "PNG");
    if (!saved) std::cerr << "sorane: cannot write " << *options.screenshot << "\n";
    return saved ? 0 : 1;
  }
  return app.exec();
}
