#include "service/furigana_client.h"

#include <utility>

#include "reading/kana_removal.h"
#include "reading/text.h"
#include "service/answer_walk.h"

namespace sorane {

FuriganaClient::FuriganaClient(HttpClient& http, ServiceConfig config, ReadingTable& table,
                               std::function<bool()> mono_option,
                               std::function<void()> count_request)
    : http_(http),
      config_(std::move(config)),
      table_(table),
      mono_option_(std::move(mono_option)),
      count_request_(std::move(count_request)) {}

std::string PerKanjiSentence(const std::string& text) {
  std::u32string sentence;
  for (char32_t c : Delkana(ToU32(text))) {
    sentence += U'/';
    sentence += c;
  }
  return ToUtf8(sentence);
}

std::string FuriganaClient::Post(const std::string& sentence, const std::string& grade) {
  if (count_request_) count_request_();
  return http_.PostForm(config_.Endpoint(), FuriganaForm(config_.appid(), sentence, grade),
                        idle_timeout_);
}

std::string FuriganaClient::DownRuby(const std::string& text, const std::string& grade) {
  try {
    const std::string answer = Post(text, grade);
    AnswerReceiver receiver;
    receiver.clear = [this] { table_.ClearReadings(); };
    receiver.pair = [this](std::string_view surface, std::string_view reading) {
      const bool mono = mono_option_ && mono_option_();
      table_.SetKanjiAry(ToU32(surface), ToU32(reading), mono);
    };
    return WalkAnswer(answer, receiver);
  } catch (...) {
    return "";
  }
}

std::string FuriganaClient::DownRubyMonoKey(const std::string& text, const std::string& grade) {
  try {
    const std::string sentence = PerKanjiSentence(text);
    const std::string answer = Post(sentence, grade);
    AnswerReceiver receiver;
    receiver.clear = [this] { table_.ClearKeys(); };
    receiver.pair = [this](std::string_view surface, std::string_view reading) {
      table_.SetKanjiKeyAry(ToU32(surface), ToU32(reading));
    };
    return WalkAnswer(answer, receiver);
  } catch (...) {
    return "";
  }
}

}  // namespace sorane
