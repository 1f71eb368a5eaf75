// Whole-file replacement that never leaves a half-written file behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sorane {

// Writes `contents` to a temporary file in the folder of `path`, flushes it to disk, then
// renames it over `path`, so readers see either the old file or the new one, never a mix.
// On failure the old file is untouched, the temporary file is removed, `error` (when given)
// says why in a whole sentence that names `path`, and the result is false. A symbolic link
// stays a link: the file it points to is the one replaced.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string* error = nullptr);

// Reads a whole file. Returns false, leaving `contents` as it was, when it does not exist,
// is a folder or cannot be read to its end.
bool ReadWholeFile(const std::filesystem::path& path, std::string& contents);

}  // namespace sorane
