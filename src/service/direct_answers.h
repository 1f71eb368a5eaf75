// Answers made inside the process and handed to the client as pairs, with no answer document
// to render and walk: how the built-in engine answers the client that runs beside it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "reading/grade.h"
#include "reading/user_readings.h"

namespace sorane {

// Where direct answers go: as AnswerReceiver (answer_walk.h), with the pairs already decoded.
// A callback refuses a pair by throwing KeyTableOutOfRange; the client then ends the lookup with
// the empty status, the pairs passed so far kept, as the walk does.
struct DirectReceiver {
  // Called once the answer is a normal one, before its first pair.
  std::function<void()> clear;
  // Called for each pair in the order the walk of the same answer document would find them:
  // a word's sub-words where it has them, else the word; a surface without a reading comes with
  // itself as its reading.
  std::function<void(std::u32string_view surface, std::u32string_view reading)> pair;
};

// A direct answer: the request status, and why it is not "OK" in AnswerProblem's words (empty
// for "OK").
struct DirectAnswer {
  std::string status;
  std::string problem;
};

// What a source keeps of one item's analysis from its per-kanji keys to the reading lookup of
// the same item that follows, so that the item's text is analysed once. Each client holds its
// own (a worker's lookups never share it); the source checks that it made it, for the same
// text, grade and user's words, before it uses it.
class DirectMemo {
 public:
  virtual ~DirectMemo() = default;
};

// An answer source in the process. The statuses and pairs of Answer must equal what the walk of
// the answer document the same source would send gives, so that a client gets the same reading
// table either way; PerKanjiKeys has the statuses of the per-kanji sentence, but keys of its own.
class DirectAnswers {
 public:
  virtual ~DirectAnswers() = default;

  // Answers `sentence` (UTF-8, sent unchanged) at `grade`, with the user's words in `readings`
  // (null for none) as a transfer that can use them takes them (HttpClient::
  // PostFormWithReadings): "OK" with the pairs handed to `receiver`, or "error" (nothing handed
  // over) where the service would answer with an error. `memo` (may be null) is what the last
  // PerKanjiKeys kept: its analysis stands in for a new one when it is of this sentence at this
  // grade with the same user's words; the memo is emptied either way. Throws only what a
  // callback of `receiver` throws.
  virtual DirectAnswer Answer(std::string_view sentence, Grade grade, const UserReadings* readings,
                              const DirectReceiver& receiver,
                              std::unique_ptr<DirectMemo>* memo = nullptr) = 0;

  // The per-kanji keys of `text` (UTF-8), from the words of `text` itself as Answer reads them
  // at `grade` with `readings`: one pair for each character that Delkana leaves of it, in
  // order, the character and the piece of its word's reading it has (itself where it has none),
  // as the key table takes them. The answer to a per-kanji sentence (/漢/字) reads the kanji
  // without the kana between them; this one reads them in their own words. Statuses as the
  // per-kanji sentence of `text` would get from Answer. The analysis goes into `memo` for the
  // Answer of the same text that follows (or nothing, when there is none to keep).
  virtual DirectAnswer PerKanjiKeys(std::string_view text, Grade grade,
                                    const UserReadings* readings, const DirectReceiver& receiver,
                                    std::unique_ptr<DirectMemo>& memo) = 0;
};

}  // namespace sorane
