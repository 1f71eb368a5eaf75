#include "window/help_texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <map>
#include <string>
#include <vector>

#include "window/application_testing.h"
#include "window/help_line_label.h"

namespace sorane {
namespace {

using sorane::testing::EnsureApplication;

// Every text of a configuration that can reach the help line, by what it is for.
std::map<std::string, std::string> HelpLineTexts(const WindowTexts& texts) {
  std::map<std::string, std::string> all = {
      {"start", texts.start},
      {"ruby", texts.ruby_help},
      {"ST2", texts.st2_help},
      {"cbkana", texts.cbkana_help},
      {"cbalpha", texts.cbalpha_help},
      {"cbruby", texts.cbruby_help},
      {"cbmono", texts.cbmono_help},
      {"done", texts.command.done},
      {"select", texts.command.select_text},
      {"quota", texts.command.quota},
      {"too long", texts.command.too_long},
      {"error", texts.command.download_error},
      {"forbidden", texts.command.forbidden},
  };
  for (size_t i = 0; i < texts.grade_help.size(); ++i) {
    all["grade " + std::to_string(i)] = texts.grade_help[i];
  }
  return all;
}

struct Configuration {
  const char* name;
  HostKind host;
  ServiceKind service;
};
const Configuration kOtherConfigurations[] = {
    {"host application, built-in engine", HostKind::kApplication, ServiceKind::kBuiltIn},
    {"document, remote service", HostKind::kDocument, ServiceKind::kRemote},
    {"document, built-in engine", HostKind::kDocument, ServiceKind::kBuiltIn},
};

// With the host application and a remote service every text is the one the tool has always
// had, byte for byte (spelt out here, so that a change to a constant shows).
TEST(WindowTextsTest, TheFirstConfigurationKeepsEveryTextExactly) {
  const WindowTexts& texts = WindowTextsFor(HostKind::kApplication, ServiceKind::kRemote);
  EXPECT_STREQ(texts.title, "InDesignふりがなソラネ");
  const std::map<std::string, std::string> expected = {
      {"start", "InDesignのテキストを選択してボタンをクリックYahoo APIを使用しています。"},
      {"ruby", "InDesignの選択ボックスか選択範囲の文字にふりがなをつけます。"},
      {"ST2", "ふりがなをつけるレベルを指定します。"},
      {"cbkana", "カタカナにルビをふります。モノルビになります"},
      {"cbalpha", "アルファベットにルビをふります。「A」なら「エー」です。モノルビになります"},
      {"cbruby", "ルビを上書きします。チェックをはずすとすでにルビがある場合は上書きしません。"},
      {"cbmono", "YahooAPIのカウントを2回消費しますが、単漢字でも調べてできればモノルビにします。"},
      {"done", "InDesignのテキストを選択してボタンをクリックYahoo APIを使用しています。"},
      {"select", "InDesignでテキストを選択して下さい。"},
      {"quota", "ルビ作成のテキストフレーム数が1日の規定に達しました。また明日ご利用下さい。"},
      {"too long", "YahooAPI負担軽減のため1000文字以内にしてください。"},
      {"error", "ルビデータダウンロードエラーです。"},
      {"forbidden", "YahooAPI制限にかかりました。明日以降お使い下さい。"},
      {"grade 0", "すべての漢字にふりがなをつけます。"},
      {"grade 1", "小学1年生向け。漢字（注2）にふりがなを付けます。注2：JIS X 0208が定める漢字"},
      {"grade 2", "小学2年生向け。1年生で習う漢字にはふりがなを付けません。"},
      {"grade 3", "小学3年生向け。1～2年生で習う漢字にはふりがを付けません。"},
      {"grade 4", "小学4年生向け。1～3年生で習う漢字にはふりがなを付けません。"},
      {"grade 5", "小学5年生向け。1～4年生で習う漢字にはふりがなを付けません。"},
      {"grade 6", "小学6年生向け。1～5年生で習う漢字にはふりがなを付けません。"},
      {"grade 7", "中学生以上向け。小学校で習う漢字にはふりがなを付けません。"},
      {"grade 8", "一般向け。常用漢字にはふりがなを付けません。"},
  };
  EXPECT_EQ(HelpLineTexts(texts), expected);
  EXPECT_STREQ(kNoHostMessage, "InDesignを起動してください。");
}

// A document's texts never speak of InDesign, the built-in engine's never of the Yahoo API.
TEST(WindowTextsTest, OtherConfigurationsSpeakOfWhatIsThere) {
  for (const Configuration& c : kOtherConfigurations) {
    SCOPED_TRACE(c.name);
    const WindowTexts& texts = WindowTextsFor(c.host, c.service);
    if (c.host == HostKind::kDocument) {
      EXPECT_STREQ(texts.title, "ふりがなソラネ");
    }
    for (const auto& [what, text] : HelpLineTexts(texts)) {
      SCOPED_TRACE(what);
      if (c.host == HostKind::kDocument) {
        EXPECT_EQ(text.find("InDesign"), std::string::npos);
      }
      if (c.service == ServiceKind::kBuiltIn) {
        EXPECT_EQ(text.find("Yahoo"), std::string::npos);
      }
    }
  }
}

// Whether the help line shows `text` whole: a help line as the window has it, 148 pixels wide,
// two lines of the font shown above st_counter.
bool FitsTheHelpLine(const std::string& text) {
  HelpLineLabel label;
  QFont font = QApplication::font();
  font.setPixelSize(10);
  label.setFont(font);
  label.setGeometry(5, 134, 148, 41);
  label.set_shown_height(27);
  label.setText(QString::fromStdString(text));
  return !label.Cut();
}

// The help line shows two whole lines above st_counter: outside the first configuration, no
// text the window shows there takes a third, so none is cut off in the middle.
TEST(WindowTextsTest, EveryTextFitsTheHelpLinesTwoLines) {
  EnsureApplication();
  std::map<std::string, std::string> window_texts = {
      {"no document", kNoDocumentMessage},
      {"opened", std::string(kOpenedPrefix) + "\nsample.txt"},
      {"cannot open", kCannotOpenMessage},
      {"ruby done", RubyDoneText(99999, "Ctrl+Z")},
      {"unchanged", kUnchangedMessage},
      {"stopped", kStoppedMessage},
      {"undone", kUndoneMessage},
      {"nothing to undo", kNothingToUndoMessage},
      {"cannot undo", kCannotUndoMessage},
      {"no copy", kCannotKeepCopyMessage},
      {"undone in the host", HostUndoneText(9999)},
      {"stopped in the host", HostUndoStoppedText(9999, 9999)},
      {"changed since in the host", kHostChangedSinceMessage},
      {"no document in the host", kHostNoDocumentMessage},
      {"not in front in the host", kHostNotInFrontMessage},
      {"closed in the host", kHostClosedMessage},
      {"counter not saved", kCounterCannotSaveMessage},
      {"dictionary cannot be made", kReadingsCannotCreateMessage},
      {"dictionary cannot be opened", kReadingsCannotOpenMessage},
      {"dictionary cannot be read", kReadingsCannotReadMessage},
  };
  // The dictionary's skipped lines, at their longest: a big line number, the longest fault,
  // many more.
  for (const UserReadingFault fault :
       {UserReadingFault::kNotUtf8, UserReadingFault::kTooLong, UserReadingFault::kNoTab,
        UserReadingFault::kTooManyColumns, UserReadingFault::kEmptySurface,
        UserReadingFault::kNotationInSurface, UserReadingFault::kNoKanji,
        UserReadingFault::kReadingNotKana, UserReadingFault::kSplitMismatch,
        UserReadingFault::kKanaMismatch}) {
    UserReadingProblems problems;
    problems.Add({12345, fault});
    for (int more = 0; more < 99; ++more) problems.Add({12346, fault});
    window_texts["dictionary: " + std::string(UserReadingFaultText(fault))] =
        ReadingsProblemText(problems);
  }
  for (const auto& [what, text] : window_texts) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(FitsTheHelpLine(text)) << text;
  }
  for (const Configuration& c : kOtherConfigurations) {
    SCOPED_TRACE(c.name);
    for (const auto& [what, text] : HelpLineTexts(WindowTextsFor(c.host, c.service))) {
      SCOPED_TRACE(what);
      EXPECT_TRUE(FitsTheHelpLine(text)) << text;
    }
  }
  // The check sees a third line where there is one: some of the first configuration's texts
  // have always taken three.
  EXPECT_FALSE(FitsTheHelpLine(WindowTextsFor(HostKind::kApplication, ServiceKind::kRemote).start));
  // st_counter's one line: 148 pixels.
  EXPECT_LE(QFontMetrics([] {
              QFont font = QApplication::font();
              font.setPixelSize(10);
              return font;
            }())
                .horizontalAdvance(QString(kNoDailyLimitText)),
            148);
}

}  // namespace
}  // namespace sorane
