#include "bridge/document_bridge.h"

#include "store/atomic_file.h"

namespace sorane {

void DocumentBridge::Open(std::string_view bytes) {
  document_ = TextDocument(bytes);
  open_ = true;
}

void DocumentBridge::OpenFile(const std::filesystem::path& path) {
  const Result<std::string> bytes = ReadWholeFile(path, kMaxDocumentBytes);
  if (!bytes) throw BridgeError(bytes.description());
  try {
    Open(*bytes);
  } catch (const BridgeError& failure) {
    throw BridgeError(path.string() + ": " + failure.what());
  }
}

std::string DocumentBridge::frontAppli() { return kToolName; }

int32_t DocumentBridge::getselectclass() { return ItemCountOf(document_.item_count()); }

std::string DocumentBridge::getselectcontents(int32_t item) { return document_.ItemText(item); }

void DocumentBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  document_.SetRuby(item, rubies, overwrite);
}

bool DocumentBridge::Activate() { return open_; }

void DocumentBridge::Save(const std::filesystem::path& path) const {
  if (const Result<void> written = WriteFileAtomically(path, document_.Text()); !written) {
    throw BridgeError(written.description());
  }
}

}  // namespace sorane
