#include "engine/compounds.h"

#include <algorithm>

#include "engine/sentence_text.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {

std::vector<CompoundMatch> MatchCompounds(std::span<const TextSpan> words,
                                          std::span<const TextSpan> tokens,
                                          const std::function<bool(const CompoundMatch&)>& accept) {
  std::vector<CompoundMatch> matches;
  size_t t = 0;
  for (size_t w = 0; w < words.size();) {
    while (t < tokens.size() && tokens[t].begin < words[w].begin) ++t;
    bool chosen = false;
    for (size_t u = t; u < tokens.size() && tokens[u].begin == words[w].begin; ++u) {
      // The first short word that ends at or after the token's end.
      auto last = std::lower_bound(words.begin() + static_cast<std::ptrdiff_t>(w), words.end(),
                                   tokens[u].end,
                                   [](const TextSpan& word, size_t end) { return word.end < end; });
      if (last == words.end() || last->end != tokens[u].end) continue;
      size_t end = static_cast<size_t>(last - words.begin()) + 1;
      if (end - w < 2) continue;
      CompoundMatch match{w, end, u};
      if (!accept(match)) continue;
      matches.push_back(match);
      w = end;
      chosen = true;
      break;
    }
    if (!chosen) ++w;
  }
  return matches;
}

namespace {

// Each finder keeps the compounds of at most this many runs; then it starts afresh.
constexpr size_t kMaxKeptRuns = 4096;

}  // namespace

CompoundFinder::CompoundFinder(const WordReader& reader, size_t compound_reading_field)
    : reader_(reader), compound_reading_field_(compound_reading_field) {}

void CompoundFinder::Find(std::string_view text, std::span<const TextWord> words,
                          DictionaryLookup& lookup,
                          std::vector<std::pair<size_t, CompoundWord*>>& found) {
  found.clear();
  if (runs_.size() > kMaxKeptRuns) runs_.clear();
  enum Kind { kOutside, kKana, kKanji };
  auto kind = [&](size_t i) {
    const WordEntry* entry = words[i].entry;
    if (!entry) return kOutside;
    if (MayHoldKanji(text.substr(words[i].start, words[i].length))) return kKanji;
    return entry->function_word ? kOutside : kKana;
  };
  for (size_t i = 0; i < words.size();) {
    Kind first = kind(i);
    if (first == kOutside) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    bool any_kanji = first == kKanji;
    for (; end < words.size() && words[end].start == words[end - 1].start + words[end - 1].length;
         ++end) {
      Kind next = kind(end);
      if (next == kOutside) break;
      any_kanji = any_kanji || next == kKanji;
    }
    if (end - i >= 2 && any_kanji) {
      for (CompoundWord& word : CompoundsOfRun(text, words.subspan(i, end - i), lookup))
        found.push_back({i + word.first, &word});
    }
    i = end;
  }
}

std::vector<CompoundWord>& CompoundFinder::CompoundsOfRun(std::string_view text,
                                                          std::span<const TextWord> words,
                                                          DictionaryLookup& lookup) {
  // What the run's compounds depend on: its text, and the dictionary entry and length of each
  // of its words (an entry may be read otherwise in another context, 時 じ or とき).
  size_t text_bytes = 0;
  std::string& key = key_;
  key.clear();
  for (const TextWord& word : words) {
    text_bytes += word.length;
    key.append(reinterpret_cast<const char*>(&word.feature), sizeof word.feature);
    key.append(reinterpret_cast<const char*>(&word.length), sizeof word.length);
  }
  // The words lie one after the other in the text, which ends in a NUL.
  std::string_view run = text.substr(words[0].start, text_bytes);
  key.append(run);
  auto [it, added] = runs_.try_emplace(key);
  std::vector<CompoundWord>& found = it->second;
  if (!added) return found;

  // The compound dictionary's words that begin where a word of the run begins.
  word_spans_.clear();
  token_spans_.clear();
  tokens_.clear();
  for (size_t k = 0, at = 0; k < words.size(); ++k) {
    word_spans_.push_back({at, at + words[k].length});
    // Compounds are looked up from the run's kanji words, never from its last word.
    if (k + 1 < words.size() && MayHoldKanji(run.substr(at, words[k].length)))
      lookup.LookUp(run.data() + at, run.data() + run.size(), tokens_);
    at += words[k].length;
  }
  // From each word the longest first; of the entries of one spelling only the likeliest (the
  // lowest word cost), so that one which agrees with the short words (一時 いちじ) is not passed
  // over for a rarer one (ひととき).
  std::stable_sort(tokens_.begin(), tokens_.end(),
                   [&](const DictionaryToken& a, const DictionaryToken& b) {
                     if (a.surface != b.surface) return a.surface < b.surface;
                     if (a.length != b.length) return a.length > b.length;
                     return a.cost < b.cost;
                   });
  tokens_.erase(std::unique(tokens_.begin(), tokens_.end(),
                            [](const DictionaryToken& a, const DictionaryToken& b) {
                              return a.surface == b.surface && a.length == b.length;
                            }),
                tokens_.end());
  for (const DictionaryToken& token : tokens_) {
    size_t at = static_cast<size_t>(token.surface - run.data());
    token_spans_.push_back({at, at + token.length});
  }
  std::string& buffer = buffer_;
  auto accept = [&](const CompoundMatch& match) {
    const DictionaryToken& token = tokens_[match.token];
    // A name (a surname, a place) stands for short words only where they begin with a name:
    // else 名内 (a place) would take the place of 名 + 内 in シンボル名内.
    const bool name = IsProperNoun(token.feature, 0, buffer);
    if (name && !(reader_.sound_changes() &&
                  IsProperNoun(words[match.first].feature, *reader_.layout().pos_field, buffer)))
      return false;
    std::u32string reading =
        DictionaryReading(FeatureFieldOf(token.feature, compound_reading_field_, buffer));
    if (reading.empty()) return false;
    // Only a compound read otherwise than its parts replaces them: the short words keep the
    // finer cut, which lets a grade give ruby to the part that needs it. Otherwise than the
    // engine reads them, and, but for a name, than the dictionary does: where the engine has
    // chosen the other of two good readings (日本 にほん), a common compound that only has
    // the dictionary's (日本人 にっぽんじん) brings nothing; a name keeps its own (日本銀行).
    // Both with the voicing the short words would take between them, so that a compound the
    // dictionary reads whole without it (味噌汁 みそしる, not みそ + じる) vetoes it.
    std::u32string parts_reading, dictionary_parts;
    for (size_t k = match.first; k < match.end; ++k) {
      std::u32string part = reader_.ReadingOf(words[k].feature, buffer);
      std::u32string engine_part = words[k].entry->reading.empty() ? part : words[k].entry->reading;
      if (k > match.first && reader_.VoicesAfter(words[k - 1], *words[k].entry, buffer)) {
        part = VoicedReading(part).value_or(part);
        engine_part = VoicedReading(engine_part).value_or(engine_part);
      }
      parts_reading += engine_part;
      dictionary_parts += part;
    }
    if (parts_reading == reading || (!name && dictionary_parts == reading)) return false;
    size_t begin = word_spans_[match.first].begin;
    std::string_view surface = run.substr(begin, word_spans_[match.end - 1].end - begin);
    const std::u32string chars = ToU32WellFormed(surface);
    if (std::none_of(chars.begin(), chars.end(), IsKanjiLike)) return false;
    CompoundWord& word = found.emplace_back();
    word.first = match.first;
    word.end = match.end;
    DescribeSettledWord(surface, reading, word.entry);
    for (size_t k = match.first, at = 0; k < match.end && at < 32; ++k) {
      word.entry.unit_starts |= std::uint32_t{1} << at;
      // Its characters: the bytes that are no UTF-8 continuation byte.
      for (char byte : run.substr(word_spans_[k].begin, words[k].length))
        at += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }
    return true;
  };
  MatchCompounds(word_spans_, token_spans_, accept);
  return found;
}

}  // namespace sorane
