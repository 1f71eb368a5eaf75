#include "pipeline/ruby_document.h"

#include <utility>

namespace sorane {

RubyDocument::RubyDocument(std::string bytes) {
  if (LooksLikePackage(bytes)) {
    auto package = std::make_unique<IdmlBridge>();
    package->Open(std::move(bytes));
    package_ = std::move(package);
  } else {
    text_.Open(bytes);
  }
}

RubyDocument::~RubyDocument() = default;

std::string_view RubyDocument::kind() const {
  return package_ ? "IDML package" : "text document";
}

Bridge& RubyDocument::host() {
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

void WriteRubyText(const TextDocument& document, TextFormat format, std::string_view title,
                   const TextSink& sink) {
  if (format == TextFormat::kHtml) {
    WriteHtml(document, title, sink);
  } else {
    WriteAozora(document, sink);
  }
}

}  // namespace sorane
