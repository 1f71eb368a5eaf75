#include "window/document_undo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "store/temp_folder_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;
using Restored = DocumentUndo::Restored;
using sorane::testing::TempFolder;

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DocumentUndoTest : public ::testing::Test {
 protected:
  // One ruby command over the document: `result` is what it leaves there.
  void Command(DocumentUndo& undo, const std::string& result) {
    ASSERT_TRUE(undo.Begin(document_));
    const std::string before = Read(document_);
    Write(document_, result);
    const Result<bool> changed = undo.End(document_);
    ASSERT_TRUE(changed) << changed.description();
    EXPECT_EQ(*changed, result != before);
  }
  Restored MustRestore(DocumentUndo& undo, bool discard) {
    const Result<Restored> restored = undo.Restore(document_, discard);
    EXPECT_TRUE(restored) << restored.description();
    return *restored;
  }

  TempFolder folder_{"sorane-undo"};
  const fs::path undo_folder_ = folder_.path() / "state" / "undo";
  // Bytes of every kind: a package is binary, a text keeps its CRLF and its BOM.
  const std::string original_ = std::string("\xEF\xBB\xBF漢字\r\n\0PK\x03\x04 end", 19);
  fs::path document_ = folder_.path() / "doc.txt";
};

TEST_F(DocumentUndoTest, PutsBackTheDocumentAsItWasBeforeTheLastCommand) {
  Write(document_, original_);
  DocumentUndo undo(undo_folder_);
  EXPECT_FALSE(undo.CanRestore(document_));
  Command(undo, "｜漢字《かんじ》\r\n");
  EXPECT_TRUE(undo.CanRestore(document_));
  EXPECT_EQ(MustRestore(undo, false), Restored::kDone);
  EXPECT_EQ(Read(document_), original_);
  // Once: nothing is left to undo.
  EXPECT_FALSE(undo.CanRestore(document_));
  EXPECT_FALSE(undo.Restore(document_, false));
  EXPECT_EQ(Read(document_), original_);
}

TEST_F(DocumentUndoTest, ACommandThatChangesNothingKeepsTheEarlierCopy) {
  Write(document_, original_);
  DocumentUndo undo(undo_folder_);
  Command(undo, "first");
  Command(undo, "first");  // no selection, every ruby there already, ...
  EXPECT_EQ(MustRestore(undo, false), Restored::kDone);
  EXPECT_EQ(Read(document_), original_);
  // Two commands that both change it: only the last is undone.
  Command(undo, "one");
  Command(undo, "two");
  EXPECT_EQ(MustRestore(undo, false), Restored::kDone);
  EXPECT_EQ(Read(document_), "one");
}

// The tool ends (or crashes) between the command and the undo: the copy is on disk, and the
// next run puts it back.
TEST_F(DocumentUndoTest, TheCopyOutlivesTheRun) {
  Write(document_, original_);
  {
    DocumentUndo undo(undo_folder_);
    Command(undo, "ruby");
  }
  DocumentUndo next_run(undo_folder_);
  EXPECT_TRUE(next_run.CanRestore(document_));
  EXPECT_EQ(MustRestore(next_run, false), Restored::kDone);
  EXPECT_EQ(Read(document_), original_);
}

TEST_F(DocumentUndoTest, ChangesMadeSinceAreKeptUnlessDiscarded) {
  Write(document_, original_);
  DocumentUndo undo(undo_folder_);
  Command(undo, "ruby");
  Write(document_, "ruby, and the user's edit");
  EXPECT_EQ(MustRestore(undo, false), Restored::kChangedSince);
  EXPECT_EQ(Read(document_), "ruby, and the user's edit");
  EXPECT_TRUE(undo.CanRestore(document_));
  EXPECT_EQ(MustRestore(undo, true), Restored::kDone);
  EXPECT_EQ(Read(document_), original_);

  // A document removed since is made again only when told to.
  Command(undo, "ruby");
  fs::remove(document_);
  EXPECT_EQ(MustRestore(undo, false), Restored::kChangedSince);
  EXPECT_FALSE(fs::exists(document_));
  EXPECT_EQ(MustRestore(undo, true), Restored::kDone);
  EXPECT_EQ(Read(document_), original_);
}

// The tool ends in the middle of a command: what is in the document now may be the command's
// or the user's, so the copy goes back only when the user agrees.
TEST_F(DocumentUndoTest, ACommandCutOffLeavesItsCopy) {
  Write(document_, original_);
  {
    DocumentUndo undo(undo_folder_);
    Command(undo, "earlier");
    ASSERT_TRUE(undo.Begin(document_));
    Write(document_, "earlier, half the ruby");
  }
  DocumentUndo next_run(undo_folder_);
  EXPECT_TRUE(next_run.CanRestore(document_));
  EXPECT_EQ(MustRestore(next_run, false), Restored::kInterrupted);
  EXPECT_EQ(Read(document_), "earlier, half the ruby");
  EXPECT_EQ(MustRestore(next_run, true), Restored::kDone);
  EXPECT_EQ(Read(document_), "earlier");
  // The copy of the command before is still there.
  EXPECT_EQ(MustRestore(next_run, false), Restored::kDone);
  EXPECT_EQ(Read(document_), original_);
}

TEST_F(DocumentUndoTest, APendingCopyLeftByAFinishedCommandIsNoCutOff) {
  Write(document_, original_);
  DocumentUndo undo(undo_folder_);
  Command(undo, "ruby");
  // End made the copy and stopped before removing the pending one.
  const fs::path copy = fs::directory_iterator(undo_folder_)->path();
  fs::path pending = copy;
  Write(pending.replace_extension(".pending"), original_);
  EXPECT_EQ(MustRestore(undo, false), Restored::kDone);
  EXPECT_EQ(Read(document_), original_);
  EXPECT_TRUE(fs::is_empty(undo_folder_));
}

TEST_F(DocumentUndoTest, ADamagedCopyChangesNothing) {
  Write(document_, original_);
  DocumentUndo undo(undo_folder_);
  Command(undo, "ruby");
  const fs::path copy = fs::directory_iterator(undo_folder_)->path();
  std::string bytes = Read(copy);
  bytes.back() ^= 1;
  Write(copy, bytes);
  const Result<Restored> restored = undo.Restore(document_, true);
  ASSERT_FALSE(restored);
  EXPECT_NE(restored.description().find("damaged"), std::string::npos) << restored.description();
  EXPECT_EQ(Read(document_), "ruby");
}

TEST_F(DocumentUndoTest, TheDocumentKeepsItsLinkAndMode) {
  const fs::path target = folder_.path() / "real.txt";
  Write(target, original_);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_symlink(target, document_);
  DocumentUndo undo(undo_folder_);
  ASSERT_TRUE(undo.Begin(document_));
  Write(target, "ruby");
  ASSERT_TRUE(undo.End(document_));
  EXPECT_EQ(MustRestore(undo, false), Restored::kDone);
  EXPECT_TRUE(fs::is_symlink(document_));
  EXPECT_EQ(Read(target), original_);
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // The copies are the user's alone.
  EXPECT_EQ(fs::status(undo_folder_).permissions(), fs::perms::owner_all);
}

TEST_F(DocumentUndoTest, NoCopyNoCommand) {
  Write(document_, original_);
  Write(folder_.path() / "state", "a file where the folder would be");
  DocumentUndo undo(undo_folder_);
  EXPECT_FALSE(undo.Begin(document_));
  // A document that cannot be read has no copy either.
  DocumentUndo elsewhere(folder_.path() / "undo");
  EXPECT_FALSE(elsewhere.Begin(folder_.path() / "missing.txt"));
  EXPECT_FALSE(elsewhere.CanRestore(folder_.path() / "missing.txt"));
}

}  // namespace
}  // namespace sorane
