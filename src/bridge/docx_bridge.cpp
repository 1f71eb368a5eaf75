#include "bridge/docx_bridge.h"

#include <algorithm>
#include <utility>

#include "bridge/ruby_hand_over.h"
#include "reading/text.h"
#include "store/atomic_file.h"

namespace sorane {

struct DocxBridge::Part {
  DocxTextPart where;
  DocxPart part;
  size_t first_item = 0;         // the item of its first paragraph, from 0
  uint64_t written_version = 0;  // the part's version that the package held holds
};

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
      styles = DocxStyles(package->Read(*found.styles), limits.part.max_elements,
                          limits.part.max_depth);
    } catch (const BridgeError& error) {
      throw BridgeError(name + " " + error.what());
    }
  }
  std::vector<Part> parts;
  size_t items = 0;
  for (const DocxTextPart& where : found.text) {
    try {
      DocxPart part(package->Read(where.entry), limits.part);
      const size_t count = part.item_count();
      parts.push_back({where, std::move(part), items, 0});
      items += count;
    } catch (const BridgeError& error) {
      throw BridgeError(where.name + " " + error.what());
    }
  }
  package_ = std::move(package);
  styles_ = std::move(styles);
  parts_ = std::move(parts);
  item_count_ = items;
  skipped_.clear();
}

std::string DocxBridge::frontAppli() { return kToolName; }

std::string DocxBridge::getselectclass() { return std::to_string(item_count_); }

DocxBridge::Place DocxBridge::PlaceOf(int32_t item) const {
  if (item < 1 || static_cast<size_t>(item) > item_count_) {
    throw BridgeError("the document has no item " + std::to_string(item) + " (it has " +
                      std::to_string(item_count_) + ")");
  }
  const size_t index = static_cast<size_t>(item) - 1;
  // The last part whose first item is at or before this one: a part without paragraphs shares
  // its first item with the part after it.
  const auto after =
      std::upper_bound(parts_.begin(), parts_.end(), index,
                       [](size_t at, const Part& part) { return at < part.first_item; });
  const auto part = after - 1;
  return {static_cast<size_t>(part - parts_.begin()), index - part->first_item};
}

std::string DocxBridge::getselectcontents(int32_t item) {
  const Place at = PlaceOf(item);
  return parts_[at.part].part.Text(at.item);
}

void DocxBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  const Place at = PlaceOf(item);
  DocxPart& part = parts_[at.part].part;
  const std::vector<NewRuby> checked = CheckRubySpans(item, part.Length(at.item), rubies);
  const std::vector<DocxSkip> skips = part.SetRuby(at.item, checked, overwrite, styles_);
  if (!skips.empty()) {
    const std::u32string text = ToU32WellFormed(part.Text(at.item));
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
  const Place at = PlaceOf(item);
  const DocxPart& part = parts_[at.part].part;
  NotatedLine line;
  line.text = ToU32WellFormed(part.Text(at.item));
  for (DocxRuby& ruby : part.Rubies(at.item)) {
    line.rubies.push_back({ruby.begin, ruby.end, std::move(ruby.reading), false});
  }
  return line;
}

size_t DocxBridge::PartOf(int32_t item) const { return PlaceOf(item).part; }

bool DocxBridge::changed() const {
  return std::any_of(parts_.begin(), parts_.end(), [](const Part& part) {
    return part.part.version() != part.written_version;
  });
}

std::string DocxBridge::Build(std::vector<size_t>* written) const {
  if (!package_) return {};
  std::vector<std::pair<size_t, DeflatedEntry>> replaced;
  for (size_t k = 0; k < parts_.size(); ++k) {
    const Part& part = parts_[k];
    if (part.part.version() == part.written_version) continue;
    // Each part is deflated as it is made, so that none is ever held whole uncompressed. The
    // markup of ruby is some twenty times the text it covers and compresses well at any level:
    // the fast one takes a third of the time.
    Deflater deflater(Compression::kFast);
    part.part.RenderTo([&](std::string_view piece) { deflater.Put(piece); });
    if (written) written->push_back(k);
    replaced.emplace_back(part.where.entry, deflater.Finish());
  }
  if (replaced.empty()) return package_->bytes();
  return package_->Rewrite(std::move(replaced));
}

std::string DocxBridge::Package() const { return Build(nullptr); }

void DocxBridge::Save(const std::filesystem::path& path) {
  std::vector<size_t> written;
  std::string package = Build(&written);
  if (const Result<void> saved = WriteFileAtomically(path, package); !saved) {
    throw BridgeError(saved.description());
  }
  if (written.empty()) return;
  // The package's own bytes, just written: no bounds beyond what it already is.
  ZipLimits unbounded;
  unbounded.max_package_size = unbounded.max_entry_size = unbounded.max_read_size =
      unbounded.max_entries = UINT64_MAX;
  package_ = std::make_unique<ZipPackage>(std::move(package), unbounded);
  for (const size_t k : written) parts_[k].written_version = parts_[k].part.version();
}

}  // namespace sorane
