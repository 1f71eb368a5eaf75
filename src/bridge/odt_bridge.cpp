#include "bridge/odt_bridge.h"

#include <algorithm>
#include <utility>

#include "bridge/odt_names.h"
#include "bridge/ruby_hand_over.h"
#include "bridge/xml_scanner.h"
#include "reading/text.h"
#include "store/atomic_file.h"

namespace sorane {

using odt::ParagraphGroup;
using odt::PartKind;

namespace {

constexpr std::string_view kContentEntry = "content.xml";
constexpr std::string_view kStylesEntry = "styles.xml";
constexpr std::string_view kManifestEntry = "META-INF/manifest.xml";

// The element's namespace and local name where the scanner stands.
std::pair<std::string_view, std::string_view> NameOf(const XmlScanner& scanner,
                                                     const XmlNamespaceScope& namespaces) {
  const std::string_view name = scanner.name();
  const size_t colon = name.find(':');
  const std::string_view prefix = colon == std::string_view::npos ? "" : name.substr(0, colon);
  const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  return {namespaces.Resolve(prefix).value_or(std::string_view()), local};
}

// Whether the manifest says that parts are encrypted (a document saved with a password): their
// bytes are then no XML this tool could read or write.
bool ManifestSaysEncrypted(std::string_view manifest) {
  XmlScanner scanner(manifest);
  XmlNamespaceScope namespaces;
  while (true) {
    switch (scanner.Next()) {
      case XmlPiece::kStartTag: {
        namespaces.Enter(scanner);
        const auto [uri, local] = NameOf(scanner, namespaces);
        if (uri == odt::kManifestNamespace && local == "encryption-data") return true;
        break;
      }
      case XmlPiece::kEndTag:
        namespaces.Leave(scanner);
        break;
      case XmlPiece::kEnd:
      case XmlPiece::kError:
        return false;
      default:
        break;
    }
  }
}

// A name for the ruby style that no style of the parts has.
std::string FreeStyleName(const std::vector<const OdtPart*>& parts) {
  std::string name(odt::kRubyStyleStem);
  for (int n = 2;; ++n) {
    const bool taken = std::any_of(parts.begin(), parts.end(), [&](const OdtPart* part) {
      const std::vector<std::string>& names = part->stem_names();
      return std::find(names.begin(), names.end(), name) != names.end();
    });
    if (!taken) return name;
    name = std::string(odt::kRubyStyleStem) + std::to_string(n);
  }
}

}  // namespace

std::optional<std::string> FlatOpenDocumentMediaType(std::string_view head) {
  head = head.substr(0, kPackageHeadBytes);
  // Cut at the last whole character, so that the scanner takes the head as UTF-8.
  size_t size = head.size();
  for (size_t back = 0; back < 4 && size > 0 && !IsWellFormedUtf8(head.substr(0, size)); ++back) {
    --size;
  }
  XmlScanner scanner(head.substr(0, size));
  XmlNamespaceScope namespaces;
  while (true) {
    switch (scanner.Next()) {
      case XmlPiece::kComment:
      case XmlPiece::kProcessingInstruction:
        continue;
      case XmlPiece::kStartTag:
        break;
      default:
        return std::nullopt;
    }
    namespaces.Enter(scanner);
    const auto [uri, local] = NameOf(scanner, namespaces);
    if (uri != odt::kOfficeNamespace || local != "document") return std::nullopt;
    XmlAttributeReader reader(scanner.span());
    XmlAttribute attribute;
    while (reader.Next(attribute)) {
      const size_t colon = attribute.name.find(':');
      if (colon == std::string_view::npos || attribute.name.substr(colon + 1) != "mimetype" ||
          namespaces.Resolve(attribute.name.substr(0, colon)) != odt::kOfficeNamespace) {
        continue;
      }
      return ToUtf8(DecodeXmlAttribute(attribute.value));
    }
    return std::string();
  }
}

struct OdtBridge::Part {
  size_t entry = 0;  // its index in the package
  OdtPart part;
  size_t items = 0;  // how many items it holds
};

OdtBridge::OdtBridge() = default;
OdtBridge::~OdtBridge() = default;
OdtBridge::OdtBridge(OdtBridge&&) noexcept = default;
OdtBridge& OdtBridge::operator=(OdtBridge&&) noexcept = default;

void OdtBridge::Open(std::string bytes, const OdtLimits& limits) {
  std::unique_ptr<ZipPackage> zip;
  std::vector<Part> parts;
  if (const std::optional<std::string> flat_type = FlatOpenDocumentMediaType(bytes)) {
    if (bytes.size() > limits.max_read_size) {
      throw BridgeError("the document is larger than " + ByteSize(limits.max_read_size));
    }
    if (!IsOdtMediaType(*flat_type)) {
      throw BridgeError("not an OpenDocument text: its office:mimetype says \"" +
                        flat_type->substr(0, 80) + "\"");
    }
    try {
      parts.push_back({0, OdtPart(std::move(bytes), PartKind::kFlat, limits.part), 0});
    } catch (const BridgeError& error) {
      throw BridgeError(std::string("the document ") + error.what());
    }
  } else {
    zip = std::make_unique<ZipPackage>(std::move(bytes), limits);
    const std::optional<size_t> mimetype = zip->Find("mimetype");
    if (!mimetype) throw BridgeError("not an OpenDocument text: it has no \"mimetype\" entry");
    const std::string media_type = zip->Read(*mimetype);
    if (!IsOdtMediaType(media_type)) {
      throw BridgeError("not an OpenDocument text: its \"mimetype\" says \"" +
                        media_type.substr(0, 80) + "\"");
    }
    if (zip->Has(kManifestEntry) && ManifestSaysEncrypted(zip->Read(kManifestEntry))) {
      throw BridgeError(
          "the document is protected by a password (its parts are encrypted): save it without "
          "one first");
    }
    const std::optional<size_t> content = zip->Find(kContentEntry);
    if (!content) throw BridgeError("not an OpenDocument text: it has no content.xml");
    const auto add = [&](std::string_view name, size_t entry, PartKind kind) {
      std::string bytes = zip->Read(entry);
      try {
        parts.push_back({entry, OdtPart(std::move(bytes), kind, limits.part), 0});
      } catch (const BridgeError& error) {
        throw BridgeError(std::string(name) + " " + error.what());
      }
    };
    add(kContentEntry, *content, PartKind::kContent);
    if (const std::optional<size_t> styles = zip->Find(kStylesEntry)) {
      add(kStylesEntry, *styles, PartKind::kStyles);
    }
  }

  // The body's paragraphs, then the headers' and footers': content.xml holds the first,
  // styles.xml the others, a flat document both.
  std::vector<Item> items;
  for (const ParagraphGroup group : {ParagraphGroup::kBody, ParagraphGroup::kMasterPage}) {
    for (uint32_t p = 0; p < parts.size(); ++p) {
      for (const uint32_t paragraph : parts[p].part.Items(group)) {
        items.push_back({p, paragraph});
        ++parts[p].items;
      }
    }
  }
  std::vector<const OdtPart*> held;
  for (const Part& part : parts) held.push_back(&part.part);
  style_name_ = FreeStyleName(held);
  flat_ = zip == nullptr;
  package_ = flat_ ? PackageParts() : PackageParts(std::move(zip), "document");
  for (const Part& part : parts) {
    if (!flat_) package_.Add(part.entry, part.items);
  }
  flat_written_version_ = 0;
  parts_ = std::move(parts);
  items_ = std::move(items);
  skipped_.clear();
  open_ = true;
}

void OdtBridge::OpenFile(const std::filesystem::path& path, const OdtLimits& limits) {
  OpenPackageFileWith(path, limits.max_package_size,
                      [&](std::string bytes) { Open(std::move(bytes), limits); });
}

std::string OdtBridge::frontAppli() { return kToolName; }

int32_t OdtBridge::getselectclass() { return ItemCountOf(items_.size()); }

const OdtBridge::Item& OdtBridge::ItemAt(int32_t item) const {
  if (item < 1 || static_cast<size_t>(item) > items_.size()) {
    throw BridgeError("the document has no item " + std::to_string(item) + " (it has " +
                      std::to_string(items_.size()) + ")");
  }
  return items_[static_cast<size_t>(item) - 1];
}

std::string OdtBridge::getselectcontents(int32_t item) {
  const Item& at = ItemAt(item);
  return parts_[at.part].part.Text(at.paragraph);
}

void OdtBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  const Item& at = ItemAt(item);
  OdtPart& part = parts_[at.part].part;
  const std::vector<OdtSkip> skips = part.SetRuby(at.paragraph, item, rubies, overwrite);
  if (skips.empty()) return;
  const std::u32string text = ToU32WellFormed(part.Text(at.paragraph));
  for (const OdtSkip& skip : skips) {
    skipped_.push_back({item, skip.begin, skip.end,
                        ToUtf8(std::u32string_view(text).substr(skip.begin, skip.end - skip.begin)),
                        skip.reason});
  }
}

bool OdtBridge::Activate() { return open_; }

NotatedLine OdtBridge::ItemRuby(int32_t item) const {
  const Item& at = ItemAt(item);
  return parts_[at.part].part.Rubies(at.paragraph);
}

size_t OdtBridge::PartOf(int32_t item) const { return ItemAt(item).part; }

bool OdtBridge::changed() const {
  if (flat_) return open_ && parts_.front().part.version() != flat_written_version_;
  return package_.changed(Versions());
}

PackageParts::Version OdtBridge::Versions() const {
  return [this](size_t part) { return parts_[part].part.version(); };
}

PackageParts::Render OdtBridge::Renderer() const {
  return [this](size_t part, Deflater& deflater) {
    parts_[part].part.Render(style_name_, [&](std::string_view piece) { deflater.Put(piece); });
  };
}

// Parts repeat their markup: the fast level takes a third of the time of the default one.
std::string OdtBridge::Package() const {
  if (!open_) return {};
  if (!flat_) return package_.Build(Versions(), Renderer(), Compression::kFast);
  const OdtPart& part = parts_.front().part;
  return part.version() == 0 ? part.bytes() : part.Render(style_name_);
}

void OdtBridge::Save(const std::filesystem::path& path) {
  if (!flat_) {
    package_.Save(path, Versions(), Renderer(), Compression::kFast);
    return;
  }
  if (const Result<void> saved = WriteFileAtomically(path, Package()); !saved) {
    throw BridgeError(saved.description());
  }
  if (open_) flat_written_version_ = parts_.front().part.version();
}

}  // namespace sorane
