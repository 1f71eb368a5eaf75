#include "engine/answer_words.h"

#include <algorithm>

#include "engine/unknown_words.h"
#include "reading/text.h"

namespace sorane {

void AnswerWriterSink::Plain(std::string_view surface) { writer_.AddPlain(surface); }

void AnswerWriterSink::Reading(WordEntry& entry) {
  // A word is rendered straight into the answer the first time, and kept rendered once it
  // comes again.
  if (!entry.xml.empty()) {
    writer_.AddRendered(entry.xml);
  } else if (entry.uses++ == 0) {
    writer_.AddReading(entry.surface, entry.reading, entry.parts);
  } else {
    AppendReadingWord(entry.surface, entry.reading, entry.parts, entry.xml);
    writer_.AddRendered(entry.xml);
  }
}

std::u32string_view WordListSink::Take(std::string_view surface) {
  const std::u32string_view taken =
      text_.substr(std::min(at_, text_.size()), CodePointCount(surface));
  at_ += taken.size();
  return taken;
}

void WordListSink::Plain(std::string_view surface) {
  words_.push_back({std::u32string(Take(surface)), {}, {}});
}

void WordListSink::Reading(WordEntry& entry) {
  words_.push_back({std::u32string(Take(entry.surface)), entry.reading, entry.parts, entry.origin,
                    entry.unit_starts});
}

namespace {

// A copy of `entry` read `reading`, in `into`, with nothing rendered.
WordEntry& Respelled(const WordEntry& entry, std::u32string reading, WordEntry& into) {
  into = entry;
  into.reading = std::move(reading);
  into.xml.clear();
  into.uses = 0;
  return into;
}

// `entry`, a word with kanji the dictionaries give no reading, read from its kanji in `into`,
// with the text right after it deciding its okurigana; false when its kanji have none.
bool ReadFromKanji(const WordEntry& entry, std::string_view after, WordEntry& into) {
  const std::u32string surface = ToU32WellFormed(entry.surface);
  // Okurigana are a few kana; the rest of the text does not matter.
  std::u32string next;
  for (size_t pos = 0; pos < after.size() && next.size() < 8;)
    next.push_back(NextCodePoint(after, pos));
  std::u32string reading = ReadingFromKanji(surface, next);
  if (reading.empty()) return false;
  DescribeSettledWord(entry.surface, reading, into);
  into.origin = ReadingOrigin::kKanjiReadings;
  return true;
}

}  // namespace

void EmitWords(std::string_view text, std::span<TextWord> words, int grade,
               const WordReader& reader, EmitScratch& scratch, WordSink& sink) {
  auto add_plain = [&](std::string_view plain) {
    if (!plain.empty()) sink.Plain(plain);
  };
  const unsigned grade_bit = 1u << grade;
  size_t done = 0;
  // A word is handed on once the word after it is known, since that one may change its last
  // kana into っ (一 + 回 → いっ + かい).
  WordEntry* pending = nullptr;
  std::string_view pending_surface;
  // The dictionary word right before the current one, when nothing lies between them.
  const TextWord* previous = nullptr;
  auto emit = [&](WordEntry* entry, std::string_view surface) {
    if (entry->grade_mask & grade_bit) {
      sink.Reading(*entry);
    } else {
      sink.Plain(surface);
    }
  };
  auto flush = [&](const WordEntry* next) {
    if (!pending) return;
    std::optional<std::u32string> changed;
    if (next && pending->sokuon != SokuonKind::kNone && next->sino && SokuonJoins(next->surface))
      changed = SokuonReading(pending->reading, pending->sokuon, next->reading);
    if (changed) {
      emit(&Respelled(*pending, std::move(*changed), scratch.changed), pending_surface);
    } else {
      emit(pending, pending_surface);
    }
    pending = nullptr;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const TextWord& word = words[i];
    if (word.start > done) {
      // What MeCab skipped before the word (spaces, tabs, line breaks) is a word of its own.
      flush(nullptr);
      add_plain(text.substr(done, word.start - done));
      previous = nullptr;
    }
    std::string_view surface = text.substr(word.start, word.length);
    if (word.settled) {
      flush(nullptr);
      emit(word.entry, surface);
      previous = &word;
      done = word.start + word.length;
      continue;
    }
    WordEntry* entry = word.entry;
    bool unknown = !entry;
    if (unknown) {
      flush(nullptr);  // the unknown entry is about to be reused
      reader.Describe(surface, word.feature, true, scratch.word, scratch.unknown);
      entry = &scratch.unknown;
    } else if (entry->surface != surface) {
      if (entry == pending) flush(nullptr);
      reader.Describe(surface, word.feature, false, scratch.word, *entry);
    }
    if (entry->unread_kanji) {
      flush(nullptr);
      const size_t end = word.start + word.length;
      if (ReadFromKanji(*entry, text.substr(std::min(end, text.size())), scratch.from_kanji))
        entry = &scratch.from_kanji;
      emit(entry, surface);
      previous = nullptr;
      done = end;
      continue;
    }
    flush(entry);
    // Rendaku after a common noun, and the voiced form unvoiced at the start of a phrase.
    std::optional<std::u32string> respelled;
    if (previous && reader.VoicesAfter(*previous, *entry, scratch.word.fields)) {
      respelled = VoicedReading(entry->reading);
    } else if (entry->voiced_form &&
               (!previous || !reader.TakesSecondPart(*previous, word, scratch.word.fields))) {
      respelled = UnvoicedReading(entry->reading);
    }
    if (respelled) {
      WordEntry& voiced = Respelled(*entry, std::move(*respelled), scratch.voiced);
      voiced.parts.clear();
      if (!entry->parts.empty()) {
        if (auto aligned = AlignOkurigana(ToU32WellFormed(entry->surface), voiced.reading))
          voiced.parts = std::move(*aligned);
      }
      entry = &voiced;
    }
    previous = unknown ? nullptr : &word;
    done = word.start + word.length;
    if (entry == &scratch.unknown) {
      emit(entry, surface);
    } else {
      pending = entry;
      pending_surface = surface;
    }
  }
  flush(nullptr);
  add_plain(text.substr(std::min(done, text.size())));
}

}  // namespace sorane
