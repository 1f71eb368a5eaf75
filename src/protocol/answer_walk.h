// The walk of a V1 answer document: the body of a furigana service answer read into a request
// status, the (surface, reading) pairs of its words and, when it is no answer, why; apart from
// any transfer, so that it can be tested and fuzzed on plain text. Also what the walks of both
// protocols share: the statuses, the reasons they give, and the check of an answer against the
// sentence it answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reading/user_readings.h"

namespace sorane {

// How a request to a reading service ended.
enum class RequestStatus {
  kOK,         // a normal answer, walked to its end
  kError,      // no answer, or an error answer
  kForbidden,  // the service refused the request (its limit)
  kUnfinished  // an answer that could not be walked to its end
};

// The protocol's spelling of a status: "OK", "error", "Forbidden", "".
const char* RequestStatusText(RequestStatus status);

// What the walk of one answer found.
struct WalkedAnswer {
  RequestStatus status = RequestStatus::kError;
  // The pairs in the answer's order; a word the service gives no reading comes with its surface
  // as its reading. With kUnfinished, the pairs before the walk stopped.
  std::vector<ReadingPair> pairs;
  // Why the status is not kOK, one line for the user ("no answer (…)", "error answer: …",
  // "refused: …", "the answer is not a word list", …); empty for kOK.
  std::string problem;
};

// Reads `body`: kError for an empty body or one holding "<Error>" without "Forbidden",
// kForbidden for one holding both, kUnfinished when the body is no well-formed XML or lacks a
// node the walk needs. The service's message is quoted as QuotableServiceText makes it. Throws
// only std::bad_alloc. Pitfall: pugixml is lenient outside the document element (text there is
// ignored), so some bodies that are not strictly XML walk.
WalkedAnswer WalkAnswer(std::string_view body);

// Checks an answer to `sentence` (UTF-8) that walked to its end: its surfaces, joined, must
// spell the sentence (an invalid byte or a NUL of it as U+FFFD), and every reading that differs
// from its surface must be kana (or the surface's own characters other than kanji). An answer that
// fails becomes kUnfinished with no pairs and says why, so that its item gets no ruby rather than
// ruby over the wrong characters.
void CheckAnswerAgainst(std::string_view sentence, WalkedAnswer& answer);

// The reasons for no answer at all, and for a word list that could not be read to its end.
inline constexpr const char* kNoAnswer =
    "no answer (no connection, a time limit passed, or an answer too large)";
inline constexpr const char* kUnfinishedWordList =
    "the answer's word list could not be read to its end";

// "error answer" or "refused", with the service's message after ": " when there is one.
std::string ErrorAnswerProblem(RequestStatus status, std::string_view message);

// A service's own text as a problem quotes it, made safe for a terminal: control characters and
// the marks that reorder text dropped, white space folded to single spaces, at most 200
// characters (then "…").
std::string QuotableServiceText(std::string_view text);

}  // namespace sorane
