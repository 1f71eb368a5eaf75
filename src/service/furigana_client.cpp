#include "service/furigana_client.h"

#include <utility>

#include "protocol/answer_walk_v2.h"
#include "protocol/furigana_v1.h"
#include "protocol/furigana_v2.h"

namespace sorane {

FuriganaClient::FuriganaClient(HttpClient& http, ServiceConfig config,
                               std::function<void()> count_request)
    : http_(http), config_(std::move(config)), count_request_(std::move(count_request)) {}

WalkedAnswer FuriganaClient::Ask(std::string_view sentence, Grade grade) {
  if (count_request_) count_request_();
  WalkedAnswer answer;
  if (config_.protocol() == ServiceProtocol::kV2) {
    const HttpAnswer reply =
        http_.PostJson(config_.Endpoint(), EncodeV2Request("sorane", sentence, grade.FormField()),
                       V2UserAgent(config_.appid()), idle_timeout_);
    answer = WalkV2Answer(reply.status, reply.body);
  } else {
    const FormFields form = FuriganaForm(config_.appid(), std::string(sentence), grade.FormField());
    answer = WalkAnswer(http_.PostForm(config_.Endpoint(), form, idle_timeout_));
  }
  CheckAnswerAgainst(sentence, answer);
  return answer;
}

LookupResult FuriganaClient::Lookup(const LookupRequest& request) {
  LookupResult result;
  auto take = [&result](bool per_kanji, WalkedAnswer& answer) {
    result.status = answer.status;
    if (answer.status != RequestStatus::kOK) {
      result.failures.push_back({per_kanji, answer.status, std::move(answer.problem)});
    }
    return answer.status == RequestStatus::kOK || answer.status == RequestStatus::kUnfinished;
  };
  if (request.mono) {
    WalkedAnswer keys = Ask(PerKanjiSentence(request.text), request.grade);
    result.keys = std::move(keys.pairs);
    if (!take(true, keys)) return result;
  }
  WalkedAnswer words = Ask(request.text, request.grade);
  result.words = std::move(words.pairs);
  take(false, words);
  return result;
}

}  // namespace sorane
