// The page as people use it, in headless Chromium: type a text, press Ctrl+Enter or click the
// button, see every ruby drawn above its base (to its right in vertical writing), copy the
// result, pick a document and get it back under its own name; all of it with the page's script
// and, where the page says it works without, with scripts off. And browser applications on
// another loopback port calling V1 and V2 through CORS. Runs where a Chromium is installed
// ($SORANE_CHROMIUM, else chromium on PATH); skipped elsewhere.
//
// With SORANE_WEB_PAGE_PICTURE=FILE, the test of the page with its script also writes a
// picture of the page with its result there (docs/web-page.png).
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/docx_testing.h"
#include "bridge/idml_testing.h"
#include "bridge/ruby_notation.h"
#include "bridge/script_runner.h"
#include "reading/text.h"
#include "server/browser_testing.h"
#include "server/server_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using sorane::testing::Browser;
using sorane::testing::RunningServer;

constexpr const char* kText =
    "吾輩は猫である。名前はまだ無い。\n"
    "どこで生れたかとんと見当がつかぬ。\n"
    "東京タワーから富士山を眺めた。";

// For each ruby of the preview: its base, its readings, and where the browser drew the first
// reading against the base (the base's ink taken as the box of its characters).
constexpr const char* kRubiesScript = R"js(
(() => {
  const out = [];
  for (const ruby of document.querySelectorAll('#preview ruby')) {
    const rts = ruby.querySelectorAll('rt');
    let base = '';
    for (const n of ruby.childNodes) {
      if (n.nodeName !== 'RT' && n.nodeName !== 'RP') base += n.textContent;
    }
    const range = document.createRange();
    range.setStart(ruby, 0);
    range.setEndBefore(rts[0]);
    const b = range.getBoundingClientRect();
    const r = rts[0].getBoundingClientRect();
    out.push({base, readings: Array.from(rts, (rt) => rt.textContent),
              above: r.height > 0 && b.height > 0 && r.bottom <= b.top + 1.5,
              right: r.width > 0 && b.width > 0 && r.left >= b.right - 1.5});
  }
  return out;
})()
)js";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The rubies of a text in the notation: base and reading, in order.
std::vector<std::pair<std::string, std::string>> RubiesOf(const std::string& aozora) {
  std::vector<std::pair<std::string, std::string>> rubies;
  size_t begin = 0;
  while (begin <= aozora.size()) {
    size_t end = aozora.find('\n', begin);
    if (end == std::string::npos) end = aozora.size();
    const NotatedLine line = ParseNotatedLine(ToU32(aozora.substr(begin, end - begin)));
    for (const NotatedRuby& ruby : line.rubies) {
      rubies.emplace_back(ToUtf8(line.text.substr(ruby.begin, ruby.end - ruby.begin)),
                          ToUtf8(ruby.reading));
    }
    begin = end + 1;
  }
  return rubies;
}

class WebPageBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = sorane::testing::FindChromium();
    if (chromium_.empty()) GTEST_SKIP() << "no Chromium installed";
    char pattern[] = "/tmp/sorane-web-page-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    fs::create_directories(folder_ / "profile");
    fs::create_directories(folder_ / "downloads");
    ::setenv("SORANE_PREFS_DIR", (folder_ / "prefs").c_str(), 1);
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  std::string Url(const RunningServer& server, const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(server.port()) + path;
  }

  // sorane-ruby with the built-in engine over `bytes`; its output.
  std::string SoraneRuby(const std::string& bytes, std::vector<std::string> args,
                         const std::string& name) {
    const fs::path in = folder_ / ("in-" + name);
    const fs::path out = folder_ / ("out-" + name);
    WriteFile(in, bytes);
    args.insert(args.end(), {"-o", out.string(), in.string()});
    ProcessScriptRunner(SORANE_RUBY_BINARY).Run("--service", args);
    return ReadFile(out);
  }

  // Opens the page; with its script, waits until the script has run (the copy buttons shown).
  void OpenPage(Browser& browser, const RunningServer& server, bool scripts) {
    browser.Navigate(Url(server));
    if (scripts) {
      ASSERT_TRUE(browser.WaitFor("!document.getElementById('copy-aozora').hidden"));
    }
  }

  // Downloads go to folder_/downloads; waits for `name` to be there whole.
  void AllowDownloads(Browser& browser) {
    browser.Call("Browser.setDownloadBehavior",
                 {{"behavior", "allow"}, {"downloadPath", (folder_ / "downloads").string()}});
  }
  std::string WaitForDownload(const std::string& name) {
    const fs::path path = folder_ / "downloads" / name;
    for (int i = 0; i < 400; ++i) {
      if (fs::exists(path) && !fs::exists(path.string() + ".crdownload")) return ReadFile(path);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string seen;
    for (const auto& entry : fs::directory_iterator(folder_ / "downloads")) {
      seen += " " + entry.path().filename().string();
    }
    ADD_FAILURE() << "no download " << name << "; there are:" << seen;
    return {};
  }

  // Checks the preview against the notation: the same rubies in order, each with one reading
  // drawn above its base (`vertical`: to its right).
  void ExpectPreviewRubies(Browser& browser, const std::string& aozora, bool vertical) {
    const std::vector<std::pair<std::string, std::string>> expected = RubiesOf(aozora);
    ASSERT_GT(expected.size(), 5u);
    const json seen = browser.Evaluate(kRubiesScript);
    ASSERT_EQ(seen.size(), expected.size()) << seen.dump();
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].first);
      EXPECT_EQ(seen[i]["base"], expected[i].first);
      EXPECT_EQ(seen[i]["readings"], json::array({expected[i].second}));
      EXPECT_EQ(seen[i][vertical ? "right" : "above"], true) << seen[i].dump();
    }
  }

  fs::path chromium_;
  fs::path folder_;
};

TEST_F(WebPageBrowserTest, WithItsScriptThePageRubiesTextInPlace) {
  RunningServer server;
  Browser browser(chromium_, folder_ / "profile");
  browser.Call("Emulation.setDeviceMetricsOverride",
               {{"width", 900}, {"height", 1000}, {"deviceScaleFactor", 1}, {"mobile", false}});
  browser.Call("Log.enable");
  browser.Navigate(Url(server));
  // The script has run: the copy buttons are shown.
  ASSERT_TRUE(browser.WaitFor("!document.getElementById('copy-aozora').hidden"));
  EXPECT_EQ(browser.Evaluate("document.documentElement.lang"), "ja");
  // Every control has its label.
  EXPECT_EQ(
      browser.Evaluate(
          "Array.from(document.querySelectorAll('input:not([type=hidden]), select, textarea'))"
          ".filter((e) => e.labels.length === 0).map((e) => e.name || e.id)"),
      json::array());
  browser.Evaluate("window.stayed = true");

  browser.Focus("#text");
  browser.InsertText(kText);
  browser.Click("input[name=kana]");
  browser.Focus("#grade");
  browser.PressKey("Enter", 2);  // Ctrl+Enter
  ASSERT_TRUE(
      browser.WaitFor("!document.getElementById('result').hidden && "
                      "!document.getElementById('status').classList.contains('busy')"));
  EXPECT_EQ(browser.Evaluate("window.stayed"), true);  // no new page: the script sent it
  EXPECT_EQ(browser.Evaluate("document.getElementById('status').textContent"),
            "ルビをふりました。");

  const std::string aozora = SoraneRuby(kText, {"local", "--kana"}, "text.txt");
  EXPECT_EQ(browser.Evaluate("document.getElementById('aozora').value"), aozora);
  ExpectPreviewRubies(browser, aozora, false);

  if (const char* picture = std::getenv("SORANE_WEB_PAGE_PICTURE"); picture && *picture) {
    browser.Evaluate(
        "document.activeElement.blur(); document.getElementById('help-line').textContent = '';"
        "window.scrollTo(0, 0)");
    const int height = browser.Evaluate("document.documentElement.scrollHeight").get<int>();
    WriteFile(picture, browser.Screenshot(900, height, 1.5));
  }

  // The help line says what the control under the pointer does.
  browser.Call("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", 0}, {"y", 0}});
  browser.Focus("input[name=mono]");
  EXPECT_EQ(browser.Evaluate("document.getElementById('help-line').textContent"),
            browser.Evaluate("document.querySelector('input[name=mono]').parentElement.title"));

  // The copy buttons put the notation and the HTML on the clipboard.
  browser.Call("Browser.grantPermissions",
               {{"origin", Url(server, "")},
                {"permissions", json::array({"clipboardReadWrite", "clipboardSanitizedWrite"})}});
  browser.Click("#copy-aozora");
  ASSERT_TRUE(browser.WaitFor(
      "document.getElementById('status').textContent === 'ルビ記法でコピーしました。'"));
  EXPECT_EQ(browser.Evaluate("navigator.clipboard.readText()"), aozora);
  // The HTML goes as HTML, for an editor that takes it, and as its markup, for one that does not.
  browser.Click("#copy-html");
  ASSERT_TRUE(browser.WaitFor(
      "document.getElementById('status').textContent === 'HTMLでコピーしました。'"));
  const std::string html = SoraneRuby(kText, {"local", "--kana", "--format", "html"}, "html.txt");
  const std::string paragraphs =
      html.substr(html.find("<body>\n") + 7, html.rfind("</body>") - html.find("<body>\n") - 7);
  EXPECT_EQ(browser.Evaluate("navigator.clipboard.readText()"), paragraphs);
  const std::string copied = browser.Evaluate(
      "navigator.clipboard.read().then((items) => items[0].getType('text/html'))"
      ".then((blob) => blob.text())");
  EXPECT_NE(copied.find("<ruby>吾輩<rp>（</rp><rt>わがはい</rt>"), std::string::npos) << copied;

  // Nothing the page did broke its own policy, and its script threw nothing.
  for (const json& event : browser.TakeEvents()) {
    EXPECT_NE(event["method"], "Runtime.exceptionThrown") << event.dump();
    if (event["method"] == "Log.entryAdded") {
      EXPECT_EQ(event["params"]["entry"]["text"].get<std::string>().find("Content Security Policy"),
                std::string::npos)
          << event.dump();
    }
  }

  // The switch draws the preview in vertical writing, the ruby to the right of its base.
  browser.Click("label[for=vertical]");
  EXPECT_EQ(browser.Evaluate("getComputedStyle(document.getElementById('preview')).writingMode"),
            "vertical-rl");
  ExpectPreviewRubies(browser, aozora, true);
}

TEST_F(WebPageBrowserTest, WithoutItsScriptTheFormStillWorks) {
  RunningServer server;
  Browser browser(chromium_, folder_ / "profile", /*scripts=*/false);
  browser.Navigate(Url(server));
  EXPECT_EQ(browser.Evaluate("document.getElementById('copy-aozora').hidden"), true);
  browser.Focus("#text");
  browser.InsertText(kText);
  browser.Click("input[name=mono]");
  browser.TakeEvents();
  browser.Click("#ruby");
  browser.WaitForLoad();
  EXPECT_EQ(browser.Evaluate("location.pathname"), "/ruby");
  const std::string aozora = SoraneRuby(kText, {"local", "--mono"}, "text.txt");
  // The form comes back as it was sent, the result below it.
  EXPECT_EQ(browser.Evaluate("document.getElementById('text').value"), kText);
  EXPECT_EQ(browser.Evaluate("document.querySelector('input[name=mono]').checked"), true);
  EXPECT_EQ(browser.Evaluate("document.getElementById('aozora').value"), aozora);
  ExpectPreviewRubies(browser, aozora, false);
  // The switch is the style sheet's alone.
  browser.Click("label[for=vertical]");
  ExpectPreviewRubies(browser, aozora, true);

  // A refusal comes as the page with the message.
  browser.Evaluate("document.getElementById('text').value = ''");
  browser.TakeEvents();
  browser.Click("#ruby");
  browser.WaitForLoad();
  EXPECT_EQ(browser.Evaluate("document.querySelector('.message p').textContent"),
            "テキストを入力するか、ファイルを選んでください。");
}

// On a phone's screen the page reflows into its width: nothing wider than the screen, the
// controls large enough for a finger.
TEST_F(WebPageBrowserTest, OnAPhoneThePageReflows) {
  RunningServer server;
  Browser browser(chromium_, folder_ / "profile");
  browser.Call("Emulation.setDeviceMetricsOverride",
               {{"width", 360}, {"height", 740}, {"deviceScaleFactor", 3}, {"mobile", true}});
  browser.Navigate(Url(server));
  browser.Focus("#text");
  browser.InsertText(kText);
  browser.Click("#ruby");
  ASSERT_TRUE(browser.WaitFor("!document.getElementById('result').hidden"));
  EXPECT_EQ(browser.Evaluate("window.innerWidth"), 360);
  EXPECT_LE(browser.Evaluate("document.documentElement.scrollWidth").get<int>(), 360);
  EXPECT_EQ(browser.Evaluate("Array.from(document.querySelectorAll('button:not([hidden]), "
                             "select, .choices label')).filter((e) => "
                             "e.getBoundingClientRect().height < 44).length"),
            0);
}

// A document of each kind comes back rubied under its own name, with the page's script and
// without it.
TEST_F(WebPageBrowserTest, ADocumentComesBackUnderItsOwnName) {
  WebSettings web;
  web.page->step_bytes = 64;  // many steps
  RunningServer server(kServerMaxSentenceBytes, {}, 4, web);
  const std::string idml = MakeTestPackage(
      {{"u1", TestStoryXml("u1",
                           "<ParagraphStyleRange><CharacterStyleRange>"
                           "<Content>東京タワーへ行く</Content><Br/><Content>日本語</Content>"
                           "</CharacterStyleRange></ParagraphStyleRange>")}});
  struct Document {
    std::string name;
    std::string bytes;
  };
  for (const bool scripts : {true, false}) {
    TestDocx docx;
    docx.body =
        "<w:p><w:r><w:t>東京タワーへ行く</w:t></w:r></w:p><w:p><w:r><w:t>日本語</w:t></w:r></w:p>";
    for (const Document& document : {Document{"教材 第1課.txt", kText}, Document{"本.idml", idml},
                                     Document{"プリント.docx", MakeTestDocx(docx)}}) {
      SCOPED_TRACE(document.name + (scripts ? ", with the script" : ", without the script"));
      fs::remove_all(folder_ / "downloads");
      fs::create_directories(folder_ / "downloads");
      const fs::path picked = folder_ / "picked" / document.name;
      fs::create_directories(picked.parent_path());
      WriteFile(picked, document.bytes);
      Browser browser(chromium_, folder_ / "profile", scripts);
      AllowDownloads(browser);
      OpenPage(browser, server, scripts);
      browser.PickFiles("#file", {picked});
      browser.Click("#ruby");
      const std::string expected =
          SoraneRuby(document.bytes, {"local"}, "doc" + picked.extension().string());
      EXPECT_EQ(WaitForDownload(document.name), expected);
      if (scripts) {
        ASSERT_TRUE(
            browser.WaitFor("!document.getElementById('status').classList.contains('busy')"));
        EXPECT_EQ(browser.Evaluate("document.getElementById('status').textContent"),
                  "「" + document.name + "」にルビをふりました。ダウンロードを確かめてください。");
      }
    }
  }
}

// A file over the bound is refused with its reason: by the script before it is sent, else by
// the server, from the form (a little over) or from the body's length alone (far over: the
// server answers before it has read the body, and the browser shows that answer).
TEST_F(WebPageBrowserTest, AFileTooLargeIsRefusedWithItsReason) {
  WebSettings web;
  web.page->max_upload_bytes = 1024;
  RunningServer server(kServerMaxSentenceBytes, {}, 4, web);
  const fs::path little = folder_ / "little-over.txt";
  const fs::path far = folder_ / "far-over.txt";
  WriteFile(little, std::string(3000, 'a'));
  WriteFile(far, std::string(8 << 20, 'a'));
  const std::string by_script = "ファイルが大きすぎます。1 KiBまでのファイルにしてください。";
  const struct {
    bool scripts;
    fs::path file;
    std::string message;
  } cases[] = {
      {true, little, by_script},
      {true, far, by_script},
      {false, little, by_script},
      {false, far, "送られたファイルかテキストが大きすぎます。1 KiBまでにしてください。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + (c.scripts ? ", with the script" : ", without"));
    Browser browser(chromium_, folder_ / "profile", c.scripts);
    OpenPage(browser, server, c.scripts);
    browser.PickFiles("#file", {c.file});
    browser.TakeEvents();
    browser.Click("#ruby");
    if (!c.scripts) browser.WaitForLoad();
    ASSERT_TRUE(browser.WaitFor("document.querySelector('.message p')"));
    EXPECT_EQ(browser.Evaluate("document.querySelector('.message p').textContent"), c.message);
  }
}

// A page on another loopback port calls V1 and V2 with fetch(..., {mode: 'cors'}): the origin
// the server lists reads the answers; another origin's calls fail in the browser.
TEST_F(WebPageBrowserTest, BrowserApplicationsOnAListedOriginCallTheService) {
  httplib::Server listed_site, other_site;
  for (httplib::Server* site : {&listed_site, &other_site}) {
    site->Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<!DOCTYPE html><title>app</title>", "text/html");
    });
  }
  const int listed_port = listed_site.bind_to_any_port("127.0.0.1");
  const int other_port = other_site.bind_to_any_port("127.0.0.1");
  std::thread listed_thread([&] { listed_site.listen_after_bind(); });
  std::thread other_thread([&] { other_site.listen_after_bind(); });
  WebSettings web;
  web.allowed_origins = {"http://127.0.0.1:" + std::to_string(listed_port)};
  RunningServer server(kServerMaxSentenceBytes, {}, 4, web);
  const std::string v1 = Url(server, std::string(kFuriganaV1Path));
  const std::string v2 = Url(server, "/FuriganaService/V2/furigana");
  const std::string calls =
      "Promise.all(["
      "fetch('" +
      v2 +
      "', {method: 'POST', mode: 'cors', headers: {'Content-Type': "
      "'application/json'}, body: JSON.stringify({id: '1', jsonrpc: '2.0', method: "
      "'jlp.furiganaservice.furigana', params: {q: '漢字', grade: 1}})})"
      ".then((r) => r.json()).then((j) => j.result.word[0].furigana, () => 'blocked'),"
      "fetch('" +
      v1 +
      "', {method: 'POST', mode: 'cors', body: new URLSearchParams("
      "{appid: 'x', sentence: '漢字'})})"
      ".then((r) => r.text()).then((t) => t.includes('<Furigana>かんじ</Furigana>'), () => "
      "'blocked')"
      "])";
  {
    Browser browser(chromium_, folder_ / "profile");
    browser.Navigate("http://127.0.0.1:" + std::to_string(listed_port) + "/");
    EXPECT_EQ(browser.Evaluate(calls), json::array({"かんじ", true}));
    browser.Navigate("http://127.0.0.1:" + std::to_string(other_port) + "/");
    EXPECT_EQ(browser.Evaluate(calls), json::array({"blocked", "blocked"}));
  }
  listed_site.stop();
  other_site.stop();
  listed_thread.join();
  other_thread.join();
}

}  // namespace
}  // namespace sorane
