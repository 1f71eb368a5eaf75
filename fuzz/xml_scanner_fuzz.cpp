// The byte-span XML scanner on arbitrary bytes, against pugixml as an independent reader. The
// scanner never fails but by kError; its pieces lie in order inside the document, each tag
// matches its start, and depth counts the open elements. What it accepts, pugixml accepts too,
// with the same elements and attributes in the same order and the same text, references
// decoded and line ends normalised alike; the namespace scope agrees with a search of the
// open elements' declarations.
//
// Input: a first byte of options (bit 0: a document type is allowed; bit 1: small bounds, depth
// 8 and 64 elements), then the document.
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/xml_scanner.h"
#include "fuzz_support.h"
#include "reading/text.h"

namespace {

using sorane::fuzz::Check;

// What a reader saw, in document order: "<name", "@name=value", "text", ">".
struct Seen {
  std::vector<std::string> elements;
  std::u32string text;
};

struct PugiWalker : pugi::xml_tree_walker {
  Seen* seen;
  bool for_each(pugi::xml_node& node) override {
    if (node.type() == pugi::node_element) {
      std::string line = std::string("<") + node.name();
      for (const pugi::xml_attribute& attribute : node.attributes()) {
        line += std::string(" ") + attribute.name() + "=" + attribute.value();
      }
      seen->elements.push_back(line);
    } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      seen->text += sorane::ToU32(node.value());
    }
    return true;
  }
};

// The declarations of the open elements, searched from the innermost out.
std::string_view Search(const std::vector<std::vector<std::pair<std::string, std::string>>>& open,
                        std::string_view prefix, bool& found) {
  for (auto element = open.rbegin(); element != open.rend(); ++element) {
    for (auto declared = element->rbegin(); declared != element->rend(); ++declared) {
      if (declared->first == prefix) {
        found = true;
        return declared->second;
      }
    }
  }
  found = false;
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view document(reinterpret_cast<const char*>(data) + 1, size - 1);
  sorane::XmlScanLimits limits;
  limits.allow_doctype = (data[0] & 1) != 0;
  if ((data[0] & 2) != 0) {
    limits.max_depth = 8;
    limits.max_elements = 64;
  }

  sorane::XmlScanner scanner(document, limits);
  sorane::XmlNamespaceScope scope;
  std::vector<std::string_view> open;
  std::vector<std::vector<std::pair<std::string, std::string>>> declarations;
  Seen seen;
  size_t last_end = 0;
  bool root_seen = false;
  while (true) {
    const sorane::XmlPiece piece = scanner.Next();
    if (piece == sorane::XmlPiece::kError) {
      Check(!scanner.error().message.empty());
      return 0;
    }
    if (piece == sorane::XmlPiece::kEnd) break;
    Check(scanner.begin() >= last_end && scanner.end() >= scanner.begin() &&
          scanner.end() <= document.size());
    last_end = scanner.end();
    Check(scanner.depth() == open.size() - (piece == sorane::XmlPiece::kEndTag ? 1 : 0));
    const std::string_view content = scanner.content();
    if (!content.empty()) {
      Check(content.data() >= document.data() + scanner.begin() &&
            content.data() + content.size() <= document.data() + scanner.end());
    }
    switch (piece) {
      case sorane::XmlPiece::kStartTag: {
        root_seen = true;
        open.push_back(scanner.name());
        scope.Enter(scanner);
        std::string line = "<" + std::string(scanner.name());
        declarations.emplace_back();
        sorane::XmlAttributeReader reader(scanner.span());
        sorane::XmlAttribute attribute;
        while (reader.Next(attribute)) {
          line += " " + std::string(attribute.name) + "=" +
                  sorane::ToUtf8(sorane::DecodeXmlAttribute(attribute.value));
          if (attribute.name == "xmlns" || attribute.name.substr(0, 6) == "xmlns:") {
            declarations.back().emplace_back(
                attribute.name == "xmlns" ? "" : std::string(attribute.name.substr(6)),
                std::string(attribute.value));
          }
        }
        seen.elements.push_back(line);
        // The scope agrees with a search of what the open elements declare.
        for (const auto& [prefix, uri] : declarations.back()) {
          bool found = false;
          const std::string_view searched = Search(declarations, prefix, found);
          Check(found && scope.Resolve(prefix) == std::optional<std::string_view>(searched));
        }
        break;
      }
      case sorane::XmlPiece::kEndTag:
        Check(!open.empty() && scanner.name() == open.back());
        open.pop_back();
        declarations.pop_back();
        scope.Leave(scanner);
        break;
      case sorane::XmlPiece::kText:
      case sorane::XmlPiece::kCdata:
        Check(!open.empty());
        sorane::ForEachXmlTextChar(content, piece == sorane::XmlPiece::kText,
                                   [&](char32_t c, size_t, size_t) { seen.text.push_back(c); });
        break;
      default:
        break;
    }
  }
  Check(root_seen && open.empty());

  // An independent reader takes what the scanner took, and reads it alike.
  pugi::xml_document parsed;
  const pugi::xml_parse_result result = parsed.load_buffer(
      document.data(), document.size(),
      pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_pi | pugi::parse_comments,
      pugi::encoding_utf8);
  Check(static_cast<bool>(result));
  Seen reference;
  PugiWalker walker;
  walker.seen = &reference;
  parsed.traverse(walker);
  Check(reference.elements == seen.elements);
  Check(reference.text == seen.text);
  return 0;
}
