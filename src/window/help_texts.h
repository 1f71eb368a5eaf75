// The texts of the tool window: its title, the grade popup's items, the hover help and the
// messages of its own, for each configuration of the tool.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "command/ruby_command.h"
#include "reading/grade.h"
#include "reading/user_readings.h"

namespace sorane {

// The window title, also the name under which the tool itself is the frontmost application.
inline constexpr const char* kWindowTitle = kToolName;

// The grade popup's items; the index is the grade level. The digits are full-width.
inline constexpr std::array<const char*, Grade::kCount> kGradeItems = {
    "全ルビ",     "小１レベル", "小２レベル", "小３レベル", "小４レベル",
    "小５レベル", "小６レベル", "中学生以上", "一般",
};

// The ruby button's text.
inline constexpr const char* kRubyButtonText = "ルビをふる";

// How the tool reaches the host application and the reading service. The texts of the
// window follow both: texts of the host application's selection where it is one, of the
// document where a file stands in for it; of the Yahoo API where a remote service answers,
// of the built-in engine where it does.
enum class HostKind { kApplication, kDocument };
enum class ServiceKind { kRemote, kBuiltIn };

// The texts of the window for one configuration.
struct WindowTexts {
  const char* title;
  // The help line at creation.
  const char* start;
  // What the ruby command shows in the help line.
  RubyTexts command;
  // Hover help of the controls that have one; the grade popup's by the index selected when the
  // pointer enters it.
  const char* ruby_help;
  const char* st2_help;
  const char* cbkana_help;
  const char* cbalpha_help;
  const char* cbruby_help;
  const char* cbmono_help;
  std::array<const char*, Grade::kCount> grade_help;
};

// The texts for `host` and `service`. With the host application and a remote service, the
// texts the tool has always had, exactly; in every other configuration, texts that say what
// is there and fit in the help line's two lines whole.
const WindowTexts& WindowTextsFor(HostKind host, ServiceKind service);

// The message shown when the host application cannot be brought to the front at start-up.
inline constexpr const char* kNoHostMessage = "InDesignを起動してください。";

// With documents standing in for the host: the window's title (the open file's name before
// it), what the help line says while none is open, and what it says of opening one.
inline constexpr const char* kDocumentTitle = "ふりがなソラネ";
inline constexpr const char* kNoDocumentMessage = "ファイル > 開く…で文書を開いてください。";
inline constexpr const char* kOpenedPrefix = "開きました：";
inline constexpr const char* kCannotOpenMessage = "この文書は開けません。";
// What the help line says after a command that ran to its end over a document: how many rubies
// were handed over, or that nothing changed.
std::string RubyDoneText(size_t rubies, const std::string& undo_shortcut);
inline constexpr const char* kUnchangedMessage = "文書は変わりませんでした。";
// While the command runs, the ruby button stops it ("中止 3/12"); what the help line says when it
// was stopped.
inline constexpr const char* kStopText = "中止";
inline constexpr const char* kStoppedMessage = "中止しました。それまでのルビは残っています。";
// Undo over a document.
inline constexpr const char* kUndoneMessage = "ルビの前に戻しました。";
inline constexpr const char* kNothingToUndoMessage = "元に戻すルビがありません。";
inline constexpr const char* kCannotUndoMessage = "元に戻せませんでした。";
// Undo in the host application, of the steps the last command made there: what was undone, or
// why nothing (more) could be.
std::string HostUndoneText(int32_t steps);
std::string HostUndoStoppedText(int32_t undone, int32_t left);
inline constexpr const char* kHostChangedSinceMessage = "ルビのあとに変更があるため、戻せません。";
inline constexpr const char* kHostNoDocumentMessage =
    "InDesignに文書が開いていないため、戻せません。";
inline constexpr const char* kHostNotInFrontMessage =
    "ルビをふった文書を前面にしてから戻してください。";
inline constexpr const char* kHostClosedMessage = "ルビをふった文書が閉じられたため、戻せません。";
inline constexpr const char* kCannotKeepCopyMessage = "控えを保存できないため、ルビをふりません。";
inline constexpr const char* kChangedSinceQuestion =
    "この文書はルビをふったあとで変更されています。その変更も捨てて、ルビをふる前に戻しますか？";
inline constexpr const char* kInterruptedQuestion =
    "前回のルビは途中で終わっています。そのあとの変更があれば、それも捨てて、ルビをふる前に戻します"
    "か？";
// What st_counter says with the built-in engine, which is not rationed.
inline constexpr const char* kNoDailyLimitText = "内蔵エンジン：1日の上限なし";

// The File menu's item that opens the user's reading dictionary: its object name, by which the
// window finds it in the menu bar, and its text.
inline constexpr const char* kEditReadingsItemName = "FileEditReadings";
inline constexpr const char* kEditReadingsItemText = "読みの辞書を編集…";

// What the help line says when the user's reading dictionary cannot be made, opened or read.
inline constexpr const char* kReadingsCannotCreateMessage = "読みの辞書のファイルを作れません。";
inline constexpr const char* kReadingsCannotOpenMessage = "読みの辞書を開くアプリがありません。";
inline constexpr const char* kReadingsCannotReadMessage = "読みの辞書のファイルを読めません。";

// What the window says when the settings file cannot be written at close (in the message box,
// above the reason), and when the count of requests cannot be saved (in the help line).
inline constexpr const char* kSettingsCannotSaveMessage = "設定のファイルに書き込めません。";
inline constexpr const char* kCounterCannotSaveMessage = "使用回数のファイルに書き込めません。";

// Why a line of the dictionary was skipped, short enough that the line number, the reason
// and how many more fit the help line's two lines.
inline const char* ReadingsFaultText(UserReadingFault fault) {
  switch (fault) {
    case UserReadingFault::kNotUtf8:
      return "UTF-8ではありません";
    case UserReadingFault::kTooLong:
      return "行が長すぎます";
    case UserReadingFault::kNoTab:
      return "タブがありません";
    case UserReadingFault::kTooManyColumns:
      return "列が多すぎます";
    case UserReadingFault::kEmptySurface:
      return "表記がありません";
    case UserReadingFault::kNotationInSurface:
      return "表記に｜《》か改行";
    case UserReadingFault::kNoKanji:
      return "表記に漢字がありません";
    case UserReadingFault::kReadingNotKana:
      return "読みがかなでない";
    case UserReadingFault::kSplitMismatch:
      return "区切りが読みと合わない";
    case UserReadingFault::kKanaMismatch:
      return "表記のかなと合わない";
  }
  return "読めません";
}

// The help line's text for the dictionary's skipped lines (not empty): the first, and how many
// more ("読みの辞書3行目：タブがありません（ほか2行）").
inline std::string ReadingsProblemText(const UserReadingProblems& problems) {
  std::string text = "読みの辞書" + std::to_string(problems.named.front().line) + "行目：" +
                     ReadingsFaultText(problems.named.front().fault);
  if (problems.count > 1) text += "（ほか" + std::to_string(problems.count - 1) + "行）";
  return text;
}

}  // namespace sorane
