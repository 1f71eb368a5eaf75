// Reading and replacing whole files without ever losing or half-writing the user's file.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace sorane {

// Largest document the tool reads into memory.
inline constexpr size_t kMaxDocumentBytes = size_t{256} << 20;
// Largest settings or counter file the tool reads.
inline constexpr size_t kMaxPreferenceBytes = size_t{64} << 10;

// Replaces what `path` holds with `contents`, so that readers see the old text or the new one,
// and what the user set on the file stays:
// - a regular file is replaced by a temporary file of its folder, flushed to disk and renamed
//   over it, with the old file's mode and owner. When the file has several hard links, or its
//   owner cannot be given to a new file, the temporary is checked and then copied into the
//   file in place instead, so that every link sees the new text and the owner stays;
// - a symbolic link stays a link: the file it points to is the one written;
// - a FIFO, a device or any other file that is not regular is opened and written into, never
//   replaced (`-o /dev/stdout`); a FIFO waits for its reader;
// - a folder, and a file that the user may not write, are refused.
// A new file gets the usual 0666 & ~umask. On failure the old file is untouched, the temporary
// is removed, and the failure says why in a whole sentence that names `path`.
Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);

// Takes the pieces of a file's new text, in order.
using PieceSink = std::function<void(std::string_view piece)>;
// Makes a file's new text, handing it piece by piece to the sink it is given.
using FileProducer = std::function<void(const PieceSink& put)>;

// WriteFileAtomically for a text made piece by piece, so that it is never held whole: the
// pieces `produce` puts go through a small buffer into the temporary file (or straight into a
// FIFO or device, which a reader then sees as they come), with the same guarantees; the
// temporary is checked against the pieces' length and checksum before it is copied into a
// file in place. A failed write drops the later pieces and fails the whole. When `produce`
// throws, the temporary is removed, the old file stays as it was, and the exception goes on.
Result<void> WriteFileAtomically(const std::filesystem::path& path, const FileProducer& produce);

// Whether WriteFileAtomically could write `path` now, checked without creating or changing
// anything, so that a run can refuse a target before its work rather than fail after it: the
// file opens for writing (a FIFO without a reader yet passes), and the folder that would hold
// the temporary of a new or regular file is one the user may write. The failure says why not,
// as the write would. A later write can still fail (a full disk, a folder removed).
Result<void> CanWriteFile(const std::filesystem::path& path);

// WriteFileAtomically for the tool's own small files, except that a FIFO without a reader is
// an error rather than a wait, so that closing the window never hangs.
Result<void> WritePreferenceFile(const std::filesystem::path& path, std::string_view contents);

// Reads a whole file of at most `max_bytes` bytes: a regular file, or a FIFO or device read
// to its end. Fails when it does not exist, is a folder, is larger than `max_bytes` or cannot
// be read to its end, saying why and naming `path` and the bound.
Result<std::string> ReadWholeFile(const std::filesystem::path& path,
                                  size_t max_bytes = kMaxDocumentBytes);

// ReadWholeFile for a descriptor that is already open (standard input); `name` is what
// messages call it. Reads from the current offset; the descriptor stays open.
Result<std::string> ReadOpenFile(int fd, const std::string& name, size_t max_bytes);

// A regular file as it was read: its bytes and its status (modification time, inode).
struct RegularFile {
  std::string contents;
  struct stat info {};
};

// Reads one of the tool's own small files: a regular file of at most kMaxPreferenceBytes. A
// FIFO, a device or a folder in its place is not even opened, so that the read never blocks.
// Nothing (a success) when no file stands at the path; a failure, saying why, when one does
// but cannot be read.
Result<std::optional<RegularFile>> ReadPreferenceFile(const std::filesystem::path& path);

// ReadPreferenceFile with a bound other than kMaxPreferenceBytes: for the reading dictionary
// in the preferences folder, which is larger.
Result<std::optional<RegularFile>> ReadRegularFile(const std::filesystem::path& path,
                                                   size_t max_bytes);

// A byte count as messages give a bound: "256 MiB", "64 KiB", else "1000 bytes".
std::string ByteSize(size_t bytes);

}  // namespace sorane
