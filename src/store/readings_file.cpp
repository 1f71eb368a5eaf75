#include "store/readings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "store/atomic_file.h"

namespace sorane {
namespace {

Failure Because(const std::string& what, int err) {
  return Failure{what + ": " + std::strerror(err)};
}

std::string DescribeProblem(const std::filesystem::path& path, const UserReadingProblem& problem) {
  return path.string() + ":" + std::to_string(problem.line) + ": " +
         UserReadingFaultText(problem.fault) + "; the line is skipped";
}

}  // namespace

Result<UserReadingsFile> ReadUserReadingsFile(const std::filesystem::path& path,
                                              ReadingsFileOrigin origin) {
  UserReadingsFile file;
  std::error_code ignored;
  if (std::filesystem::status(path, ignored).type() == std::filesystem::file_type::not_found) {
    return file;
  }
  std::string bytes;
  if (origin == ReadingsFileOrigin::kPreferences) {
    Result<std::optional<RegularFile>> read = ReadRegularFile(path, kMaxUserReadingsBytes);
    if (!read) return Failure{read.description()};
    if (!*read) return file;  // gone since the look above
    bytes = std::move((*read)->contents);
  } else {
    Result<std::string> read = ReadWholeFile(path, kMaxUserReadingsBytes);
    if (!read) return Failure{read.description()};
    bytes = *std::move(read);
  }
  file.found = true;
  file.readings = UserReadings::Parse(bytes, &file.problems);
  return file;
}

std::vector<std::string> DescribeProblems(const std::filesystem::path& path,
                                          const UserReadingProblems& problems) {
  std::vector<std::string> lines;
  for (const UserReadingProblem& problem : problems.named) {
    lines.push_back(DescribeProblem(path, problem));
  }
  if (problems.count > problems.named.size()) {
    const size_t more = problems.count - problems.named.size();
    lines.push_back(path.string() + ": " + std::to_string(more) + " more bad line" +
                    (more == 1 ? " is" : "s are") + " skipped too");
  }
  return lines;
}

Result<void> CreateUserReadingsFile(const std::filesystem::path& path) {
  auto fail = [&](int err) { return Because("cannot create " + path.string(), err); };
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail(ec.value());
  }
  // O_EXCL: whatever stands at the path, a file, a link or a folder, is left alone.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return {};
    return fail(errno);
  }
  const std::string header = UserReadingsFileHeader();
  const char* data = header.data();
  size_t left = header.size();
  int err = 0;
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
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    // Half a header is no use to anyone, and the file is the one just made.
    ::unlink(path.c_str());
    return fail(err);
  }
  return {};
}

}  // namespace sorane
