#include "app/wiring.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <utility>

#include "bridge/document_file_bridge.h"
#include "bridge/package_file_bridge.h"
#include "bridge/no_host_bridge.h"
#include "bridge/script_bridge.h"
#include "engine/furigana_engine.h"
#include "local/engine_lookup.h"
#include "service/curl_http_client.h"
#include "service/furigana_client.h"

namespace sorane {
namespace {

// Opens the engine on first use, so that the window opens at once; a dictionary that cannot be
// opened makes every lookup an error answer, and says why once on standard error.
class LazyEngineLookup : public FuriganaLookup {
 public:
  explicit LazyEngineLookup(std::function<void()> count_request)
      : count_request_(std::move(count_request)) {}

  LookupResult Lookup(const LookupRequest& request) override {
    if (!lookup_) {
      auto opened = FuriganaEngine::OpenFromEnvironment();
      if (!opened)
        std::cerr << "sorane: the built-in reading engine: " << opened.description() << "\n";
      std::shared_ptr<const FuriganaEngine> engine = opened ? std::move(*opened) : nullptr;
      lookup_ = std::make_unique<EngineLookup>(std::move(engine), ReviewSettings{},
                                               std::move(count_request_));
    }
    return lookup_->Lookup(request);
  }

 private:
  std::function<void()> count_request_;
  std::unique_ptr<EngineLookup> lookup_;
};

// True when the file begins as a package does (or a damaged one, which the package bridge then
// names).
bool IsPackageFile(const std::string& path) {
  std::string head(kPackageHeadBytes, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  return LooksLikePackage(std::string_view(head.data(), static_cast<size_t>(in.gcount())));
}

}  // namespace

std::unique_ptr<Bridge> MakeBridge(const std::optional<std::string>& document, ScriptRunner* runner,
                                   const std::filesystem::path& scripts_folder) {
  // What a document bridge has to say (why its file cannot be opened, ruby it could not set)
  // goes to standard error; the window shows only its own texts.
  auto report = [](const std::string& line) { std::cerr << "sorane: " << line << "\n"; };
  if (document && IsPackageFile(*document)) {
    return std::make_unique<PackageFileBridge>(*document, report);
  }
  if (document) return std::make_unique<DocumentFileBridge>(*document, report);
#ifdef __APPLE__
  if (runner) {
    return std::make_unique<ScriptBridge>(*runner, scripts_folder, static_cast<int>(::getpid()));
  }
#else
  (void)runner;
  (void)scripts_folder;
#endif
  return std::make_unique<NoHostBridge>();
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
  auto count_request = [this] { quota.CountRequest(); };
  if (service.http) {
    lookup = std::make_unique<FuriganaClient>(*service.http, std::move(config), count_request);
  } else {
    lookup = std::make_unique<LazyEngineLookup>(count_request);
  }
}

Window1Deps MakeWindowDeps(Bridge& bridge, WindowReading& reading, MessageBox& message_box,
                           FileOpener& file_opener, const std::filesystem::path& prefs_folder) {
  return Window1Deps{
      .bridge = bridge,
      .lookup = *reading.lookup,
      .quota = reading.quota,
      .message_box = message_box,
      .file_opener = file_opener,
      .prefs_folder = prefs_folder,
      .menu_bar = nullptr,
      .quit = {},
  };
}

}  // namespace sorane
