#include "bridge/epub_bridge.h"

#include <algorithm>
#include <utility>

#include "bridge/ruby_hand_over.h"
#include "reading/text.h"
#include "store/atomic_file.h"

namespace sorane {

struct EpubBridge::Document {
  std::string name;  // the entry, "OEBPS/text/ch01.xhtml"
  size_t entry = 0;  // its index in the package
  XhtmlDocument xhtml;
  size_t first_item = 0;         // the item of its first block, from 0
  uint64_t written_version = 0;  // the document's version that the package held holds
};

EpubBridge::EpubBridge() = default;
EpubBridge::~EpubBridge() = default;
EpubBridge::EpubBridge(EpubBridge&&) noexcept = default;
EpubBridge& EpubBridge::operator=(EpubBridge&&) noexcept = default;

void EpubBridge::Open(std::string bytes, const EpubLimits& limits) {
  auto package = std::make_unique<EpubPackage>(std::move(bytes), limits);
  const EpubSpine spine = package->ReadSpine();
  std::vector<Document> documents;
  documents.reserve(spine.documents.size());
  size_t items = 0;
  for (const EpubContentDocument& found : spine.documents) {
    try {
      XhtmlDocument xhtml(package->Read(found.entry), limits.document);
      const size_t count = xhtml.item_count();
      documents.push_back({found.name, found.entry, std::move(xhtml), items, 0});
      items += count;
    } catch (const BridgeError& error) {
      throw BridgeError(found.name + " " + error.what());
    }
  }
  package_ = std::move(package);
  documents_ = std::move(documents);
  item_count_ = items;
  skipped_.clear();
}

void EpubBridge::OpenFile(const std::filesystem::path& path, const EpubLimits& limits) {
  const size_t bound = static_cast<size_t>(std::min<uint64_t>(limits.max_package_size, SIZE_MAX));
  Result<std::string> bytes = ReadWholeFile(path, bound);
  if (!bytes) throw BridgeError(bytes.description());
  try {
    Open(*std::move(bytes), limits);
  } catch (const BridgeError& failure) {
    throw BridgeError(path.string() + ": " + failure.what());
  }
}

std::string EpubBridge::frontAppli() { return kToolName; }

std::string EpubBridge::getselectclass() { return std::to_string(item_count_); }

EpubBridge::Place EpubBridge::PlaceOf(int32_t item) const {
  if (item < 1 || static_cast<size_t>(item) > item_count_) {
    throw BridgeError("the publication has no item " + std::to_string(item) + " (it has " +
                      std::to_string(item_count_) + ")");
  }
  const size_t index = static_cast<size_t>(item) - 1;
  // The last document whose first item is at or before this one: a document without items
  // shares its first item with the one after it.
  const auto after = std::upper_bound(
      documents_.begin(), documents_.end(), index,
      [](size_t at, const Document& document) { return at < document.first_item; });
  const auto document = after - 1;
  return {static_cast<size_t>(document - documents_.begin()), index - document->first_item};
}

std::string EpubBridge::getselectcontents(int32_t item) {
  const Place at = PlaceOf(item);
  return documents_[at.document].xhtml.Text(at.item);
}

void EpubBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  const Place at = PlaceOf(item);
  XhtmlDocument& xhtml = documents_[at.document].xhtml;
  const std::vector<NewRuby> checked = CheckRubySpans(item, xhtml.Length(at.item), rubies);
  const std::vector<XhtmlSkip> skips = xhtml.SetRuby(at.item, checked, overwrite);
  if (skips.empty()) return;
  const std::u32string text = ToU32WellFormed(xhtml.Text(at.item));
  for (const XhtmlSkip& skip : skips) {
    skipped_.push_back({item, skip.begin, skip.end,
                        ToUtf8(std::u32string_view(text).substr(skip.begin, skip.end - skip.begin)),
                        skip.reason});
  }
}

bool EpubBridge::Activate() { return is_open(); }

NotatedLine EpubBridge::ItemRuby(int32_t item) const {
  const Place at = PlaceOf(item);
  const XhtmlDocument& xhtml = documents_[at.document].xhtml;
  NotatedLine line;
  line.text = ToU32WellFormed(xhtml.Text(at.item));
  for (XhtmlRuby& ruby : xhtml.Rubies(at.item)) {
    line.rubies.push_back({ruby.begin, ruby.end, std::move(ruby.reading), false});
  }
  return line;
}

size_t EpubBridge::PartOf(int32_t item) const { return PlaceOf(item).document; }

std::vector<std::string> EpubBridge::DocumentNames() const {
  std::vector<std::string> names;
  for (const Document& document : documents_) names.push_back(document.name);
  return names;
}

bool EpubBridge::changed() const {
  return std::any_of(documents_.begin(), documents_.end(), [](const Document& document) {
    return document.xhtml.version() != document.written_version;
  });
}

std::string EpubBridge::Build(std::vector<size_t>* written) const {
  if (!package_) return {};
  std::vector<std::pair<size_t, DeflatedEntry>> replaced;
  for (size_t d = 0; d < documents_.size(); ++d) {
    const Document& document = documents_[d];
    if (document.xhtml.version() == document.written_version) continue;
    // Each document is deflated as soon as it is made, so that only one is held twice.
    const std::string bytes = document.xhtml.Render();
    if (written) written->push_back(d);
    if (bytes == document.xhtml.bytes() && document.written_version == 0) continue;
    replaced.emplace_back(document.entry, Deflate(bytes));
  }
  if (replaced.empty()) return package_->bytes();
  return package_->Rewrite(std::move(replaced));
}

std::string EpubBridge::Package() const { return Build(nullptr); }

void EpubBridge::Save(const std::filesystem::path& path) {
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
  package_ = std::make_unique<EpubPackage>(std::move(package), unbounded);
  for (const size_t d : written) documents_[d].written_version = documents_[d].xhtml.version();
}

}  // namespace sorane
