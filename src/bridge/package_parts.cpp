#include "bridge/package_parts.h"

#include <algorithm>
#include <utility>

#include "bridge/bridge.h"
#include "store/atomic_file.h"

namespace sorane {

PackageParts::PackageParts(std::unique_ptr<ZipPackage> package, std::string holder)
    : package_(std::move(package)), holder_(std::move(holder)) {}

void PackageParts::Add(size_t entry, size_t items) {
  parts_.push_back({entry, items_, 0});
  items_ += items;
}

PackageParts::Place PackageParts::PlaceOf(int32_t item) const {
  if (item < 1 || static_cast<size_t>(item) > items_) {
    throw BridgeError("the " + holder_ + " has no item " + std::to_string(item) + " (it has " +
                      std::to_string(items_) + ")");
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

bool PackageParts::changed(const Version& version) const {
  for (size_t k = 0; k < parts_.size(); ++k) {
    if (version(k) != parts_[k].written_version) return true;
  }
  return false;
}

std::string PackageParts::Build(const Version& version, const Render& render,
                                Compression compression, std::vector<size_t>* written) const {
  if (!package_) return {};
  std::vector<std::pair<size_t, DeflatedEntry>> replaced;
  for (size_t k = 0; k < parts_.size(); ++k) {
    if (version(k) == parts_[k].written_version) continue;
    // Each part is deflated as it is rendered, so that none is ever held whole uncompressed.
    Deflater deflater(compression);
    render(k, deflater);
    replaced.emplace_back(parts_[k].entry, deflater.Finish());
    if (written) written->push_back(k);
  }
  if (replaced.empty()) return package_->bytes();
  return package_->Rewrite(std::move(replaced));
}

void PackageParts::Save(const std::filesystem::path& path, const Version& version,
                        const Render& render, Compression compression) {
  std::vector<size_t> written;
  std::string package = Build(version, render, compression, &written);
  if (const Result<void> saved = WriteFileAtomically(path, package); !saved) {
    throw BridgeError(saved.description());
  }
  if (written.empty()) return;
  // The package's own bytes, just written: no bounds beyond what it already is.
  ZipLimits unbounded;
  unbounded.max_package_size = unbounded.max_entry_size = unbounded.max_read_size =
      unbounded.max_entries = UINT64_MAX;
  package_ = std::make_unique<ZipPackage>(std::move(package), unbounded);
  for (const size_t k : written) parts_[k].written_version = version(k);
}

}  // namespace sorane
