#include "bridge/package_parts.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "bridge/bridge.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

// Pieces written side by side at most; past this many a package gains little.
constexpr size_t kMostThreads = 8;

}  // namespace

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

std::string PackageParts::Build(const Version& version, const Pieces& pieces,
                                Compression compression, std::vector<size_t>* written) const {
  if (!package_) return {};
  std::vector<size_t> todo;
  for (size_t k = 0; k < parts_.size(); ++k) {
    if (version(k) != parts_[k].written_version) todo.push_back(k);
  }
  if (todo.empty()) return package_->bytes();
  struct Task {
    size_t part;  // into `todo`
    Piece write;
    DeflatedEntry made;
  };
  std::vector<Task> tasks;
  std::vector<size_t> piece_count(todo.size());
  for (size_t k = 0; k < todo.size(); ++k) {
    const size_t before = tasks.size();
    for (Piece& piece : pieces(todo[k])) tasks.push_back({k, std::move(piece), {}});
    piece_count[k] = tasks.size() - before;
  }
  const size_t threads = std::min<size_t>(
      {tasks.size(), std::max<size_t>(std::thread::hardware_concurrency(), 1), kMostThreads});
  // With fewer pieces than threads, the cores left over deflate the blocks of the long ones;
  // else each piece is deflated on the thread that writes it.
  const Deflater::Threads deflating =
      tasks.size() < kMostThreads ? Deflater::kOwnThreads : Deflater::kCallingThread;
  std::atomic<size_t> next{0};
  std::mutex failed;
  std::exception_ptr failure;
  const auto work = [&] {
    for (size_t k; (k = next++) < tasks.size();) {
      try {
        Task& task = tasks[k];
        Deflater deflater(compression,
                          piece_count[task.part] == 1 ? Deflater::kEntry : Deflater::kPiece,
                          deflating);
        task.write(deflater);
        task.made = deflater.Finish();
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failed);
        if (!failure) failure = std::current_exception();
        next = tasks.size();
      }
    }
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
  // A part's pieces, in their order whatever thread made them, joined as its one entry.
  std::vector<std::vector<DeflatedEntry>> made(todo.size());
  for (Task& task : tasks) made[task.part].push_back(std::move(task.made));
  std::vector<std::pair<size_t, DeflatedEntry>> replaced;
  replaced.reserve(todo.size());
  for (size_t k = 0; k < todo.size(); ++k) {
    replaced.emplace_back(parts_[todo[k]].entry, made[k].size() == 1
                                                     ? std::move(made[k].front())
                                                     : Deflater::Join(std::move(made[k])));
  }
  if (written) *written = todo;
  return package_->Rewrite(std::move(replaced));
}

namespace {

PackageParts::Pieces OnePieceEach(const PackageParts::Render& render) {
  return [&render](size_t part) {
    return std::vector<PackageParts::Piece>{
        [&render, part](Deflater& deflater) { render(part, deflater); }};
  };
}

}  // namespace

std::string PackageParts::Build(const Version& version, const Render& render,
                                Compression compression, std::vector<size_t>* written) const {
  return Build(version, OnePieceEach(render), compression, written);
}

void PackageParts::Save(const std::filesystem::path& path, const Version& version,
                        const Pieces& pieces, Compression compression) {
  std::vector<size_t> written;
  std::string package = Build(version, pieces, compression, &written);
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

void PackageParts::Save(const std::filesystem::path& path, const Version& version,
                        const Render& render, Compression compression) {
  Save(path, version, OnePieceEach(render), compression);
}

}  // namespace sorane
