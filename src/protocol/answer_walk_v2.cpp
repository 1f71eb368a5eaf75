#include "protocol/answer_walk_v2.h"

#include <nlohmann/json.hpp>

#include "reading/text.h"

namespace sorane {
namespace {

using Json = nlohmann::json;

// Adds the pair of one word or sub-word; false when it has no string surface.
bool PassWord(const Json& word, std::vector<ReadingPair>& pairs) {
  if (!word.is_object()) return false;
  const auto surface = word.find("surface");
  if (surface == word.end() || !surface->is_string()) return false;
  const std::string& text = surface->get_ref<const std::string&>();
  const auto furigana = word.find("furigana");
  const bool has_reading = furigana != word.end() && furigana->is_string();
  pairs.push_back(
      {ToU32(text), ToU32(has_reading ? furigana->get_ref<const std::string&>() : text)});
  return true;
}

// The error answer's message, or "" when it has none.
std::string ErrorMessage(const Json& error) {
  const auto message = error.is_object() ? error.find("message") : error.end();
  return message != error.end() && message->is_string() ? message->get<std::string>() : "";
}

WalkedAnswer Failed(RequestStatus status, std::string problem) {
  WalkedAnswer answer;
  answer.status = status;
  answer.problem = std::move(problem);
  return answer;
}

}  // namespace

WalkedAnswer WalkV2Answer(int http_status, std::string_view body) {
  if (body.empty() && http_status != 403) return Failed(RequestStatus::kError, kNoAnswer);
  const Json answer = Json::parse(body, nullptr, false);
  const bool is_object = !answer.is_discarded() && answer.is_object();
  const auto error = is_object ? answer.find("error") : answer.end();
  if (http_status == 403) {
    const std::string message = is_object && error != answer.end() ? ErrorMessage(*error) : "";
    const std::string quoted = QuotableServiceText(message);
    return Failed(RequestStatus::kForbidden,
                  "refused (HTTP 403)" + (quoted.empty() ? "" : ": " + quoted));
  }
  if (!is_object) return Failed(RequestStatus::kError, "the answer is not a JSON-RPC answer");
  if (error != answer.end()) {
    const std::string message = ErrorMessage(*error);
    const RequestStatus status = message.find("Forbidden") != std::string::npos
                                     ? RequestStatus::kForbidden
                                     : RequestStatus::kError;
    return Failed(status, ErrorAnswerProblem(status, message));
  }
  const auto result = answer.find("result");
  if (result == answer.end() || !result->is_object()) {
    return Failed(RequestStatus::kError, "the answer is not a JSON-RPC answer");
  }
  WalkedAnswer walked;
  const auto words = result->find("word");
  if (words != result->end()) {
    if (!words->is_array()) return Failed(RequestStatus::kUnfinished, kUnfinishedWordList);
    for (const Json& word : *words) {
      const auto parts = word.is_object() ? word.find("subword") : word.end();
      bool passed = true;
      if (word.is_object() && parts != word.end() && parts->is_array() && !parts->empty()) {
        for (const Json& part : *parts) passed = passed && PassWord(part, walked.pairs);
      } else {
        passed = PassWord(word, walked.pairs);
      }
      if (!passed) {
        walked.status = RequestStatus::kUnfinished;
        walked.problem = kUnfinishedWordList;
        return walked;
      }
    }
  }
  walked.status = RequestStatus::kOK;
  return walked;
}

}  // namespace sorane
