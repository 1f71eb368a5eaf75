#include "app/wiring.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "bridge/document_file_bridge.h"
#include "bridge/package_file_bridge.h"
#include "bridge/script_bridge.h"
#include "bridge/text_encoding.h"
#include "engine/furigana_engine.h"
#include "local/engine_lookup.h"
#include "service/curl_http_client.h"
#include "service/furigana_client.h"

namespace sorane {
namespace {

// Opens the engine on first use, so that the window opens at once. A dictionary that cannot
// be opened makes every lookup an error whose problem says why, for the window to show. Serves
// several threads at once, as the engine does: the first lookup opens it, the others wait.
class LazyEngineLookup : public FuriganaLookup {
 public:
  LookupResult Lookup(const LookupRequest& request) override {
    std::call_once(opened_, [this] {
      auto opened = FuriganaEngine::OpenFromEnvironment();
      if (opened) {
        // The built-in engine is local and is not rationed: its lookups count nothing.
        lookup_ = std::make_unique<EngineLookup>(std::move(*opened));
      } else {
        cannot_open_ = "the built-in reading engine cannot start: " + opened.description();
        std::cerr << "sorane: " << cannot_open_ << "\n";
      }
    });
    if (lookup_) return lookup_->Lookup(request);
    LookupResult result;
    result.status = RequestStatus::kError;
    result.failures.push_back({request.mono, RequestStatus::kError, cannot_open_});
    return result;
  }

 private:
  std::once_flag opened_;
  std::unique_ptr<EngineLookup> lookup_;
  std::string cannot_open_;
};

// The built-in engine's workers: one a core, up to a number past which a window's documents
// gain nothing.
size_t BuiltInWorkers() {
  constexpr size_t kMostWorkers = 16;
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
}

// True when the file begins as a package does (or a damaged one, which the package bridge then
// names).
bool IsPackageFile(const std::filesystem::path& path) {
  std::string head(kPackageHeadBytes, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  return LooksLikePackage(std::string_view(head.data(), static_cast<size_t>(in.gcount())));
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
    auto package = std::make_unique<PackageFileBridge>(path, std::move(forward));
    PackageFileBridge* flushed = package.get();
    document.flush = [flushed] { flushed->Flush(); };
    document.bridge = std::move(package);
  } else {
    // Read and written back in the document's encoding.
    const std::optional<TextEncoding> text_encoding = ParseTextEncoding(encoding);
    if (!text_encoding) {
      return Failure{path.string() + ": text documents in " + encoding + " cannot be read"};
    }
    document.bridge =
        std::make_unique<DocumentFileBridge>(path, std::move(forward), *text_encoding);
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
    lookup = std::make_unique<LazyEngineLookup>();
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
      // The built-in engine looks items up side by side, one a core, as sorane-ruby does; a
      // remote service one at a time, which its daily quota counts.
      .workers = service.http
                     ? std::vector<FuriganaLookup*>()
                     : std::vector<FuriganaLookup*>(BuiltInWorkers(), reading.lookup.get()),
      .run_bytes = kEngineRunBytes,
      .menu_bar = nullptr,
      .quit = {},
  };
}

}  // namespace sorane
