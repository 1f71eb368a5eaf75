#include "window/document_undo.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <chrono>
#include <optional>
#include <string_view>
#include <system_error>

#include "store/atomic_file.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// The first line of a copy file; the version of its layout.
constexpr std::string_view kMagic = "sorane-undo 1\n";
// Copies of documents not ruby'd for this long are dropped when another command begins.
constexpr auto kKeepFor = std::chrono::hours(24 * 30);

std::string Digest(std::string_view bytes) {
  return QCryptographicHash::hash(
             QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
             QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

Result<std::string> ReadBytes(const fs::path& path, size_t max_bytes = kMaxDocumentBytes) {
  return ReadWholeFile(path, max_bytes);
}

Result<void> WriteBytes(const fs::path& path, const FileProducer& produce) {
  return WriteFileAtomically(path, produce);
}

Result<void> WriteBytes(const fs::path& path, std::string_view bytes) {
  return WriteFileAtomically(path, bytes);
}

bool Exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

void Remove(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// A copy file: the digests of the document before and after the command, then the bytes
// before it.
struct Copy {
  std::string before, after;
  std::string bytes;
};

std::string CopyHeader(std::string_view before_digest, std::string_view after_digest) {
  return std::string(kMagic) + "before " + std::string(before_digest) + "\nafter " +
         std::string(after_digest) + "\n\n";
}

Result<Copy> ReadCopy(const fs::path& path) {
  Result<std::string> read = ReadBytes(path, kMaxDocumentBytes + 4096);
  if (!read) return Failure{read.description()};
  std::string_view text = *read;
  Copy copy;
  auto line = [&text](std::string_view prefix, std::string* value) {
    if (text.substr(0, prefix.size()) != prefix) return false;
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    if (value) *value = std::string(text.substr(prefix.size(), end - prefix.size()));
    text.remove_prefix(end + 1);
    return true;
  };
  if (!line(kMagic.substr(0, kMagic.size() - 1), nullptr) || !line("before ", &copy.before) ||
      !line("after ", &copy.after) || !line("", nullptr)) {
    return Failure{path.string() + " is not a copy the tool made"};
  }
  copy.bytes.assign(text);
  if (Digest(copy.bytes) != copy.before) return Failure{path.string() + " is damaged"};
  return copy;
}

// Drops the copies of documents that no command has touched for kKeepFor.
void DropOldCopies(const fs::path& folder) {
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const auto written = entry.last_write_time(error);
    if (!error && now - written > kKeepFor) Remove(entry.path());
  }
}

}  // namespace

fs::path DocumentUndo::CopyFile(const fs::path& document) const {
  std::error_code ignored;
  const fs::path where = fs::weakly_canonical(fs::absolute(document, ignored), ignored);
  return folder_ / (Digest(where.string()).substr(0, 32) + ".undo");
}

fs::path DocumentUndo::PendingFile(const fs::path& document) const {
  fs::path pending = CopyFile(document);
  return pending.replace_extension(".pending");
}

Result<void> DocumentUndo::Begin(const fs::path& document) {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) return Failure{"cannot make " + folder_.string() + ": " + error.message()};
  // The copies hold the user's documents: for the user's eyes only.
  fs::permissions(folder_, fs::perms::owner_all, error);
  DropOldCopies(folder_);
  Result<std::string> bytes = ReadBytes(document);
  if (!bytes) return Failure{bytes.description()};
  return WriteBytes(PendingFile(document), *bytes);
}

Result<bool> DocumentUndo::End(const fs::path& document) {
  const fs::path pending = PendingFile(document);
  Result<std::string> before = ReadBytes(pending);
  if (!before) return Failure{before.description()};
  Result<std::string> after = ReadBytes(document);
  if (!after) return Failure{after.description()};
  const bool changed = *after != *before;
  if (changed) {
    const std::string header = CopyHeader(Digest(*before), Digest(*after));
    const Result<void> written = WriteBytes(CopyFile(document), [&](const PieceSink& put) {
      put(header);
      put(*before);
    });
    if (!written) return Failure{written.description()};
  }
  Remove(pending);
  return changed;
}

bool DocumentUndo::CanRestore(const fs::path& document) const {
  return Exists(CopyFile(document)) || Exists(PendingFile(document));
}

Result<DocumentUndo::Restored> DocumentUndo::Restore(const fs::path& document,
                                                     bool discard_later_changes) {
  const fs::path copy_file = CopyFile(document);
  const fs::path pending_file = PendingFile(document);
  std::optional<Copy> copy;
  if (Exists(copy_file)) {
    Result<Copy> read = ReadCopy(copy_file);
    if (!read) return Failure{read.description()};
    copy = std::move(*read);
  }
  if (Exists(pending_file)) {
    Result<std::string> pending = ReadBytes(pending_file);
    if (!pending) return Failure{pending.description()};
    if (copy && Digest(*pending) == copy->before) {
      // Left by an End that made the copy and stopped before removing it.
      Remove(pending_file);
    } else {
      // A command that never reached its End: the pending copy is the document before it.
      if (!discard_later_changes) return Restored::kInterrupted;
      if (Result<void> written = WriteBytes(document, *pending); !written) {
        return Failure{written.description()};
      }
      Remove(pending_file);
      return Restored::kDone;
    }
  }
  if (!copy) return Failure{"there is nothing to undo for " + document.string()};

  // A document removed since reads as changed; putting the copy back makes it again.
  Result<std::string> now = ReadBytes(document);
  const std::string digest_now = now ? Digest(*now) : std::string();
  if (digest_now != copy->before) {
    if (digest_now != copy->after && !discard_later_changes) return Restored::kChangedSince;
    if (Result<void> written = WriteBytes(document, copy->bytes); !written) {
      return Failure{written.description()};
    }
  }
  Remove(copy_file);
  return Restored::kDone;
}

}  // namespace sorane
