#include "pipeline/ruby_document.h"

#include <utility>

namespace sorane {

RubyDocument::RubyDocument(std::string&& bytes, TextEncoding encoding) {
  if (LooksLikePackage(bytes)) {
    package_ = OpenPackageBridge(std::move(bytes));
    return;
  }
  if (encoding == TextEncoding::kUtf8) {
    text_.Open(bytes);
  } else {
    Result<DecodedText> decoded = DecodeText(bytes, encoding);
    if (!decoded) throw BridgeError(decoded.description());
    text_.Open(decoded->utf8);
    encoder_ = std::move(decoded->encoder);
    encoding_check_ = std::make_unique<EncodingCheckBridge>(
        text_, encoder_, [this](int32_t item) { return text_.document().LineOfItem(item); });
  }
  std::string().swap(bytes);  // the document holds the text now; one copy is enough
}

RubyDocument::~RubyDocument() = default;

std::string_view RubyDocument::kind() const {
  return package_ ? package_->kind() : std::string_view("text document");
}

Bridge& RubyDocument::host() {
  if (package_) return *package_;
  if (encoding_check_) return *encoding_check_;
  return text_;
}

const ItemRubySource& RubyDocument::ruby_source() const {
  if (package_) return *package_;
  return text_;
}

int32_t RubyDocument::LineOfItem(int32_t item) const {
  return package_ ? 0 : text_.document().LineOfItem(item);
}

const std::vector<SkippedRuby>& RubyDocument::skipped() const {
  static const std::vector<SkippedRuby> kNone;
  return package_ ? package_->skipped() : kNone;
}

std::string RubyDocument::Package() const {
  if (!package_) throw BridgeError("a text document is not a package");
  return package_->Package();
}

void RubyDocument::WriteText(TextFormat format, std::string_view title, bool vertical,
                             const TextSink& sink) const {
  if (package_) throw BridgeError("a package is written as a package");
  const TextDocument& document = text_.document();
  if (format == TextFormat::kHtml) {
    WriteHtml(document, title, sink, vertical);
  } else if (encoder_.encoding() == TextEncoding::kUtf8) {
    WriteAozora(document, sink);
  } else {
    EncodingSink encoded(encoder_, sink);
    WriteAozora(document, [&encoded](std::string_view piece) { encoded.Put(piece); });
    if (!encoded.Finish()) throw BridgeError(encoded.error());
  }
}

}  // namespace sorane
