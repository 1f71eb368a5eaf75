#include "bridge/epub_package.h"

#include <unordered_map>
#include <unordered_set>

#include "bridge/bridge.h"
#include "bridge/xml_scanner.h"
#include "reading/text.h"

namespace sorane {
namespace {

constexpr std::string_view kContainerNamespace = "urn:oasis:names:tc:opendocument:xmlns:container";
constexpr std::string_view kOpfNamespace = "http://www.idpf.org/2007/opf";
constexpr std::string_view kEncryptionNamespace = "http://www.w3.org/2001/04/xmlenc#";
constexpr std::string_view kPackageDocumentType = "application/oebps-package+xml";
constexpr std::string_view kXhtmlType = "application/xhtml+xml";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// An element's local name, when its namespace is `uri`; empty otherwise.
std::string_view LocalIn(const XmlScanner& scanner, const XmlNamespaceScope& namespaces,
                         std::string_view uri) {
  const std::string_view name = scanner.name();
  const size_t colon = name.find(':');
  const std::string_view prefix =
      colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  const std::optional<std::string_view> bound = namespaces.Resolve(prefix);
  if (!bound || *bound != uri) return {};
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The value of the attribute `name` (without a prefix) of the start tag, decoded.
std::optional<std::string> Attribute(const XmlScanner& scanner, std::string_view name) {
  XmlAttributeReader reader(scanner.span());
  XmlAttribute attribute;
  while (reader.Next(attribute)) {
    if (attribute.name == name) return ToUtf8(DecodeXmlAttribute(attribute.value));
  }
  return std::nullopt;
}

// Calls `fn(local name)` for each start tag in namespace `uri` of `document` (named `what` in
// errors), with the scanner on it.
template <class Fn>
void ForEachStartTag(std::string_view document, const std::string& what, std::string_view uri,
                     Fn&& fn) {
  XmlScanLimits limits;
  limits.allow_doctype = true;
  XmlScanner scanner(document, limits);
  XmlNamespaceScope namespaces;
  while (true) {
    switch (scanner.Next()) {
      case XmlPiece::kStartTag:
        namespaces.Enter(scanner);
        if (const std::string_view local = LocalIn(scanner, namespaces, uri); !local.empty()) {
          fn(local, scanner);
        }
        break;
      case XmlPiece::kEndTag:
        namespaces.Leave(scanner);
        break;
      case XmlPiece::kError:
        throw BridgeError(what + " " + scanner.error().message);
      case XmlPiece::kEnd:
        return;
      default:
        break;
    }
  }
}

bool HasToken(std::string_view list, std::string_view token) {
  size_t from = 0;
  while (from < list.size()) {
    while (from < list.size() &&
           (list[from] == ' ' || list[from] == '\t' || list[from] == '\n' || list[from] == '\r')) {
      ++from;
    }
    size_t end = from;
    while (end < list.size() && list[end] != ' ' && list[end] != '\t' && list[end] != '\n' &&
           list[end] != '\r') {
      ++end;
    }
    if (list.substr(from, end - from) == token) return true;
    from = end;
  }
  return false;
}

}  // namespace

std::optional<std::string> ResolveEpubHref(std::string_view base, std::string_view href) {
  href = href.substr(0, href.find('#'));
  href = href.substr(0, href.find('?'));
  if (href.empty() || href.substr(0, 2) == "//") return std::nullopt;
  // A scheme: letters, digits, "+-." before the first ":", ahead of any "/".
  if (const size_t colon = href.find(':');
      colon != std::string_view::npos && colon < href.find('/') && colon > 0) {
    bool scheme = (href[0] >= 'a' && href[0] <= 'z') || (href[0] >= 'A' && href[0] <= 'Z');
    for (size_t k = 1; k < colon && scheme; ++k) scheme = IsSchemeChar(href[k]);
    if (scheme) return std::nullopt;
  }
  std::string path;
  if (href.front() != '/') {
    const size_t slash = base.rfind('/');
    if (slash != std::string_view::npos) path = base.substr(0, slash + 1);
  }
  path += href;
  std::vector<std::string> parts;
  size_t from = 0;
  bool folder = false;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    const std::string_view part = std::string_view(path).substr(from, slash - from);
    folder = part.empty() || part == "." || part == "..";
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      std::string decoded;
      for (size_t k = 0; k < part.size(); ++k) {
        if (part[k] != '%') {
          decoded += part[k];
          continue;
        }
        if (k + 2 >= part.size()) return std::nullopt;
        const int high = HexDigit(part[k + 1]), low = HexDigit(part[k + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        k += 2;
      }
      if (decoded.find('\0') != std::string::npos) return std::nullopt;
      parts.push_back(std::move(decoded));
    }
    from = slash + 1;
  }
  if (parts.empty() || folder) return std::nullopt;
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  if (!IsWellFormedUtf8(out)) return std::nullopt;
  return out;
}

EpubPackage::EpubPackage(std::string bytes, const ZipLimits& limits)
    : EpubPackage(ZipPackage(std::move(bytes), limits)) {}

EpubPackage::EpubPackage(ZipPackage zip) : ZipPackage(std::move(zip)) {
  if (const std::string problem = MediaTypeProblem(kEpubMediaType); !problem.empty()) {
    throw BridgeError("not an EPUB publication: " + problem);
  }
}

EpubSpine EpubPackage::ReadSpine() {
  static const std::string kContainer = "META-INF/container.xml";
  if (!Has(kContainer)) throw BridgeError("not an EPUB publication: it has no " + kContainer);
  EpubSpine spine;
  std::optional<std::string> root;
  ForEachStartTag(Read(kContainer), kContainer, kContainerNamespace,
                  [&](std::string_view local, const XmlScanner& scanner) {
                    if (root || local != "rootfile") return;
                    if (Attribute(scanner, "media-type") != kPackageDocumentType) return;
                    root = Attribute(scanner, "full-path");
                    if (!root) root = "";
                  });
  if (!root) throw BridgeError(kContainer + " names no package document");
  const std::optional<std::string> opf = ResolveEpubHref("", *root);
  if (!opf || !Has(*opf)) {
    throw BridgeError(kContainer + " names the package document \"" + *root +
                      "\", which the package does not hold");
  }
  spine.package_document = names()[*Find(*opf)];

  struct ManifestItem {
    std::string href, media_type, properties;
  };
  std::unordered_map<std::string, ManifestItem> manifest;
  std::vector<std::string> order;
  ForEachStartTag(Read(*opf), spine.package_document, kOpfNamespace,
                  [&](std::string_view local, const XmlScanner& scanner) {
                    if (local == "item") {
                      std::optional<std::string> id = Attribute(scanner, "id");
                      if (!id) return;
                      manifest.emplace(std::move(*id),
                                       ManifestItem{Attribute(scanner, "href").value_or(""),
                                                    Attribute(scanner, "media-type").value_or(""),
                                                    Attribute(scanner, "properties").value_or("")});
                    } else if (local == "itemref") {
                      order.push_back(Attribute(scanner, "idref").value_or(""));
                    }
                  });

  // Content documents that the publication's own encryption (not the zip's) makes unreadable.
  std::unordered_set<std::string> encrypted;
  static const std::string kEncryption = "META-INF/encryption.xml";
  if (Has(kEncryption)) {
    ForEachStartTag(Read(kEncryption), kEncryption, kEncryptionNamespace,
                    [&](std::string_view local, const XmlScanner& scanner) {
                      if (local != "CipherReference") return;
                      const std::optional<std::string> uri = Attribute(scanner, "URI");
                      if (!uri) return;
                      if (std::optional<std::string> name = ResolveEpubHref("", *uri)) {
                        if (const std::optional<size_t> entry = Find(*name)) {
                          encrypted.insert(names()[*entry]);
                        }
                      }
                    });
  }

  std::unordered_set<size_t> seen;
  for (const std::string& idref : order) {
    const auto found = manifest.find(idref);
    if (found == manifest.end()) {
      throw BridgeError(spine.package_document + ": the spine names the item \"" + idref +
                        "\", which the manifest does not list");
    }
    const ManifestItem& item = found->second;
    if (item.media_type != kXhtmlType || HasToken(item.properties, "nav")) continue;
    const std::optional<std::string> name = ResolveEpubHref(spine.package_document, item.href);
    if (!name) {
      throw BridgeError(spine.package_document + ": the spine names the content document \"" +
                        item.href + "\", outside the publication");
    }
    const std::optional<size_t> entry = Find(*name);
    if (!entry) {
      throw BridgeError(spine.package_document + ": the spine names the content document \"" +
                        item.href + "\", which the package does not hold");
    }
    if (encrypted.count(names()[*entry]) != 0) {
      throw BridgeError("the content document \"" + names()[*entry] +
                        "\" is encrypted (META-INF/encryption.xml): this tool cannot read it");
    }
    if (seen.insert(*entry).second) spine.documents.push_back({names()[*entry], *entry});
  }
  return spine;
}

}  // namespace sorane
