// Runs the sorane binary itself: the options, the screenshot and the start on each bridge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The -1 stays when the process times out, and a crash sets it too, so it cannot be mistaken for
// one of the tool's exit codes 0, 1 and 2.
struct ProcessRun {
  int exit_code = -1;
  std::string out, err;
};

class SoraneMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("sorane_main_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    // Made beforehand because some tests put a settings file there before the tool starts.
    fs::create_directories(folder_ / "prefs");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Starts the tool on the offscreen platform with the test's preferences folder.
  void Start(QProcess& process, const QStringList& args) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SORANE_PREFS_DIR", QString::fromStdString((folder_ / "prefs").string()));
    env.remove("SORANE_SERVICE_URL");
    env.remove("SORANE_APPID");
    process.setProcessEnvironment(env);
    process.start(SORANE_BINARY, args);
  }
  ProcessRun Sorane(const QStringList& args) {
    QProcess process;
    Start(process, args);
    ProcessRun run;
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
  }

  QString Path(const char* name) const { return QString::fromStdString((folder_ / name).string()); }

  fs::path folder_;
};

TEST_F(SoraneMainTest, ScreenshotWithoutADocumentSavesTheWindow) {
  const ProcessRun run = Sorane({"--screenshot", Path("window.png")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // No box about a host application that is not there: the window offers ファイル > 開く….
  EXPECT_EQ(run.err.find("InDesign"), std::string::npos) << run.err;
  const QImage image(Path("window.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 160);
  EXPECT_GE(image.height(), 179);
  // A screenshot run neither closes the window nor uses the service: no file is written.
  EXPECT_FALSE(fs::exists(folder_ / "prefs" / "devezazo.pref"));
  EXPECT_FALSE(fs::exists(folder_ / "prefs" / "devezazocounter.pref"));
}

TEST_F(SoraneMainTest, DocumentOpensAsTheWindowOpens) {
  std::ofstream(folder_ / "doc.txt") << "漢字を読む。\n";
  std::ofstream(folder_ / "prefs" / "devezazo.pref") << "300\n25\n4\n1\n0\n1\n0\n";
  const ProcessRun run =
      Sorane({"--document", Path("doc.txt"), "--screenshot", Path("window.png")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err.find("sorane: "), std::string::npos) << run.err;
  EXPECT_FALSE(QImage(Path("window.png")).isNull());
}

// A document that cannot be opened says why: missing, or not in the encoding it is read in.
TEST_F(SoraneMainTest, DocumentThatCannotBeOpenedSaysWhy) {
  std::ofstream(folder_ / "sjis.txt", std::ios::binary) << "\x8a\xbf\x8e\x9a\n";
  const struct {
    const char* name;
    QStringList args;
    const char* why;
  } cases[] = {
      {"missing", {"--document", Path("missing.txt")}, "No such file"},
      {"Shift_JIS read as UTF-8", {"--document", Path("sjis.txt")}, "not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessRun run = Sorane(c.args + QStringList{"--screenshot", Path("window.png")});
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("InDesign"), std::string::npos) << run.err;
  }
}

// True once process `pid` catches `signal`, read from Linux's /proc; false after a few seconds.
bool CatchesSignal(qint64 pid, int signal) {
  // 500 tries 10 ms apart make about five seconds. The file is opened anew each time because its
  // content is a snapshot.
  for (int tries = 0; tries < 500; ++tries) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // SigCgt is a hexadecimal mask of caught signals with signal n at bit n-1: SIGTERM, 15, is
      // bit 14, or 0x4000. substr(7) drops the label, and stoull skips the blank after it.
      if (line.rfind("SigCgt:", 0) == 0 &&
          (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Ending the tool by a signal is ending it by the close box: the settings are written once
// and the tool exits normally.
TEST_F(SoraneMainTest, TerminationSignalsSaveTheSettingsAndEnd) {
  if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "no /proc to tell when the tool is up";
  std::ofstream(folder_ / "doc.txt") << "漢字を読む。\n";
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path settings = folder_ / "prefs" / "devezazo.pref";
    std::ofstream(settings) << "300\n250\n4\n1\n0\n1\n0\n";
    QProcess process;
    Start(process, {"--document", Path("doc.txt")});
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_TRUE(CatchesSignal(process.processId(), signal));
    ::kill(static_cast<pid_t>(process.processId()), signal);
    if (!process.waitForFinished(20000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "the tool did not end";
      continue;
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // Written anew from the window: the same values, the position as the window reports it.
    std::ifstream in(settings);
    const std::string written(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(written.substr(written.find('\n', written.find('\n') + 1) + 1), "4\n1\n0\n1\n0\n");
    EXPECT_GT(fs::last_write_time(settings),
              fs::file_time_type::clock::now() - std::chrono::seconds(20));
  }
}

// One signal ends the tool even while a modal box waits for the user (here the box that says
// the document given cannot be opened, shown as the window opens).
TEST_F(SoraneMainTest, OneSignalEndsTheToolWhileABoxIsOpen) {
  if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "no /proc to tell when the tool is up";
  QProcess process;
  Start(process, {"--document", Path("missing.txt")});
  ASSERT_TRUE(process.waitForStarted());
  ASSERT_TRUE(CatchesSignal(process.processId(), SIGTERM));
  // The box is up once the tool has said nothing for a moment after installing its handlers.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  const bool ended = process.waitForFinished(10000);
  if (!ended) {
    process.kill();
    process.waitForFinished();
  }
  ASSERT_TRUE(ended) << "one SIGTERM did not end the tool";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_TRUE(fs::exists(folder_ / "prefs" / "devezazo.pref"));
}

TEST_F(SoraneMainTest, HelpAndBadArguments) {
  const ProcessRun help = Sorane({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--document FILE"), std::string::npos);
  EXPECT_NE(help.out.find("/FuriganaService/V2/furigana"), std::string::npos);

  const ProcessRun version = Sorane({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("sorane ", 0), 0u) << version.out;

  const ProcessRun bad = Sorane({"--grade", "3"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.err,
            "sorane: unknown option \"--grade\"\nTry 'sorane --help' for more information.\n");

  const ProcessRun bad_encoding = Sorane({"--encoding", "latin-1"});
  EXPECT_EQ(bad_encoding.exit_code, 2);
  EXPECT_NE(bad_encoding.err.find("--encoding takes utf-8, cp932 or euc-jp, not \"latin-1\""),
            std::string::npos);
  const ProcessRun bad_service = Sorane({"--service", "ftp://example.org"});
  EXPECT_EQ(bad_service.exit_code, 2);
  EXPECT_FALSE(bad_service.err.empty());

  // The application ID never shows in a message.
  const ProcessRun bad_appid = Sorane({"--service", "ftp://x", "--appid", "secret-id-123"});
  EXPECT_EQ(bad_appid.err.find("secret-id-123"), std::string::npos);
}

}  // namespace
