// What the package bridges share: the package read, the parts of it whose paragraphs are the
// items (IDML's stories, a Word document's XML parts), where each item lies, and the writing
// back of the parts that changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/zip_package.h"

namespace sorane {

class PackageParts {
 public:
  // Writes one piece of a part into `deflater`; a part is its pieces one after another.
  using Piece = std::function<void(Deflater& deflater)>;
  // The pieces part `part` is written in, in order: one, or for a long part several, cut where
  // the part and its changes alone decide, so that one part too keeps several cores busy.
  using Pieces = std::function<std::vector<Piece>(size_t part)>;
  // Writes part `part` anew into `deflater`: a part written in one piece.
  using Render = std::function<void(size_t part, Deflater& deflater)>;
  // The version of part `part` now: a part whose version is the one last written needs no
  // writing again.
  using Version = std::function<uint64_t(size_t part)>;

  // No package: no items.
  PackageParts() = default;
  // `holder` names what holds the items in messages ("package", "document").
  PackageParts(std::unique_ptr<ZipPackage> package, std::string holder);

  // Adds the next part, in item order: its entry and how many items it holds.
  void Add(size_t entry, size_t items);

  bool is_open() const { return package_ != nullptr; }
  size_t item_count() const { return items_; }

  // Where item `item` (from 1) lies: its part and its index there, from 0. Throws BridgeError
  // outside 1..count.
  struct Place {
    size_t part = 0;
    size_t index = 0;
  };
  Place PlaceOf(int32_t item) const;

  // True when a part's version is not the one last written.
  bool changed(const Version& version) const;
  // The package with every part whose version is not the one last written written anew (a
  // package read, when none is, byte for byte), every other entry copied as its compressed
  // bytes. `written` gets the parts written. Throws BridgeError when it cannot be built.
  // Each piece is deflated as it is written, so that no part is ever held whole uncompressed;
  // the pieces of all the parts are written side by side, up to eight at once, each on one
  // thread into a deflater of its own, and a part's pieces are joined as one deflate stream
  // (Deflater::Join). The bytes depend on the parts and where they are cut, never on threads.
  // Pitfall: pieces are written from several threads at once; what they share they may only
  // read.
  std::string Build(const Version& version, const Pieces& pieces, Compression compression,
                    std::vector<size_t>* written = nullptr) const;
  std::string Build(const Version& version, const Render& render, Compression compression,
                    std::vector<size_t>* written = nullptr) const;
  // Replaces `path` atomically with Build(); BridgeError (old file intact) on failure. The
  // package written becomes the one held, so that a later Save renders again only the parts
  // changed since.
  void Save(const std::filesystem::path& path, const Version& version, const Pieces& pieces,
            Compression compression);
  void Save(const std::filesystem::path& path, const Version& version, const Render& render,
            Compression compression);

 private:
  struct Part {
    size_t entry = 0;
    size_t first_item = 0;         // the item of its first paragraph, from 0
    uint64_t written_version = 0;  // its version that the package held holds
  };

  std::unique_ptr<ZipPackage> package_;
  std::string holder_;
  std::vector<Part> parts_;
  size_t items_ = 0;
};

}  // namespace sorane
