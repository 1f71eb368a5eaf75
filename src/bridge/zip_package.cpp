#include "bridge/zip_package.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "bridge/bridge.h"

namespace sorane {
namespace {

// A name that stays inside the package wherever it is unpacked: relative, no "..", no
// backslash (read as a separator elsewhere), no drive letter, no NUL.
bool IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t from = 0;
  while (from <= name.size()) {
    size_t slash = name.find('/', from);
    if (slash == std::string_view::npos) slash = name.size();
    if (name.substr(from, slash - from) == "..") return false;
    from = slash + 1;
  }
  return true;
}

// The path a safe name unpacks to: without empty and "." parts ("./a//b/" is "a/b").
std::string NormalName(std::string_view name) {
  std::string out;
  size_t from = 0;
  while (from <= name.size()) {
    size_t slash = name.find('/', from);
    if (slash == std::string_view::npos) slash = name.size();
    const std::string_view part = name.substr(from, slash - from);
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    from = slash + 1;
  }
  return out;
}

// The same with ASCII letters in lower case: two names with one such form unpack to one file
// where names are compared without case (macOS and Windows, as they are set up by default).
std::string FoldedName(std::string_view normal) {
  std::string out(normal);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Frees a libzip error when it goes out of scope.
struct ZipError {
  ZipError() { zip_error_init(&error); }
  ~ZipError() { zip_error_fini(&error); }
  ZipError(const ZipError&) = delete;
  ZipError& operator=(const ZipError&) = delete;
  zip_error_t error;
};

// A libzip source until libzip takes it over.
struct SourceOwner {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceOwner>;

// An entry's new contents, deflated already: libzip 1.7 compresses a replaced entry of an
// unchanged method at level 9 whatever level it is given, several times slower than the default
// level on the repetitive XML of a story with ruby. A source that states its data is deflated
// already is copied as it is.
struct DeflatedSource {
  DeflatedEntry entry;
  size_t read = 0;
  zip_error_t error;
};

zip_int64_t ReadDeflated(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  DeflatedSource& d = *static_cast<DeflatedSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      d.read = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const size_t n = std::min<size_t>(static_cast<size_t>(length), d.entry.bytes.size() - d.read);
      std::memcpy(data, d.entry.bytes.data() + d.read, n);
      d.read += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &d.error);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD;
      stat->size = d.entry.size;
      stat->comp_size = d.entry.bytes.size();
      stat->comp_method = ZIP_CM_DEFLATE;
      stat->crc = d.entry.crc;
      stat->encryption_method = ZIP_EM_NONE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&d.error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&d.error);
      delete &d;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

namespace {

constexpr size_t kWindow = 32 * 1024;

// Deflates `input` as one piece of a raw deflate stream: primed with `dictionary` (what came
// before it), ended on a byte boundary, or, when `last`, ending the stream.
bool DeflateBlock(std::string_view input, std::string_view dictionary, bool last, int level,
                  std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  bool ok = dictionary.empty() ||
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size())) == Z_OK;
  out.resize(deflateBound(&z, static_cast<uLong>(input.size())) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  while (ok) {
    z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (status == Z_STREAM_ERROR) {
      ok = false;
    } else if (last ? status == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0) {
      break;
    } else {
      out.resize(out.size() * 2);
    }
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return ok;
}

uint32_t Crc(uint32_t crc, std::string_view bytes) {
  return bytes.empty()
             ? crc
             : static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()),
                                           static_cast<uInt>(bytes.size())));
}

}  // namespace

struct Deflater::Block {
  std::string input, dictionary, output;
  size_t length = 0;  // of the input
  int level = Z_DEFAULT_COMPRESSION;
  uint32_t crc = 0;
  bool done = false, ok = true;
};

// Threads that deflate the blocks sent, in any order; the blocks stay in the order sent.
struct Deflater::Workers {
  explicit Workers(size_t count) {
    for (size_t k = 0; k < count; ++k) threads.emplace_back([this] { Work(); });
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) thread.join();
  }
  void Work() {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
      wake.wait(lock, [&] { return stop || !jobs.empty(); });
      if (jobs.empty()) return;
      Block* block = jobs.front();
      jobs.pop_front();
      lock.unlock();
      block->ok = DeflateBlock(block->input, block->dictionary, false, block->level, block->output);
      block->crc = Crc(static_cast<uint32_t>(crc32(0, nullptr, 0)), block->input);
      std::string().swap(block->input);
      std::string().swap(block->dictionary);
      lock.lock();
      block->done = true;
      finished.notify_all();
    }
  }

  std::mutex mutex;
  std::condition_variable wake, finished;
  std::deque<Block*> jobs;
  std::deque<std::unique_ptr<Block>> sent;  // in order, until collected
  std::vector<std::thread> threads;
  bool stop = false;
};

namespace {

[[noreturn]] void CompressionFailed() {
  throw BridgeError("the package cannot be written (the compression failed)");
}

}  // namespace

Deflater::Deflater(Compression compression, Kind kind, Threads threads)
    : level_(compression == Compression::kFast ? 3 : Z_DEFAULT_COMPRESSION),
      kind_(kind),
      threads_(threads) {
  out_.crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
}

Deflater::~Deflater() = default;

void Deflater::Put(std::string_view piece) {
  while (!piece.empty()) {
    if (block_.capacity() < kBlock) block_.reserve(kBlock);
    const size_t take = std::min(piece.size(), kBlock - block_.size());
    block_.append(piece.substr(0, take));
    piece.remove_prefix(take);
    if (block_.size() == kBlock) Send();
  }
}

void Deflater::Send() {
  std::string dictionary = std::move(tail_);
  tail_.assign(block_, block_.size() - std::min(block_.size(), kWindow), kWindow);
  out_.size += block_.size();
  if (threads_ == kCallingThread) {
    std::string output;
    if (!DeflateBlock(block_, dictionary, false, level_, output)) CompressionFailed();
    out_.bytes += output;
    out_.crc = Crc(out_.crc, block_);
    block_.clear();
    return;
  }
  if (!workers_) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    workers_ = std::make_unique<Workers>(std::min<size_t>(cores, 8));
  }
  auto block = std::make_unique<Block>();
  block->level = level_;
  block->dictionary = std::move(dictionary);
  block->input = std::move(block_);
  block_.clear();
  block->length = block->input.size();
  {
    std::lock_guard<std::mutex> lock(workers_->mutex);
    workers_->jobs.push_back(block.get());
    workers_->sent.push_back(std::move(block));
  }
  workers_->wake.notify_one();
  Collect(false);
}

// Joins the blocks deflated, in order; waits for all of them when `all`, else only while more
// than a few per thread are waiting, so that memory stays a few blocks per thread.
void Deflater::Collect(bool all) {
  std::unique_lock<std::mutex> lock(workers_->mutex);
  auto& sent = workers_->sent;
  const size_t keep = all ? 0 : 2 * workers_->threads.size();
  while (!sent.empty()) {
    if (!sent.front()->done) {
      if (sent.size() <= keep) break;
      workers_->finished.wait(lock, [&] { return sent.front()->done; });
    }
    std::unique_ptr<Block> block = std::move(sent.front());
    sent.pop_front();
    if (!block->ok) CompressionFailed();
    out_.bytes += block->output;
    out_.crc = static_cast<uint32_t>(
        crc32_combine(out_.crc, block->crc, static_cast<z_off_t>(block->length)));
  }
}

DeflatedEntry Deflater::Finish() {
  if (workers_) Collect(true);
  // A piece ends on a byte boundary: the next piece's bytes follow as they are.
  std::string last;
  if (!DeflateBlock(block_, tail_, kind_ == kEntry, level_, last)) CompressionFailed();
  out_.crc = Crc(out_.crc, block_);
  out_.size += block_.size();
  out_.bytes += last;
  out_.bytes.shrink_to_fit();
  workers_.reset();
  return std::move(out_);
}

DeflatedEntry Deflater::Join(std::vector<DeflatedEntry> pieces) {
  DeflatedEntry entry;
  entry.crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  size_t bytes = 2;
  for (const DeflatedEntry& piece : pieces) bytes += piece.bytes.size();
  entry.bytes.reserve(bytes);
  for (DeflatedEntry& piece : pieces) {
    entry.bytes += piece.bytes;
    std::string().swap(piece.bytes);
    entry.crc = static_cast<uint32_t>(
        crc32_combine(entry.crc, piece.crc, static_cast<z_off_t>(piece.size)));
    entry.size += piece.size;
  }
  // The stream's end: a last block, of fixed codes, that holds nothing.
  entry.bytes += std::string_view("\x03\x00", 2);
  return entry;
}

DeflatedEntry Deflate(std::string_view contents) {
  Deflater deflater;
  deflater.Put(contents);
  return deflater.Finish();
}

void ZipPackage::Closer::operator()(zip* archive) const { zip_discard(archive); }

ZipPackage::ZipPackage(std::string bytes, const ZipLimits& limits)
    : bytes_(std::make_unique<std::string>(std::move(bytes))), limits_(limits) {
  const std::string& data = *bytes_;
  if (data.size() > limits_.max_package_size) {
    throw BridgeError("the package is larger than " + ByteSize(limits_.max_package_size));
  }
  if (data.empty()) throw BridgeError("the package is not a zip archive");
  ZipError error;
  Source source(zip_source_buffer_create(data.data(), data.size(), 0, &error.error));
  if (!source) throw BridgeError("the package cannot be read: out of memory");
  zip_.reset(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error.error));
  if (!zip_) {
    if (zip_error_code_zip(&error.error) == ZIP_ER_NOZIP) {
      throw BridgeError("the package is not a zip archive");
    }
    if (zip_error_code_zip(&error.error) == ZIP_ER_EXISTS) {
      throw BridgeError("the package has two entries of the same name");
    }
    throw BridgeError(std::string("the package is a damaged zip archive (") +
                      zip_error_strerror(&error.error) + ")");
  }
  (void)source.release();  // the archive has it now
  const zip_int64_t count = zip_get_num_entries(zip_.get(), 0);
  if (count <= 0) throw BridgeError("the package is an empty zip archive");
  if (static_cast<uint64_t>(count) > limits_.max_entries) {
    throw BridgeError("the package has more than " + std::to_string(limits_.max_entries) +
                      " entries");
  }
  names_.reserve(static_cast<size_t>(count));
  by_name_.reserve(static_cast<size_t>(count));
  std::unordered_set<std::string> folded;
  folded.reserve(static_cast<size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(zip_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr) throw BridgeError("the package has an entry without a name");
    names_.emplace_back(name);
    const std::string& stored = names_.back();
    if (!IsSafeName(stored)) {
      throw BridgeError("the package has an entry named \"" + stored +
                        "\", outside the package (absolute, \"..\" or a backslash)");
    }
    std::string normal = NormalName(stored);
    if (!folded.insert(FoldedName(normal)).second) {
      throw BridgeError("the package has two entries of the same name, \"" + stored + "\"");
    }
    by_name_.emplace(std::move(normal), static_cast<size_t>(i));
  }
}

ZipPackage::~ZipPackage() = default;
ZipPackage::ZipPackage(ZipPackage&&) noexcept = default;
ZipPackage& ZipPackage::operator=(ZipPackage&&) noexcept = default;

std::string ZipPackage::TakeBytes() && {
  zip_.reset();
  names_.clear();
  by_name_.clear();
  return std::move(*bytes_);
}

std::optional<size_t> ZipPackage::Find(std::string_view name) const {
  if (!IsSafeName(name)) return std::nullopt;
  const auto found = by_name_.find(NormalName(name));
  if (found == by_name_.end()) return std::nullopt;
  return found->second;
}

std::string ZipPackage::MediaTypeProblem(std::string_view media_type) {
  zip_stat_t stat;
  if (names_[0] != "mimetype" || zip_stat_index(zip_.get(), 0, 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_COMP_METHOD) == 0) {
    return "its first entry is not \"mimetype\"";
  }
  // First in the central directory and first in the file too, its local header naming it.
  const std::string& data = *bytes_;
  if (data.size() < 38 || data.compare(0, 4, "PK\x03\x04") != 0 ||
      data.compare(30, 8, "mimetype") != 0 || data[26] != 8 || data[27] != 0) {
    return "\"mimetype\" does not begin the archive";
  }
  if (stat.comp_method != ZIP_CM_STORE) return "\"mimetype\" is compressed, not stored";
  if (Read(0) != media_type) return "\"mimetype\" does not say " + std::string(media_type);
  return {};
}

std::string ZipPackage::Read(std::string_view name) {
  const std::optional<size_t> index = Find(name);
  if (!index) throw BridgeError("the package has no entry \"" + std::string(name) + "\"");
  return Read(*index);
}

std::string ZipPackage::Read(size_t index) {
  const std::string quoted = "\"" + names_.at(index) + "\"";
  zip_stat_t stat;
  if (zip_stat_index(zip_.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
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
  if (read_so_far_ + stat.size > limits_.max_read_size) {
    throw BridgeError("the package's text is larger than " + ByteSize(limits_.max_read_size));
  }
  struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
  };
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip_.get(), index, 0));
  if (!file) {
    throw BridgeError("the entry " + quoted + " cannot be read (" + zip_strerror(zip_.get()) + ")");
  }
  // One byte more than the header says, to catch an entry that inflates past its size.
  std::string out(static_cast<size_t>(stat.size) + 1, '\0');
  size_t got = 0;
  while (got < out.size()) {
    const zip_int64_t n = zip_fread(file.get(), out.data() + got, out.size() - got);
    if (n < 0) {
      throw BridgeError("the entry " + quoted + " is damaged (" + zip_file_strerror(file.get()) +
                        ")");
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  const int closed = zip_fclose(file.release());
  if (got != stat.size) {
    throw BridgeError("the entry " + quoted + " is damaged (its size does not match its header)");
  }
  if (closed != 0) throw BridgeError("the entry " + quoted + " is damaged");
  out.resize(got);
  read_so_far_ += got;
  return out;
}

std::string ZipPackage::Rewrite(std::vector<std::pair<size_t, DeflatedEntry>> replaced) const {
  const auto fail = [](const std::string& why) -> BridgeError {
    return BridgeError("the package cannot be written (" + why + ")");
  };
  ZipError error;
  // libzip writes the new archive into this source and frees what it held before, so it gets
  // a copy of its own, from malloc, to free.
  void* copy = std::malloc(std::max<size_t>(bytes_->size(), 1));
  if (copy == nullptr) throw fail("out of memory");
  std::memcpy(copy, bytes_->data(), bytes_->size());
  Source source(zip_source_buffer_create(copy, bytes_->size(), 1, &error.error));
  if (!source) {
    std::free(copy);
    throw fail("out of memory");
  }
  std::unique_ptr<zip, Closer> archive(zip_open_from_source(source.get(), 0, &error.error));
  if (!archive) throw fail(zip_error_strerror(&error.error));
  // The archive is written back into `source`, which must outlive zip_close: it keeps a
  // reference of its own from here.
  zip_source_keep(source.get());
  for (auto& [index, entry] : replaced) {
    auto state = std::make_unique<DeflatedSource>();
    state->entry = std::move(entry);
    zip_error_init(&state->error);
    Source data(zip_source_function(archive.get(), ReadDeflated, state.get()));
    if (!data) {
      zip_error_fini(&state->error);
      throw fail(zip_strerror(archive.get()));
    }
    (void)state.release();  // the source frees it
    // The entry keeps the time it had, so that the same package given the same ruby comes out
    // the same bytes whenever it is written, not stamped with the minute of the writing.
    zip_stat_t before;
    zip_stat_init(&before);
    const bool timed = zip_stat_index(archive.get(), index, 0, &before) == 0 &&
                       (before.valid & ZIP_STAT_MTIME) != 0;
    if (zip_file_replace(archive.get(), index, data.get(), 0) != 0) {
      throw fail(zip_strerror(archive.get()));
    }
    (void)data.release();  // the archive has it now
    if (timed && zip_file_set_mtime(archive.get(), index, before.mtime, 0) != 0) {
      throw fail(zip_strerror(archive.get()));
    }
  }
  if (zip_close(archive.get()) != 0) throw fail(zip_strerror(archive.get()));
  (void)archive.release();  // closed: nothing left to discard

  std::string out;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source.get(), &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
      zip_source_open(source.get()) != 0) {
    throw fail("its new bytes cannot be read");
  }
  out.resize(static_cast<size_t>(stat.size));
  const zip_int64_t got = zip_source_read(source.get(), out.data(), out.size());
  zip_source_close(source.get());
  if (got != static_cast<zip_int64_t>(out.size())) throw fail("its new bytes cannot be read");
  return out;
}

}  // namespace sorane
