// Runs the sorane binary itself: the options, the screenshot and the start on each bridge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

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
    fs::create_directories(folder_ / "prefs");
  }
  void TearDown() override { fs::remove_all(folder_); }

  ProcessRun Sorane(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SORANE_PREFS_DIR", QString::fromStdString((folder_ / "prefs").string()));
    env.remove("SORANE_SERVICE_URL");
    env.remove("SORANE_APPID");
    process.setProcessEnvironment(env);
    process.start(SORANE_BINARY, args);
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

TEST_F(SoraneMainTest, ScreenshotWithoutAHostSaysSoAndSavesTheWindow) {
  const ProcessRun run = Sorane({"--screenshot", Path("window.png")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("InDesignを起動してください。"), std::string::npos) << run.err;
  const QImage image(Path("window.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 160);
  EXPECT_GE(image.height(), 179);
  // A screenshot run neither closes the window nor uses the service: no file is written.
  EXPECT_FALSE(fs::exists(folder_ / "prefs" / "devezazo.pref"));
  EXPECT_FALSE(fs::exists(folder_ / "prefs" / "devezazocounter.pref"));
}

TEST_F(SoraneMainTest, DocumentIsAHostThatIsRunning) {
  std::ofstream(folder_ / "doc.txt") << "漢字を読む。\n";
  std::ofstream(folder_ / "prefs" / "devezazo.pref") << "300\n25\n4\n1\n0\n1\n0\n";
  const ProcessRun run =
      Sorane({"--document", Path("doc.txt"), "--screenshot", Path("window.png")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err.find("InDesignを起動してください。"), std::string::npos) << run.err;
  EXPECT_FALSE(QImage(Path("window.png")).isNull());
}

TEST_F(SoraneMainTest, MissingDocumentIsAHostThatIsNotRunning) {
  const ProcessRun run =
      Sorane({"--document", Path("missing.txt"), "--screenshot", Path("window.png")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("InDesignを起動してください。"), std::string::npos) << run.err;
}

TEST_F(SoraneMainTest, HelpAndBadArguments) {
  const ProcessRun help = Sorane({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--document FILE"), std::string::npos);

  const ProcessRun bad = Sorane({"--grade", "3"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("unknown argument: --grade"), std::string::npos);

  const ProcessRun bad_service = Sorane({"--service", "ftp://example.org"});
  EXPECT_EQ(bad_service.exit_code, 2);
  EXPECT_FALSE(bad_service.err.empty());

  // The application ID never shows in a message.
  const ProcessRun bad_appid = Sorane({"--service", "ftp://x", "--appid", "secret-id-123"});
  EXPECT_EQ(bad_appid.err.find("secret-id-123"), std::string::npos);
}

}  // namespace
