#include "bridge/epub_bridge.h"

#include <algorithm>
#include <utility>

#include "bridge/ruby_hand_over.h"
#include "reading/text.h"
#include "store/atomic_file.h"

namespace sorane {

EpubBridge::EpubBridge() = default;
EpubBridge::~EpubBridge() = default;
EpubBridge::EpubBridge(EpubBridge&&) noexcept = default;
EpubBridge& EpubBridge::operator=(EpubBridge&&) noexcept = default;

void EpubBridge::Open(std::string bytes, const EpubLimits& limits) {
  Open(ZipPackage(std::move(bytes), limits), limits);
}

void EpubBridge::Open(ZipPackage zip, const EpubLimits& limits) {
  auto package = std::make_unique<EpubPackage>(std::move(zip));
  const EpubSpine spine = package->ReadSpine();
  std::vector<XhtmlDocument> documents;
  std::vector<std::string> names;
  documents.reserve(spine.documents.size());
  for (const EpubContentDocument& found : spine.documents) {
    try {
      documents.emplace_back(package->Read(found.entry), limits.document);
      names.push_back(found.name);
    } catch (const BridgeError& error) {
      throw BridgeError(found.name + " " + error.what());
    }
  }
  package_ = PackageParts(std::move(package), "publication");
  for (size_t d = 0; d < documents.size(); ++d) {
    package_.Add(spine.documents[d].entry, documents[d].item_count());
  }
  documents_ = std::move(documents);
  names_ = std::move(names);
  skipped_.clear();
}

void EpubBridge::OpenFile(const std::filesystem::path& path, const EpubLimits& limits) {
  OpenPackageFileWith(path, limits.max_package_size,
                      [&](std::string bytes) { Open(std::move(bytes), limits); });
}

std::string EpubBridge::frontAppli() { return kToolName; }

int32_t EpubBridge::getselectclass() { return ItemCountOf(package_.item_count()); }

std::string EpubBridge::getselectcontents(int32_t item) {
  const PackageParts::Place at = package_.PlaceOf(item);
  return documents_[at.part].Text(at.index);
}

void EpubBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  const PackageParts::Place at = package_.PlaceOf(item);
  XhtmlDocument& xhtml = documents_[at.part];
  const std::vector<NewRuby> checked = CheckRubySpans(item, xhtml.Length(at.index), rubies);
  const std::vector<XhtmlSkip> skips = xhtml.SetRuby(at.index, checked, overwrite);
  if (skips.empty()) return;
  const std::u32string text = ToU32WellFormed(xhtml.Text(at.index));
  for (const XhtmlSkip& skip : skips) {
    skipped_.push_back({item, skip.begin, skip.end,
                        ToUtf8(std::u32string_view(text).substr(skip.begin, skip.end - skip.begin)),
                        skip.reason});
  }
}

bool EpubBridge::Activate() { return is_open(); }

NotatedLine EpubBridge::ItemRuby(int32_t item) const {
  const PackageParts::Place at = package_.PlaceOf(item);
  const XhtmlDocument& xhtml = documents_[at.part];
  NotatedLine line;
  line.text = ToU32WellFormed(xhtml.Text(at.index));
  for (XhtmlRuby& ruby : xhtml.Rubies(at.index)) {
    line.rubies.push_back({ruby.begin, ruby.end, std::move(ruby.reading), false});
  }
  return line;
}

size_t EpubBridge::PartOf(int32_t item) const { return package_.PlaceOf(item).part; }

PackageParts::Version EpubBridge::Versions() const {
  return [this](size_t document) { return documents_[document].version(); };
}

PackageParts::Render EpubBridge::Renderer() const {
  return
      [this](size_t document, Deflater& deflater) { deflater.Put(documents_[document].Render()); };
}

bool EpubBridge::changed() const { return package_.changed(Versions()); }

std::string EpubBridge::Package() const {
  return package_.Build(Versions(), Renderer(), Compression::kDefault);
}

void EpubBridge::Save(const std::filesystem::path& path) {
  package_.Save(path, Versions(), Renderer(), Compression::kDefault);
}

}  // namespace sorane
