#include "local/engine_lookup.h"

#include <new>
#include <optional>

#include "engine/per_kanji_answer.h"
#include "protocol/furigana_v1.h"
#include "reading/characters.h"
#include "reading/text.h"

namespace sorane {
namespace {

constexpr const char* kNoEngine = "the reading engine is not available";
constexpr const char* kNoMemory = "not enough memory for the reading engine";

// The fixed readings of the user's words in `sentence` (none without a dictionary).
std::vector<FixedReading> FixedOf(const UserReadings* readings, const Sentence& sentence) {
  return readings ? FixedReadingsOf(*readings, sentence) : std::vector<FixedReading>();
}

// One request's answer, as a walk of its answer document would give it.
struct Answer {
  RequestStatus status = RequestStatus::kOK;
  std::vector<ReadingPair> pairs;
  std::string problem;
};

Answer ErrorAnswer(std::string_view message) {
  return {RequestStatus::kError, {}, ErrorAnswerProblem(RequestStatus::kError, message)};
}

// Why the engine does not take `sentence`, as the form check words it; nothing when it does.
std::optional<std::string> Refusal(std::string_view sentence, Grade grade) {
  if (sentence.size() <= kLocalMaxSentenceBytes) return std::nullopt;
  const FormFields form = FuriganaForm("", std::string(sentence), grade.FormField());
  return ReadFuriganaForm(form, kLocalMaxSentenceBytes).description();
}

// The pairs of `words` as the walk reads their answer document: a word with parts through its
// sub-word list, a word or part without a reading with its surface for one. An empty surface
// renders as an empty element, which ends the walk unfinished.
Answer PairsOf(const std::vector<AnswerWord>& words) {
  Answer answer;
  auto pass = [&](const std::u32string& surface, const std::u32string& reading) {
    if (surface.empty()) {
      answer.status = RequestStatus::kUnfinished;
      answer.problem = kUnfinishedWordList;
      return false;
    }
    answer.pairs.push_back({surface, reading.empty() ? surface : reading});
    return true;
  };
  for (const AnswerWord& word : words) {
    if (word.reading.empty() || word.parts.empty()) {
      if (!pass(word.surface, word.reading)) return answer;
      continue;
    }
    for (const ReadingPart& part : word.parts) {
      if (!pass(part.surface, part.reading)) return answer;
    }
  }
  return answer;
}

}  // namespace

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

EngineLookup::EngineLookup(std::shared_ptr<const FuriganaEngine> engine, ReviewSettings review,
                           std::function<void()> count_request)
    : engine_(std::move(engine)), review_(review), count_request_(std::move(count_request)) {}

LookupResult EngineLookup::Lookup(const LookupRequest& request) {
  LookupResult result;
  auto take = [&result](bool per_kanji, Answer answer) {
    result.status = answer.status;
    if (answer.status != RequestStatus::kOK) {
      result.failures.push_back({per_kanji, answer.status, std::move(answer.problem)});
    }
    if (per_kanji) {
      result.keys = std::move(answer.pairs);
    } else {
      result.words = std::move(answer.pairs);
    }
    return answer.status == RequestStatus::kOK || answer.status == RequestStatus::kUnfinished;
  };
  // A sentence answered alone: the item's text, or its per-kanji sentence.
  auto answer_of = [&](std::string_view sentence) -> Answer {
    if (!engine_) return ErrorAnswer(kNoEngine);
    if (std::optional<std::string> refusal = Refusal(sentence, request.grade)) {
      return ErrorAnswer(*refusal);
    }
    try {
      return PairsOf(engine_->Words(Sentence(sentence), request.grade));
    } catch (const std::bad_alloc&) {
      return ErrorAnswer(kNoMemory);
    }
  };

  const std::string_view text = request.text;
  const bool takes_text = engine_ && !Refusal(text, request.grade);
  // The item decoded once, for its fixed readings, its words, its keys and its review.
  std::optional<Sentence> sentence;
  std::vector<FixedReading> fixed;
  std::vector<AnswerWord> words;
  try {
    if (takes_text) {
      sentence.emplace(text);
      fixed = FixedOf(request.readings, *sentence);
      words = engine_->Words(*sentence, request.grade, fixed);
    }
  } catch (const std::bad_alloc&) {
    if (count_request_) count_request_();
    take(request.mono, ErrorAnswer(kNoMemory));
    return result;
  }

  if (request.mono) {
    if (count_request_) count_request_();
    // Each character keyed by the piece its kanji has in the item's own words. A text the
    // engine does not take is answered as its per-kanji sentence would be, by the kanji alone;
    // so are words that, against the rule, do not spell the text one key a character.
    Answer keys;
    const std::vector<std::u32string> pieces =
        takes_text ? PerKanjiKeys(words) : std::vector<std::u32string>();
    if (takes_text && pieces.size() == sentence->size()) {
      const std::u32string& characters = sentence->chars();
      for (size_t i = 0; i < characters.size(); ++i) {
        if (IsRemovalChar(characters[i])) continue;
        const std::u32string character(1, characters[i]);
        keys.pairs.push_back({character, pieces[i].empty() ? character : pieces[i]});
      }
    } else {
      keys = answer_of(PerKanjiSentence(text));
    }
    if (!take(true, std::move(keys))) return result;
  }

  if (count_request_) count_request_();
  if (!takes_text) {
    take(false, answer_of(text));
    return result;
  }
  take(false, PairsOf(words));
  if (request.review && result.status == RequestStatus::kOK) {
    try {
      result.review = engine_->Review(*sentence, review_, fixed);
    } catch (const std::bad_alloc&) {
      result = {};
      take(false, ErrorAnswer(kNoMemory));
    }
  }
  return result;
}

}  // namespace sorane
