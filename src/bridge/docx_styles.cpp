#include "bridge/docx_styles.h"

#include <optional>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/docx_names.h"
#include "bridge/docx_part_walker.h"
#include "bridge/xml_scanner.h"
#include "reading/text.h"

namespace sorane {
namespace {

using docx::Namespace;

// Where the scan of the styles part is.
enum class Place : uint8_t {
  kOther,
  kDefaults,   // w:docDefaults/w:rPrDefault/w:rPr
  kStyle,      // a w:style
  kStyleRuns,  // its w:rPr
};

}  // namespace

DocxStyles::DocxStyles(std::string_view xml, size_t max_elements, size_t max_depth) {
  XmlScanLimits limits;
  limits.max_elements = max_elements;
  limits.max_depth = max_depth;
  XmlScanner scanner(xml, limits);
  XmlNamespaceScope namespaces;
  // The Word-namespace local name of each open element, empty for any other.
  std::vector<std::string_view> open;
  std::string style_id;
  Style style;
  bool style_default = false;
  bool paragraph_style = false;
  const auto local_name = [&](std::string_view qualified) -> std::string_view {
    const size_t colon = qualified.find(':');
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
    const std::optional<std::string_view> uri = namespaces.Resolve(prefix);
    if (!uri || docx::NamespaceOf(*uri) != Namespace::kWord) return {};
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
  };
  const auto attribute = [&](std::string_view local) -> std::optional<std::string> {
    XmlAttributeReader reader(scanner.span());
    XmlAttribute a;
    while (reader.Next(a)) {
      const size_t colon = a.name.find(':');
      if (colon == std::string_view::npos || a.name.substr(colon + 1) != local) continue;
      const std::optional<std::string_view> uri = namespaces.Resolve(a.name.substr(0, colon));
      if (uri && docx::NamespaceOf(*uri) == Namespace::kWord) {
        return ToUtf8(DecodeXmlAttribute(a.value));
      }
    }
    return std::nullopt;
  };
  while (true) {
    switch (scanner.Next()) {
      case XmlPiece::kStartTag: {
        namespaces.Enter(scanner);
        const std::string_view name = local_name(scanner.name());
        const size_t depth = open.size();
        const std::string_view parent = depth > 0 ? open.back() : std::string_view();
        if (depth == 1 && name == "style") {
          style = Style{};
          style_id = attribute("styleId").value_or("");
          style_default = attribute("default") == "1" || attribute("default") == "true";
          paragraph_style = attribute("type") == "paragraph";
        } else if (depth == 2 && parent == "style" && name == "basedOn") {
          style.based_on = attribute("val").value_or("");
        } else if (name == "sz" && parent == "rPr" && depth >= 3) {
          const uint32_t size = docx::ParseHalfPoints(attribute("val").value_or(""));
          if (depth == 3 && open[1] == "style") style.size = size;
          if (depth == 4 && open[1] == "docDefaults" && open[2] == "rPrDefault") {
            default_size_ = size;
          }
        }
        open.push_back(name);
        break;
      }
      case XmlPiece::kEndTag:
        if (open.size() == 2 && open.back() == "style" && !style_id.empty()) {
          if (style_default && paragraph_style && default_paragraph_.empty()) {
            default_paragraph_ = style_id;
          }
          styles_.emplace(style_id, style);  // the first of an id, as Word reads them
        }
        open.pop_back();
        namespaces.Leave(scanner);
        break;
      case XmlPiece::kDoctype:
        throw BridgeError("declares a document type");
      case XmlPiece::kError:
        throw BridgeError(scanner.error().message);
      case XmlPiece::kEnd:
        return;
      default:
        break;
    }
  }
}

uint32_t DocxStyles::StyleSize(std::string_view id) const {
  std::string at(id);
  for (int step = 0; step < kMaxChain && !at.empty(); ++step) {
    const auto found = styles_.find(at);
    if (found == styles_.end()) return 0;
    if (found->second.size != 0) return found->second.size;
    at = found->second.based_on;
  }
  return 0;
}

uint32_t DocxStyles::SizeOf(uint32_t run_size, std::string_view run_style,
                            std::string_view paragraph_style) const {
  if (run_size != 0) return run_size;
  if (const uint32_t size = StyleSize(run_style); size != 0) return size;
  if (const uint32_t size = StyleSize(paragraph_style.empty() ? std::string_view(default_paragraph_)
                                                              : paragraph_style);
      size != 0) {
    return size;
  }
  return default_size_ != 0 ? default_size_ : kWordDefaultSize;
}

}  // namespace sorane
