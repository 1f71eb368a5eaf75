#include "engine/numerals_table.h"

#include <array>

namespace sorane::numerals {
namespace {

// The sound classes.
constexpr Sound kPlain{};
constexpr Sound kHaRowB{kKaRowGeminates, AfterN::kVoiced};      // 本 いっぽん さんぼん
constexpr Sound kHaRowP{kKaRowGeminates, AfterN::kHalfVoiced};  // 発 いっぱつ さんぱつ
constexpr Sound kMinutes{kKaRowGeminates, AfterN::kHalfVoiced, true};  // 分 よんぷん
constexpr Sound kKaRow{kKaRowGeminates};                    // 回 いっかい さんかい
constexpr Sound kKaRowG{kKaRowGeminates, AfterN::kVoiced};  // 階 さんがい
constexpr Sound kSaRow{kSaRowGeminates};                    // 歳 いっさい ろくさい
constexpr Sound kSaRowZ{kSaRowGeminates, AfterN::kVoiced};  // 足 さんぞく
constexpr Sound kTaRow{kSaRowGeminates};                    // 通 いっつう ろくつう
constexpr Sound kPaRow{kKaRowGeminates};                    // パーセント いっぱーせんと

// The forms of 4, 7 and 9 before a counter; kUsual (よん なな きゅう) for the rest.
constexpr DigitForms kUsual{};
constexpr DigitForms kYo{U"よ", U"なな", U"きゅう"};      // 四年 よねん, 四円 よえん
constexpr DigitForms kPeople{U"よ", U"しち", U"きゅう"};  // 四人 よにん, 七人 しちにん
constexpr DigitForms kClock{U"よ", U"しち", U"く"};  // 四時 よじ, 七時 しちじ, 九時 くじ
constexpr DigitForms kHours{U"よ", U"なな", U"く"};  // 四時間 よじかん, 九時間 くじかん
constexpr DigitForms kMonth{U"し", U"しち", U"く"};  // 四月 しがつ, 七月 しちがつ
constexpr DigitForms kDay{U"よ", U"しち", U"く"};  // 十七日 じゅうしちにち, 十九日 じゅうくにち

constexpr uint8_t kCount = kMe | kBun;  // 三本目, 三本分
constexpr uint8_t kSpan = kMa | kMe | kBun;

using K = CounterKind;

// Common counters, by their sound class. A counter is here because it is common in prose and
// school text; one that never changes the number's reading (メートル) needs no row, since the
// number alone reads the same.
constexpr CounterRow kCounters[] = {
    // h-row, b after ん.
    {U"本", U"ほん", kHaRowB, kUsual, K::kPlain, kCount},
    {U"杯", U"はい", kHaRowB, kUsual, K::kPlain, kCount},
    {U"匹", U"ひき", kHaRowB, kUsual, K::kPlain, kCount},
    {U"票", U"ひょう", kHaRowB, kUsual, K::kPlain, kCount},
    {U"遍", U"へん", kHaRowB, kUsual, K::kPlain, 0},
    // h-row, p after ん.
    {U"分", U"ふん", kMinutes, kUsual, K::kMinute, kMa},
    {U"発", U"はつ", kHaRowP, kUsual, K::kPlain, kMe},
    {U"泊", U"はく", kHaRowP, kUsual, K::kPlain, kCount},
    {U"歩", U"ほ", kHaRowP, kUsual, K::kPlain, kMe},
    {U"敗", U"はい", kHaRowP, kUsual, K::kPlain, 0},
    // p-row.
    {U"パーセント", U"ぱーせんと", kPaRow, kUsual, K::kPlain, 0},
    // k-row.
    {U"回", U"かい", kKaRow, kUsual, K::kPlain, kCount},
    {U"回戦", U"かいせん", kKaRow, kUsual, K::kPlain, 0},
    {U"個", U"こ", kKaRow, kUsual, K::kPlain, kCount},
    {U"曲", U"きょく", kKaRow, kUsual, K::kPlain, kCount},
    {U"缶", U"かん", kKaRow, kUsual, K::kPlain, kCount},
    {U"巻", U"かん", kKaRow, kUsual, K::kPlain, kCount},
    {U"件", U"けん", kKaRow, kUsual, K::kPlain, kCount},
    {U"校", U"こう", kKaRow, kUsual, K::kPlain, kMe},
    {U"句", U"く", kKaRow, kUsual, K::kPlain, kMe},
    {U"級", U"きゅう", kKaRow, kUsual, K::kPlain, 0},
    {U"局", U"きょく", kKaRow, kUsual, K::kPlain, kMe},
    {U"か月", U"かげつ", kKaRow, kUsual, K::kPlain, kSpan},
    {U"か所", U"かしょ", kKaRow, kUsual, K::kPlain, kMe},
    {U"か国", U"かこく", kKaRow, kUsual, K::kPlain, kMe},
    {U"か条", U"かじょう", kKaRow, kUsual, K::kPlain, kMe},
    {U"キロ", U"きろ", kKaRow, kUsual, K::kPlain, 0},
    // k-row, voiced after ん.
    {U"階", U"かい", kKaRowG, kUsual, K::kPlain, kMe},
    {U"軒", U"けん", kKaRowG, kUsual, K::kPlain, kCount},
    // s-row.
    {U"歳", U"さい", kSaRow, kUsual, K::kAge, 0},
    {U"才", U"さい", kSaRow, kUsual, K::kAge, 0},
    {U"冊", U"さつ", kSaRow, kUsual, K::kPlain, kCount},
    {U"週", U"しゅう", kSaRow, kUsual, K::kPlain, kSpan},
    {U"周", U"しゅう", kSaRow, kUsual, K::kPlain, kMe},
    {U"席", U"せき", kSaRow, kUsual, K::kPlain, kMe},
    {U"社", U"しゃ", kSaRow, kUsual, K::kPlain, kMe},
    {U"章", U"しょう", kSaRow, kUsual, K::kPlain, kMe},
    {U"勝", U"しょう", kSaRow, kUsual, K::kPlain, kMe},
    {U"食", U"しょく", kSaRow, kUsual, K::kPlain, kCount},
    {U"種類", U"しゅるい", kSaRow, kUsual, K::kPlain, kMe},
    {U"世紀", U"せいき", kSaRow, kUsual, K::kPlain, 0},
    {U"節", U"せつ", kSaRow, kUsual, K::kPlain, kMe},
    {U"試合", U"しあい", kSaRow, kUsual, K::kPlain, kMe},
    {U"センチ", U"せんち", kSaRow, kUsual, K::kPlain, 0},
    // s-row, voiced after ん.
    {U"足", U"そく", kSaRowZ, kUsual, K::kPlain, kCount},
    // t-row.
    {U"通", U"つう", kTaRow, kUsual, K::kPlain, kMe},
    {U"頭", U"とう", kTaRow, kUsual, K::kPlain, kMe},
    {U"点", U"てん", kTaRow, kUsual, K::kPlain, kMe},
    {U"着", U"ちゃく", kTaRow, kUsual, K::kPlain, kMe},
    {U"丁目", U"ちょうめ", kTaRow, kUsual, K::kPlain, 0},
    {U"等", U"とう", kTaRow, kUsual, K::kPlain, 0},
    {U"体", U"たい", kTaRow, kUsual, K::kPlain, kMe},
    {U"トン", U"とん", kTaRow, kUsual, K::kPlain, 0},
    // No sound change; the forms of 4, 7 and 9 vary.
    {U"つ", U"つ", kPlain, kUsual, K::kTsu, kMe},
    {U"人", U"にん", kPlain, kPeople, K::kPeople, kCount},
    {U"人前", U"にんまえ", kPlain, kYo, K::kPlain, 0},
    {U"人称", U"にんしょう", kPlain, kUsual, K::kPlain, 0},
    {U"日", U"にち", kPlain, kDay, K::kDay, kSpan | kJuu},
    {U"時", U"じ", kPlain, kClock, K::kPlain, 0},
    {U"時間", U"じかん", kPlain, kHours, K::kPlain, kCount},
    {U"時限", U"じげん", kPlain, kHours, K::kPlain, kMe},
    {U"年", U"ねん", kPlain, kYo, K::kPlain, kSpan | kJuu | kSei},
    {U"年度", U"ねんど", kPlain, kYo, K::kPlain, 0},
    {U"年代", U"ねんだい", kPlain, kYo, K::kPlain, 0},
    {U"月", U"がつ", kPlain, kMonth, K::kMonth, kBun},
    {U"円", U"えん", kPlain, kYo, K::kPlain, kBun},
    {U"枚", U"まい", kPlain, kUsual, K::kPlain, kCount},
    {U"台", U"だい", kPlain, kUsual, K::kPlain, kCount},
    {U"度", U"ど", kPlain, kUsual, K::kPlain, kMe},
    {U"番", U"ばん", kPlain, kUsual, K::kPlain, kMe},
    {U"番線", U"ばんせん", kPlain, kUsual, K::kPlain, 0},
    {U"番地", U"ばんち", kPlain, kUsual, K::kPlain, 0},
    {U"秒", U"びょう", kPlain, kUsual, K::kPlain, kMa},
    {U"名", U"めい", kPlain, kUsual, K::kPlain, 0},
    {U"倍", U"ばい", kPlain, kUsual, K::kPlain, 0},
    {U"部", U"ぶ", kPlain, kUsual, K::kPlain, kMe},
    {U"位", U"い", kPlain, kUsual, K::kPlain, 0},
    {U"号", U"ごう", kPlain, kUsual, K::kPlain, kMe},
    {U"号車", U"ごうしゃ", kPlain, kUsual, K::kPlain, 0},
    {U"畳", U"じょう", kPlain, kUsual, K::kPlain, 0},
    {U"段", U"だん", kPlain, kUsual, K::kPlain, kMe},
    {U"問", U"もん", kPlain, kUsual, K::kPlain, kMe},
    {U"行", U"ぎょう", kPlain, kUsual, K::kPlain, kMe},
    {U"列", U"れつ", kPlain, kUsual, K::kPlain, kMe},
    {U"割", U"わり", kPlain, kUsual, K::kPlain, 0},
    {U"羽", U"わ", kPlain, kUsual, K::kPlain, kMe},
    {U"両", U"りょう", kPlain, kUsual, K::kPlain, kMe},
    {U"輪", U"りん", kPlain, kUsual, K::kPlain, 0},
    {U"代", U"だい", kPlain, kUsual, K::kPlain, kMe},
    {U"学期", U"がっき", kPlain, kUsual, K::kPlain, 0},
    {U"学年", U"がくねん", kPlain, kUsual, K::kPlain, 0},
};

constexpr SuffixRow kSuffixes[] = {
    {U'間', U"かん", kMa},    {U'目', U"め", kMe},    {U'分', U"ぶん", kBun},
    {U'中', U"じゅう", kJuu}, {U'生', U"せい", kSei},
};

constexpr std::u32string_view kNativeTsu[] = {
    U"", U"ひと", U"ふた", U"みっ", U"よっ", U"いつ", U"むっ", U"なな", U"やっ", U"ここの",
};

constexpr std::u32string_view kNativeDays[] = {
    U"", U"", U"ふつ", U"みっ", U"よっ", U"いつ", U"むい", U"なの", U"よう", U"ここの", U"とお",
};

// Words after which a number of minutes or days is a length of time, not an amount or a date
// (十分後, 十分ほど, 十分かかる, 十分歩く); both spellings where UniDic's dictionary form is kanji.
// Words that also follow 十分 "enough" (ある, 休む, 過ぎる, 以上) are left out.
constexpr std::u32string_view kDurationCues[] = {
    U"間",   U"後",   U"前",   U"過ぎ", U"以内",   U"未満", U"足らず", U"弱",
    U"余り", U"近く", U"ほど", U"程",   U"くらい", U"位",   U"ぐらい", U"程度",
    U"おき", U"置き", U"ごと", U"毎",   U"ぶり",   U"振り", U"かかる", U"掛かる",
    U"経つ", U"待つ", U"歩く", U"走る", U"遅れる", U"遅れ", U"遅刻",   U"経過",
};

// A day number before these is a date (一日付, 一日以降: the first of the month), not a span of
// days: what is dated (付, 付け), what it bounds (以降, 以前, 現在), and the times of that day
// that news and notices give with a date (一日未明, 一日午後). 限り is not among them: 一日限り
// without a month is mostly "for one day only", いちにちかぎり.
constexpr std::u32string_view kDateCues[] = {
    U"付",   U"付け", U"附",   U"以降", U"以後", U"以前", U"現在", U"未明",
    U"早朝", U"正午", U"午前", U"午後", U"夕刻", U"深夜", U"消印", U"生まれ",
};

// Before a count these ask how much of it: あと十分 (ten more minutes), 残り十分, 約十分,
// およそ十分, ほんの十分, たった十分, わずか十分. By reading, so that 後 and あと, 僅か and わずか
// are one. もう is not among them: もう十分だ is "that is enough".
constexpr std::u32string_view kAmountLeads[] = {
    U"あと", U"のこり", U"やく", U"およそ", U"ほんの", U"たった", U"わずか",
};

}  // namespace

std::span<const CounterRow> CounterRows() { return kCounters; }
std::span<const SuffixRow> SuffixRows() { return kSuffixes; }
std::span<const std::u32string_view> NativeTsu() { return kNativeTsu; }
std::span<const std::u32string_view> NativeDays() { return kNativeDays; }
std::span<const std::u32string_view> DurationCues() { return kDurationCues; }
std::span<const std::u32string_view> DateCues() { return kDateCues; }
std::span<const std::u32string_view> AmountLeads() { return kAmountLeads; }

}  // namespace sorane::numerals
