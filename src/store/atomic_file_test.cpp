#include "store/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "store/full_disk_testing.h"
#include "store/temp_folder_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// The user "nobody", for what root can only test through another user.
const passwd* OtherUser() { return ::getpwnam("nobody"); }

class AtomicFileTest : public ::testing::Test {
 protected:
  std::string Contents(const fs::path& path) {
    Result<std::string> read = ReadWholeFile(path);
    return read ? *std::move(read) : "<unreadable>";
  }
  size_t Entries() {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  testing::TempFolder temp_{"sorane-atomic"};
  const fs::path dir_ = temp_.path();
};

// Runs `body` in a child process as `uid` (root only) and returns its exit status.
int RunAsUser(uid_t uid, gid_t gid, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
  const fs::path file = dir_ / "a.pref";
  ASSERT_TRUE(WriteFileAtomically(file, "a much longer first version\n"));
  ASSERT_TRUE(WriteFileAtomically(file, "2\n"));
  EXPECT_EQ(Contents(file), "2\n");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, FailureLeavesTheOldFileAndSaysWhy) {
  struct Case {
    const char* name;
    fs::path target;
    const char* reason;
  };
  fs::create_directories(dir_ / "busy" / "inside");
  fs::create_directories(dir_ / "empty");
  const Case cases[] = {
      {"a folder with files", dir_ / "busy", "Is a directory"},
      {"an empty folder", dir_ / "empty", "Is a directory"},
      {"in a missing folder", dir_ / "missing" / "a.pref", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<void> written = WriteFileAtomically(c.target, "x");
    EXPECT_FALSE(written);
    EXPECT_EQ(written.description(), "cannot write " + c.target.string() + ": " + c.reason);
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "busy" / "inside"));
  EXPECT_TRUE(fs::is_directory(dir_ / "empty"));
  EXPECT_EQ(Entries(), 2u);
}

// A link, relative, to a file that is there, not there yet, or reached through another link:
// the file it leads to gets the text, and the links stay links.
TEST_F(AtomicFileTest, SymbolicLinkStaysALink) {
  struct Case {
    const char* name;
    bool target_exists;
    bool two_links;
  } cases[] = {
      {"to a file", true, false},
      {"to a file not made yet", false, false},
      {"through another link", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "elsewhere");
    const fs::path target = dir_ / "elsewhere" / "a.pref";
    if (c.target_exists) {
      ASSERT_TRUE(WriteFileAtomically(target, "old\n"));
    }
    const fs::path link = dir_ / "a.pref";
    fs::create_symlink(fs::path("elsewhere") / "a.pref", link);
    fs::path written = link;
    if (c.two_links) {
      written = dir_ / "b.pref";
      fs::create_symlink("a.pref", written);
    }
    ASSERT_TRUE(WriteFileAtomically(written, "new\n"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(written));
    EXPECT_EQ(Contents(target), "new\n");
  }
}

TEST_F(AtomicFileTest, StrayTemporaryFromAnEarlierCrashIsIgnored) {
  const fs::path file = dir_ / "a.pref";
  ASSERT_TRUE(WriteFileAtomically(file, "old\n"));
  std::ofstream(dir_ / ".a.pref.tmp-1-dead") << "half";
  ASSERT_TRUE(WriteFileAtomically(file, "new\n"));
  EXPECT_EQ(Contents(file), "new\n");
}

// A FIFO, a device or a link to a pipe is written into as it is, never replaced by a file.
TEST_F(AtomicFileTest, SpecialFilesAreWrittenIntoNeverReplaced) {
  const std::string text = "｜東京《とうきょう》\n";

  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string from_fifo;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    from_fifo.assign(std::istreambuf_iterator<char>(in), {});
  });
  Result<void> written = WriteFileAtomically(fifo, text);
  EXPECT_TRUE(written) << written.description();
  reader.join();
  EXPECT_EQ(from_fifo, text);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // What -o /dev/stdout is when standard output is a pipe: a link to the pipe.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const fs::path link = dir_ / "stdout";
  fs::create_symlink("/dev/fd/" + std::to_string(pipe_ends[1]), link);
  written = WriteFileAtomically(link, text);
  EXPECT_TRUE(written) << written.description();
  ::close(pipe_ends[1]);
  std::string from_pipe(text.size() + 1, '\0');
  from_pipe.resize(static_cast<size_t>(
      std::max<ssize_t>(0, ::read(pipe_ends[0], from_pipe.data(), from_pipe.size()))));
  ::close(pipe_ends[0]);
  EXPECT_EQ(from_pipe, text);
  EXPECT_TRUE(fs::is_symlink(link));

  // A character device: a node of /dev/null of our own, so that /dev stays out of harm's way.
  const fs::path device = dir_ / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node as this user; the device case is untested";
  }
  written = WriteFileAtomically(device, text);
  EXPECT_TRUE(written) << written.description();
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_EQ(Entries(), 3u);
}

TEST_F(AtomicFileTest, PreferenceFileNeverWaitsForAReader) {
  const fs::path fifo = dir_ / "a.pref";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Result<void> written = WritePreferenceFile(fifo, "1\n");
  EXPECT_FALSE(written);
  EXPECT_NE(written.description().find(fifo.string()), std::string::npos) << written.description();
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(AtomicFileTest, ReplacementKeepsTheMode) {
  for (const mode_t mode : {0666, 0600, 0640, 0604}) {
    SCOPED_TRACE(mode);
    const fs::path file = dir_ / "a.txt";
    ASSERT_TRUE(WriteFileAtomically(file, "old\n"));
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_TRUE(WriteFileAtomically(file, "new\n"));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(Contents(file), "new\n");
  }
}

TEST_F(AtomicFileTest, HardLinksAllSeeTheNewText) {
  const fs::path file = dir_ / "a.txt";
  const fs::path other = dir_ / "b.txt";
  ASSERT_TRUE(WriteFileAtomically(file, "a first version that is longer\n"));
  fs::create_hard_link(file, other);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  for (const std::string text : {"short\n", "a new version that is longer than the first one\n"}) {
    SCOPED_TRACE(text);
    const Result<void> written = WriteFileAtomically(file, text);
    ASSERT_TRUE(written) << written.description();
    EXPECT_EQ(Contents(file), text);
    EXPECT_EQ(Contents(other), text);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
  }
  // A disk that takes no more bytes: both names keep the old text.
  Result<void> written = Failure{"not yet"};
  {
    testing::FullDisk full_disk;
    written = WriteFileAtomically(file, std::string(100, 'x'));
  }
  EXPECT_FALSE(written);
  EXPECT_NE(written.description().find(file.string()), std::string::npos) << written.description();
  EXPECT_EQ(Contents(other), "a new version that is longer than the first one\n");
  // The checked temporary copy is gone.
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(AtomicFileTest, ReplacementKeepsTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const fs::path file = dir_ / "a.txt";
  ASSERT_TRUE(WriteFileAtomically(file, "old\n"));
  ASSERT_EQ(::chown(file.c_str(), 12345, 23456), 0);
  ASSERT_TRUE(WriteFileAtomically(file, "new\n"));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 12345u);
  EXPECT_EQ(info.st_gid, 23456u);
  EXPECT_EQ(Contents(file), "new\n");
}

// A file the user may not write is refused even where its folder would let a rename replace
// it; one the user may write but not give back to its owner is written in place.
TEST_F(AtomicFileTest, FileTheUserMayNotWriteIsRefused) {
  const fs::path file = dir_ / "a.txt";
  ASSERT_TRUE(WriteFileAtomically(file, "old\n"));
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const Result<void> written = WriteFileAtomically(file, "new\n");
    EXPECT_FALSE(written);
    EXPECT_EQ(written.description(), "cannot write " + file.string() + ": Permission denied");
    EXPECT_EQ(Contents(file), "old\n");
    GTEST_SKIP() << "not root: the case of a file owned by another user is untested";
  }
  // Root writes every file; another user in a folder open to all shows the rule.
  const passwd* other = OtherUser();
  if (other == nullptr) GTEST_SKIP() << "no user \"nobody\" to write as";
  const uid_t other_uid = other->pw_uid;
  const gid_t other_gid = other->pw_gid;
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  const int refused = RunAsUser(other_uid, other_gid, [&] {
    const Result<void> written = WriteFileAtomically(file, "new\n");
    if (written) return 1;
    return written.description() == "cannot write " + file.string() + ": Permission denied" ? 0 : 2;
  });
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(Contents(file), "old\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);

  // Writable by the other user, owned by root: a new file would be the other user's.
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  const int written =
      RunAsUser(other_uid, other_gid, [&] { return WriteFileAtomically(file, "new\n") ? 0 : 1; });
  EXPECT_EQ(written, 0);
  EXPECT_EQ(Contents(file), "new\n");
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_EQ(Entries(), 1u);
}

// The probe answers as the write would, and changes nothing: a run can refuse its target
// before its work. A FIFO passes without a reader (the write then waits for one).
TEST_F(AtomicFileTest, ProbeAnswersAsTheWriteWouldAndTouchesNothing) {
  struct Case {
    const char* name;
    fs::path target;
    const char* reason;  // empty: writable
  };
  fs::create_directories(dir_ / "busy" / "inside");
  ASSERT_TRUE(WriteFileAtomically(dir_ / "plain", "a file\n"));
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink("plain", dir_ / "link");
  const Case cases[] = {
      {"a new file", dir_ / "new.txt", ""},
      {"a file", dir_ / "plain", ""},
      {"a link to a file", dir_ / "link", ""},
      {"a FIFO without a reader", dir_ / "fifo", ""},
      {"a device", "/dev/null", ""},
      {"a folder", dir_ / "busy", "Is a directory"},
      {"in a missing folder", dir_ / "missing" / "a.txt", "No such file or directory"},
      {"under a file", dir_ / "plain" / "a.txt", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<void> writable = CanWriteFile(c.target);
    EXPECT_EQ(static_cast<bool>(writable), *c.reason == '\0');
    const std::string error = writable.description();
    EXPECT_EQ(error, *c.reason ? "cannot write " + c.target.string() + ": " + c.reason : "");
    EXPECT_EQ(Entries(), 4u);
    EXPECT_EQ(Contents(dir_ / "plain"), "a file\n");
    if (c.target == dir_ / "fifo") continue;
    const Result<void> written = WriteFileAtomically(c.target, "a file\n");
    EXPECT_EQ(static_cast<bool>(written), *c.reason == '\0');
    EXPECT_EQ(written.description(), error);
    fs::remove(dir_ / "new.txt");
  }

  // A folder the user may not write: nor may a file in it be replaced, however open it is.
  ASSERT_EQ(::chmod((dir_ / "plain").c_str(), 0666), 0);
  const auto refused = [&] {
    const Result<void> writable = CanWriteFile(dir_ / "new.txt");
    if (writable) return 1;
    if (writable.description() !=
        "cannot write " + (dir_ / "new.txt").string() + ": Permission denied") {
      return 2;
    }
    return CanWriteFile(dir_ / "plain") ? 3 : 0;
  };
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    EXPECT_EQ(refused(), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    return;
  }
  const passwd* other = OtherUser();
  if (other == nullptr) GTEST_SKIP() << "no user \"nobody\" to write as";
  EXPECT_EQ(RunAsUser(other->pw_uid, other->pw_gid, refused), 0);
}

// Pieces of every size, as the document writers give them: empty ones, many small ones that
// fill the buffer, one larger than it.
std::vector<std::string> SomePieces(char letter) {
  std::vector<std::string> pieces = {"", "｜東京《とうきょう》", ""};
  for (int i = 0; i < 20000; ++i) pieces.push_back(std::string(1 + i % 7, letter));
  pieces.push_back(std::string(200000, letter));
  pieces.push_back("end\n");
  return pieces;
}

FileProducer Producing(const std::vector<std::string>& pieces) {
  return [&pieces](const PieceSink& put) {
    for (const std::string& piece : pieces) put(piece);
  };
}

std::string Joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const std::string& piece : pieces) all += piece;
  return all;
}

// A text made in pieces replaces a file as a text held whole does: renamed over a file of its
// own, copied in place into a file with several links (shorter and longer than before).
TEST_F(AtomicFileTest, TextInPiecesReplacesTheFile) {
  const std::vector<std::string> pieces = SomePieces('x');
  const fs::path file = dir_ / "a.txt";
  Result<void> written = WriteFileAtomically(file, Producing(pieces));
  ASSERT_TRUE(written) << written.description();
  EXPECT_EQ(Contents(file), Joined(pieces));
  EXPECT_EQ(Entries(), 1u);

  const fs::path other = dir_ / "b.txt";
  fs::create_hard_link(file, other);
  for (const std::vector<std::string>& text :
       {std::vector<std::string>{"short", "\n"}, SomePieces('y')}) {
    written = WriteFileAtomically(file, Producing(text));
    ASSERT_TRUE(written) << written.description();
    EXPECT_EQ(Contents(file), Joined(text));
    EXPECT_EQ(Contents(other), Joined(text));
    EXPECT_EQ(fs::hard_link_count(file), 2u);
  }
  EXPECT_EQ(Entries(), 2u);
}

// When the pieces cannot all be written, or their maker fails, the old file stays whole under
// every name and no temporary is left. A disk that fills once the temporary is whole fails the
// copy into a file with two links, before any old byte is overwritten.
TEST_F(AtomicFileTest, TextInPiecesThatFailsLeavesTheOldFile) {
  const std::vector<std::string> pieces = SomePieces('x');
  const fs::path file = dir_ / "a.txt";
  const fs::path linked = dir_ / "linked.txt";
  const fs::path other = dir_ / "other.txt";
  ASSERT_TRUE(WriteFileAtomically(file, "old\n"));
  ASSERT_TRUE(WriteFileAtomically(linked, "old linked\n"));
  fs::create_hard_link(linked, other);
  const FileProducer failing = [](const PieceSink& put) {
    put(std::string(100000, 'x'));
    throw std::runtime_error("the maker fails");
  };
  enum class Fault { kFullDisk, kDiskFillsAfterTemporary, kMakerThrows };
  struct Case {
    const char* name;
    fs::path target;
    Fault fault;
  };
  const Case cases[] = {
      {"a full disk, a new file", dir_ / "new.txt", Fault::kFullDisk},
      {"a full disk, a file", file, Fault::kFullDisk},
      {"a full disk, a file with two links", linked, Fault::kFullDisk},
      {"the disk fills after the temporary, a file with two links", linked,
       Fault::kDiskFillsAfterTemporary},
      {"the maker fails, a new file", dir_ / "new.txt", Fault::kMakerThrows},
      {"the maker fails, a file", file, Fault::kMakerThrows},
      {"the maker fails, a file with two links", linked, Fault::kMakerThrows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool throws = c.fault == Fault::kMakerThrows;
    Result<void> written = Failure{"not yet"};
    bool thrown = false;
    {
      std::optional<testing::FullDisk> full_disk;
      if (c.fault == Fault::kFullDisk) full_disk.emplace();
      const FileProducer filling = [&full_disk](const PieceSink& put) {
        put(std::string(100000, 'x'));  // larger than the buffer: in the temporary at once
        full_disk.emplace();
      };
      try {
        written = WriteFileAtomically(c.target, throws ? failing
                                                : c.fault == Fault::kDiskFillsAfterTemporary
                                                    ? filling
                                                    : Producing(pieces));
      } catch (const std::runtime_error&) {
        thrown = true;
      }
    }
    EXPECT_EQ(thrown, throws);
    if (!throws) {
      EXPECT_FALSE(written);
      EXPECT_EQ(written.description().rfind("cannot write " + c.target.string() + ": ", 0), 0u)
          << written.description();
    }
    EXPECT_FALSE(fs::exists(dir_ / "new.txt"));
    EXPECT_EQ(Contents(file), "old\n");
    EXPECT_EQ(Contents(linked), "old linked\n");
    EXPECT_EQ(Contents(other), "old linked\n");
    EXPECT_EQ(Entries(), 3u);  // no temporary left
  }
}

// A FIFO takes the pieces as they are made, not once they are all there; a reader that goes
// away makes the write fail, and the FIFO stays a FIFO.
TEST_F(AtomicFileTest, TextInPiecesFlowsIntoAFifo) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string first(1 << 17, 'a');
  std::promise<void> first_read;
  std::string from_fifo;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
      from_fifo.append(buffer, static_cast<size_t>(got));
      if (from_fifo.size() == first.size()) first_read.set_value();
    }
    ::close(fd);
  });
  bool streamed = false;
  const Result<void> streaming = WriteFileAtomically(fifo, [&](const PieceSink& put) {
    put(first);
    // The reader has the first piece while the second is still to be made.
    streamed =
        first_read.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    put("end\n");
  });
  EXPECT_TRUE(streaming) << streaming.description();
  reader.join();
  EXPECT_TRUE(streamed);
  EXPECT_EQ(from_fifo, first + "end\n");

  // The reader reads a little and goes away; the rest has nowhere to go.
  void (*old_handler)(int) = std::signal(SIGPIPE, SIG_IGN);
  std::promise<void> gone;
  std::thread leaving([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char byte;
    (void)::read(fd, &byte, 1);
    ::close(fd);
    gone.set_value();
  });
  const Result<void> written = WriteFileAtomically(fifo, [&](const PieceSink& put) {
    put(first);
    gone.get_future().wait();
    for (int i = 0; i < 4; ++i) put(first);
  });
  leaving.join();
  std::signal(SIGPIPE, old_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(written.description(), "cannot write " + fifo.string() + ": Broken pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, FolderIsNotAFileToRead) {
  const Result<std::string> folder = ReadWholeFile(dir_);
  EXPECT_FALSE(folder);
  EXPECT_EQ(folder.description(), "cannot read " + dir_.string() + ": Is a directory");
  const Result<std::string> missing = ReadWholeFile(dir_ / "missing");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.description(),
            "cannot read " + (dir_ / "missing").string() + ": No such file or directory");
  ASSERT_TRUE(WriteFileAtomically(dir_ / "a.pref", std::string(200000, 'x')));
  const Result<std::string> file = ReadWholeFile(dir_ / "a.pref");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, std::string(200000, 'x'));
}

TEST_F(AtomicFileTest, ReadsStopAtTheirBound) {
  const fs::path file = dir_ / "a.txt";
  ASSERT_TRUE(WriteFileAtomically(file, std::string(4096, 'x')));
  const Result<std::string> whole = ReadWholeFile(file, 4096);
  ASSERT_TRUE(whole) << whole.description();
  EXPECT_EQ(whole->size(), 4096u);

  struct Case {
    const char* name;
    fs::path path;
    size_t bound;
    const char* bound_text;
  };
  const Case cases[] = {
      {"a file one byte over", file, 4095, "4095 bytes"},
      {"a device without end", "/dev/zero", size_t{64} << 10, "64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::string> read = ReadWholeFile(c.path, c.bound);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.description(),
              "cannot read " + c.path.string() + ": larger than " + c.bound_text);
  }
}

TEST_F(AtomicFileTest, DocumentMayComeFromAPipe) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "東京\n"; });
  const Result<std::string> read = ReadWholeFile(fifo, kMaxDocumentBytes);
  writer.join();
  ASSERT_TRUE(read) << read.description();
  EXPECT_EQ(*read, "東京\n");
}

// The tool's own small files are read only when they are regular files: a FIFO would block
// the read for ever and a device could feed it without end.
TEST_F(AtomicFileTest, PreferenceFilesAreRegularAndSmall) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path large = dir_ / "large";
  ASSERT_TRUE(WriteFileAtomically(large, std::string(kMaxPreferenceBytes + 1, '1')));
  const fs::path small = dir_ / "small";
  ASSERT_TRUE(WriteFileAtomically(small, std::string(kMaxPreferenceBytes, '1')));

  struct Case {
    const char* name;
    fs::path path;
    std::string error;
  };
  const Case cases[] = {
      {"a FIFO", fifo, "cannot read " + fifo.string() + ": not a regular file"},
      {"a device", "/dev/zero", "cannot read /dev/zero: not a regular file"},
      {"over the bound", large, "cannot read " + large.string() + ": larger than 64 KiB"},
      {"a folder", dir_, "cannot read " + dir_.string() + ": not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::optional<RegularFile>> read = ReadPreferenceFile(c.path);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.description(), c.error);
  }
  // No file is no failure, and nothing read.
  const Result<std::optional<RegularFile>> missing = ReadPreferenceFile(dir_ / "missing");
  ASSERT_TRUE(missing) << missing.description();
  EXPECT_FALSE(missing->has_value());

  const Result<std::optional<RegularFile>> read = ReadPreferenceFile(small);
  ASSERT_TRUE(read && *read) << read.description();
  EXPECT_EQ((*read)->contents.size(), kMaxPreferenceBytes);
  EXPECT_EQ((*read)->info.st_size, static_cast<off_t>(kMaxPreferenceBytes));
}

TEST(ByteSizeTest, NamesTheBoundInItsUnit) {
  EXPECT_EQ(ByteSize(size_t{256} << 20), "256 MiB");
  EXPECT_EQ(ByteSize(size_t{64} << 10), "64 KiB");
  EXPECT_EQ(ByteSize(1000), "1000 bytes");
  EXPECT_EQ(ByteSize(1), "1 byte");
}

}  // namespace
}  // namespace sorane
