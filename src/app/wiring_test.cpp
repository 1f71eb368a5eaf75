#include "app/wiring.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>

#include "app/app.h"
#include "app/app_testing.h"
#include "bridge/document_file_bridge.h"
#include "bridge/docx_testing.h"
#include "bridge/epub_bridge.h"
#include "bridge/epub_testing.h"
#include "bridge/idml_package.h"
#include "bridge/idml_testing.h"
#include "bridge/odt_bridge.h"
#include "bridge/odt_testing.h"
#include "bridge/package_file_bridge.h"
#include "engine/furigana_engine.h"
#include "service/curl_http_client.h"
#include "store/atomic_file.h"
#include "store/temp_folder_testing.h"
#include "window/document_chooser_testing.h"
#include "window/file_opener_testing.h"
#include "window/message_box_testing.h"
#include "window/window1.h"
#include "window/window1_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

using sorane::testing::EnsureApp;

TEST(WiringTest, TransferFollowsTheOptions) {
#ifndef __APPLE__
  EXPECT_EQ(MakeApplicationBridge(nullptr, {}), nullptr);
#endif
  const ReadingService remote = MakeReadingService(*ServiceConfig::Make("http://127.0.0.1:9", ""));
  EXPECT_NE(dynamic_cast<CurlHttpClient*>(remote.http.get()), nullptr);
  EXPECT_EQ(KindOf(remote), ServiceKind::kRemote);
  const ReadingService local = MakeReadingService(ServiceConfig());
  EXPECT_EQ(local.http, nullptr);
  EXPECT_EQ(KindOf(local), ServiceKind::kBuiltIn);
}

// The bridge of a document is chosen by what the file holds, whatever its name, and a file
// that cannot be a document says why.
TEST(WiringTest, DocumentsOpenByTheirContent) {
  const testing::TempFolder folder("sorane-wiring-open");
  const fs::path text = folder.path() / "book.idml";  // a text, whatever the name says
  std::ofstream(text) << "漢字を読む。\n";
  const fs::path package = folder.path() / "book.txt";  // a package, whatever the name says
  std::ofstream(package, std::ios::binary) << MakeTestPackage({{"u1", TestStoryXml("u1", "")}});
  const fs::path word = folder.path() / "letter.idml";  // a Word document, named otherwise
  std::ofstream(word, std::ios::binary) << MakeTestDocx(TestDocx{});
  const fs::path shift_jis = folder.path() / "sjis.txt";
  std::ofstream(shift_jis, std::ios::binary) << "\x8a\xbf\x8e\x9a\n";  // 漢字 in Shift_JIS
  const fs::path damaged = folder.path() / "damaged.idml";
  std::ofstream(damaged, std::ios::binary) << "PK\x03\x04 not really";

  std::vector<std::string> reports;
  const BridgeReport report = [&reports](const std::string& line) { reports.push_back(line); };
  Result<HostDocument> opened = OpenHostDocument(text, report);
  ASSERT_TRUE(opened) << opened.description();
  EXPECT_EQ(opened->path, text);
  EXPECT_NE(dynamic_cast<DocumentFileBridge*>(opened->bridge.get()), nullptr);
  EXPECT_FALSE(opened->flush);
  opened = OpenHostDocument(package, report);
  ASSERT_TRUE(opened) << opened.description();
  EXPECT_NE(dynamic_cast<PackageFileBridge*>(opened->bridge.get()), nullptr);
  EXPECT_TRUE(opened->flush);
  // The same Shift_JIS file opens in its encoding.
  opened = OpenHostDocument(shift_jis, report, "cp932");
  ASSERT_TRUE(opened) << opened.description();
  EXPECT_EQ(opened->bridge->getselectcontents(1), "漢字");
  opened = OpenHostDocument(word, report);
  ASSERT_TRUE(opened) << opened.description();
  EXPECT_EQ(dynamic_cast<PackageFileBridge*>(opened->bridge.get())->package()->kind(),
            "Word document");
  const fs::path epub = folder.path() / "book.zip";  // a publication, named otherwise
  std::ofstream(epub, std::ios::binary) << MakeTestEpub({{"a.xhtml", TestXhtml("a", "<p>字</p>")}});
  opened = OpenHostDocument(epub, report);
  ASSERT_TRUE(opened) << opened.description();
  EXPECT_EQ(dynamic_cast<PackageFileBridge*>(opened->bridge.get())->package()->kind(),
            "EPUB publication");

  const struct {
    const char* name;
    fs::path path;
    const char* encoding;
    const char* why;
  } refused[] = {
      {"missing", folder.path() / "missing.txt", "utf-8", "No such file"},
      {"not UTF-8", shift_jis, "utf-8", "not UTF-8"},
      {"damaged package", damaged, "utf-8", "damaged.idml"},
      {"not in the encoding named", shift_jis, "euc-jp", "not euc-jp text (line 1)"},
      {"an encoding there is no reading of", text, "latin-1", "latin-1"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const Result<HostDocument> failed = OpenHostDocument(c.path, report, c.encoding);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.description().find(c.why), std::string::npos) << failed.description();
  }
  // Why a file cannot be opened goes to the caller, not to the reports.
  EXPECT_TRUE(reports.empty());
}

using sorane::testing::Of;
using sorane::testing::PickingChooser;
using sorane::testing::RecordingFileOpener;
using sorane::testing::RecordingMessageBox;

// The window over a document file and the built-in engine, as `sorane --document` starts it.
class WiringClickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto opened = FuriganaEngine::OpenFromEnvironment(); !opened) {
      GTEST_SKIP() << "no MeCab dictionary: " << opened.description();
    }
    EnsureApp();
    folder_ = fs::path(::testing::TempDir()) / ("wiring_test_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Clicks the button once over `document`; `check` runs after the window has closed, while
  // the bridge it had is still there.
  // `before` sets the window's controls before the click.
  void ClickOnce(const fs::path& document, const std::function<void(Window1&)>& before = {}) {
    const ServiceConfig config;
    ReadingService service = MakeReadingService(config);
    SystemClock clock;
    WindowReading reading(service, config, folder_, clock);
    RecordingMessageBox message_box;
    RecordingFileOpener file_opener;
    PickingChooser chooser;
    {
      Window1Deps deps = MakeWindowDeps(reading, service, message_box, file_opener, chooser,
                                        folder_, folder_ / "undo");
      deps.document = document;
      deps.quit = [] {};
      Window1 window(std::move(deps));
      window.show();
      window.Event_Open();
      if (before) before(window);
      QTest::mouseClick(Of(window).ruby(), Qt::LeftButton);
      ASSERT_TRUE(Of(window).WaitForCommand());
      EXPECT_EQ(Of(window).ST1()->text().toStdString().rfind("ルビを", 0), 0u)
          << Of(window).ST1()->text().toStdString();
      // The built-in engine is not rationed: nothing is counted, nothing written.
      EXPECT_EQ(reading.quota.gMyCounter_num(), 0);
      EXPECT_EQ(Of(window).st_counter()->text().toStdString(), kNoDailyLimitText);
    }
    EXPECT_FALSE(fs::exists(folder_ / DailyQuota::kFileName));
    EXPECT_TRUE(message_box.texts.empty());
  }

  fs::path folder_;
};

TEST_F(WiringClickTest, ClickPutsRubyIntoTheDocumentFile) {
  const fs::path document = folder_ / "doc.txt";
  std::ofstream(document) << "漢字を読む。\n";
  ClickOnce(document);
  EXPECT_EQ(ReadWholeFile(document).value(), "｜漢字《かんじ》を｜読《よ》む。\n");
}

// Mono ruby as sorane-ruby --mono sets it: each kanji keyed by its word in the line (開く場合
// ば + あい, 上書き うわ + が), one request for the keys and one for the readings.
TEST_F(WiringClickTest, MonoRubyIsTheCommandLines) {
  const fs::path document = folder_ / "doc.txt";
  std::ofstream(document) << "これを開く場合は上書きする。\n";
  ClickOnce(document, [](Window1& window) { Of(window).cbmono()->setChecked(true); });
  EXPECT_EQ(ReadWholeFile(document).value(),
            "これを｜開《ひら》く｜場《ば》｜合《あい》は｜上《うわ》｜書《が》きする。\n");
}

// An IDML package, as `sorane --document book.idml` opens it: the ruby is in the file when the
// command ends, before the bridge goes away.
TEST_F(WiringClickTest, ClickPutsRubyIntoThePackage) {
  const fs::path package = folder_ / "book.idml";
  const std::string story =
      TestStoryXml("u1",
                   "<ParagraphStyleRange><CharacterStyleRange><Content>漢字を読む。</Content><Br/>"
                   "<Content>かな</Content></CharacterStyleRange></ParagraphStyleRange>");
  std::ofstream(package, std::ios::binary) << MakeTestPackage({{"u1", story}});
  ClickOnce(package);
  {
    const Result<std::string> contents = ReadWholeFile(package);
    ASSERT_TRUE(contents) << contents.description();
    IdmlPackage written(*contents);
    const std::string now = written.Read("Stories/Story_u1.xml");
    EXPECT_EQ(ConcatenatedContent(now), ConcatenatedContent(story));
    EXPECT_NE(now.find("<CharacterStyleRange RubyFlag=\"1\" RubyType=\"GroupRuby\" "
                       "RubyString=\"かんじ\"><Content>漢字</Content>"),
              std::string::npos)
        << now;
  }
}

// A Word document, as `sorane --document letter.docx` opens it: the body and the header are
// written back when the command ends, the other entries as they were.
TEST_F(WiringClickTest, ClickPutsRubyIntoTheWordDocument) {
  const fs::path letter = folder_ / "letter.docx";
  TestDocx docx;
  docx.body = "<w:p><w:r><w:t>漢字を読む。</w:t></w:r></w:p>";
  docx.headers = {"<w:p><w:r><w:t>学級通信</w:t></w:r></w:p>"};
  const std::string original = MakeTestDocx(docx);
  std::ofstream(letter, std::ios::binary) << original;
  ClickOnce(letter);
  {
    const Result<std::string> contents = ReadWholeFile(letter);
    ASSERT_TRUE(contents) << contents.description();
    const std::map<std::string, std::string> before = PackageEntries(original);
    const std::map<std::string, std::string> after = PackageEntries(*contents);
    EXPECT_EQ(WordRubies(after.at("word/document.xml")),
              (std::vector<std::string>{"漢字《かんじ》", "読《よ》"}));
    EXPECT_EQ(WordRubies(after.at("word/header1.xml")),
              (std::vector<std::string>{"学級《がっきゅう》", "通信《つうしん》"}));
    EXPECT_EQ(after.at("word/styles.xml"), before.at("word/styles.xml"));
  }
}

// An EPUB publication, as `sorane --document book.epub` opens it: each content document
// written as the command moves on past it, every item's text as it was.
TEST_F(WiringClickTest, ClickPutsRubyIntoThePublication) {
  const fs::path book = folder_ / "本.epub";
  const std::string original =
      MakeTestEpub({{"一.xhtml", TestXhtml("一", "<p>漢字を<em>読む</em>。</p>")},
                    {"二.xhtml", TestXhtml("二", "<p>かな</p><p>東京へ行く。</p>")}});
  std::ofstream(book, std::ios::binary) << original;
  ClickOnce(book);
  const Result<std::string> contents = ReadWholeFile(book);
  ASSERT_TRUE(contents) << contents.description();
  EpubBridge before, after;
  before.Open(original);
  after.Open(*contents);
  ASSERT_EQ(after.getselectclass(), 3);
  for (int32_t item = 1; item <= 3; ++item) {
    EXPECT_EQ(after.getselectcontents(item), before.getselectcontents(item));
  }
  EXPECT_EQ(after.ItemRuby(1).rubies,
            (std::vector<NotatedRuby>{{0, 2, U"かんじ", false}, {3, 4, U"よ", false}}));
  EXPECT_FALSE(after.ItemRuby(3).rubies.empty());
  EpubPackage package(*contents);
  EXPECT_NE(package.Read("OEBPS/一.xhtml").find("<em><ruby>読<rp>（</rp><rt>よ</rt>"),
            std::string::npos);
}

// OpenDocument texts, as `sorane --document book.odt` (or a flat book.fodt) opens them: the
// body's ruby and the page header's are in the file when the command ends, the package written
// once for content.xml and once more for styles.xml.
TEST_F(WiringClickTest, ClickPutsRubyIntoAnOpenDocumentText) {
  const std::string body = "<text:p>漢字を読む。</text:p><text:p>かな</text:p>";
  const std::string header = "<style:header><text:p>見出しの漢字</text:p></style:header>";
  for (const bool flat : {false, true}) {
    SCOPED_TRACE(flat ? "flat" : "package");
    const fs::path document = folder_ / (flat ? "book.fodt" : "book.odt");
    std::ofstream(document, std::ios::binary)
        << (flat ? MakeTestFlatOdt(body, header) : MakeTestOdt(body, header));
    ClickOnce(document);
    OdtBridge written;
    written.OpenFile(document);
    EXPECT_EQ(written.flat(), flat);
    EXPECT_EQ(written.ItemRuby(1).rubies,
              (std::vector<NotatedRuby>{{0, 2, U"かんじ", false}, {3, 4, U"よ", false}}));
    EXPECT_TRUE(written.ItemRuby(2).rubies.empty());
    EXPECT_EQ(written.ItemRuby(3).rubies,
              (std::vector<NotatedRuby>{{0, 2, U"みだ", false}, {4, 6, U"かんじ", false}}));
  }
}

}  // namespace
}  // namespace sorane
