#include "store/readings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "store/full_disk_testing.h"
#include "store/temp_folder_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

class ReadingsFileTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& contents) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to a reader.
    std::ofstream(dir_ / name, std::ios::binary) << contents;
    return dir_ / name;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing::TempFolder temp_{"sorane-readings"};
  // Initialised from temp_, so it must stay declared after it.
  const fs::path dir_ = temp_.path();
};

TEST_F(ReadingsFileTest, ReadsEntriesAndNamesEachBadLine) {
  const fs::path path = Write("r.tsv", "葉蔵\tようぞう\nそら\tそら\n");
  const Result<UserReadingsFile> file = ReadUserReadingsFile(path);
  ASSERT_TRUE(file) << file.description();
  EXPECT_TRUE(file->found);
  EXPECT_EQ(file->readings.size(), 1u);
  EXPECT_EQ(DescribeProblems(path, file->problems),
            std::vector<std::string>{path.string() +
                                     ":2: the surface has no kanji; the line is skipped"});
}

// A surface no document could take ruby over is skipped when the file is read, and named with
// the file and the line, rather than failing every run that meets it in a document.
TEST_F(ReadingsFileTest, SurfaceWithNotationOrALineBreakIsNamedAndSkipped) {
  const fs::path path = Write("r.tsv", "東｜京\tとうきょう\n葉蔵\tようぞう\n東\r京\tとうきょう\n");
  const Result<UserReadingsFile> file = ReadUserReadingsFile(path);
  ASSERT_TRUE(file) << file.description();
  EXPECT_EQ(file->readings.size(), 1u);
  const std::string why = ": the surface holds one of ｜《》 or a line break; the line is skipped";
  EXPECT_EQ(DescribeProblems(path, file->problems),
            (std::vector<std::string>{path.string() + ":1" + why, path.string() + ":3" + why}));
}

// However many lines are bad, the first few are named and the rest counted in one line.
TEST_F(ReadingsFileTest, ManyBadLinesAreNamedUpToABoundThenCounted) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "x\n";
  const fs::path path = Write("r.tsv", text);
  const Result<UserReadingsFile> file = ReadUserReadingsFile(path);
  ASSERT_TRUE(file) << file.description();
  const std::vector<std::string> lines = DescribeProblems(path, file->problems);
  ASSERT_EQ(lines.size(), UserReadingProblems::kNamed + 1);
  EXPECT_EQ(lines[0],
            path.string() + ":1: no tab between the surface and the reading; the line is skipped");
  EXPECT_EQ(lines[UserReadingProblems::kNamed - 1].rfind(path.string() + ":20: ", 0), 0u);
  EXPECT_EQ(lines.back(), path.string() + ": 99980 more bad lines are skipped too");
}

TEST_F(ReadingsFileTest, MissingFileIsNoDictionaryWithoutError) {
  const Result<UserReadingsFile> file = ReadUserReadingsFile(dir_ / "none.tsv");
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->found);
  EXPECT_TRUE(file->readings.empty());
}

TEST_F(ReadingsFileTest, UnreadableOrOversizedFileIsAnErrorNamingIt) {
  fs::create_directory(dir_ / "folder.tsv");
  const fs::path large = Write("large.tsv", "");
  // One byte over the bound, 16777217, reached by resizing so that the test need not write that
  // much data.
  fs::resize_file(large, kMaxUserReadingsBytes + 1);
  for (const fs::path& path : {dir_ / "folder.tsv", large}) {
    const Result<UserReadingsFile> file = ReadUserReadingsFile(path);
    EXPECT_FALSE(file);
    EXPECT_NE(file.description().find("cannot read " + path.string()), std::string::npos)
        << file.description();
  }
}

// The dictionary in the preferences folder is read at every click: a FIFO or a device in its
// place must never hold the window. A file the user names may be one (`--readings <(...)`).
TEST_F(ReadingsFileTest, PreferenceFileIsReadOnlyWhenRegular) {
  const fs::path fifo = dir_ / "fifo.tsv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO to read would wait for a writer, and /dev/zero has no end, so this loop
  // finishes only if both are refused before such a read.
  for (const fs::path& path : {fifo, fs::path("/dev/zero")}) {
    const Result<UserReadingsFile> file =
        ReadUserReadingsFile(path, ReadingsFileOrigin::kPreferences);
    EXPECT_FALSE(file) << path;
    EXPECT_EQ(file.description(), "cannot read " + path.string() + ": not a regular file");
  }
  const fs::path path = Write("r.tsv", "葉蔵\tようぞう\n");
  const Result<UserReadingsFile> regular =
      ReadUserReadingsFile(path, ReadingsFileOrigin::kPreferences);
  ASSERT_TRUE(regular) << regular.description();
  EXPECT_EQ(regular->readings.size(), 1u);
  EXPECT_FALSE(ReadUserReadingsFile(dir_ / "none.tsv", ReadingsFileOrigin::kPreferences)->found);

  // Named, a FIFO is read to its end.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "葉蔵\tようぞう\n"; });
  // The writer has its own thread because opening either end of a FIFO waits for the other end to
  // be opened.
  const Result<UserReadingsFile> named = ReadUserReadingsFile(fifo);
  // Joined before the assertion: a failed ASSERT returns at once, and destroying a thread that is
  // still joinable ends the process.
  writer.join();
  ASSERT_TRUE(named) << named.description();
  EXPECT_EQ(named->readings.size(), 1u);
}

TEST_F(ReadingsFileTest, CreatesAMissingFileAndItsFolderWithTheHeader) {
  const fs::path path = dir_ / "prefs" / "sorane-readings.tsv";
  const Result<void> created = CreateUserReadingsFile(path);
  ASSERT_TRUE(created) << created.description();
  EXPECT_EQ(Read(path), UserReadingsFileHeader());
  const Result<UserReadingsFile> file = ReadUserReadingsFile(path);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->readings.empty());
  EXPECT_TRUE(file->problems.empty());
}

TEST_F(ReadingsFileTest, NeverReplacesWhatIsThere) {
  const fs::path path = Write("r.tsv", "葉蔵\tようぞう\n");
  // The link's target does not exist, so creating through the link would make elsewhere.tsv, which
  // the last check would notice.
  fs::create_symlink(dir_ / "elsewhere.tsv", dir_ / "link.tsv");
  EXPECT_TRUE(CreateUserReadingsFile(path));
  EXPECT_TRUE(CreateUserReadingsFile(dir_ / "link.tsv"));
  EXPECT_EQ(Read(path), "葉蔵\tようぞう\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.tsv"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere.tsv"));
}

TEST_F(ReadingsFileTest, FailedCreationSaysWhyAndLeavesNothing) {
  const fs::path blocker = Write("plain", "x");
  const Result<void> under_a_file = CreateUserReadingsFile(blocker / "r.tsv");
  EXPECT_FALSE(under_a_file);
  EXPECT_EQ(under_a_file.description(),
            "cannot create " + (blocker / "r.tsv").string() + ": Not a directory");

  const fs::path path = dir_ / "full.tsv";
  Result<void> created = Failure{"not yet"};
  {
    const testing::FullDisk full;
    created = CreateUserReadingsFile(path);
  }
  EXPECT_FALSE(created);
  EXPECT_EQ(created.description(), "cannot create " + path.string() + ": File too large");
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace sorane
