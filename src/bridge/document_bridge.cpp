#include "bridge/document_bridge.h"

#include "store/atomic_file.h"

namespace sorane {

void DocumentBridge::Open(std::string_view bytes) {
  document_ = TextDocument(bytes);
  open_ = true;
}

void DocumentBridge::OpenFile(const std::filesystem::path& path) {
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, kMaxDocumentBytes, &error)) throw BridgeError(error);
  try {
    Open(bytes);
  } catch (const BridgeError& failure) {
    throw BridgeError(path.string() + ": " + failure.what());
  }
}

std::string DocumentBridge::frontAppli() { return kToolName; }

std::string DocumentBridge::getselectclass() { return std::to_string(document_.item_count()); }

std::string DocumentBridge::getselectcontents(int32_t item) { return document_.ItemText(item); }

void DocumentBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  document_.SetRuby(item, rubies, overwrite);
}

bool DocumentBridge::Activate() { return open_; }

void DocumentBridge::Save(const std::filesystem::path& path) const {
  std::string error;
  if (!WriteFileAtomically(path, document_.Text(), &error)) throw BridgeError(error);
}

}  // namespace sorane
