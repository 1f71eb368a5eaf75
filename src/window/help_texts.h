// The fixed texts of the tool window: its title, the grade popup's items and the hover help.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "bridge/bridge.h"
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

// Hover help of the controls that have one.
inline constexpr const char* kRubyHelp =
    "InDesignの選択ボックスか選択範囲の文字にふりがなをつけます。";
inline constexpr const char* kST2Help = "ふりがなをつけるレベルを指定します。";
inline constexpr const char* kCbkanaHelp = "カタカナにルビをふります。モノルビになります";
inline constexpr const char* kCbalphaHelp =
    "アルファベットにルビをふります。「A」なら「エー」です。モノルビになります";
inline constexpr const char* kCbrubyHelp =
    "ルビを上書きします。チェックをはずすとすでにルビがある場合は上書きしません。";
inline constexpr const char* kCbmonoHelp =
    "YahooAPIのカウントを2回消費しますが、単漢字でも調べてできればモノルビにします。";

// Hover help of the grade popup, by the index selected when the pointer enters it.
inline constexpr std::array<const char*, Grade::kCount> kGradeHelp = {
    "すべての漢字にふりがなをつけます。",
    "小学1年生向け。漢字（注2）にふりがなを付けます。注2：JIS X 0208が定める漢字",
    "小学2年生向け。1年生で習う漢字にはふりがなを付けません。",
    "小学3年生向け。1～2年生で習う漢字にはふりがを付けません。",
    "小学4年生向け。1～3年生で習う漢字にはふりがなを付けません。",
    "小学5年生向け。1～4年生で習う漢字にはふりがなを付けません。",
    "小学6年生向け。1～5年生で習う漢字にはふりがなを付けません。",
    "中学生以上向け。小学校で習う漢字にはふりがなを付けません。",
    "一般向け。常用漢字にはふりがなを付けません。",
};

// The message shown when the host application cannot be brought to the front at start-up.
inline constexpr const char* kNoHostMessage = "InDesignを起動してください。";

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

// Why a line of the dictionary was skipped, short enough for the help line.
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
      return "表記に｜《》か改行があります";
    case UserReadingFault::kNoKanji:
      return "表記に漢字がありません";
    case UserReadingFault::kReadingNotKana:
      return "読みがかなではありません";
    case UserReadingFault::kSplitMismatch:
      return "区切りが読みと合いません";
    case UserReadingFault::kKanaMismatch:
      return "読みが表記のかなと合いません";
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
