#include "engine/engine_http_client.h"

#include <algorithm>
#include <exception>

#include "engine/answer_xml.h"
#include "engine/per_kanji_answer.h"
#include "engine/sentence.h"
#include "reading/characters.h"
#include "reading/text.h"
#include "service/answer_walk.h"
#include "service/furigana_client.h"
#include "service/furigana_lookup.h"

namespace sorane {
namespace {

constexpr const char* kNoEngine = "the reading engine is not available";

// The answer to a request the engine refuses, as the walk of its error answer reports it.
DirectAnswer ErrorAnswer(std::string_view message) {
  return {kStatusError, AnswerProblem(RenderError(message), kStatusError)};
}

// The fixed readings of the user's words in `sentence` (none without a dictionary).
std::vector<FixedReading> FixedOf(const UserReadings* readings, const Sentence& sentence) {
  return readings ? FixedReadingsOf(*readings, sentence) : std::vector<FixedReading>();
}

}  // namespace

// One item's words, kept from its per-kanji keys to its readings, with what they were read
// from: the analysis depends on the engine, the sentence, the grade and the fixed readings
// alone, so these decide whether it may stand in for a new one.
struct EngineAnswers::Memo : DirectMemo {
  const FuriganaEngine* engine = nullptr;
  std::string sentence;
  Grade grade;
  std::vector<FixedReading> fixed;
  std::vector<AnswerWord> words;
};

EngineHttpClient::EngineHttpClient(std::shared_ptr<const FuriganaEngine> engine,
                                   std::string open_error)
    : engine_(std::move(engine)), open_error_(std::move(open_error)) {}

std::vector<FixedReading> FixedReadingsOf(const UserReadings& readings, std::string_view sentence) {
  if (readings.empty()) return {};
  return FixedReadingsOf(readings, Sentence(sentence));
}

std::vector<FixedReading> FixedReadingsOf(const UserReadings& readings, const Sentence& sentence) {
  std::vector<FixedReading> fixed;
  if (readings.empty()) return fixed;
  for (const UserReadingMatch& match : readings.Matches(sentence.chars())) {
    fixed.push_back({match.begin, match.end, match.entry->reading});
  }
  return fixed;
}

std::string EngineHttpClient::PostForm(const std::string& /*url*/, const FormFields& fields,
                                       std::chrono::milliseconds /*idle_timeout*/) {
  return Answer(fields, nullptr);
}

std::string EngineHttpClient::PostFormWithReadings(const std::string& /*url*/,
                                                   const FormFields& fields,
                                                   std::chrono::milliseconds /*idle_timeout*/,
                                                   const UserReadings& readings) {
  return Answer(fields, &readings);
}

std::vector<ReviewNote> ReviewNotesOf(const FuriganaEngine& engine, std::string_view sentence,
                                      const ReviewSettings& settings,
                                      const UserReadings* readings) {
  const Sentence text(sentence);
  std::vector<ReviewNote> notes = engine.Review(text, settings);
  const std::vector<FixedReading> fixed = FixedOf(readings, text);
  std::erase_if(notes, [&](const ReviewNote& note) {
    return std::any_of(fixed.begin(), fixed.end(), [&](const FixedReading& f) {
      return note.begin < f.end && f.begin < note.end;
    });
  });
  return notes;
}

std::string EngineHttpClient::Answer(const FormFields& fields, const UserReadings* readings) {
  if (!engine_) {
    return RenderError(open_error_.empty() ? kNoEngine : open_error_);
  }
  try {
    const Result<FuriganaRequest> request = ReadFuriganaForm(fields, kLocalMaxSentenceBytes);
    if (!request) return RenderError(request.description());
    const Sentence sentence(request->sentence);
    return engine_->Answer(sentence, request->grade, FixedOf(readings, sentence));
  } catch (const std::exception&) {
    return {};  // out of memory: as an answer too large to hold
  }
}

DirectAnswer EngineAnswers::Answer(std::string_view sentence, Grade grade,
                                   const UserReadings* readings, const DirectReceiver& receiver,
                                   std::unique_ptr<DirectMemo>* memo) {
  // The memo serves this answer at most; it is emptied whatever happens.
  std::unique_ptr<DirectMemo> kept = memo ? std::move(*memo) : nullptr;
  if (!engine_) return ErrorAnswer(kNoEngine);
  if (sentence.size() > kLocalMaxSentenceBytes) {
    // The form check words the refusal, as for a form handed over whole.
    const FormFields form = FuriganaForm("", std::string(sentence), grade.FormField());
    return ErrorAnswer(ReadFuriganaForm(form, kLocalMaxSentenceBytes).description());
  }
  std::vector<AnswerWord> words;
  try {
    const Sentence text(sentence);
    const std::vector<FixedReading> fixed = FixedOf(readings, text);
    auto* analysed = dynamic_cast<Memo*>(kept.get());
    if (analysed && analysed->engine == engine_.get() && analysed->sentence == sentence &&
        analysed->grade == grade && analysed->fixed == fixed) {
      words = std::move(analysed->words);
    } else {
      // Level 0 (全ルビ) and 1 both give every kanji its reading, as in the engine's answer.
      words = engine_->Words(text, std::max(grade.index(), 1), fixed);
    }
  } catch (const std::exception&) {
    return {kStatusError, AnswerProblem("", kStatusError)};  // out of memory: as no answer
  }
  // The pairs as the walk reads the answer document: a word with parts through its sub-word
  // list, a word or part without a reading with its surface for one. An empty surface renders
  // as an empty element, which ends the walk with the empty status.
  if (receiver.clear) receiver.clear();
  auto pair = [&](const std::u32string& surface, const std::u32string& reading) {
    if (surface.empty()) return false;
    receiver.pair(surface, reading.empty() ? surface : reading);
    return true;
  };
  for (const AnswerWord& word : words) {
    if (word.reading.empty() || word.parts.empty()) {
      if (!pair(word.surface, word.reading)) return {"", kUnfinishedWordList};
      continue;
    }
    for (const ReadingPart& part : word.parts) {
      if (!pair(part.surface, part.reading)) return {"", kUnfinishedWordList};
    }
  }
  return {kStatusOK, ""};
}

DirectAnswer EngineAnswers::PerKanjiKeys(std::string_view text, Grade grade,
                                         const UserReadings* readings,
                                         const DirectReceiver& receiver,
                                         std::unique_ptr<DirectMemo>& memo) {
  memo.reset();
  // As a service would answer (or refuse) the per-kanji sentence: the engine's limit holds for
  // that sentence, which is at most twice as long as the text. A text over the limit has no
  // words to key by (its own lookup is refused); its kanji are keyed alone.
  const auto by_sentence = [&] {
    return Answer(PerKanjiSentence(std::string(text)), grade, nullptr, receiver);
  };
  if (!engine_ || text.size() > kLocalMaxSentenceBytes ||
      (text.size() > kLocalMaxSentenceBytes / 2 &&
       PerKanjiSentence(std::string(text)).size() > kLocalMaxSentenceBytes)) {
    return by_sentence();
  }
  auto analysed = std::make_unique<Memo>();
  std::u32string characters;
  std::vector<std::u32string> keys;
  try {
    const Sentence sentence(text);
    characters = sentence.chars();
    analysed->fixed = FixedOf(readings, sentence);
    analysed->words = engine_->Words(sentence, std::max(grade.index(), 1), analysed->fixed);
    keys = sorane::PerKanjiKeys(analysed->words);
  } catch (const std::exception&) {
    return {kStatusError, AnswerProblem("", kStatusError)};  // out of memory: as no answer
  }
  // The words spell the text, one key a character; should they not, the kanji alone decide.
  if (keys.size() != characters.size()) return by_sentence();
  if (receiver.clear) receiver.clear();
  for (size_t i = 0; i < characters.size(); ++i) {
    if (IsRemovalChar(characters[i])) continue;
    const std::u32string_view character(&characters[i], 1);
    receiver.pair(character, keys[i].empty() ? character : std::u32string_view(keys[i]));
  }
  analysed->engine = engine_.get();
  analysed->sentence = std::string(text);
  analysed->grade = grade;
  memo = std::move(analysed);
  return {kStatusOK, ""};
}

}  // namespace sorane
