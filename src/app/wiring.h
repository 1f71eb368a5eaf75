// The concrete pieces the sorane window starts with, chosen from its options.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "bridge/bridge.h"
#include "bridge/script_runner.h"
#include "lookup/furigana_lookup.h"
#include "service/http_client.h"
#include "service/service_config.h"
#include "store/daily_quota.h"
#include "window/document_chooser.h"
#include "window/host_document.h"
#include "window/message_box.h"
#include "window/window1.h"

namespace sorane {

// The host application reached through the scripts in `scripts_folder`, run through `runner`
// (which must outlive the bridge), on macOS; null elsewhere, where documents stand in for it.
std::unique_ptr<Bridge> MakeApplicationBridge(ScriptRunner* runner,
                                              const std::filesystem::path& scripts_folder);

// The one place that picks the bridge for a document file, by what the file holds: a package
// (an IDML package or a Word document, as OpenPackageBridge tells them apart) when its bytes
// begin as a zip archive does (a damaged one is named as such), else a
// text document in `encoding` ("utf-8", "cp932" or "euc-jp"). Checked to read as a document
// before it is handed out.
Result<HostDocument> OpenHostDocument(const std::filesystem::path& path, BridgeReport report,
                                      const std::string& encoding = "utf-8");

// The documents the open dialog offers first, in Qt's filter syntax.
inline constexpr const char* kDocumentNameFilters =
    "文書 (*.txt *.idml *.docx *.odt *.ott *.fodt *.epub)";

// How the window reaches the reading service: for a remote host the transfer (libcurl, with
// the configuration's time limit); none for the built-in engine.
struct ReadingService {
  std::unique_ptr<HttpClient> http;
};

// The reading service's transfer for `config`.
ReadingService MakeReadingService(const ServiceConfig& config);

// The window's reading side: the day's request count in the preferences folder, and the
// reading source, which counts each of its requests to a remote service there (the built-in
// engine is not rationed): for "local" the built-in engine, opened at the first lookup (the
// dictionaries from $SORANE_MECAB_DICDIR and $SORANE_MECAB_COMPOUND_DICDIR, else the usual
// places), its words taken directly as sorane-ruby takes them, so that both give the same
// ruby; else the reading service client over `service`. `service` and `clock` must outlive it.
struct WindowReading {
  WindowReading(ReadingService& service, ServiceConfig config,
                const std::filesystem::path& prefs_folder, const Clock& clock);

  DailyQuota quota;
  std::unique_ptr<FuriganaLookup> lookup;
};

// The service as the window's texts and gates follow it.
ServiceKind KindOf(const ReadingService& service);

// What the window works with, over `reading` and `service`, with documents standing in for
// the host (opened by OpenHostDocument), no menu bar and the toolkit's quit.
Window1Deps MakeWindowDeps(WindowReading& reading, const ReadingService& service,
                           MessageBox& message_box, FileOpener& file_opener,
                           DocumentChooser& chooser, const std::filesystem::path& prefs_folder,
                           const std::filesystem::path& undo_folder);

}  // namespace sorane
