#include "engine/okurigana_words.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/word_reader.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace okurigana_index_data {

// Defined in the generated okurigana_index_data.cpp, sorted by skeleton, each skeleton's
// likeliest word first; the offsets count characters of kIndexText.
struct IndexRow {
  std::uint32_t skeleton, skeleton_size, stem, stem_size, okurigana, okurigana_size;
  std::uint8_t inner_kana, kind;
  std::int32_t cost;
};
extern const std::size_t kIndexRowCount;
extern const IndexRow kIndexRows[];
extern const char32_t kIndexText[];

}  // namespace okurigana_index_data

namespace data = okurigana_index_data;

namespace {

enum Kind : std::uint8_t { kNoun = 0, kGodan = 1, kIchidan = 2 };

std::u32string_view Text(std::uint32_t offset, std::uint32_t size) {
  return std::u32string_view(data::kIndexText + offset, size);
}

// True when `next` can follow the stem of a 五段 verb whose dictionary form ends in `ending`:
// a kana of the ending's row, or the sound change before た and て (っ, ん, い).
bool GodanContinues(char32_t ending, char32_t next) {
  static constexpr std::u32string_view kEndings = U"うくぐすつぬぶむる";
  static constexpr std::u32string_view kRows[] = {
      U"わいうえおっ", U"かきくけこい", U"がぎぐげごい", U"さしすせそ",  U"たちつてとっ",
      U"なにぬねのん", U"ばびぶべぼん", U"まみむめもん", U"らりるれろっ"};
  const size_t row = kEndings.find(ending);
  return row != std::u32string_view::npos && kRows[row].find(next) != std::u32string_view::npos;
}

// True when `rest` (not empty) can follow the stem of a 一段 verb: its endings and the
// auxiliaries that take its bare stem (止める, 止めれば, 止めろ, 止めよう, 止めた, 止めて,
// 止めない, 止めます, 止めず, 止めぬ).
bool IchidanContinues(std::u32string_view rest) {
  // The imperative ろ ends the word (見上げろ, not 取下|ろした).
  if (rest[0] == U'ろ') return rest.size() == 1;
  return std::u32string_view(U"るれよたてなまずぬ").find(rest[0]) != std::u32string_view::npos;
}

// False where the character at byte `at` of well-formed UTF-8 is surely no kanji: a kanji is
// written with three bytes from E3 90 (U+3400) to E9, EF A4 to EF AB (the compatibility
// ideographs), or four from F0 A0. Most characters of a text are told by their first byte.
inline bool MayBeKanjiAt(std::string_view text, size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b >= 0xE4 && b <= 0xE9) return true;
  if ((b != 0xE3 && b != 0xEF && b != 0xF0) || at + 1 >= text.size()) return false;
  const auto b1 = static_cast<unsigned char>(text[at + 1]);
  return b == 0xE3 ? b1 >= 0x90 : b == 0xEF ? b1 >= 0xA4 && b1 <= 0xAB : b1 >= 0xA0;
}

// The first row of the index whose skeleton is `kanji`, or the end.
const data::IndexRow* FirstRowOf(std::u32string_view kanji) {
  const data::IndexRow* end = data::kIndexRows + data::kIndexRowCount;
  const data::IndexRow* row = std::lower_bound(data::kIndexRows, end, kanji,
                                               [](const data::IndexRow& r, std::u32string_view k) {
                                                 return Text(r.skeleton, r.skeleton_size) < k;
                                               });
  return row != end && Text(row->skeleton, row->skeleton_size) == kanji ? row : end;
}

bool IsSkeleton(std::u32string_view kanji) {
  return FirstRowOf(kanji) != data::kIndexRows + data::kIndexRowCount;
}

}  // namespace

std::u32string OmittedOkuriganaReading(std::u32string_view kanji, std::u32string_view after,
                                       OkuriganaWords words) {
  const data::IndexRow* end = data::kIndexRows + data::kIndexRowCount;
  auto skeleton = [](const data::IndexRow& row) { return Text(row.skeleton, row.skeleton_size); };
  const data::IndexRow* row = FirstRowOf(kanji);
  std::u32string best;
  int best_left_out = std::numeric_limits<int>::max();
  for (; row != end && skeleton(*row) == kanji; ++row) {
    const std::u32string_view okurigana = Text(row->okurigana, row->okurigana_size);
    // The okurigana that a verb keeps whatever its form, before its conjugating ending.
    const std::u32string_view kept =
        row->kind == kNoun ? okurigana : okurigana.substr(0, okurigana.size() - 1);
    // From the text showing all of it (k = 0) to none of it (k = kept.size()).
    for (size_t k = 0; k <= kept.size(); ++k) {
      const std::u32string_view shown = kept.substr(k);
      if (!after.starts_with(shown)) continue;
      const std::u32string_view rest = after.substr(shown.size());
      bool fits = false;
      if (row->kind == kNoun) {
        fits = words != OkuriganaWords::kVerbsOnly || !shown.empty();
      } else if (!rest.empty()) {
        fits = row->kind == kGodan ? GodanContinues(okurigana.back(), rest[0])
                                   : IchidanContinues(rest);
      }
      if (!fits) continue;
      // Fewest kana left out first; between a noun and a verb that leave out as many, the
      // kind the words after the run call for.
      const bool second = (row->kind == kNoun) != (words == OkuriganaWords::kNounsFirst);
      const int left_out = 2 * (row->inner_kana + static_cast<int>(k)) + second;
      if (left_out < best_left_out) {
        best_left_out = left_out;
        best.assign(Text(row->stem, row->stem_size));
        best.append(kept.substr(0, k));
      }
      break;  // the text showing more of the okurigana is the likelier reading of this word
    }
  }
  return best;
}

void OkuriganaFinder::Find(std::string_view text, std::span<const TextWord> words,
                           std::vector<SettledWord>& settled) {
  used_ = 0;
  // The kanji at byte `at` of the text (0 for anything else), and where the next character
  // begins.
  auto kanji_at = [&](size_t at, size_t& next) -> char32_t {
    next = at;
    if (at >= text.size() || !MayBeKanjiAt(text, at)) return 0;
    const char32_t c = NextCodePoint(text, next);
    return IsKanjiLike(c) && c != U'々' ? c : 0;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const TextWord& first = words[i];
    size_t next = 0;
    if (first.length == 0 || !MayBeKanjiAt(text, first.start)) continue;
    // Most words are the whole of their run and known to MeCab: they are passed over first.
    const bool named = first.entry && first.entry->proper_noun;
    const bool known = first.entry && !first.unknown && !first.entry->unread_kanji;
    const size_t end = first.start + first.length;
    if (known && !named && (end >= text.size() || !MayBeKanjiAt(text, end))) continue;
    if (!kanji_at(first.start, next)) continue;
    // The run starts at a word that follows no kanji, nor a number in digits (2 番目 is a
    // count, not 番い目).
    if (first.start > 0) {
      size_t last = first.start;
      char32_t c = U' ';
      while (last > 0 && (c == U' ' || c == U'　')) {
        --last;
        while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
        size_t at = last;
        c = NextCodePoint(text, at);
      }
      const bool digit = (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９');
      if (digit || kanji_at(last, next)) continue;
    }
    std::u32string& run = run_;
    run.clear();
    size_t run_end = first.start;
    for (char32_t c; (c = kanji_at(run_end, next)) != 0; run_end = next) run.push_back(c);
    // MeCab knows the run where one word it knows, and no name, covers it.
    const bool one_word = first.start + first.length >= run_end;
    if (run.size() < 2 || (one_word && known && !named) || !IsSkeleton(run)) continue;
    std::u32string after;
    for (size_t at = run_end; at < text.size() && after.size() < 8;) {
      const char32_t c = NextCodePoint(text, at);
      if (!IsHiragana(c)) break;
      after.push_back(c);
    }
    // A noun needs the run to end where a word of MeCab's ends, and that word to be a noun or
    // an adjectival noun, or unknown: kana that MeCab read as the ending of a verb or adjective
    // (上|高く, 顔|見られる) are no particle after a noun, and a word and its suffix (番|目) are
    // read as MeCab cuts them.
    bool noun_fits = false;
    for (size_t k = i; k < words.size() && words[k].start < run_end; ++k) {
      const std::string_view pos1 = reader_.Pos1Of(words[k].feature, buffer_);
      noun_fits =
          words[k].start + words[k].length == run_end &&
          (pos1.empty() || pos1 == "名詞" || pos1 == "形状詞" || (k == i && !words[k].entry));
    }
    // After the run a particle, an auxiliary, a symbol or the adjective ない that follows
    // nouns (間違|ない) calls for a noun first.
    bool after_noun = after.empty();
    for (size_t k = i; k < words.size() && words[k].start <= run_end; ++k) {
      if (words[k].start != run_end) continue;
      after_noun = reader_.IsFunctionWord(words[k].feature, buffer_) ||
                   (text.substr(words[k].start, words[k].length) == "ない" &&
                    reader_.Pos1Of(words[k].feature, buffer_) == "形容詞");
    }
    const OkuriganaWords kinds = (named && one_word) || !noun_fits ? OkuriganaWords::kVerbsOnly
                                 : after_noun                      ? OkuriganaWords::kNounsFirst
                                                                   : OkuriganaWords::kVerbsFirst;
    const std::u32string reading = OmittedOkuriganaReading(run, after, kinds);
    if (reading.empty()) continue;
    if (used_ == entries_.size()) entries_.emplace_back();
    WordEntry& entry = entries_[used_++];
    DescribeSettledWord(text.substr(first.start, run_end - first.start), reading, entry);
    settled.push_back({first.start, run_end, &entry, true});
    while (i + 1 < words.size() && words[i + 1].start < run_end) ++i;
  }
}

}  // namespace sorane
