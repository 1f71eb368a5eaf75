// sorane: the tool window. Reads the command line, builds the bridge and the reading service
// the options name, opens the window and runs the event loop.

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
#include "window/message_box.h"
#include "window/window1.h"

namespace {

using namespace sorane;

// The message box of a --screenshot run: nobody is there to close a modal box, so its text
// goes to standard error instead.
class StderrMessageBox : public MessageBox {
 public:
  void Show(const std::string& text) override { std::cerr << "sorane: " << text << "\n"; }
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

#ifdef Q_OS_MACOS
  ProcessScriptRunner script_runner;
  ScriptRunner* runner = &script_runner;
  const std::filesystem::path scripts = ScriptsFolder();
#else
  ScriptRunner* runner = nullptr;
  const std::filesystem::path scripts;
#endif
  const std::unique_ptr<Bridge> bridge = MakeBridge(options.document, runner, scripts);
  ReadingService service = MakeReadingService(config);

  const std::filesystem::path prefs = PreferencesFolder();
  std::error_code ignored;
  std::filesystem::create_directories(prefs, ignored);

  QtMessageBox modal_box;
  StderrMessageBox stderr_box;
  MessageBox& message_box = options.screenshot ? static_cast<MessageBox&>(stderr_box)
                                               : static_cast<MessageBox&>(modal_box);
  SystemClock clock;
  WindowReading reading(service, config, prefs, clock);
  DesktopFileOpener file_opener;
  Window1Deps deps = MakeWindowDeps(*bridge, reading, message_box, file_opener, prefs);
  // Created before the window, as the application's menu bar; on macOS it stays the
  // application's, elsewhere the window shows it.
  auto* menu_bar = new MenuBar1();
  deps.menu_bar = menu_bar;
  Window1 window(std::move(deps));
  modal_box.set_parent(&window);
#ifdef Q_OS_MACOS
  std::unique_ptr<MenuBar1> owned_menu_bar(menu_bar);
#endif

  // SIGTERM, SIGINT and SIGHUP end the tool as the close box does. A signal during the start
  // (while the "not running" box waits) ends it there, before the main event loop.
  bool ended_by_signal = false;
  TerminationSignals termination([&window, &ended_by_signal] {
    ended_by_signal = true;
    window.Event_Close();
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
