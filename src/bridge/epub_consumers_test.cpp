// Publications written with ruby, as the programs that read EPUB see them: epubcheck finds in
// the output no message it did not find in the input, and headless Chromium draws every ruby of
// a rubied content document with its reading above its base in horizontal text and to its
// right in vertical text. Each check runs where its program is installed (epubcheck:
// $SORANE_EPUBCHECK_JAR, else /usr/share/java/epubcheck.jar, with java on PATH; Chromium:
// $SORANE_CHROMIUM, else chromium on PATH) and is skipped, saying so, elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/epub_bridge.h"
#include "bridge/epub_testing.h"
#include "bridge/script_runner.h"
#include "store/temp_folder_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// Run inside the content document once it is laid out: for each ruby, the text before its
// first rt or rp, its first reading, where the browser put that reading against that text
// ("above", "right" or "elsewhere", to within 2 pixels, whatever the fonts), and whether an rp
// shows. One record a line, percent-encoded, in a <pre> that --dump-dom prints.
constexpr const char* kCheckScript = R"js(
(function () {
  const enc = encodeURIComponent;
  const lines = [];
  const mode = getComputedStyle(document.documentElement).writingMode;
  for (const ruby of document.getElementsByTagNameNS('http://www.w3.org/1999/xhtml', 'ruby')) {
    let base = '';
    let stop = null;
    for (const n of ruby.childNodes) {
      const name = (n.localName || '').toLowerCase();
      if (name === 'rt' || name === 'rp') {
        stop = stop || n;
      } else if (!stop) {
        base += n.textContent;
      }
    }
    const rt = ruby.getElementsByTagNameNS('http://www.w3.org/1999/xhtml', 'rt')[0];
    let where = 'elsewhere';
    if (rt && stop) {
      const range = document.createRange();
      range.setStart(ruby, 0);
      range.setEndBefore(stop);
      const b = range.getBoundingClientRect();
      const r = rt.getBoundingClientRect();
      // Glyph boxes overlap by what the font's ascent and descent add, so the reading is judged
      // by the half of the base it lies beyond, and by being centred on the base.
      const bx = (b.left + b.right) / 2, by = (b.top + b.bottom) / 2;
      const rx = (r.left + r.right) / 2, ry = (r.top + r.bottom) / 2;
      if (b.width > 0 && b.height > 0 && r.width > 0 && r.height > 0) {
        if (r.bottom <= by && r.top < b.top && Math.abs(rx - bx) <= 2) where = 'above';
        else if (r.left >= bx && r.right > b.right && Math.abs(ry - by) <= 2) where = 'right';
      }
    }
    let rp = 'rp-hidden';
    for (const p of ruby.getElementsByTagNameNS('http://www.w3.org/1999/xhtml', 'rp')) {
      const box = p.getBoundingClientRect();
      if (box.width > 0 && box.height > 0) rp = 'rp-shown';
    }
    lines.push(['R', enc(base), enc(rt ? rt.textContent : '-'), where, rp, mode].join(' '));
  }
  const out = document.createElementNS('http://www.w3.org/1999/xhtml', 'pre');
  out.setAttribute('id', 'sorane-check');
  out.textContent = '\n' + lines.join('\n') + '\n';
  document.body.appendChild(out);
})();
)js";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

fs::path OnPath(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    for (const std::string& name : names) {
      const fs::path candidate = fs::path(folder) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

RubySpans Spans(std::initializer_list<std::tuple<size_t, size_t, const char32_t*, RubyKind>> list) {
  RubySpans spans;
  for (const auto& [begin, end, reading, kind] : list) spans.Add(begin, end, reading, kind);
  return spans;
}

// The test book with new ruby of every kind the bridge sets: group ruby over text and around
// a whole element, per-character ruby, ruby inside an em and inside a link, ruby the book had
// replaced, in part and whole, and ruby in a note and in a table.
std::string Rubied(const std::string& book) {
  constexpr RubyKind kMono = RubyKind::kMono, kGroup = RubyKind::kGroup;
  EpubBridge bridge;
  bridge.Open(book);
  bridge.setruby(1, Spans({{1, 2, U"いち", kGroup}, {2, 3, U"しょう", kGroup}}), false);
  bridge.setruby(2, Spans({{0, 2, U"とうきょう", kGroup}, {3, 4, U"い", kGroup}}), false);
  bridge.setruby(3, Spans({{0, 2, U"かんじ", kGroup}, {3, 4, U"よ", kGroup}}), true);
  bridge.setruby(4, Spans({{0, 1, U"にっ", kMono}, {1, 2, U"ぽん", kMono}}), true);
  bridge.setruby(5, Spans({{0, 1, U"ちゅう", kGroup}, {2, 3, U"ぶん", kGroup}}), false);
  bridge.setruby(7, Spans({{0, 2, U"ないよう", kGroup}}), false);
  bridge.setruby(8, Spans({{0, 1, U"ひと", kGroup}, {4, 6, U"こうもく", kGroup}}), false);
  bridge.setruby(10, Spans({{0, 4, U"なまのもじ", kGroup}, {5, 6, U"か", kGroup}}), false);
  EXPECT_TRUE(bridge.skipped().empty()) << DescribeSkippedRuby(bridge.skipped()[0]);
  return bridge.Package();
}

class EpubConsumersTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& bytes) {
    WriteFile(folder_.path() / name, bytes);
    return folder_.path() / name;
  }

  testing::TempFolder folder_{"sorane-epub-consumers"};
};

// ---- epubcheck ----

// epubcheck's messages on a publication, without where in a file they point (the ruby moves
// what follows it), each once: "ERROR RSC-012 book.epub/OEBPS/a.xhtml: Fragment ...".
std::set<std::string> EpubcheckMessages(const fs::path& java, const fs::path& jar,
                                        const fs::path& epub, const fs::path& log) {
  const std::string command = "'" + java.string() + "' -jar '" + jar.string() + "' '" +
                              epub.string() + "' > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_NE(status, -1);
  static const std::regex kMessage(
      R"(^(FATAL|ERROR|WARNING|USAGE|INFO)\(([A-Z]+-[0-9]+)\): (.*)$)");
  static const std::regex kPlace(R"(\(-?[0-9]+,-?[0-9]+\))");
  std::set<std::string> out;
  std::istringstream lines(ReadFile(log));
  std::string line;
  bool finished = false;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, kMessage)) {
      std::string where = std::regex_replace(match[3].str(), kPlace, "");
      // The path names the file checked: the same name in both runs.
      where = where.substr(where.find(epub.filename().string()));
      out.insert(match[1].str() + " " + match[2].str() + " " + where);
    }
    if (line.find("EPUBCheck completed") != std::string::npos ||
        line.find("Check finished") != std::string::npos) {
      finished = true;
    }
  }
  EXPECT_TRUE(finished) << ReadFile(log);
  return out;
}

TEST_F(EpubConsumersTest, EpubcheckFindsNoMessageTheInputDidNotHave) {
  const char* set_jar = std::getenv("SORANE_EPUBCHECK_JAR");
  const fs::path jar = set_jar && *set_jar ? fs::path(set_jar) : "/usr/share/java/epubcheck.jar";
  const fs::path java = OnPath({"java"});
  if (java.empty() || !fs::exists(jar)) {
    GTEST_SKIP() << "epubcheck is not installed (scripts/setup installs it), so no publication "
                    "was checked by it";
  }
  struct Case {
    const char* name;
    std::string book;
  };
  std::vector<TestChapter> flawed = TestBookChapters();
  // A publication with faults of its own: they stay what they were, and no new one comes.
  flawed[1].xhtml = TestXhtml("注", "<p>注の文。<a href=\"#nowhere\">先</a></p>", "style.css");
  const Case cases[] = {
      {"horizontal", MakeTestEpub(TestBookChapters())},
      {"vertical", MakeTestEpub(TestBookChapters(), {.vertical = true})},
      {"with faults of its own", MakeTestEpub(flawed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = Write(std::string(c.name) + "/in/book.epub", c.book);
    const fs::path out = Write(std::string(c.name) + "/out/book.epub", Rubied(c.book));
    const std::set<std::string> before = EpubcheckMessages(java, jar, in, in.string() + ".log");
    const std::set<std::string> after = EpubcheckMessages(java, jar, out, out.string() + ".log");
    for (const std::string& message : after) {
      EXPECT_EQ(before.count(message), 1u) << "new: " << message;
    }
    if (std::string(c.name) == "with faults of its own") {
      EXPECT_GE(before.size(), 2u) << "the faults were not found, so the case shows nothing";
    } else {
      EXPECT_TRUE(before.empty()) << *before.begin();
    }
  }
}

// ---- Chromium ----

TEST_F(EpubConsumersTest, ChromiumDrawsTheReadingAboveInHorizontalAndRightInVerticalText) {
  const char* set = std::getenv("SORANE_CHROMIUM");
  const fs::path chromium =
      set && *set ? fs::path(set) : OnPath({"chromium", "chromium-browser", "google-chrome"});
  if (chromium.empty()) GTEST_SKIP() << "no Chromium installed, so no ruby was drawn";
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    const std::string out = Rubied(MakeTestEpub(TestBookChapters(), {.vertical = vertical}));
    EpubPackage package(out);
    // The chapter and its style sheet where they lie in the publication, and the check.
    const fs::path root = folder_.path() / (vertical ? "vertical" : "horizontal");
    WriteFile(root / "OEBPS/style.css", package.Read("OEBPS/style.css"));
    std::string chapter = package.Read("OEBPS/テキスト/第一章.xhtml");
    chapter.insert(chapter.rfind("</body>"), "<script src=\"check.js\"></script>");
    WriteFile(root / "OEBPS/テキスト/check.js", kCheckScript);
    WriteFile(root / "OEBPS/テキスト/第一章.xhtml", chapter);

    std::vector<std::string> args = {"--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-quic",
                                     "--user-data-dir=" + (root / "profile").string(),
                                     "--dump-dom",
                                     "file://" + (root / "OEBPS/テキスト/第一章.xhtml").string()};
    // Chromium refuses to start as root with its sandbox; users never run it so.
    if (::geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
    const std::string dom = ProcessScriptRunner(chromium).Run("--headless", args);
    const size_t open = dom.find("id=\"sorane-check\">");
    ASSERT_NE(open, std::string::npos) << dom;
    const size_t close = dom.find("</pre>", open);
    std::istringstream records(dom.substr(open + 18, close - open - 18));

    std::vector<std::string> seen;
    std::string record;
    while (std::getline(records, record)) {
      if (record.empty()) continue;
      std::istringstream fields(record);
      std::string kind, base, reading, where, rp, mode;
      fields >> kind >> base >> reading >> where >> rp >> mode;
      EXPECT_EQ(mode, vertical ? "vertical-rl" : "horizontal-tb") << record;
      seen.push_back(PercentDecoded(base) + " " + PercentDecoded(reading) + " " + where + " " + rp);
    }
    // Every ruby of the chapter, new and kept, in document order.
    const std::string place = vertical ? " right rp-hidden" : " above rp-hidden";
    const std::vector<std::string> expected = {
        "一 いち" + place, "章 しょう" + place,   "東京 とうきょう" + place,
        "行 い" + place,   "漢字 かんじ" + place, "読 よ" + place,
        "日 にっ" + place, "本 ぽん" + place,     "文字 も" + place};
    EXPECT_EQ(seen, expected);
  }
}

}  // namespace
}  // namespace sorane
