/*
 * Opens a zip archive held in memory as an IDML package, reads its entries within set limits, and
 * builds a new archive with some entries replaced. The constructor does all the checking of the
 * package's form and throws BridgeError on the first thing wrong, so an object that exists has a
 * checked list of names. Read uses the open archive zip_, which points into bytes_, so the two
 * must live and move together. Rewrite leaves both alone and works on a copy of the bytes, handing
 * new contents to libzip already compressed through ReadDeflated.
 */
#include "bridge/idml_package.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "bridge/bridge.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

// A name that stays inside the package wherever it is unpacked: relative, no "..", no
// backslash (read as a separator elsewhere), no drive letter, no NUL.
bool IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  // Catches a name such as "C:x", which has no slash in front but is not relative on a system with
  // drive letters.
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t from = 0;
  // Takes the name apart at each slash: "a/../b" gives "a", ".." and "b" and is refused at the
  // second part. Only a whole part counts, so "a..b" passes. After the last part `from` is one
  // past the size, which ends the loop.
  while (from <= name.size()) {
    size_t slash = name.find('/', from);
    if (slash == std::string_view::npos) slash = name.size();
    if (name.substr(from, slash - from) == "..") return false;
    from = slash + 1;
  }
  return true;
}

// Frees a libzip error when it goes out of scope.
struct ZipError {
  ZipError() { zip_error_init(&error); }
  ~ZipError() { zip_error_fini(&error); }
  ZipError(const ZipError&) = delete;
  ZipError& operator=(const ZipError&) = delete;
  zip_error_t error;
};

// An entry's new contents, deflated here rather than by libzip: libzip 1.7 compresses a
// replaced entry of an unchanged method at level 9 whatever level it is given, several
// times slower than the default level on the repetitive XML of a story with ruby. A source
// that states its data is deflated already is copied as it is.
struct DeflatedData {
  // The state of one libzip source: `size` and `crc` describe the contents before compression,
  // `read` is how far into `bytes` libzip has come, and `error` is what the source hands out when
  // asked.
  std::string bytes;  // raw deflate
  zip_uint64_t size = 0;
  uint32_t crc = 0;
  size_t read = 0;
  zip_error_t error;
};

// Compresses the contents in one go; null when zlib fails.
std::unique_ptr<DeflatedData> Deflate(const std::string& contents) {
  auto out = std::make_unique<DeflatedData>();
  zip_error_init(&out->error);
  z_stream stream{};
  // The negative window size asks for raw deflate without zlib's own header and checksum, which is
  // the form a zip entry holds.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return nullptr;
  }
  // deflateBound gives the most the output can need, so a single call with Z_FINISH can reach
  // Z_STREAM_END. Any other status means that the data is incomplete, and the result is thrown
  // away.
  out->bytes.resize(deflateBound(&stream, static_cast<uLong>(contents.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(contents.data()));
  stream.avail_in = static_cast<uInt>(contents.size());
  stream.next_out = reinterpret_cast<Bytef*>(out->bytes.data());
  stream.avail_out = static_cast<uInt>(out->bytes.size());
  const int status = deflate(&stream, Z_FINISH);
  out->bytes.resize(stream.total_out);
  out->bytes.shrink_to_fit();
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return nullptr;
  out->size = contents.size();
  // A zip entry's checksum is taken over the uncompressed contents, not over the deflated bytes.
  out->crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(contents.data()),
                                         static_cast<uInt>(contents.size())));
  return out;
}

// The callback through which libzip reads a DeflatedData. It answers one command at a time and
// returns -1 on failure, with the reason left in `error`.
zip_int64_t ReadDeflated(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  DeflatedData& d = *static_cast<DeflatedData*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      // Starting from 0 on every opening lets libzip read the data more than once.
      d.read = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // When all has been read this gives 0, which libzip takes as the end of the data.
      const size_t n = std::min<size_t>(static_cast<size_t>(length), d.bytes.size() - d.read);
      std::memcpy(data, d.bytes.data() + d.read, n);
      d.read += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &d.error);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      // Naming deflate as the method, along with both sizes and the checksum, is what makes libzip
      // take the bytes as already compressed. Without it they would be compressed a second time.
      stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD;
      stat->size = d.size;
      stat->comp_size = d.bytes.size();
      stat->comp_method = ZIP_CM_DEFLATE;
      stat->crc = d.crc;
      stat->encryption_method = ZIP_EM_NONE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&d.error, data, length);
    case ZIP_SOURCE_FREE:
      // libzip sends this when the last reference to the source goes, and the state must not be
      // touched afterwards.
      zip_error_fini(&d.error);
      delete &d;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // The -1 ends the variable argument list and must stay last.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

// The bytes live in a string of their own on the heap because the archive reads straight from
// them: moving the package moves only the pointer, and their address stays the same.
IdmlPackage::IdmlPackage(std::string bytes, const IdmlLimits& limits)
    : bytes_(std::make_unique<std::string>(std::move(bytes))), limits_(limits) {
  const std::string& data = *bytes_;
  if (data.size() > limits_.max_package_size) {
    throw BridgeError("the package is larger than " + ByteSize(limits_.max_package_size));
  }
  if (data.empty()) throw BridgeError("not an IDML package: it is not a zip archive");
  ZipError error;
  // The 0 tells libzip not to free the buffer, which belongs to bytes_.
  zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &error.error);
  if (source == nullptr) throw BridgeError("the package cannot be read: out of memory");
  zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error);
  if (zip_ == nullptr) {
    // A failed open does not take over the source, so it is freed here; after a successful one it
    // belongs to the archive.
    zip_source_free(source);
    if (zip_error_code_zip(&error.error) == ZIP_ER_NOZIP) {
      throw BridgeError("not an IDML package: it is not a zip archive");
    }
    if (zip_error_code_zip(&error.error) == ZIP_ER_EXISTS) {
      throw BridgeError("the package has two entries of the same name");
    }
    throw BridgeError(std::string("not an IDML package: the zip archive is damaged (") +
                      zip_error_strerror(&error.error) + ")");
  }
  // From here the destructor does not run on a throw: close by hand.
  try {
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    if (count <= 0) throw BridgeError("not an IDML package: the zip archive is empty");
    if (static_cast<uint64_t>(count) > limits_.max_entries) {
      throw BridgeError("the package has more than " + std::to_string(limits_.max_entries) +
                        " entries");
    }
    std::set<std::string_view> seen;
    names_.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
      // Raw names are the bytes as stored, without conversion. Rewrite looks names up with the
      // same flag, so a name from this list is found there too.
      const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (name == nullptr) throw BridgeError("the package has an entry without a name");
      names_.emplace_back(name);
    }
    // A separate loop, because `seen` holds views into the strings of names_: they may be taken
    // only once the list has stopped growing.
    for (const std::string& name : names_) {
      if (!IsSafeName(name)) {
        throw BridgeError("the package has an entry named \"" + name +
                          "\", outside the package (absolute, \"..\" or a backslash)");
      }
      if (!seen.insert(name).second) {
        throw BridgeError("the package has two entries of the same name, \"" + name + "\"");
      }
    }
    // Filled only if the first entry has the right name and can be looked up; the throw below
    // keeps an unfilled stat from being used.
    zip_stat_t stat;
    const bool mimetype_first = names_[0] == "mimetype" && zip_stat_index(zip_, 0, 0, &stat) == 0 &&
                                (stat.valid & ZIP_STAT_COMP_METHOD) != 0;
    if (!mimetype_first) {
      throw BridgeError("not an IDML package: its first entry is not \"mimetype\"");
    }
    // First in the central directory and first in the file too.
    if (data.size() < 38 || data.compare(0, 4, "PK\x03\x04") != 0 ||
        data.compare(30, 8, "mimetype") != 0 || data[26] != 8 || data[27] != 0) {
      throw BridgeError("not an IDML package: \"mimetype\" does not begin the archive");
    }
    if (stat.comp_method != ZIP_CM_STORE) {
      throw BridgeError("not an IDML package: \"mimetype\" is compressed, not stored");
    }
    // The comparison is exact, so even a line break after the media type is refused. These bytes
    // count towards max_read_size like those of a later Read.
    if (Read("mimetype") != kIdmlMediaType) {
      throw BridgeError("not an IDML package: \"mimetype\" does not say " +
                        std::string(kIdmlMediaType));
    }
  } catch (...) {
    zip_discard(zip_);
    throw;
  }
}

IdmlPackage::~IdmlPackage() {
  if (zip_ != nullptr) zip_discard(zip_);
}

// The other package's archive pointer becomes null, so that its destructor does not discard the
// archive a second time.
IdmlPackage::IdmlPackage(IdmlPackage&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      zip_(std::exchange(other.zip_, nullptr)),
      names_(std::move(other.names_)),
      limits_(other.limits_),
      read_so_far_(other.read_so_far_) {}

IdmlPackage& IdmlPackage::operator=(IdmlPackage&& other) noexcept {
  if (this != &other) {
    // The old archive must go before bytes_ is replaced, since it reads from the old bytes.
    if (zip_ != nullptr) zip_discard(zip_);
    bytes_ = std::move(other.bytes_);
    zip_ = std::exchange(other.zip_, nullptr);
    names_ = std::move(other.names_);
    limits_ = other.limits_;
    read_so_far_ = other.read_so_far_;
  }
  return *this;
}

bool IdmlPackage::Has(std::string_view name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

// Checks existence, encryption, method and both size limits before any memory is taken for the
// contents, so a header that claims a huge size costs nothing.
std::string IdmlPackage::Read(std::string_view name) {
  const std::string quoted = "\"" + std::string(name) + "\"";
  const auto found = std::find(names_.begin(), names_.end(), name);
  if (found == names_.end()) throw BridgeError("the package has no entry " + quoted);
  // The names were listed in index order, so a position in names_ is the entry's index in the
  // archive.
  const zip_uint64_t index = static_cast<zip_uint64_t>(found - names_.begin());
  zip_stat_t stat;
  if (zip_stat_index(zip_, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    throw BridgeError("the entry " + quoted + " cannot be read");
  }
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
    throw BridgeError("the entry " + quoted + " is encrypted");
  }
  if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 &&
      !zip_compression_method_supported(stat.comp_method, 0)) {
    throw BridgeError("the entry " + quoted + " is compressed in a way this tool cannot read");
  }
  if (stat.size > limits_.max_entry_size) {
    throw BridgeError("the entry " + quoted + " is larger than " +
                      ByteSize(limits_.max_entry_size));
  }
  // The limit holds for all reads of this package together, and reading an entry twice counts it
  // twice.
  if (read_so_far_ + stat.size > limits_.max_read_size) {
    throw BridgeError("the package's text is larger than " + ByteSize(limits_.max_read_size));
  }
  zip_file_t* file = zip_fopen_index(zip_, index, 0);
  if (file == nullptr) {
    throw BridgeError("the entry " + quoted + " cannot be read (" + zip_strerror(zip_) + ")");
  }
  // One byte more than the header says, to catch an entry that inflates past its size.
  std::string out(static_cast<size_t>(stat.size) + 1, '\0');
  size_t got = 0;
  // For a stated size of 10 the buffer has 11 bytes: a sound entry stops at 10 when zip_fread
  // returns 0, one that holds more fills all 11, and a short one stops earlier. Both of the last
  // two fail the comparison with stat.size.
  while (got < out.size()) {
    const zip_int64_t n = zip_fread(file, out.data() + got, out.size() - got);
    if (n < 0) {
      // The message belongs to the open file, so it is copied before the file is closed.
      const std::string why = zip_file_strerror(file);
      zip_fclose(file);
      throw BridgeError("the entry " + quoted + " is damaged (" + why + ")");
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  const int closed = zip_fclose(file);
  if (got != stat.size) {
    throw BridgeError("the entry " + quoted + " is damaged (its size does not match its header)");
  }
  if (closed != 0) throw BridgeError("the entry " + quoted + " is damaged");
  out.resize(got);
  // Counted only after a complete read; one that failed does not use up the limit.
  read_so_far_ += got;
  return out;
}

// Gives the bytes of a new archive and leaves this package as it was. Each name in `replaced` must
// already be an entry, since nothing is added.
std::string IdmlPackage::Rewrite(
    const std::vector<std::pair<std::string, std::string>>& replaced) const {
  ZipError error;
  // libzip writes the new archive into this source and frees what it held before, so it gets
  // a copy of its own, from malloc, to free.
  void* copy = std::malloc(std::max<size_t>(bytes_->size(), 1));
  // At least one byte is asked for, because malloc(0) may return null and would look like a lack
  // of memory.
  if (copy == nullptr) throw BridgeError("the package cannot be written: out of memory");
  std::memcpy(copy, bytes_->data(), bytes_->size());
  // The 1 hands the copy over to the source, which frees it from now on. Only if the source could
  // not be made is it still to be freed here.
  zip_source_t* source = zip_source_buffer_create(copy, bytes_->size(), 1, &error.error);
  if (source == nullptr) {
    std::free(copy);
    throw BridgeError("the package cannot be written: out of memory");
  }
  zip_t* archive = zip_open_from_source(source, 0, &error.error);
  if (archive == nullptr) {
    zip_source_free(source);
    throw BridgeError(std::string("the package cannot be written (") +
                      zip_error_strerror(&error.error) + ")");
  }
  // The archive is written back into `source`, which must outlive zip_close.
  zip_source_keep(source);
  // Every call throws, so the code after a call to it runs only on success. It drops both
  // references to the source: the archive's through zip_discard and the one kept above.
  const auto fail = [&](const std::string& why) {
    zip_discard(archive);
    zip_source_free(source);
    throw BridgeError("the package cannot be written (" + why + ")");
  };
  for (const auto& [name, contents] : replaced) {
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) fail("no entry \"" + name + "\"");
    std::unique_ptr<DeflatedData> deflated = Deflate(contents);
    if (!deflated) fail("the compression failed");
    zip_source_t* data = zip_source_function(archive, ReadDeflated, deflated.get());
    if (data == nullptr) fail(zip_strerror(archive));
    deflated.release();  // the source frees it
    // The archive owns `data` only if this succeeds. On failure zip_source_free sends ReadDeflated
    // the free command, which deletes the released DeflatedData.
    if (zip_file_replace(archive, static_cast<zip_uint64_t>(index), data, 0) != 0) {
      zip_source_free(data);
      fail(zip_strerror(archive));
    }
  }
  // The new archive is written only now, and this is when ReadDeflated is asked for its bytes.
  // When it fails the archive is still open, so `fail` may discard it.
  if (zip_close(archive) != 0) fail(zip_strerror(archive));

  std::string out;
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The archive is gone after a successful close, so from here only the kept reference to the
  // source has to be freed.
  if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
      zip_source_open(source) != 0) {
    zip_source_free(source);
    throw BridgeError("the package cannot be written (its new bytes cannot be read)");
  }
  out.resize(static_cast<size_t>(stat.size));
  const zip_int64_t got = zip_source_read(source, out.data(), out.size());
  zip_source_close(source);
  zip_source_free(source);
  // A read that fails or comes up short must not pass for a package, as the rest of `out` would be
  // zero bytes.
  if (got != static_cast<zip_int64_t>(out.size())) {
    throw BridgeError("the package cannot be written (its new bytes cannot be read)");
  }
  return out;
}

}  // namespace sorane
