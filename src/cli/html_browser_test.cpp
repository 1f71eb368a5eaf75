// The HTML output as a reader sees it: sorane-ruby's page of the sample document, horizontal
// and vertical, opened in headless Chromium, read back through the browser's DOM, whatever
// Japanese fonts are installed. Runs where a Chromium is installed ($SORANE_CHROMIUM, else
// chromium or google-chrome on PATH); skipped elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/ruby_notation.h"
#include "bridge/script_runner.h"
#include "reading/text.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// Run inside the page once it is parsed: for each paragraph its text without the readings,
// and for each <ruby> its base, its number of <rt>, the first one's text, and where the browser
// laid that reading out against its base: "above" (horizontal writing), "right" (vertical), or
// "misplaced". Fields are percent-encoded, one record a line, in a <pre> that --dump-dom prints
// with the page; a first record "F" gives the fonts the page asks for.
//
// Where a text's glyphs are does not depend on the font's line metrics, which differ a lot
// between fonts (Noto CJK's boxes are half an em taller than IPA's, so box against box the
// reading overlaps its base): each box is narrowed to the ink of its glyphs, measured with the
// same fonts on a canvas, and the reading's ink must clear the base's to within two pixels.
constexpr const char* kCheckScript = R"js(
(function () {
  const enc = encodeURIComponent;
  const vertical = getComputedStyle(document.documentElement).writingMode.startsWith('vertical');
  const canvas = document.createElement('canvas').getContext('2d');
  // The ink of `text` laid out in `box` with the font of `element`, across the line: from the
  // top to the bottom in horizontal writing, from the left to the right in vertical writing,
  // where each upright glyph stands centred in the column.
  function ink(box, element, text) {
    const style = getComputedStyle(element);
    canvas.font = style.fontSize + ' ' + style.fontFamily;
    if (!vertical) {
      const m = canvas.measureText(text);
      const font = m.fontBoundingBoxAscent + m.fontBoundingBoxDescent;
      const baseline = box.top + (box.height - font) / 2 + m.fontBoundingBoxAscent;
      return {from: baseline - m.actualBoundingBoxAscent, to: baseline + m.actualBoundingBoxDescent};
    }
    const centre = box.left + box.width / 2;
    let from = Infinity, to = -Infinity;
    for (const c of text) {
      const m = canvas.measureText(c);
      from = Math.min(from, centre - m.width / 2 - m.actualBoundingBoxLeft);
      to = Math.max(to, centre - m.width / 2 + m.actualBoundingBoxRight);
    }
    return {from, to};
  }
  const tolerance = 2;
  const lines = ['F ' + enc(getComputedStyle(document.body).fontFamily)];
  for (const p of document.querySelectorAll('body > p')) {
    const bare = p.cloneNode(true);
    bare.querySelectorAll('rt, rp').forEach((e) => e.remove());
    lines.push('P ' + enc(bare.textContent));
    for (const ruby of p.querySelectorAll('ruby')) {
      const rts = ruby.querySelectorAll('rt');
      let base = '';
      for (const n of ruby.childNodes) {
        if (n.nodeName !== 'RT' && n.nodeName !== 'RP') base += n.textContent;
      }
      let place = 'misplaced';
      if (rts.length > 0) {
        const range = document.createRange();
        range.setStart(ruby, 0);
        range.setEndBefore(ruby.querySelector('rp, rt'));
        const baseBox = range.getBoundingClientRect();
        const rtBox = rts[0].getBoundingClientRect();
        if (rtBox.width > 0 && rtBox.height > 0 && baseBox.width > 0 && baseBox.height > 0) {
          const baseInk = ink(baseBox, ruby, base);
          const rtInk = ink(rtBox, rts[0], rts[0].textContent);
          if (!vertical && rtInk.to <= baseInk.from + tolerance) place = 'above';
          if (vertical && rtInk.from >= baseInk.to - tolerance) place = 'right';
        }
      }
      lines.push(['R', enc(base), rts.length, rts.length ? enc(rts[0].textContent) : '-',
                  place].join(' '));
    }
  }
  const out = document.createElement('pre');
  out.id = 'sorane-check';
  out.textContent = '\n' + lines.join('\n') + '\n';
  document.body.appendChild(out);
})();
)js";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

fs::path FindChromium() {
  if (const char* set = std::getenv("SORANE_CHROMIUM"); set && *set) return set;
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class HtmlBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    if (chromium_.empty()) GTEST_SKIP() << "no Chromium installed";
    char pattern[] = "/tmp/sorane-browser-test-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    // No dictionary or settings of the user's reach the run.
    ::setenv("SORANE_PREFS_DIR", (folder_ / "prefs").c_str(), 1);
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Runs sorane-ruby with the built-in engine on `document` and returns its output file.
  std::string SoraneRuby(const fs::path& document, const std::string& format, bool vertical) {
    const fs::path out = folder_ / ("out." + format);
    std::vector<std::string> args = {"local", "--format",   format,
                                     "-o",    out.string(), document.string()};
    if (vertical) args.insert(args.begin() + 1, "--vertical");
    ProcessScriptRunner(SORANE_RUBY_BINARY).Run("--service", args);
    return ReadFile(out);
  }

  void CheckSample(bool vertical);

  // The page's DOM after it was loaded in Chromium, with a script run in it.
  std::string DumpDom(const fs::path& page) {
    std::vector<std::string> args = {"--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-quic",
                                     "--user-data-dir=" + (folder_ / "profile").string(),
                                     "--dump-dom",
                                     "file://" + page.string()};
    // Chromium refuses to start as root with its sandbox; users never run it so.
    if (::geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
    return ProcessScriptRunner(chromium_).Run("--headless", args);
  }

  fs::path chromium_;
  fs::path folder_;
};

// For the sample document in either direction: every ruby has one reading, the one the aozora
// output of the same run gives, laid out over its base (above it, or to its right in vertical
// writing); the page's text is the document's; the page names its fonts.
void HtmlBrowserTest::CheckSample(bool vertical) {
  const char* source = std::getenv("SORANE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const fs::path sample = fs::path(source) / "examples" / "sample.txt";
  const std::vector<std::string> document = Lines(ReadFile(sample));
  const std::vector<std::string> aozora = Lines(SoraneRuby(sample, "aozora", false));
  std::string html = SoraneRuby(sample, "html", vertical);
  ASSERT_EQ(aozora.size(), document.size());

  const size_t body_end = html.rfind("</body>");
  ASSERT_NE(body_end, std::string::npos);
  html.insert(body_end, "<script src=\"check.js\"></script>\n");
  WriteFile(folder_ / "check.js", kCheckScript);
  WriteFile(folder_ / "page.html", html);
  const std::string dom = DumpDom(folder_ / "page.html");
  const size_t open = dom.find("<pre id=\"sorane-check\">");
  ASSERT_NE(open, std::string::npos) << dom;
  const size_t close = dom.find("</pre>", open);
  const std::vector<std::string> records = Lines(dom.substr(open + 23, close - open - 23));

  // What the page must say: each line's text without notation, and each ruby the aozora
  // output of the same run gives that line, in order.
  const std::string place = vertical ? " right" : " above";
  std::vector<std::string> expected;
  size_t rubies = 0;
  for (size_t i = 0; i < document.size(); ++i) {
    expected.push_back("P " + ToUtf8(ParseNotatedLine(ToU32(document[i])).text));
    const NotatedLine line = ParseNotatedLine(ToU32(aozora[i]));
    for (const NotatedRuby& ruby : line.rubies) {
      const std::u32string base = line.text.substr(ruby.begin, ruby.end - ruby.begin);
      expected.push_back("R " + ToUtf8(base) + " 1 " + ToUtf8(ruby.reading) + place);
      ++rubies;
    }
  }
  std::vector<std::string> seen;
  std::string fonts;
  for (const std::string& record : records) {
    if (record.empty()) continue;
    std::istringstream fields(record);
    std::string kind, first, rest;
    fields >> kind >> first;
    std::getline(fields, rest);
    if (kind == "F") {
      fonts = PercentDecoded(first);
      continue;
    }
    std::string line = kind + " " + PercentDecoded(first);
    if (kind == "R") {
      std::istringstream more(rest);
      std::string count, reading, where;
      more >> count >> reading >> where;
      line += " " + count + " " + PercentDecoded(reading) + " " + where;
    }
    seen.push_back(line);
  }
  SCOPED_TRACE("fonts the page asks for: " + fonts);
  // The page's own fonts, not the browser's default.
  EXPECT_NE(fonts.find("\"Noto Sans CJK JP\""), std::string::npos);
  EXPECT_NE(fonts.find("IPAGothic"), std::string::npos);
  EXPECT_GT(rubies, 10u);
  EXPECT_EQ(seen, expected);
}

TEST_F(HtmlBrowserTest, HorizontalPageReadsAsTheDocumentWithEveryReadingAboveItsBase) {
  CheckSample(/*vertical=*/false);
}

TEST_F(HtmlBrowserTest, VerticalPageReadsAsTheDocumentWithEveryReadingRightOfItsBase) {
  CheckSample(/*vertical=*/true);
}

}  // namespace
}  // namespace sorane
