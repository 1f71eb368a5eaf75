// A document file on disk standing in for the host application, as the window opens it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "bridge/bridge.h"

namespace sorane {

// What a document bridge says beside its answers: ruby the document's structure did not let it
// set, a write that failed where no caller could be told. One line each; called on the thread
// that called the bridge.
using BridgeReport = std::function<void(const std::string& line)>;

struct HostDocument {
  std::filesystem::path path;
  std::unique_ptr<Bridge> bridge;
  // Writes into the file what the bridge still holds (a package is written story by story);
  // throws BridgeError. Empty for a bridge that writes each hand-over at once.
  std::function<void()> flush;
};

// Opens the file at `path` with the bridge its content calls for, checked to read as a
// document; its reports go to `report`. The failure says why the file cannot be a document,
// for the user.
using DocumentOpener =
    std::function<Result<HostDocument>(const std::filesystem::path& path, BridgeReport report)>;

}  // namespace sorane
