// The concrete pieces the sorane window starts with, chosen from its options.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bridge/bridge.h"
#include "bridge/script_runner.h"
#include "lookup/furigana_lookup.h"
#include "service/http_client.h"
#include "service/service_config.h"
#include "store/daily_quota.h"
#include "window/message_box.h"
#include "window/window1.h"

namespace sorane {

// The host application: the document file when one is given (an IDML package when its bytes
// begin as a zip archive does, which names on standard error the ruby it could not set; else
// a text document); else, on macOS, the scripts in `scripts_folder` run through `runner`
// (which must outlive the bridge); else no host at all.
std::unique_ptr<Bridge> MakeBridge(const std::optional<std::string>& document, ScriptRunner* runner,
                                   const std::filesystem::path& scripts_folder);

// How the window reaches the reading service: for a remote host the transfer (libcurl, with
// the configuration's time limit); none for the built-in engine.
struct ReadingService {
  std::unique_ptr<HttpClient> http;
};

// The reading service's transfer for `config`.
ReadingService MakeReadingService(const ServiceConfig& config);

// The window's reading side: the day's request count in the preferences folder, and the
// reading source, which counts each of its requests there: for "local" the built-in engine,
// opened at the first lookup (the dictionaries from $SORANE_MECAB_DICDIR and
// $SORANE_MECAB_COMPOUND_DICDIR, else the usual places), its words taken directly as
// sorane-ruby takes them, so that both give the same ruby; else the reading service client over
// `service`. `service` and `clock` must outlive it.
struct WindowReading {
  WindowReading(ReadingService& service, ServiceConfig config,
                const std::filesystem::path& prefs_folder, const Clock& clock);

  DailyQuota quota;
  std::unique_ptr<FuriganaLookup> lookup;
};

// What the window works with, over `reading`, with no menu bar and the toolkit's quit.
Window1Deps MakeWindowDeps(Bridge& bridge, WindowReading& reading, MessageBox& message_box,
                           FileOpener& file_opener, const std::filesystem::path& prefs_folder);

}  // namespace sorane
