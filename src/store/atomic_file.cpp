#include "store/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>

namespace sorane {
namespace {

void SetError(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
}

std::string TemporaryName(const std::filesystem::path& path) {
  std::random_device random;
  std::ostringstream name;
  name << "." << path.filename().string() << ".tmp-" << ::getpid() << "-" << std::hex << random();
  return name.str();
}

// The file a write to `path` should replace: the target of a symbolic link, so that the link
// itself survives (users link their settings and documents from elsewhere).
std::filesystem::path ReplacedFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : target;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& requested, std::string_view contents,
                         std::string* error) {
  const std::filesystem::path path = ReplacedFile(requested);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::filesystem::path temporary = folder / TemporaryName(path);

  // Keep the permissions of the file being replaced; new files get the usual 0666 & ~umask.
  mode_t mode = 0666;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;

  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    // The temporary's name means nothing to the user; the folder is what failed.
    SetError(error, "cannot write " + requested.string(), errno);
    return false;
  }
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      SetError(error, "cannot write " + requested.string(), err);
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    SetError(error, "cannot write " + requested.string(), err);
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    SetError(error, "cannot replace " + requested.string(), err);
    return false;
  }
  // Make the rename itself durable; a failure here leaves a valid file, so it is not an error.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& contents) {
  // Plain reads, so that a folder (EISDIR) or an I/O error is a failure rather than an
  // early end of the file, as it would be through a stream.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  contents = std::move(bytes);
  return true;
}

}  // namespace sorane
