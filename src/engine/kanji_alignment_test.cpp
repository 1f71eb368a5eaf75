/*
 * Checks how a word's reading is cut into one piece per kanji, both with hand-made candidate lists
 * and with the real kanji table. Results are flattened to text, so one comparison covers whether a
 * cut exists, how many pieces it has and where they lie. The table-based cases depend on the
 * readings listed there and on their order, so a change to the table can change the expected cuts.
 */
#include "engine/kanji_alignment.h"

#include <gtest/gtest.h>

#include <string>

#include "reading/text.h"

namespace sorane {
namespace {

// Pieces joined by "|", or "none".
std::string Shown(const std::optional<std::vector<KanjiPiece>>& pieces) {
  if (!pieces) return "none";
  std::string out;
  for (const KanjiPiece& piece : *pieces) {
    // Pieces are never empty, since the search skips empty keys, so an empty `out` means the first
    // piece.
    if (!out.empty()) out += '|';
    out += ToUtf8(piece.piece);
  }
  return out;
}

// The keys of the pieces, joined by "|", or "none".
std::string KeysOf(const std::optional<std::vector<KanjiPiece>>& pieces) {
  if (!pieces) return "none";
  std::string out;
  for (const KanjiPiece& piece : *pieces) {
    // A key differs from its piece where a sound change applies: 一本 has the pieces いっ|ぽん but the
    // keys いち|ほん.
    if (!out.empty()) out += '|';
    out += ToUtf8(piece.key);
  }
  return out;
}

TEST(AlignWithKanjiTableTest, Words) {
  // These words stand alone and have no suffix marks, so the first piece has nothing before it to
  // voice it. In 一本 both pieces are changed: いち to いっ and ほん to ぽん, one kana each, two changes in
  // all.
  struct Case {
    const char* word;
    const char* reading;
    const char* pieces;
    const char* why;
  } cases[] = {
      // Read kanji by kanji.
      {"東京", "とうきょう", "とう|きょう", "on readings"},
      {"学校", "がっこう", "がっ|こう", "がく, its last kana っ before こ"},
      {"図書館", "としょかん", "と|しょ|かん", "図 by its second on reading"},
      {"手綱", "たづな", "た|づな", "prefix kun た, つな voiced"},
      {"指先", "ゆびさき", "ゆび|さき", "kun readings"},
      {"小屋", "こや", "こ|や", "prefix kun こ"},
      {"現場", "げんば", "げん|ば", "on and kun"},
      {"火花", "ひばな", "ひ|ばな", "はな voiced"},
      {"一生", "いっしょう", "いっ|しょう", "いち, its last kana っ before し"},
      {"一本", "いっぽん", "いっ|ぽん", "っ, then ほん → ぽん after it"},
      {"芝居", "しばい", "しば|い", "kun い of い.る"},
      {"靴屋", "くつや", "くつ|や", "kun readings"},
      {"埼玉", "さいたま", "さい|たま", "kun readings"},
      {"金曜日", "きんようび", "きん|よう|び", "ひ voiced"},
      {"人々", "ひとびと", "ひと|びと", "々 repeats the kanji before it, voiced"},
      {"三ヶ月", "さんかげつ", "さん|か|げつ", "ヶ read か"},
      {"𠮟責", "しっせき", "しっ|せき", "a kanji outside the BMP"},
      {"髙橋", "たかはし", "たか|はし", "a variant the table lacks reads as its standard form"},
      {"割引", "わりびき", "わり|びき", "noun forms of わ.る and ひ.く, the second voiced"},
      {"積立", "つみたて", "つみ|たて", "noun forms of つ.む and た.てる"},
      {"字引", "じびき", "じ|びき", "noun form of ひ.く, voiced"},
      // Read as a whole: no piece of the reading is a reading of its kanji.
      {"今日", "きょう", "none", "jukujikun"},
      {"大人", "おとな", "none", "jukujikun"},
      {"部屋", "へや", "none", "jukujikun"},
      {"果物", "くだもの", "none", "jukujikun"},
      {"眼鏡", "めがね", "none", "め fits 眼, がね fits nothing of 鏡"},
      {"二人", "ふたり", "none", "り is only a suffix reading of 人"},
      {"時計", "とけい", "none", "と is no reading of 時"},
      {"大和", "やまと", "none", "jukujikun"},
      {"明日", "あした", "none", "jukujikun"},
      {"日本", "にほん", "none", "に is no reading of 日 nor a regular change of にち"},
      // Not kanji.
      {"、", "、", "none", "no reading in the table"},
      {"々", "ひと", "none", "々 with nothing before it"},
      {"", "", "none", "empty word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.reading + ": " + c.why);
    EXPECT_EQ(Shown(AlignWithKanjiTable(ToU32(c.word), ToU32(c.reading))), c.pieces);
  }
}

// The search meets か|がみ first, with one changed kana (かみ voiced), but かが|み has none and replaces
// it. For あいう both あ|いう and あい|う have no change; an equal count does not replace the best cut, so
// the earlier one stays.
TEST(AlignKanjiReadingsTest, FewestChangesThenCandidateOrder) {
  using List = std::vector<std::u32string_view>;
  struct Case {
    const char* name;
    std::vector<List> candidates;
    const char* reading;
    const char* pieces;
  } cases[] = {
      {"fewest changed kana win",
       {List{U"か", U"かが"}, List{U"かみ", U"み"}},
       "かがみ",
       "かが|み"},
      {"then candidate order", {List{U"あ", U"あい"}, List{U"う", U"いう"}}, "あいう", "あ|いう"},
      {"voicing needs a piece before", {List{U"か"}, List{U"み"}}, "がみ", "none"},
      {"every character needs a candidate", {List{U"か"}, List{}}, "かみ", "none"},
      {"reading longer than the pieces", {List{U"か"}, List{U"み"}}, "かみか", "none"},
      {"as many candidate lists as characters", {List{U"か"}}, "かみ", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The surface is two characters in every case, so the case with a single list fails on the
    // size check before any search. かみか fails later: both characters are used up with one kana
    // left over.
    EXPECT_EQ(Shown(AlignKanjiReadings(U"漢字", ToU32(c.reading), c.candidates)), c.pieces);
  }
}

TEST(AlignWithKanjiTableTest, KeysAreTheReadingsThePiecesChangeFrom) {
  EXPECT_EQ(KeysOf(AlignWithKanjiTable(U"学校", U"がっこう")), "がく|こう");
  EXPECT_EQ(KeysOf(AlignWithKanjiTable(U"一本", U"いっぽん")), "いち|ほん");
  EXPECT_EQ(KeysOf(AlignWithKanjiTable(U"割引", U"わりびき")), "わり|ひき");
  // A word read after another word may start voiced or end in っ there.
  EXPECT_EQ(KeysOf(AlignWithKanjiTable(U"小屋", U"ごや")), "none");
  // や stands for the kana before the word, which lets こ appear as ご; in the next check the か after
  // the word lets いち end in っ.
  EXPECT_EQ(KeysOf(AlignWithKanjiTable(U"小屋", U"ごや", {U'や', 0})), "こ|や");
  EXPECT_EQ(KeysOf(AlignWithKanjiTable(U"一", U"いっ", {0, U'か'})), "いち");
}

// A kanji marked as a one-kanji word of its own also takes the readings KANJIDIC2 gives it as a
// suffix; no other kanji does, so that 一人 and 二人 (人 -り) stay read as a whole.
TEST(AlignWithKanjiTableTest, SuffixReadingsOnlyWhereMarked) {
  // Marks go by character position: only the second kanji is a suffix here.
  const unsigned char second[] = {0, 1};
  struct Case {
    const char* word;
    const char* reading;
    bool marked;
    const char* pieces;
  } cases[] = {
      {"姉達", "あねたち", false, "none"},
      {"姉達", "あねたち", true, "あね|たち"},
      {"彼等", "かれら", true, "かれ|ら"},
      {"三日", "みっか", true, "みっ|か"},
      {"二人", "ふたり", false, "none"},
      {"姉達", "あねたつ", true, "あね|たつ"},  // its on reading still comes first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.reading);
    // An empty span marks nothing, because positions past its end count as unmarked.
    const std::span<const unsigned char> marks =
        c.marked ? std::span<const unsigned char>(second) : std::span<const unsigned char>();
    EXPECT_EQ(Shown(AlignWithKanjiTable(ToU32(c.word), ToU32(c.reading), {}, marks)), c.pieces);
  }
  // Suffix readings are appended after the others, so on an equal number of changes a cut by an on
  // or kun reading wins.
  EXPECT_EQ(KanjiCandidates(U'達', 0), (std::vector<std::u32string_view>{U"たつ", U"だ"}));
  EXPECT_EQ(KanjiCandidates(U'達', 0, true),
            (std::vector<std::u32string_view>{U"たつ", U"だ", U"たち"}));
}

// A full cut of 40 characters takes at least 41 visits, one per character and one for the end, out
// of a budget of 20000. The search does not stop at its first cut; if the budget runs out, the
// best cut found so far is still returned.
TEST(AlignKanjiReadingsTest, LongRunIsAligned) {
  std::u32string surface(40, U'東'), reading;
  for (int i = 0; i < 40; ++i) reading += U"とう";
  const auto pieces = AlignWithKanjiTable(surface, reading);
  // Ends the test here when there is no cut, so the next line never dereferences an empty
  // optional.
  ASSERT_TRUE(pieces);
  EXPECT_EQ(pieces->size(), 40u);
}

}  // namespace
}  // namespace sorane
