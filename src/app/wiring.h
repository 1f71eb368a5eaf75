// The concrete pieces the sorane window starts with, chosen from its options.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bridge/bridge.h"
#include "bridge/script_runner.h"
#include "service/http_client.h"
#include "service/service_config.h"

namespace sorane {

// The host application: the document file when one is given; else, on macOS, the scripts in
// `scripts_folder` run through `runner` (which must outlive the bridge); else no host at all.
std::unique_ptr<Bridge> MakeBridge(const std::optional<std::string>& document, ScriptRunner* runner,
                                   const std::filesystem::path& scripts_folder);

// The transfer to the reading service: the built-in engine, opened at the first request (the
// dictionaries from $SORANE_MECAB_DICDIR and $SORANE_MECAB_COMPOUND_DICDIR, else the usual
// places), for "local"; libcurl for a remote host.
std::unique_ptr<HttpClient> MakeHttpClient(const ServiceConfig& config);

}  // namespace sorane
