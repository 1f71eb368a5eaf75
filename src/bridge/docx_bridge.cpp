#include "bridge/docx_bridge.h"

#include <utility>

#include "bridge/ruby_hand_over.h"
#include "reading/text.h"

namespace sorane {

DocxBridge::DocxBridge() = default;
DocxBridge::~DocxBridge() = default;
DocxBridge::DocxBridge(DocxBridge&&) noexcept = default;
DocxBridge& DocxBridge::operator=(DocxBridge&&) noexcept = default;

void DocxBridge::Open(std::string bytes, const DocxLimits& limits) {
  Open(ZipPackage(std::move(bytes), limits), limits);
}

void DocxBridge::Open(ZipPackage opened, const DocxLimits& limits) {
  auto package = std::make_unique<ZipPackage>(std::move(opened));
  if (!package->Has("[Content_Types].xml")) {
    throw BridgeError("not a Word document: it has no [Content_Types].xml");
  }
  const DocxParts found = FindDocxParts(*package, limits.part);
  DocxStyles styles;
  if (found.styles) {
    const std::string& name = package->names()[*found.styles];
    try {
      styles =
          DocxStyles(package->Read(*found.styles), limits.part.max_elements, limits.part.max_depth);
    } catch (const BridgeError& error) {
      throw BridgeError(name + " " + error.what());
    }
  }
  std::vector<DocxPart> parts;
  std::vector<std::pair<size_t, size_t>> places;  // each part's entry and items
  for (const DocxTextPart& where : found.text) {
    try {
      parts.emplace_back(package->Read(where.entry), limits.part);
      places.emplace_back(where.entry, parts.back().item_count());
    } catch (const BridgeError& error) {
      throw BridgeError(where.name + " " + error.what());
    }
  }
  package_ = PackageParts(std::move(package), "document");
  for (const auto& [entry, items] : places) package_.Add(entry, items);
  styles_ = std::move(styles);
  parts_ = std::move(parts);
  skipped_.clear();
}

std::string DocxBridge::frontAppli() { return kToolName; }

int32_t DocxBridge::getselectclass() { return ItemCountOf(package_.item_count()); }

std::string DocxBridge::getselectcontents(int32_t item) {
  const PackageParts::Place at = package_.PlaceOf(item);
  return parts_[at.part].Text(at.index);
}

void DocxBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  const PackageParts::Place at = package_.PlaceOf(item);
  DocxPart& part = parts_[at.part];
  const std::vector<NewRuby> checked = CheckRubySpans(item, part.Length(at.index), rubies);
  const std::vector<DocxSkip> skips = part.SetRuby(at.index, checked, overwrite, styles_);
  if (!skips.empty()) {
    const std::u32string text = ToU32WellFormed(part.Text(at.index));
    for (const DocxSkip& skip : skips) {
      skipped_.push_back(
          {item, skip.begin, skip.end,
           ToUtf8(std::u32string_view(text).substr(skip.begin, skip.end - skip.begin)),
           skip.reason});
    }
  }
}

bool DocxBridge::Activate() { return is_open(); }

NotatedLine DocxBridge::ItemRuby(int32_t item) const {
  const PackageParts::Place at = package_.PlaceOf(item);
  const DocxPart& part = parts_[at.part];
  NotatedLine line;
  line.text = ToU32WellFormed(part.Text(at.index));
  for (DocxRuby& ruby : part.Rubies(at.index)) {
    line.rubies.push_back({ruby.begin, ruby.end, std::move(ruby.reading), false});
  }
  return line;
}

size_t DocxBridge::PartOf(int32_t item) const { return package_.PlaceOf(item).part; }

PackageParts::Version DocxBridge::Versions() const {
  return [this](size_t part) { return parts_[part].version(); };
}

PackageParts::Pieces DocxBridge::Pieces() const {
  return [this](size_t part) {
    std::vector<PackageParts::Piece> pieces;
    for (auto& piece : parts_[part].RenderPieces()) {
      pieces.push_back([piece = std::move(piece)](Deflater& deflater) {
        piece([&](std::string_view bytes) { deflater.Put(bytes); });
      });
    }
    return pieces;
  };
}

bool DocxBridge::changed() const { return package_.changed(Versions()); }

// The markup of ruby is some twenty times the text it covers and compresses well at any level:
// the fast one takes a third of the time.
std::string DocxBridge::Package() const {
  return package_.Build(Versions(), Pieces(), Compression::kFast);
}

void DocxBridge::Save(const std::filesystem::path& path) {
  package_.Save(path, Versions(), Pieces(), Compression::kFast);
}

}  // namespace sorane
