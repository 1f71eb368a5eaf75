// The answer walk: turns the body of a furigana service answer into a request status and the
// (surface, reading) pairs of its words, apart from any transfer so that it can be tested and
// fuzzed on plain text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sorane {

// Where the walk hands what it finds. A callback refuses a pair by throwing KeyTableOutOfRange,
// as the reading table does: the walk then stops with the empty status, the pairs passed so far
// kept. Anything else a callback throws passes through the walk.
struct AnswerReceiver {
  // Called once the body is accepted as a normal answer, before it is parsed: the caller
  // empties its table here, so that "error" and "Forbidden" leave the table as it was.
  std::function<void()> clear;
  // Called for each pair, UTF-8, in the answer's order. A word the service gives no reading
  // comes with its surface as its reading.
  std::function<void(std::string_view surface, std::string_view reading)> pair;
};

// Reads `body` and returns "OK", "error", "Forbidden" or "" (kStatusOK ... in
// furigana_lookup.h): "error" for an empty body or one holding "<Error>" without "Forbidden",
// "Forbidden" for one holding both, "" when the body is no well-formed XML, lacks a node the
// walk needs, or a callback refuses a pair. Throws only what a callback throws otherwise, or
// std::bad_alloc. Pitfall: pugixml is lenient outside the document element (text there is
// ignored), so some bodies that are not strictly XML walk.
std::string WalkAnswer(std::string_view body, const AnswerReceiver& receiver);

// Why `body`, which WalkAnswer read as `status`, is no answer, in one line for the user: "no
// answer (…)" for an empty body, "error answer: " or "refused: " with the service's own message,
// "the answer is not a word list", or "the answer's word list could not be read to its end";
// empty for "OK". The service's text is quoted as QuotableServiceText makes it.
std::string AnswerProblem(std::string_view body, std::string_view status);

// AnswerProblem's texts for an empty body, and for a word list that could not be read to its
// end.
inline constexpr const char* kNoAnswer =
    "no answer (no connection, a time limit passed, or an answer too large)";
inline constexpr const char* kUnfinishedWordList =
    "the answer's word list could not be read to its end";

// A service's own text as a problem quotes it, made safe for a terminal: control characters and
// the marks that reorder text dropped, white space folded to single spaces, at most 200
// characters (then "…").
std::string QuotableServiceText(std::string_view text);

}  // namespace sorane
