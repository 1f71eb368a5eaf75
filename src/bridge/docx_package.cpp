#include "bridge/docx_package.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "bridge/bridge.h"
#include "bridge/docx_names.h"
#include "bridge/xml_scanner.h"
#include "reading/text.h"

namespace sorane {
namespace {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

struct Relationship {
  std::string type, target;
  bool external = false;
};

// Calls `fn(local name, attributes)` for each element of a small XML part, with its attributes'
// values decoded.
template <class Fn>
void ForEachElement(std::string_view name, std::string_view xml, const DocxPartLimits& limits,
                    Fn&& fn) {
  XmlScanLimits bounds;
  bounds.max_depth = limits.max_depth;
  bounds.max_elements = limits.max_elements;
  XmlScanner scanner(xml, bounds);
  while (true) {
    switch (scanner.Next()) {
      case XmlPiece::kStartTag: {
        const std::string_view qualified = scanner.name();
        const size_t colon = qualified.find(':');
        const std::string_view local =
            colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
        std::unordered_map<std::string_view, std::string> attributes;
        XmlAttributeReader reader(scanner.span());
        XmlAttribute attribute;
        while (reader.Next(attribute)) {
          attributes.emplace(attribute.name, ToUtf8(DecodeXmlAttribute(attribute.value)));
        }
        fn(local, attributes);
        break;
      }
      case XmlPiece::kDoctype:
        throw BridgeError(std::string(name) + " declares a document type");
      case XmlPiece::kError:
        throw BridgeError(std::string(name) + " " + scanner.error().message);
      case XmlPiece::kEnd:
        return;
      default:
        break;
    }
  }
}

std::string Attribute(const std::unordered_map<std::string_view, std::string>& attributes,
                      std::string_view name) {
  const auto found = attributes.find(name);
  return found == attributes.end() ? std::string() : found->second;
}

// The relationships part of `source` ("" for the package's own), in its order; none when the
// package holds no such part.
std::vector<Relationship> ReadRelationships(ZipPackage& package, std::string_view source,
                                            const DocxPartLimits& limits) {
  const size_t slash = source.rfind('/');
  const std::string folder =
      slash == std::string_view::npos ? std::string() : std::string(source.substr(0, slash + 1));
  const std::string name =
      folder + "_rels/" +
      std::string(slash == std::string_view::npos ? source : source.substr(slash + 1)) + ".rels";
  std::vector<Relationship> out;
  if (!package.Has(name)) return out;
  ForEachElement(name, package.Read(name), limits, [&](std::string_view local, const auto& a) {
    if (local != "Relationship") return;
    out.push_back({Attribute(a, "Type"), Attribute(a, "Target"),
                   AsciiLower(Attribute(a, "TargetMode")) == "external"});
  });
  return out;
}

// The content types of [Content_Types].xml: by part name and by extension, compared without
// ASCII case as the packaging conventions compare them.
class ContentTypes {
 public:
  ContentTypes(ZipPackage& package, const DocxPartLimits& limits) {
    constexpr std::string_view kName = "[Content_Types].xml";
    ForEachElement(kName, package.Read(kName), limits, [&](std::string_view local, const auto& a) {
      if (local == "Default") {
        by_extension_.emplace(AsciiLower(Attribute(a, "Extension")), Attribute(a, "ContentType"));
      } else if (local == "Override") {
        std::string part = Attribute(a, "PartName");
        if (!part.empty() && part.front() == '/') part.erase(0, 1);
        by_part_.emplace(AsciiLower(ResolveRelationshipTarget("", part)),
                         Attribute(a, "ContentType"));
      }
    });
  }

  std::string Of(std::string_view part) const {
    if (const auto found = by_part_.find(AsciiLower(part)); found != by_part_.end()) {
      return found->second;
    }
    const size_t dot = part.rfind('.');
    const size_t slash = part.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
      return {};
    const auto found = by_extension_.find(AsciiLower(part.substr(dot + 1)));
    return found == by_extension_.end() ? std::string() : found->second;
  }

 private:
  std::unordered_map<std::string, std::string> by_part_, by_extension_;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a part shown to the user is called: its name, with controls kept out.
std::string Shown(std::string_view name) {
  std::string out;
  for (const char c : name.substr(0, 200)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return out;
}

}  // namespace

std::string ResolveRelationshipTarget(std::string_view source, std::string_view target) {
  std::string decoded;
  for (size_t k = 0; k < target.size(); ++k) {
    if (target[k] == '%' && k + 2 < target.size() && HexDigit(target[k + 1]) >= 0 &&
        HexDigit(target[k + 2]) >= 0) {
      decoded += static_cast<char>(HexDigit(target[k + 1]) * 16 + HexDigit(target[k + 2]));
      k += 2;
    } else {
      decoded += target[k];
    }
  }
  std::string path;
  if (decoded.empty() || decoded.front() != '/') {
    const size_t slash = source.rfind('/');
    if (slash != std::string_view::npos) path = std::string(source.substr(0, slash + 1));
  }
  path += decoded;
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(from, slash - from);
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

DocxParts FindDocxParts(ZipPackage& package, const DocxPartLimits& limits) {
  const ContentTypes types(package, limits);
  std::string main;
  for (const Relationship& relationship : ReadRelationships(package, "", limits)) {
    if (!relationship.external && docx::RelationshipKind(relationship.type) == "officeDocument") {
      main = ResolveRelationshipTarget("", relationship.target);
      break;
    }
  }
  if (main.empty()) {
    throw BridgeError("not a Word document: its relationships (_rels/.rels) name no main document");
  }
  const std::optional<size_t> main_entry = package.Find(main);
  if (!main_entry) {
    throw BridgeError("not a Word document: its main document " + Shown(main) +
                      " is not in the package");
  }
  const std::string main_type = types.Of(main);
  if (!docx::IsMainDocumentType(main_type)) {
    throw BridgeError("not a Word document: its main part " + Shown(main) + " is of the type \"" +
                      Shown(main_type) + "\"");
  }

  DocxParts parts;
  parts.text.push_back({main, *main_entry, "document"});
  std::unordered_set<size_t> seen{*main_entry};
  const std::vector<Relationship> related = ReadRelationships(package, main, limits);
  for (const std::string_view kind :
       {"styles", "header", "footer", "footnotes", "endnotes", "comments"}) {
    for (const Relationship& relationship : related) {
      if (relationship.external || docx::RelationshipKind(relationship.type) != kind) continue;
      const std::string name = ResolveRelationshipTarget(main, relationship.target);
      const std::optional<size_t> entry = name.empty() ? std::nullopt : package.Find(name);
      if (!entry) {
        throw BridgeError("the document's relationships name the " + std::string(kind) + " part " +
                          Shown(name.empty() ? relationship.target : name) +
                          ", which the package does not hold");
      }
      const std::string type = types.Of(name);
      if (type != docx::ContentTypeOf(kind)) {
        throw BridgeError(Shown(name) + " is related as the document's " + std::string(kind) +
                          " but [Content_Types].xml gives it the type \"" + Shown(type) + "\"");
      }
      if (!seen.insert(*entry).second) continue;
      if (kind == "styles") {
        if (!parts.styles) parts.styles = *entry;
      } else {
        parts.text.push_back({name, *entry, std::string(kind)});
      }
    }
  }
  return parts;
}

}  // namespace sorane
