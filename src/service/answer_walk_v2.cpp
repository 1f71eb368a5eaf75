/*
 * Turns a JSON answer and its HTTP status into the same statuses and pairs as the XML walk, and
 * words a problem line for a failed one. WalkV2Answer comes first; its status then goes to
 * V2AnswerProblem with the same body, which is parsed again for the message. Parsing runs with
 * exceptions off, so broken JSON shows up as a discarded value that is no object.
 */
#include "service/answer_walk_v2.h"

#include <nlohmann/json.hpp>

#include "reading/reading_table.h"
#include "service/furigana_lookup.h"

namespace sorane {
namespace {

using Json = nlohmann::json;

// Hands the pair of one word or sub-word; false when it has no string surface.
bool PassWord(const Json& word, const AnswerReceiver& receiver) {
  if (!word.is_object()) return false;
  const auto surface = word.find("surface");
  if (surface == word.end() || !surface->is_string()) return false;
  const std::string& text = surface->get_ref<const std::string&>();
  const auto furigana = word.find("furigana");
  const bool has_reading = furigana != word.end() && furigana->is_string();
  if (receiver.pair) {
    // Without a string furigana the surface is its own reading. Both branches are references into
    // the parsed answer, so no temporary string is made and the views hold for the call.
    receiver.pair(text, has_reading ? furigana->get_ref<const std::string&>() : text);
  }
  return true;
}

// The error answer's message as a problem quotes it, or "" when the body has none.
std::string ErrorMessage(std::string_view body) {
  const Json answer = Json::parse(body, nullptr, false);
  if (!answer.is_object()) return "";
  const auto error = answer.find("error");
  if (error == answer.end() || !error->is_object()) return "";
  const auto message = error->find("message");
  return message != error->end() && message->is_string()
             ? QuotableServiceText(message->get_ref<const std::string&>())
             : "";
}

}  // namespace

std::string V2AnswerProblem(int http_status, std::string_view body, std::string_view status) {
  if (status == kStatusOK) return "";
  // An empty body with 403 goes on, since the HTTP status alone means a refusal: it ends as
  // "refused (HTTP 403)".
  if (body.empty() && http_status != 403) {
    return kNoAnswer;
  }
  if (status == kStatusError || status == kStatusForbidden) {
    const Json answer = Json::parse(body, nullptr, false);
    const bool error_answer = answer.is_object() && answer.contains("error");
    if (!error_answer && http_status != 403) return "the answer is not a JSON-RPC answer";
    const std::string message = ErrorMessage(body);
    std::string kind = status == kStatusForbidden ? "refused" : "error answer";
    if (http_status == 403) kind += " (HTTP 403)";
    return message.empty() ? kind : kind + ": " + message;
  }
  return kUnfinishedWordList;
}

std::string WalkV2Answer(int http_status, std::string_view body, const AnswerReceiver& receiver) {
  if (http_status == 403) return kStatusForbidden;
  if (body.empty()) return kStatusError;
  try {
    const Json answer = Json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) return kStatusError;
    if (const auto error = answer.find("error"); error != answer.end()) {
      // For an error that is no object, end() stands for "no message", so the test below fails and
      // the status is kStatusError.
      const auto message = error->is_object() ? error->find("message") : error->end();
      const bool forbidden =
          message != error->end() && message->is_string() &&
          message->get_ref<const std::string&>().find("Forbidden") != std::string::npos;
      return forbidden ? kStatusForbidden : kStatusError;
    }
    const auto result = answer.find("result");
    if (result == answer.end() || !result->is_object()) return kStatusError;
    // Every error return lies above this line and leaves the caller's table as it was; from here
    // on a failure gives "" with the table already emptied.
    if (receiver.clear) receiver.clear();
    const auto words = result->find("word");
    if (words == result->end()) return kStatusOK;
    if (!words->is_array()) return "";
    for (const Json& word : *words) {
      // A non-empty subword array replaces the word's own pair; an empty one, or a subword of
      // another type, falls back to it.
      const auto parts = word.is_object() ? word.find("subword") : word.end();
      if (word.is_object() && parts != word.end() && parts->is_array() && !parts->empty()) {
        for (const Json& part : *parts) {
          // One part without a string surface ends the walk, while the XML walk skips such a
          // sub-word; pairs already passed stay.
          if (!PassWord(part, receiver)) return "";
        }
      } else if (!PassWord(word, receiver)) {
        return "";
      }
    }
    return kStatusOK;
  } catch (const KeyTableOutOfRange&) {
    // A receiver's refusal ends the walk as in V1.
    return "";
  }
}

}  // namespace sorane
