#include "app/wiring.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <utility>

#include "bridge/document_file_bridge.h"
#include "bridge/idml_file_bridge.h"
#include "bridge/script_bridge.h"
#include "engine/furigana_engine.h"
#include "local/engine_lookup.h"
#include "service/curl_http_client.h"
#include "service/furigana_client.h"

namespace sorane {
namespace {

// Opens the engine on first use, so that the window opens at once. A dictionary that cannot
// be opened makes every lookup an error whose problem says why, for the window to show.
class LazyEngineLookup : public FuriganaLookup {
 public:
  explicit LazyEngineLookup(std::function<void()> count_request)
      : count_request_(std::move(count_request)) {}

  LookupResult Lookup(const LookupRequest& request) override {
    if (!lookup_ && cannot_open_.empty()) {
      auto opened = FuriganaEngine::OpenFromEnvironment();
      if (opened) {
        lookup_ = std::make_unique<EngineLookup>(std::move(*opened), ReviewSettings{},
                                                 std::move(count_request_));
      } else {
        cannot_open_ = "the built-in reading engine cannot start: " + opened.description();
        std::cerr << "sorane: " << cannot_open_ << "\n";
      }
    }
    if (lookup_) return lookup_->Lookup(request);
    LookupResult result;
    result.status = RequestStatus::kError;
    result.failures.push_back({request.mono, RequestStatus::kError, cannot_open_});
    return result;
  }

 private:
  std::function<void()> count_request_;
  std::unique_ptr<EngineLookup> lookup_;
  std::string cannot_open_;
};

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
  if (!config.IsLocal()) {
    service.http =
        std::make_unique<CurlHttpClient>(CurlHttpClient::kDefaultMaxBody, config.time_limit());
  }
  return service;
}

WindowReading::WindowReading(ReadingService& service, ServiceConfig config,
                             const std::filesystem::path& prefs_folder, const Clock& clock)
    : quota(prefs_folder / DailyQuota::kFileName, clock) {
  if (service.http) {
    lookup = std::make_unique<FuriganaClient>(*service.http, std::move(config),
                                              [this] { quota.CountRequest(); });
  } else {
    // The built-in engine is local and is not rationed: its lookups count nothing.
    lookup = std::make_unique<LazyEngineLookup>(std::function<void()>());
  }
}

ServiceKind KindOf(const ReadingService& service) {
  return service.http ? ServiceKind::kRemote : ServiceKind::kBuiltIn;
}

Window1Deps MakeWindowDeps(WindowReading& reading, const ReadingService& service,
                           MessageBox& message_box, FileOpener& file_opener,
                           DocumentChooser& chooser, const std::filesystem::path& prefs_folder,
                           const std::filesystem::path& undo_folder) {
  return Window1Deps{
      .lookup = *reading.lookup,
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
