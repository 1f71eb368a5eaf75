#include "service/furigana_client.h"

#include <utility>

#include "protocol/furigana_v2.h"
#include "reading/kana_removal.h"
#include "reading/text.h"
#include "service/answer_walk.h"
#include "service/answer_walk_v2.h"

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

std::string FuriganaClient::Ask(const std::string& sentence, Grade grade,
                                const UserReadings* readings, const AnswerReceiver& receiver) {
  last_problem_ = AnswerProblem("", kStatusError);
  if (count_request_) count_request_();
  if (config_.protocol() == ServiceProtocol::kV2) {
    const HttpAnswer answer =
        http_.PostJson(config_.Endpoint(), EncodeV2Request("sorane", sentence, grade.FormField()),
                       V2UserAgent(config_.appid()), idle_timeout_);
    const std::string status = WalkV2Answer(answer.status, answer.body, receiver);
    last_problem_ = V2AnswerProblem(answer.status, answer.body, status);
    return status;
  }
  const FormFields form = FuriganaForm(config_.appid(), sentence, grade.FormField());
  const std::string answer =
      readings && !readings->empty()
          ? http_.PostFormWithReadings(config_.Endpoint(), form, idle_timeout_, *readings)
          : http_.PostForm(config_.Endpoint(), form, idle_timeout_);
  const std::string status = WalkAnswer(answer, receiver);
  last_problem_ = AnswerProblem(answer, status);
  return status;
}

std::string FuriganaClient::DownRuby(const std::string& text, Grade grade, bool mono,
                                     const UserReadings* readings) {
  AnswerReceiver receiver;
  receiver.clear = [this] { table_.ClearReadings(); };
  if (!readings || readings->empty()) {
    receiver.pair = [this, mono](std::string_view surface, std::string_view reading) {
      table_.SetKanjiAry(ToU32(surface), ToU32(reading), mono);
    };
    return Ask(text, grade, nullptr, receiver);
  }
  // The user's words may span several of the answer's words, so the walk gathers the pairs
  // and they reach the table, rewritten, once it ends: as far as it got when it failed.
  std::vector<ReadingPair> pairs;
  receiver.pair = [&pairs](std::string_view surface, std::string_view reading) {
    pairs.push_back({ToU32(surface), ToU32(reading)});
  };
  std::string status = Ask(text, grade, readings, receiver);
  try {
    for (const ReadingPair& pair : ApplyUserReadings(pairs, *readings, mono)) {
      table_.SetKanjiAry(pair.surface, pair.reading, mono);
    }
  } catch (const KeyTableOutOfRange&) {
    // As when the table refuses a pair during the walk.
    status = "";
    last_problem_ = "the answer's word list could not be read to its end";
  }
  return status;
}

std::string FuriganaClient::DownRubyMonoKey(const std::string& text, Grade grade) {
  AnswerReceiver receiver;
  receiver.clear = [this] { table_.ClearKeys(); };
  receiver.pair = [this](std::string_view surface, std::string_view reading) {
    table_.SetKanjiKeyAry(ToU32(surface), ToU32(reading));
  };
  return Ask(PerKanjiSentence(text), grade, nullptr, receiver);
}

}  // namespace sorane
