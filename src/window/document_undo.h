// What 元に戻す puts back: a copy of a document as it was before the last ruby command that
// changed it, kept on disk so that it outlives the tool, whatever bridge wrote the document.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace sorane {

// One copy per document, in `folder` (the state folder's undo/), under a name made from the
// document's path. A command runs between Begin and End:
// - Begin writes the document's bytes to a pending copy, durably, before anything changes;
// - End compares the document with it: unchanged, the pending copy goes and the copy of an
//   earlier command stays; changed, the pending copy becomes the copy, holding also a digest
//   of the document as the command left it.
// Restore puts the copy back when the document is still as the command left it. When it is
// not, because the document was changed since or the tool ended in the middle of the command
// (a pending copy is left), Restore says so and changes nothing unless told to discard what
// came after. Every file is written atomically, so that a crash at any point leaves the
// document, the copy or both whole.
class DocumentUndo {
 public:
  explicit DocumentUndo(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Keeps the document's bytes as they are now. A command must not run when this fails:
  // there would be nothing to undo it with.
  Result<void> Begin(const std::filesystem::path& document);
  // After the command, however it ended (the bridge having written all it holds); true when
  // the command changed the document.
  Result<bool> End(const std::filesystem::path& document);

  enum class Restored {
    kDone,          // the document is as it was before the command; the copy is gone
    kChangedSince,  // nothing done: the document changed after the command
    kInterrupted,   // nothing done: the command was cut off, the document may hold changes of
                    // the user's made since that cannot be told apart from it
  };
  // Puts the copy back over the document, replacing it atomically with its owner, mode and
  // links kept; with `discard_later_changes`, also in the two cases that otherwise do
  // nothing. A failure (no copy, a copy that does not check, a write that fails) leaves the
  // document and the copy as they were.
  Result<Restored> Restore(const std::filesystem::path& document, bool discard_later_changes);

  // True when there is a copy to put back for the document.
  bool CanRestore(const std::filesystem::path& document) const;

 private:
  std::filesystem::path CopyFile(const std::filesystem::path& document) const;
  std::filesystem::path PendingFile(const std::filesystem::path& document) const;

  std::filesystem::path folder_;
};

}  // namespace sorane
