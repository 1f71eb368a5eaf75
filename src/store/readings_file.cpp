/*
 * Reads the user's dictionary file into parsed entries plus a list of skipped lines, and creates
 * that file when there is none. Reading separates three outcomes: nothing at the path gives an
 * empty result with found false, an unreadable file gives a Failure, and bad lines are reported
 * beside the good ones. Creation either leaves a complete header or removes the file it began.
 */
#include "store/readings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "store/atomic_file.h"

namespace sorane {
namespace {

std::string Because(const std::string& what, int err) { return what + ": " + std::strerror(err); }

}  // namespace

Result<UserReadingsFile> ReadUserReadingsFile(const std::filesystem::path& path,
                                              ReadingsFileOrigin origin) {
  UserReadingsFile file;
  std::error_code ignored;
  // This follows links, so a link to nothing also counts as no dictionary. Other errors are left
  // for the read below to report.
  if (std::filesystem::status(path, ignored).type() == std::filesystem::file_type::not_found) {
    return file;
  }
  std::string bytes;
  std::string error;
  const bool read = origin == ReadingsFileOrigin::kPreferences
                        ? ReadRegularFile(path, bytes, kMaxUserReadingsBytes, &error)
                        : ReadWholeFile(path, bytes, kMaxUserReadingsBytes, &error);
  if (!read) {
    if (error.empty()) return file;  // gone since the look above
    return Failure{error};
  }
  file.found = true;
  file.readings = UserReadings::Parse(bytes, &file.problems);
  return file;
}

std::string DescribeProblem(const std::filesystem::path& path, const UserReadingProblem& problem) {
  return path.string() + ":" + std::to_string(problem.line) + ": " +
         UserReadingFaultText(problem.fault) + "; the line is skipped";
}

bool CreateUserReadingsFile(const std::filesystem::path& path, std::string* error) {
  auto fail = [&](int err) {
    if (error) *error = Because("cannot create " + path.string(), err);
    return false;
  };
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail(ec.value());
  }
  // O_EXCL: whatever stands at the path, a file, a link or a folder, is left alone.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? true : fail(errno);
  const std::string header = UserReadingsFileHeader();
  const char* data = header.data();
  size_t left = header.size();
  int err = 0;
  // write may take only part of the data, so the loop moves on by what was written. EINTR leaves
  // err at 0 and the same bytes are tried again.
  while (left > 0 && err == 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // The descriptor is closed even after an error, but the first error is the one reported.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    // Half a header is no use to anyone, and the file is the one just made.
    ::unlink(path.c_str());
    return fail(err);
  }
  return true;
}

}  // namespace sorane
