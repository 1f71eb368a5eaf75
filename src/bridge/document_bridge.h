// The bridge on every machine: a UTF-8 plain-text document (text_document.h) stands in for the
// host application, its non-empty lines the selection items.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "bridge/item_ruby.h"
#include "bridge/text_document.h"

namespace sorane {

// Holds the document in memory; nothing touches the disk except OpenFile and Save. setruby is
// TextDocument::SetRuby: a bad hand-over is refused with a BridgeError, the document unchanged.
class DocumentBridge : public Bridge, public ItemRubySource {
 public:
  // No document is open: the selection is empty and Activate answers false.
  DocumentBridge() = default;

  // Opens a document from its bytes. Throws BridgeError, keeping the document open before,
  // when the bytes are not valid UTF-8; the message names the first bad line.
  void Open(std::string_view bytes);
  // Reads and opens a file of at most kMaxDocumentBytes; BridgeError, saying why, when it
  // cannot be read, is larger or is not UTF-8.
  void OpenFile(const std::filesystem::path& path);
  bool is_open() const { return open_; }
  // The document as it stands, its ruby included.
  const TextDocument& document() const { return document_; }

  // Always kToolName: the document has no application of its own.
  std::string frontAppli() override;
  int32_t getselectclass() override;
  // Throws BridgeError for an item number outside 1..count.
  std::string getselectcontents(int32_t item) override;
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when a document is open.
  bool Activate() override;
  // The ruby the item's line carries in the notation.
  NotatedLine ItemRuby(int32_t item) const override { return document_.ItemRuby(item); }

  // Replaces `path` atomically with the document; BridgeError (old file intact) on failure.
  void Save(const std::filesystem::path& path) const;

 private:
  bool open_ = false;
  TextDocument document_;
};

}  // namespace sorane
