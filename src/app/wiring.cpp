#include "app/wiring.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <utility>

#include "bridge/document_file_bridge.h"
#include "bridge/idml_file_bridge.h"
#include "bridge/script_bridge.h"
#include "engine/engine_http_client.h"
#include "engine/furigana_engine.h"
#include "service/curl_http_client.h"

namespace sorane {
namespace {

// Opens the engine on first use, so that the window opens at once; a dictionary that cannot be
// opened makes every request an error answer, and says why once on standard error.
class LazyEngineAnswers : public DirectAnswers {
 public:
  DirectAnswer Answer(std::string_view sentence, Grade grade, const UserReadings* readings,
                      const DirectReceiver& receiver, std::unique_ptr<DirectMemo>* memo) override {
    return Answers().Answer(sentence, grade, readings, receiver, memo);
  }
  DirectAnswer PerKanjiKeys(std::string_view text, Grade grade, const UserReadings* readings,
                            const DirectReceiver& receiver,
                            std::unique_ptr<DirectMemo>& memo) override {
    return Answers().PerKanjiKeys(text, grade, readings, receiver, memo);
  }

 private:
  EngineAnswers& Answers() {
    if (!answers_) {
      auto opened = FuriganaEngine::OpenFromEnvironment();
      if (!opened)
        std::cerr << "sorane: the built-in reading engine: " << opened.description() << "\n";
      std::shared_ptr<const FuriganaEngine> engine = opened ? std::move(*opened) : nullptr;
      answers_ = std::make_unique<EngineAnswers>(std::move(engine));
    }
    return *answers_;
  }

  std::unique_ptr<EngineAnswers> answers_;
};

// The reading service client over whichever road `service` has.
FuriganaClient MakeClient(ReadingService& service, ServiceConfig config, ReadingTable& table,
                          std::function<void()> count_request) {
  if (service.direct) return FuriganaClient(*service.direct, table, std::move(count_request));
  return FuriganaClient(*service.http, std::move(config), table, std::move(count_request));
}

// True when the file begins as a zip archive does: an IDML package (or a damaged one, which
// the package bridge then names).
bool IsPackageFile(const std::filesystem::path& path) {
  char head[4] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, sizeof head);
  return LooksLikePackage(std::string_view(head, static_cast<size_t>(in.gcount())));
}

}  // namespace

std::unique_ptr<Bridge> MakeApplicationBridge(ScriptRunner* runner,
                                              const std::filesystem::path& scripts_folder) {
#ifdef __APPLE__
  if (runner) {
    return std::make_unique<ScriptBridge>(*runner, scripts_folder, static_cast<int>(::getpid()));
  }
#else
  (void)runner;
  (void)scripts_folder;
#endif
  return nullptr;
}

Result<HostDocument> OpenHostDocument(const std::filesystem::path& path, BridgeReport report,
                                      const std::string& encoding) {
  // While the file is checked, what the bridge reports is why it cannot be opened, for the
  // caller; after that, its reports go to `report`.
  struct Opening {
    bool checking = true;
    std::string why;
  };
  auto opening = std::make_shared<Opening>();
  BridgeReport forward = [opening, report = std::move(report)](const std::string& line) {
    if (opening->checking) {
      if (opening->why.empty()) opening->why = line;
    } else if (report) {
      report(line);
    }
  };
  HostDocument document;
  document.path = path;
  if (IsPackageFile(path)) {
    auto package = std::make_unique<IdmlFileBridge>(path, std::move(forward));
    IdmlFileBridge* flushed = package.get();
    document.flush = [flushed] { flushed->Flush(); };
    document.bridge = std::move(package);
  } else {
    // Text documents are read and written as UTF-8 here; the layer for the other encodings
    // comes in at this point.
    if (encoding != "utf-8") {
      return Failure{path.string() + ": text documents in " + encoding +
                     " cannot be read by this build"};
    }
    document.bridge = std::make_unique<DocumentFileBridge>(path, std::move(forward));
  }
  if (!document.bridge->Activate()) {
    return Failure{opening->why.empty() ? path.string() + ": cannot be opened" : opening->why};
  }
  opening->checking = false;
  return document;
}

ReadingService MakeReadingService(const ServiceConfig& config) {
  ReadingService service;
  if (config.IsLocal()) {
    service.direct = std::make_unique<LazyEngineAnswers>();
  } else {
    service.http =
        std::make_unique<CurlHttpClient>(CurlHttpClient::kDefaultMaxBody, config.time_limit());
  }
  return service;
}

WindowReading::WindowReading(ReadingService& service, ServiceConfig config,
                             const std::filesystem::path& prefs_folder, const Clock& clock)
    : quota(prefs_folder / DailyQuota::kFileName, clock),
      lookup(MakeClient(service, std::move(config), table,
                        service.direct ? std::function<void()>()
                                       : std::function<void()>([this] { quota.CountRequest(); }))) {}

ServiceKind KindOf(const ReadingService& service) {
  return service.direct ? ServiceKind::kBuiltIn : ServiceKind::kRemote;
}

Window1Deps MakeWindowDeps(WindowReading& reading, const ReadingService& service,
                           MessageBox& message_box, FileOpener& file_opener,
                           DocumentChooser& chooser, const std::filesystem::path& prefs_folder,
                           const std::filesystem::path& undo_folder) {
  return Window1Deps{
      .lookup = reading.lookup,
      .table = reading.table,
      .quota = reading.quota,
      .message_box = message_box,
      .file_opener = file_opener,
      .chooser = chooser,
      .prefs_folder = prefs_folder,
      .undo_folder = undo_folder,
      .application = nullptr,
      .open_document =
          [](const std::filesystem::path& path, BridgeReport report) {
            return OpenHostDocument(path, std::move(report));
          },
      .document = std::nullopt,
      .service = KindOf(service),
      .menu_bar = nullptr,
      .quit = {},
  };
}

}  // namespace sorane
