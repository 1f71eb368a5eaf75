#include "store/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>

namespace sorane {
namespace {

// "what: the system's reason".
Failure Because(const std::string& what, int err) {
  return Failure{what + ": " + std::strerror(err)};
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and says whether the close succeeded (a late write error shows here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string TemporaryName(const std::filesystem::path& path) {
  std::random_device random;
  std::ostringstream name;
  name << "." << path.filename().string() << ".tmp-" << ::getpid() << "-" << std::hex << random();
  return name.str();
}

// The file a write to `path` should replace: the target of a symbolic link, so that the link
// itself survives (users link their settings and documents from elsewhere). The links are
// followed one by one, so that a link to a file not made yet makes that file rather than being
// replaced itself; a loop of links is left to the write, which then fails on it.
std::filesystem::path ReplacedFile(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  std::error_code ec;
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, ec); ++hops) {
    const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) return path;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  if (target == path) return path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
  return ec ? target : resolved;
}

// Writes all of `data` at the descriptor's offset, or at `offset` when it is not negative.
bool WriteAll(int fd, std::string_view data, off_t offset = -1) {
  while (!data.empty()) {
    const ssize_t written = offset < 0 ? ::write(fd, data.data(), data.size())
                                       : ::pwrite(fd, data.data(), data.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
    if (offset >= 0) offset += written;
  }
  return true;
}

// Writes the pieces of a file into a descriptor through a buffer, so that many small pieces
// cost few system calls, and keeps their length and checksum for the check of a temporary.
// The first failed write is kept (its errno) and every later piece dropped.
class DescriptorSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) { buffer_.reserve(kBufferBytes); }

  void Put(std::string_view piece) {
    if (error_ != 0 || piece.empty()) return;
    size_ += piece.size();
    crc_ = Crc(crc_, piece);
    if (buffer_.size() + piece.size() <= kBufferBytes) {
      buffer_.append(piece);
      return;
    }
    if (!Flush()) return;
    if (piece.size() >= kBufferBytes) {
      if (!WriteAll(fd_, piece)) error_ = errno;
    } else {
      buffer_.append(piece);
    }
  }
  // Writes what is buffered; false (errno set) when any write failed.
  bool Finish() {
    if (!Flush()) {
      errno = error_;
      return false;
    }
    return true;
  }
  // Everything the pieces gave, written or not.
  size_t size() const { return size_; }
  uLong crc() const { return crc_; }

  // The running checksum of `bytes` after `crc`, in blocks that zlib's length type holds.
  static uLong Crc(uLong crc, std::string_view bytes) {
    while (!bytes.empty()) {
      const size_t block = std::min<size_t>(bytes.size(), 1u << 30);
      crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(block));
      bytes.remove_prefix(block);
    }
    return crc;
  }

 private:
  static constexpr size_t kBufferBytes = 1 << 16;

  bool Flush() {
    if (error_ == 0 && !buffer_.empty() && !WriteAll(fd_, buffer_)) error_ = errno;
    buffer_.clear();
    return error_ == 0;
  }

  int fd_;
  std::string buffer_;
  size_t size_ = 0;
  uLong crc_ = crc32(0, nullptr, 0);
  int error_ = 0;
};

// True when the file behind `fd` holds exactly what `written` took: its length and checksum,
// read back. The check of a temporary before it is copied over the user's file.
bool HoldsExactly(int fd, const DescriptorSink& written) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || static_cast<size_t>(info.st_size) != written.size()) {
    return false;
  }
  char buffer[65536];
  uLong crc = crc32(0, nullptr, 0);
  for (off_t offset = 0; static_cast<size_t>(offset) < written.size();) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    crc = DescriptorSink::Crc(crc, std::string_view(buffer, static_cast<size_t>(got)));
    offset += got;
  }
  return crc == written.crc();
}

// Copies the bytes [begin, end) of `from` to the same place in `to`.
bool CopyRange(int from, int to, off_t begin, off_t end) {
  char buffer[65536];
  while (begin < end) {
    const size_t want = static_cast<size_t>(std::min<off_t>(end - begin, sizeof buffer));
    const ssize_t got = ::pread(from, buffer, want, begin);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the temporary is shorter than it was checked to be
      return false;
    }
    if (!WriteAll(to, std::string_view(buffer, static_cast<size_t>(got)), begin)) return false;
    begin += got;
  }
  return true;
}

void SyncFolder(const std::filesystem::path& folder) {
  // Makes a rename durable; a failure here leaves a valid file, so it is not an error.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// Copies the checked temporary (open as `from`, `size` bytes) into the user's file in place,
// for a file whose links or owner a rename would lose. The part past the old end is written
// first: when the disk cannot hold it, the file is cut back to its old length and stays as it
// was. Only a failure while overwriting the old bytes themselves leaves a mix, and the
// temporary is then kept.
Result<void> WriteInPlace(int target, const std::filesystem::path& requested,
                          const std::filesystem::path& temporary, int from, size_t size) {
  // Until the old bytes are touched the file is as it was, and the temporary is of no use.
  auto fail = [&](int err) {
    ::unlink(temporary.c_str());
    return Because("cannot write " + requested.string(), err);
  };
  struct stat info {};
  if (::fstat(target, &info) != 0) return fail(errno);
  const off_t old_size = info.st_size;
  const off_t new_size = static_cast<off_t>(size);
  if (new_size > old_size) {
    if (!CopyRange(from, target, old_size, new_size) || ::fsync(target) != 0) {
      const int err = errno;
      if (::ftruncate(target, old_size) != 0) {
        // The old text is whole; only the length is off. Nothing more can be done here.
      }
      return fail(err);
    }
  }
  if (!CopyRange(from, target, 0, std::min(old_size, new_size)) ||
      ::ftruncate(target, new_size) != 0 || ::fsync(target) != 0) {
    return Failure{"cannot write " + requested.string() + " (" + std::strerror(errno) +
                   "); its new text is kept in " + temporary.string()};
  }
  ::unlink(temporary.c_str());
  return {};
}

// Replaces the regular file `requested` (open for writing as `target`, or -1 when there is no
// file yet) through a temporary file in its folder, into which `produce` writes the new text.
Result<void> ReplaceRegularFile(const std::filesystem::path& requested, int target,
                                const FileProducer& produce) {
  const std::filesystem::path path = ReplacedFile(requested);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::filesystem::path temporary = folder / TemporaryName(path);

  struct stat old {};
  if (target >= 0 && ::fstat(target, &old) != 0) {
    return Because("cannot write " + requested.string(), errno);
  }
  // A new file gets 0666 & ~umask; a replacement starts private and is given the old mode.
  Descriptor fd(
      ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, target >= 0 ? 0600 : 0666));
  if (fd.get() < 0) {
    // The temporary's name means nothing to the user; the folder is what failed.
    return Because("cannot write " + requested.string(), errno);
  }
  auto fail = [&](const std::string& what, int err) {
    ::unlink(temporary.c_str());
    return Because(what + " " + requested.string(), err);
  };
  DescriptorSink sink(fd.get());
  try {
    produce([&sink](std::string_view piece) { sink.Put(piece); });
  } catch (...) {
    ::unlink(temporary.c_str());  // what the producer could not finish is dropped
    throw;
  }
  if (!sink.Finish() || ::fsync(fd.get()) != 0) return fail("cannot write", errno);

  bool in_place = false;
  if (target >= 0) {
    // Several links, or an owner or mode that the new file cannot take: write in place.
    struct stat created {};
    in_place = old.st_nlink > 1 || ::fstat(fd.get(), &created) != 0;
    if (!in_place && (created.st_uid != old.st_uid || created.st_gid != old.st_gid)) {
      in_place = ::fchown(fd.get(), old.st_uid, old.st_gid) != 0;
    }
    if (!in_place) in_place = ::fchmod(fd.get(), old.st_mode & 07777) != 0;
  }
  if (in_place) {
    if (!HoldsExactly(fd.get(), sink)) return fail("cannot write", EIO);
    return WriteInPlace(target, requested, temporary, fd.get(), sink.size());
  }
  if (!fd.Close()) return fail("cannot write", errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("cannot replace", errno);
  SyncFolder(folder);
  return {};
}

Result<void> WriteFile(const std::filesystem::path& requested, const FileProducer& produce,
                       bool wait_for_reader) {
  // Opened first without waiting, so that what the name stands for decides how it is written.
  int opened = ::open(requested.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0 && errno == ENXIO) {
    // A FIFO that no process reads yet.
    struct stat info {};
    if (::stat(requested.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
      if (!wait_for_reader) {
        return Failure{"cannot write " + requested.string() + ": no process reads this FIFO"};
      }
      do {
        opened = ::open(requested.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      } while (opened < 0 && errno == EINTR);
    } else {
      errno = ENXIO;
    }
  }
  if (opened < 0) {
    if (errno == ENOENT) return ReplaceRegularFile(requested, -1, produce);
    return Because("cannot write " + requested.string(), errno);
  }
  Descriptor target(opened);
  struct stat info {};
  if (::fstat(target.get(), &info) != 0) {
    return Because("cannot write " + requested.string(), errno);
  }
  if (S_ISREG(info.st_mode)) return ReplaceRegularFile(requested, target.get(), produce);

  // Not a file of its own: write into it as it is.
  const int flags = ::fcntl(target.get(), F_GETFL);
  if (flags >= 0) ::fcntl(target.get(), F_SETFL, flags & ~O_NONBLOCK);
  DescriptorSink sink(target.get());
  produce([&sink](std::string_view piece) { sink.Put(piece); });
  if (!sink.Finish() || !target.Close()) {
    return Because("cannot write " + requested.string(), errno);
  }
  return {};
}

// The producer of contents held whole: one piece.
FileProducer Whole(std::string_view contents) {
  return [contents](const PieceSink& put) { put(contents); };
}

Result<std::string> ReadDescriptor(int fd, const std::string& name, size_t max_bytes) {
  // Plain reads, so that a folder (EISDIR) or an I/O error is a failure rather than an early
  // end of the file, as it would be through a stream.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uintmax_t>(info.st_size) > max_bytes) {
    return Failure{"cannot read " + name + ": larger than " + ByteSize(max_bytes)};
  }
  std::string bytes;
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Because("cannot read " + name, errno);
    }
    if (static_cast<size_t>(got) > max_bytes - bytes.size()) {
      return Failure{"cannot read " + name + ": larger than " + ByteSize(max_bytes)};
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

}  // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view contents) {
  return WriteFile(path, Whole(contents), /*wait_for_reader=*/true);
}

Result<void> WriteFileAtomically(const std::filesystem::path& path, const FileProducer& produce) {
  return WriteFile(path, produce, /*wait_for_reader=*/true);
}

Result<void> CanWriteFile(const std::filesystem::path& path) {
  const int opened = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) {
    const int err = errno;
    struct stat info {};
    if (err == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) return {};
    if (err != ENOENT) return Because("cannot write " + path.string(), err);
  } else {
    Descriptor target(opened);
    struct stat info {};
    if (::fstat(target.get(), &info) != 0) return Because("cannot write " + path.string(), errno);
    if (!S_ISREG(info.st_mode)) return {};
  }
  const std::filesystem::path file = ReplacedFile(path);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return Because("cannot write " + path.string(), errno);
  }
  return {};
}

Result<void> WritePreferenceFile(const std::filesystem::path& path, std::string_view contents) {
  return WriteFile(path, Whole(contents), /*wait_for_reader=*/false);
}

Result<std::string> ReadWholeFile(const std::filesystem::path& path, size_t max_bytes) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return Because("cannot read " + path.string(), errno);
  return ReadDescriptor(fd.get(), path.string(), max_bytes);
}

Result<std::string> ReadOpenFile(int fd, const std::string& name, size_t max_bytes) {
  return ReadDescriptor(fd, name, max_bytes);
}

Result<std::optional<RegularFile>> ReadPreferenceFile(const std::filesystem::path& path) {
  return ReadRegularFile(path, kMaxPreferenceBytes);
}

Result<std::optional<RegularFile>> ReadRegularFile(const std::filesystem::path& path,
                                                   size_t max_bytes) {
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0) {
    if (errno == ENOENT) return std::optional<RegularFile>();
    return Because("cannot read " + path.string(), errno);
  }
  const Failure not_regular{"cannot read " + path.string() + ": not a regular file"};
  if (!S_ISREG(seen.st_mode)) return not_regular;
  // Without waiting, should a FIFO have taken the file's place since the look above.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return Because("cannot read " + path.string(), errno);
  if (::fstat(fd.get(), &seen) != 0 || !S_ISREG(seen.st_mode)) return not_regular;
  Result<std::string> read = ReadDescriptor(fd.get(), path.string(), max_bytes);
  if (!read) return Failure{read.description()};
  return std::optional<RegularFile>(RegularFile{*std::move(read), seen});
}

std::string ByteSize(size_t bytes) {
  constexpr size_t kMiB = size_t{1} << 20;
  constexpr size_t kKiB = size_t{1} << 10;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace sorane
