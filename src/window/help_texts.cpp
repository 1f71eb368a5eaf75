#include "window/help_texts.h"

namespace sorane {
namespace {

// The texts the tool has always had, for the host application and a remote service. Some
// take three lines of the help line, whose third st_counter covers.
constexpr WindowTexts kApplicationRemote = {
    .title = kWindowTitle,
    .start = kStartText,
    .command = kHostApplicationTexts,
    .ruby_help = "InDesignの選択ボックスか選択範囲の文字にふりがなをつけます。",
    .st2_help = "ふりがなをつけるレベルを指定します。",
    .cbkana_help = "カタカナにルビをふります。モノルビになります",
    .cbalpha_help = "アルファベットにルビをふります。「A」なら「エー」です。モノルビになります",
    .cbruby_help = "ルビを上書きします。チェックをはずすとすでにルビがある場合は上書きしません。",
    .cbmono_help =
        "YahooAPIのカウントを2回消費しますが、単漢字でも調べてできればモノルビにします。",
    // Index 3 has always read "ふりがを"; the digits are ASCII, the tilde full-width.
    .grade_help =
        {
            "すべての漢字にふりがなをつけます。",
            "小学1年生向け。漢字（注2）にふりがなを付けます。注2：JIS X 0208が定める漢字",
            "小学2年生向け。1年生で習う漢字にはふりがなを付けません。",
            "小学3年生向け。1～2年生で習う漢字にはふりがを付けません。",
            "小学4年生向け。1～3年生で習う漢字にはふりがなを付けません。",
            "小学5年生向け。1～4年生で習う漢字にはふりがなを付けません。",
            "小学6年生向け。1～5年生で習う漢字にはふりがなを付けません。",
            "中学生以上向け。小学校で習う漢字にはふりがなを付けません。",
            "一般向け。常用漢字にはふりがなを付けません。",
        },
};

// The texts every other configuration shares, each within the help line's two lines.
constexpr const char* kCbalphaHelp = "アルファベットにもルビ。「A」なら「エー」。モノルビです";
constexpr const char* kCbrubyHelp = "ルビを上書きします。外すと、あるルビは残します。";
constexpr std::array<const char*, Grade::kCount> kGradeHelp = {
    "すべての漢字にふりがなをつけます。",
    "小学1年生向け。すべての漢字にふりがなを付けます。",
    "小学2年生向け。1年生で習う漢字には付けません。",
    "小学3年生向け。1～2年生で習う漢字には付けません。",
    "小学4年生向け。1～3年生で習う漢字には付けません。",
    "小学5年生向け。1～4年生で習う漢字には付けません。",
    "小学6年生向け。1～5年生で習う漢字には付けません。",
    "中学生以上向け。小学校で習う漢字には付けません。",
    "一般向け。常用漢字にはふりがなを付けません。",
};
constexpr const char* kBuiltInCbmonoHelp = "単漢字でも調べて、できればモノルビにします。";
constexpr const char* kDocumentRubyHelp = "開いている文書の漢字にふりがなをつけます。";
// The ruby command's texts of the built-in engine, which neither rations nor gates, and of
// documents.
constexpr const char* kBuiltInError = "内蔵エンジンで読みを調べられませんでした。";
constexpr const char* kBuiltInTooLong = "1項目1000文字以内にしてください。";
constexpr const char* kDocumentSelectText = "文書にルビをふれる文字がありません。";
constexpr const char* kShortQuota = "本日の使用回数が上限に達しました。また明日ご利用下さい。";

constexpr const char* kApplicationBuiltInStart =
    "InDesignで選択してボタンをクリック。内蔵エンジン使用。";
constexpr WindowTexts kApplicationBuiltIn = {
    .title = kWindowTitle,
    .start = kApplicationBuiltInStart,
    .command = {.done = kApplicationBuiltInStart,
                .select_text = kSelectTextMessage,
                .quota = kShortQuota,
                .too_long = kBuiltInTooLong,
                .download_error = kBuiltInError,
                .forbidden = kBuiltInError},
    .ruby_help = "InDesignで選択した文字にふりがなをつけます。",
    .st2_help = kApplicationRemote.st2_help,
    .cbkana_help = kApplicationRemote.cbkana_help,
    .cbalpha_help = kCbalphaHelp,
    .cbruby_help = kCbrubyHelp,
    .cbmono_help = kBuiltInCbmonoHelp,
    .grade_help = kGradeHelp,
};

constexpr const char* kDocumentRemoteStart = "ボタンで文書にルビをふります。Yahoo API使用。";
constexpr WindowTexts kDocumentRemote = {
    .title = kDocumentTitle,
    .start = kDocumentRemoteStart,
    .command = {.done = kDocumentRemoteStart,
                .select_text = kDocumentSelectText,
                .quota = kShortQuota,
                .too_long = kTooLongMessage,
                .download_error = kDownloadErrorMessage,
                .forbidden = kForbiddenMessage},
    .ruby_help = kDocumentRubyHelp,
    .st2_help = kApplicationRemote.st2_help,
    .cbkana_help = kApplicationRemote.cbkana_help,
    .cbalpha_help = kCbalphaHelp,
    .cbruby_help = kCbrubyHelp,
    .cbmono_help = "YahooAPIを2回使い、できればモノルビにします。",
    .grade_help = kGradeHelp,
};

constexpr const char* kDocumentBuiltInStart = "ボタンで文書にルビをふります。内蔵エンジン使用。";
constexpr WindowTexts kDocumentBuiltIn = {
    .title = kDocumentTitle,
    .start = kDocumentBuiltInStart,
    .command = {.done = kDocumentBuiltInStart,
                .select_text = kDocumentSelectText,
                .quota = kShortQuota,
                .too_long = kBuiltInTooLong,
                .download_error = kBuiltInError,
                .forbidden = kBuiltInError},
    .ruby_help = kDocumentRubyHelp,
    .st2_help = kApplicationRemote.st2_help,
    .cbkana_help = kApplicationRemote.cbkana_help,
    .cbalpha_help = kCbalphaHelp,
    .cbruby_help = kCbrubyHelp,
    .cbmono_help = kBuiltInCbmonoHelp,
    .grade_help = kGradeHelp,
};

}  // namespace

const WindowTexts& WindowTextsFor(HostKind host, ServiceKind service) {
  if (host == HostKind::kApplication) {
    return service == ServiceKind::kRemote ? kApplicationRemote : kApplicationBuiltIn;
  }
  return service == ServiceKind::kRemote ? kDocumentRemote : kDocumentBuiltIn;
}

std::string HostUndoneText(int32_t steps) {
  return "InDesignで" + std::to_string(steps) + "回取り消し、ルビの前に戻しました。";
}

std::string HostUndoStoppedText(int32_t undone, int32_t left) {
  return std::to_string(undone) + "回取り消しました。残り" + std::to_string(left) +
         "回は戻せません。";
}

std::string RubyDoneText(size_t rubies, const std::string& undo_shortcut) {
  return "ルビを" + std::to_string(rubies) + "か所にふりました。" + undo_shortcut + "で戻せます。";
}

}  // namespace sorane
