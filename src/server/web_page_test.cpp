#include "server/web_page.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/markup_escape.h"
#include "window/help_texts.h"

namespace sorane {
namespace {

std::string Escaped(std::string_view text) {
  std::string out;
  AppendMarkupEscaped(out, text);
  return out;
}

// The page shows the window's controls with the window's own texts: its nine grades with
// their help, the four options with theirs, and the button.
TEST(WebPageTest, ShowsTheWindowsControlsWithTheWindowsTexts) {
  PageView view;
  view.form.grade = *Grade::FromIndex(5);
  view.form.mono = true;
  view.form.first = true;
  view.max_upload_bytes = size_t{16} << 20;
  const std::string page = RenderWebPage(view);
  const WindowTexts& window = WindowTextsFor(HostKind::kDocument, ServiceKind::kBuiltIn);
  for (int level = 0; level < Grade::kCount; ++level) {
    SCOPED_TRACE(level);
    EXPECT_NE(page.find("<option value=\"" + std::to_string(level) + "\" title=\"" +
                        Escaped(window.grade_help[level]) + "\"" +
                        (level == 5 ? " selected>" : ">") + kGradeItems[level] + "</option>"),
              std::string::npos);
  }
  // The selected grade's help stands under the popup too, for those without a pointer.
  EXPECT_NE(page.find("<p id=\"grade-help\" class=\"hint\">" + Escaped(window.grade_help[5])),
            std::string::npos);
  const std::pair<const char*, const char*> boxes[] = {
      {kCbkanaText, window.cbkana_help},
      {kCbalphaText, window.cbalpha_help},
      {kCbrubyText, window.cbruby_help},
      {kCbmonoText, window.cbmono_help},
  };
  for (const auto& [text, help] : boxes) {
    EXPECT_NE(page.find("<label title=\"" + Escaped(help) + "\""), std::string::npos) << text;
    EXPECT_NE(page.find(std::string("> ") + text + "</label>"), std::string::npos) << text;
  }
  EXPECT_NE(page.find("name=\"mono\" value=\"1\" checked"), std::string::npos);
  EXPECT_NE(page.find("name=\"first\" value=\"1\" checked"), std::string::npos);
  EXPECT_EQ(page.find("name=\"kana\" value=\"1\" checked"), std::string::npos);
  EXPECT_NE(page.find(std::string(">") + kRubyButtonText + "</button>"), std::string::npos);
  EXPECT_NE(page.find(std::string("<label for=\"grade\">") + kST2Text), std::string::npos);
  EXPECT_NE(page.find("data-max-upload=\"16777216\""), std::string::npos);
  // No result yet: the result's section is there, hidden, for the script to fill.
  EXPECT_NE(page.find("<section id=\"result\" aria-labelledby=\"result-title\" hidden>"),
            std::string::npos);
}

TEST(WebPageTest, SizesForTheUser) {
  EXPECT_EQ(SizeText(size_t{16} << 20), "16 MiB");
  EXPECT_EQ(SizeText(1024), "1 KiB");
  EXPECT_EQ(SizeText(1536), "1536 バイト");
  EXPECT_EQ(SizeText(3 << 20 | 512 << 10), "3584 KiB");
}

}  // namespace
}  // namespace sorane
