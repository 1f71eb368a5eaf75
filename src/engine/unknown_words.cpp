#include "engine/unknown_words.h"

#include <vector>

#include "engine/kanji_forms.h"
#include "engine/kanji_table.h"
#include "reading/kana.h"

namespace sorane {
namespace {

bool InRow(char32_t c, std::u32string_view row) { return row.find(c) != std::u32string_view::npos; }

constexpr std::u32string_view kKRow = U"かきくけこ";
constexpr std::u32string_view kSRow = U"さしすせそ";
constexpr std::u32string_view kTRow = U"たちつてと";
constexpr std::u32string_view kHRow = U"はひふへほ";

// True when `next` can stand where the last kana of an okurigana, `ending`, stood in an
// inflected form (しか.る: しから, しかった; たか.い: たかく): a kana of the ending's row, or the
// sound change a verb's ending takes before て and た (っ, ん, い).
bool Inflects(char32_t ending, char32_t next) {
  static constexpr std::u32string_view kRows[] = {
      U"らりるれろっ", U"わいうえおっ", U"かきくけこい", U"がぎぐげごい", U"さしすせそ",
      U"たちつてとっ", U"なにぬねのん", U"ばびぶべぼん", U"まみむめもん", U"かきくけこさ"};
  static constexpr std::u32string_view kEndings = U"るうくぐすつぬぶむい";
  const size_t row = kEndings.find(ending);
  return row != std::u32string_view::npos && InRow(next, kRows[row]);
}

}  // namespace

std::u32string_view KunBeforeOkurigana(char32_t kanji, std::u32string_view kana) {
  const std::u32string_view list = KunReadingsWithOkurigana(kanji);
  for (int inflected = 0; inflected < 2; ++inflected) {
    for (size_t at = 0; at < list.size();) {
      size_t end = list.find(U' ', at);
      if (end == std::u32string_view::npos) end = list.size();
      const std::u32string_view reading = list.substr(at, end - at);
      at = end + 1;
      const size_t dot = reading.find(U'.');
      if (dot == std::u32string_view::npos || dot == 0) continue;
      const std::u32string_view okurigana = reading.substr(dot + 1);
      if (okurigana.empty()) continue;
      bool fits = kana.starts_with(okurigana);
      if (inflected) {
        const std::u32string_view stem = okurigana.substr(0, okurigana.size() - 1);
        fits = kana.starts_with(stem) && kana.size() > stem.size() &&
               (!stem.empty() || Inflects(okurigana.back(), kana[stem.size()]));
      }
      if (fits) return reading.substr(0, dot);
    }
  }
  return {};
}

namespace {

// The hiragana run at the start of `text`, katakana turned into hiragana.
std::u32string KanaAt(std::u32string_view text) {
  std::u32string kana;
  for (char32_t c : text) {
    const char32_t h = KatakanaToHiragana(c);
    if (!IsHiragana(h)) break;
    kana.push_back(h);
  }
  return kana;
}

}  // namespace

std::u32string ReadingFromKanji(std::u32string_view word, std::u32string_view after) {
  struct Piece {
    std::u32string reading;
    bool on = false;  // a kanji read by its first on reading
  };
  std::vector<Piece> pieces;
  for (size_t i = 0; i < word.size(); ++i) {
    const char32_t c = word[i];
    if (!IsKanjiLike(c)) {
      const char32_t h = KatakanaToHiragana(c);
      if (!IsHiragana(h) && h != U'ー') return {};
      pieces.push_back({std::u32string(1, h), false});
      continue;
    }
    if (c == U'々') {
      if (pieces.empty() || pieces.back().reading.empty()) return {};
      pieces.push_back(pieces.back());
      continue;
    }
    const char32_t kanji = StandardFormOf(c).standard;
    const bool last_of_run = i + 1 == word.size() || !IsKanjiLike(word[i + 1]);
    if (last_of_run) {
      const std::u32string kana = KanaAt(i + 1 < word.size() ? word.substr(i + 1) : after);
      if (!kana.empty()) {
        const std::u32string_view kun = KunBeforeOkurigana(kanji, kana);
        if (!kun.empty()) {
          pieces.push_back({std::u32string(kun), false});
          continue;
        }
      }
    }
    const std::u32string_view reading = KanjiCompoundReading(kanji);
    if (reading.empty()) return {};
    pieces.push_back({std::u32string(reading), true});
  }
  std::u32string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::u32string piece = pieces[i].reading;
    if (i > 0 && pieces[i].on && pieces[i - 1].on && pieces[i - 1].reading.size() >= 2 &&
        !out.empty() && !piece.empty()) {
      const char32_t last = out.back(), next = piece.front();
      const bool k_like = (last == U'く' || last == U'き') && InRow(next, kKRow);
      const bool t_like =
          (last == U'つ' || last == U'ち') &&
          (InRow(next, kKRow) || InRow(next, kSRow) || InRow(next, kTRow) || InRow(next, kHRow));
      if (k_like || t_like) {
        out.back() = U'っ';
        if (InRow(next, kHRow)) piece.front() = next + 2;  // は → ぱ
      }
    }
    out += piece;
  }
  return out;
}

}  // namespace sorane
