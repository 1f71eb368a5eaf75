// The user's reading dictionary on disk: read afresh for every command run, and created with
// a commented header when the user asks to edit it. The tool never writes it otherwise.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "reading/user_readings.h"

namespace sorane {

// The largest dictionary file read, in bytes; a larger one is refused whole.
inline constexpr size_t kMaxUserReadingsBytes = 16 << 20;

// A dictionary file as one command run reads it.
struct UserReadingsFile {
  UserReadings readings;
  // The lines skipped: the first few, and how many.
  UserReadingProblems problems;
  // False when nothing stands at the path: no dictionary, which is no failure.
  bool found = false;
};

// Where a dictionary file comes from, which decides what may stand at its path.
enum class ReadingsFileOrigin {
  // Named by the user: any file that reads to its end, a FIFO (`--readings <(...)`) included.
  kNamed,
  // The tool's own place in the preferences folder, read at every click: only a regular file
  // is opened, so that a FIFO or a device there never holds the window.
  kPreferences,
};

// Reads the dictionary at `path`. A failure (a folder, no permission, too large, and from the
// preferences folder a file that is not regular) says why and names the file.
Result<UserReadingsFile> ReadUserReadingsFile(
    const std::filesystem::path& path, ReadingsFileOrigin origin = ReadingsFileOrigin::kNamed);

// The lines for standard error about a file's skipped lines: one for each line named, "FILE:LINE:
// what is wrong; the line is skipped", then, when there were more, "FILE: N more bad lines are
// skipped too".
std::vector<std::string> DescribeProblems(const std::filesystem::path& path,
                                          const UserReadingProblems& problems);

// Creates the dictionary at `path`, and its folder, with the commented header, unless
// something already stands there: an existing file is never replaced. A failure says why and
// names the file.
Result<void> CreateUserReadingsFile(const std::filesystem::path& path);

}  // namespace sorane
