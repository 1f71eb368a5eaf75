// Answers made inside the process and handed to the client as pairs, with no answer document
// to render and walk: how the built-in engine answers the client that runs beside it.
#pragma once

#include <functional>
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

// An answer source in the process. Its statuses and pairs must equal what the walk of the answer
// document the same source would send gives, so that a client gets the same tables either way.
class DirectAnswers {
 public:
  virtual ~DirectAnswers() = default;

  // Answers `sentence` (UTF-8, sent unchanged) at `grade`, with the user's words in `readings`
  // (null for none) as a transfer that can use them takes them (HttpClient::
  // PostFormWithReadings): "OK" with the pairs handed to `receiver`, or "error" (nothing handed
  // over) where the service would answer with an error. Throws only what a callback of
  // `receiver` throws.
  virtual DirectAnswer Answer(std::string_view sentence, Grade grade, const UserReadings* readings,
                              const DirectReceiver& receiver) = 0;
};

}  // namespace sorane
