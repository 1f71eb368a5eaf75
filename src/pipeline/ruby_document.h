// A document the ruby command works on as a whole, held in memory from its bytes to what it is
// written as: a text document (its non-empty lines the items), in UTF-8 or in the encoding it
// came in, or a package of any kind the bridges read (its paragraphs). What sorane-ruby and
// sorane-server's page both open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/document_bridge.h"
#include "bridge/document_renderers.h"
#include "bridge/encoding_check_bridge.h"
#include "bridge/item_ruby.h"
#include "bridge/package_bridge.h"
#include "bridge/text_document.h"
#include "bridge/text_encoding.h"

namespace sorane {

// How a text document is written: the document itself with every ruby in the notation
// "｜base《reading》" (in the document's own encoding), or an HTML page of it (UTF-8).
enum class TextFormat { kAozora, kHtml };

class RubyDocument {
 public:
  // Opens `bytes`: a zip archive (LooksLikePackage) as a package of the kind it holds
  // (OpenPackageBridge), anything else as a text document in `encoding`. Throws BridgeError,
  // for the user, when the package cannot be opened (of no kind the bridges read, damaged,
  // over its bridge's bounds) or the text is not in its encoding (the message names the first
  // bad line). Pitfall: `bytes` are taken only once they are opened; after a failure they are
  // still there, for a hint about what they are.
  RubyDocument(std::string&& bytes, TextEncoding encoding = TextEncoding::kUtf8);
  ~RubyDocument();
  RubyDocument(const RubyDocument&) = delete;
  RubyDocument& operator=(const RubyDocument&) = delete;

  bool is_package() const { return package_ != nullptr; }
  // What the document is, for messages: "text document", or the package's kind ("IDML
  // package", "Word document").
  std::string_view kind() const;

  // The document as the ruby command's host application; for a text in another encoding than
  // UTF-8, with the check in front that refuses a reading the encoding cannot hold.
  Bridge& host();
  // The ruby its items carry, for ruby on first occurrence.
  const ItemRubySource& ruby_source() const;
  // The text document; null for a package.
  const TextDocument* text() const { return package_ ? nullptr : &text_.document(); }
  // The package; null for a text document.
  const PackageBridge* package() const { return package_.get(); }
  // The line, from 1, of item `item` of a text document, for messages; 0 for a package.
  int32_t LineOfItem(int32_t item) const;

  // Every ruby handed over that a package's structure did not let its bridge set, in order;
  // none for a text document.
  const std::vector<SkippedRuby>& skipped() const;
  // The package with its ruby: the package read, byte for byte, until a ruby was set. Throws
  // BridgeError when it cannot be built, and for a text document.
  std::string Package() const;
  // Writes a text document in `format`, piece by piece (`title` is the HTML page's; `vertical`
  // writes it in columns from the right). Throws BridgeError when the document is a package, or
  // a character cannot be written in the document's encoding (not expected: the readings were
  // checked as they were handed over).
  void WriteText(TextFormat format, std::string_view title, bool vertical,
                 const TextSink& sink) const;

 private:
  DocumentBridge text_;
  // Writes a text document back in the encoding it was read in.
  TextEncoder encoder_;
  // In front of a text document in another encoding than UTF-8.
  std::unique_ptr<EncodingCheckBridge> encoding_check_;
  std::unique_ptr<PackageBridge> package_;
};

}  // namespace sorane
