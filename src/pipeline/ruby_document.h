// A document the ruby command works on as a whole, held in memory from its bytes to what it is
// written as: a text document (its non-empty lines the items) or a package of any kind the
// bridges read (its paragraphs). What sorane-ruby and sorane-server's page both open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/document_bridge.h"
#include "bridge/document_renderers.h"
#include "bridge/idml_bridge.h"
#include "bridge/text_document.h"

namespace sorane {

// A ruby that a package's structure did not let its bridge set.
using SkippedRuby = IdmlSkippedRuby;

class RubyDocument {
 public:
  // Opens `bytes`: a zip archive (LooksLikePackage) as a package of the kind it holds,
  // anything else as a UTF-8 text document. Throws BridgeError, for the user, when the package
  // cannot be opened (no package of a kind the bridges read, a damaged one, one over the
  // bridge's bounds) or the text is not UTF-8 (the message names the first bad line).
  explicit RubyDocument(std::string bytes);
  ~RubyDocument();
  RubyDocument(const RubyDocument&) = delete;
  RubyDocument& operator=(const RubyDocument&) = delete;

  bool is_package() const { return package_ != nullptr; }
  // What the document is, for messages: "text document", "IDML package".
  std::string_view kind() const;

  // The document as the ruby command's host application.
  Bridge& host();
  // The text document; null for a package.
  const TextDocument* text() const { return package_ ? nullptr : &text_.document(); }
  DocumentBridge* text_bridge() { return package_ ? nullptr : &text_; }
  // The line, from 1, of item `item` of a text document, for messages; 0 for a package.
  int32_t LineOfItem(int32_t item) const;

  // Every ruby handed over that a package's structure did not let its bridge set, in order;
  // none for a text document.
  const std::vector<SkippedRuby>& skipped() const;
  // The package with its ruby: the package read, byte for byte, until a ruby was set. Throws
  // BridgeError when it cannot be built, and for a text document.
  std::string Package() const;

 private:
  DocumentBridge text_;
  std::unique_ptr<IdmlBridge> package_;
};

// How a text document is written: the document with every ruby in the notation
// "｜base《reading》", or an HTML page of it.
enum class TextFormat { kAozora, kHtml };

// Writes a text document in `format`, piece by piece (see document_renderers.h); `title` is the
// HTML page's.
void WriteRubyText(const TextDocument& document, TextFormat format, std::string_view title,
                   const TextSink& sink);

}  // namespace sorane
