// A document package as a zip archive (IDML, and the other zip-based formats): checked when
// opened, its entries found by name and read with bounds, and written back with some entries
// replaced and every other one copied as its compressed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/atomic_file.h"

struct zip;

namespace sorane {

// Bounds on what a package may make the tool hold in memory; checked before anything is
// inflated.
struct ZipLimits {
  uint64_t max_package_size = kMaxDocumentBytes;  // the package itself, as a document
  uint64_t max_entry_size = uint64_t{128} << 20;  // one entry read, uncompressed
  uint64_t max_read_size = uint64_t{256} << 20;   // all entries read, uncompressed
  uint64_t max_entries = 100000;
};

// An entry's new contents, compressed with deflate: what Rewrite writes in its place.
struct DeflatedEntry {
  std::string bytes;  // raw deflate
  uint64_t size = 0;  // uncompressed
  uint32_t crc = 0;
};

// Deflates `contents` at zlib's default level. Throws BridgeError when zlib fails.
DeflatedEntry Deflate(std::string_view contents);

// How hard Deflater works: zlib's default level, or a fast one (level 3, which matches greedily:
// a third of the time on markup this tool writes, the output a third larger).
enum class Compression : uint8_t { kDefault, kFast };

// Deflates an entry handed over in pieces, as it is made, so that it is never held whole
// uncompressed. An entry of up to kBlock bytes is one deflate stream; a longer one is deflated
// in blocks of kBlock, each block primed with the 32 KiB before it and ended on a byte boundary,
// so that the blocks joined are one deflate stream (as pigz makes them): side by side on a few
// threads of the deflater's own, or one after another on the calling thread when the caller
// keeps the cores busy already. The bytes depend only on the entry, never on the threads.
//
// A deflater of kind kPiece deflates instead one piece of an entry whose pieces are made apart
// from each other, say on several threads at once: the same way, but ended on a byte boundary
// without ending the deflate stream, so that Join makes of the pieces, in order, the entry's one
// deflate stream. A piece begins with no history of the one before it: a piece of 1 MiB of
// markup comes out about 1% larger than it would inside one stream.
class Deflater {
 public:
  static constexpr size_t kBlock = 256 * 1024;
  enum Kind : uint8_t { kEntry, kPiece };
  enum Threads : uint8_t { kOwnThreads, kCallingThread };

  explicit Deflater(Compression compression = Compression::kDefault, Kind kind = kEntry,
                    Threads threads = kOwnThreads);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Takes the next piece. Throws BridgeError when zlib fails.
  void Put(std::string_view piece);
  // The entry, or the piece; nothing may be put after it. Throws BridgeError when zlib fails.
  DeflatedEntry Finish();

  // The entry whose pieces, in order, are `pieces` (each the Finish of a kPiece deflater).
  static DeflatedEntry Join(std::vector<DeflatedEntry> pieces);

 private:
  struct Block;
  struct Workers;
  void Send();
  void Collect(bool all);

  int level_;
  Kind kind_;
  Threads threads_;
  std::string block_;  // the block being gathered
  std::string tail_;   // the last 32 KiB of the block sent before it
  std::unique_ptr<Workers> workers_;
  DeflatedEntry out_;
};

// Holds the package's bytes and reads entries from them; nothing touches the disk.
class ZipPackage {
 public:
  // Opens a package from its bytes. Throws BridgeError (the message says what is wrong, for
  // the user) when the bytes are no zip archive or a damaged one, when an entry's name is
  // absolute, holds ".." or a backslash, or names the same file as another entry once
  // unpacked ("./a" and "a", "a//b" and "a/b", names that differ only in ASCII case), or when
  // the package is over the limits.
  explicit ZipPackage(std::string bytes, const ZipLimits& limits = {});
  ~ZipPackage();
  ZipPackage(ZipPackage&&) noexcept;
  ZipPackage& operator=(ZipPackage&&) noexcept;

  const std::string& bytes() const { return *bytes_; }
  // Gives up the package's bytes, for a reader that opens them in its own way; the package is
  // closed after it.
  std::string TakeBytes() &&;
  // Entry names as stored, in the archive's order.
  const std::vector<std::string>& names() const { return names_; }
  // The entry a name refers to ("./Stories/a.xml" finds "Stories/a.xml"), in constant time.
  std::optional<size_t> Find(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name).has_value(); }
  // Why the package does not begin with an entry "mimetype", stored uncompressed, first in the
  // archive and in its bytes, holding `media_type` (as IDML, OpenDocument and EPUB packages
  // begin); empty when it does.
  std::string MediaTypeProblem(std::string_view media_type);

  // The uncompressed bytes of an entry. Throws BridgeError when it is missing, encrypted,
  // compressed in a way this tool cannot read, damaged (its checksum or size does not match),
  // or larger than the limits allow, counting what was read before.
  std::string Read(std::string_view name);
  std::string Read(size_t index);

  // The package with entries replaced (entry index and its new contents); every other entry
  // is copied as its compressed bytes, in the same order. Throws BridgeError when the archive
  // cannot be written.
  std::string Rewrite(std::vector<std::pair<size_t, DeflatedEntry>> replaced) const;

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };

  std::unique_ptr<std::string> bytes_;  // libzip reads from here: the address must not move
  std::unique_ptr<zip, Closer> zip_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, size_t> by_name_;  // by the name's normal form
  ZipLimits limits_;
  uint64_t read_so_far_ = 0;
};

}  // namespace sorane
