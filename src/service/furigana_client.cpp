#include "service/furigana_client.h"

#include <utility>

#include "reading/kana_removal.h"
#include "reading/text.h"
#include "service/answer_walk.h"

namespace sorane {

FuriganaClient::FuriganaClient(HttpClient& http, ServiceConfig config, ReadingTable& table,
                               std::function<void()> count_request)
    : http_(http),
      config_(std::move(config)),
      table_(table),
      count_request_(std::move(count_request)) {}

std::string PerKanjiSentence(const std::string& text) {
  std::u32string sentence;
  for (char32_t c : Delkana(ToU32(text))) {
    sentence += U'/';
    sentence += c;
  }
  return ToUtf8(sentence);
}

std::string FuriganaClient::Post(const std::string& sentence, Grade grade) {
  last_problem_ = AnswerProblem("", kStatusError);
  if (count_request_) count_request_();
  const FormFields form = {
      {"appid", config_.appid()}, {"sentence", sentence}, {"grade", grade.FormField()}};
  return http_.PostForm(config_.Endpoint(), form, idle_timeout_);
}

std::string FuriganaClient::DownRuby(const std::string& text, Grade grade, bool mono) {
  const std::string answer = Post(text, grade);
  AnswerReceiver receiver;
  receiver.clear = [this] { table_.ClearReadings(); };
  receiver.pair = [this, mono](std::string_view surface, std::string_view reading) {
    table_.SetKanjiAry(ToU32(surface), ToU32(reading), mono);
  };
  const std::string status = WalkAnswer(answer, receiver);
  last_problem_ = AnswerProblem(answer, status);
  return status;
}

std::string FuriganaClient::DownRubyMonoKey(const std::string& text, Grade grade) {
  const std::string sentence = PerKanjiSentence(text);
  const std::string answer = Post(sentence, grade);
  AnswerReceiver receiver;
  receiver.clear = [this] { table_.ClearKeys(); };
  receiver.pair = [this](std::string_view surface, std::string_view reading) {
    table_.SetKanjiKeyAry(ToU32(surface), ToU32(reading));
  };
  const std::string status = WalkAnswer(answer, receiver);
  last_problem_ = AnswerProblem(answer, status);
  return status;
}

}  // namespace sorane
