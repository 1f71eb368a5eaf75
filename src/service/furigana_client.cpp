/*
 * Asks for the readings of a text and stores them in the reading table, either from an answer
 * source inside the process or from a remote service speaking V1 or V2. DownRuby fills the
 * readings and DownRubyMonoKey the per-kanji keys; both go through Ask, which picks the route,
 * hands the pairs to the caller's callbacks and returns the status. Ask also sets last_problem_ to
 * match that status. With an in-process source, memo_ carries the analysis from a DownRubyMonoKey
 * call to the DownRuby call for the same text, so that order saves work.
 */
#include "service/furigana_client.h"

#include <utility>

#include "protocol/furigana_v2.h"
#include "reading/kana_removal.h"
#include "reading/text.h"
#include "service/answer_walk.h"
#include "service/answer_walk_v2.h"

namespace sorane {

// The HTTP client is kept as a pointer and not owned, so it must outlive this object.
FuriganaClient::FuriganaClient(HttpClient& http, ServiceConfig config, ReadingTable& table,
                               std::function<void()> count_request)
    : http_(&http),
      config_(std::move(config)),
      table_(table),
      count_request_(std::move(count_request)) {}

// Neither an HTTP client nor a configuration is needed here, because Ask returns from its direct_
// branch before it reaches either.
FuriganaClient::FuriganaClient(DirectAnswers& answers, ReadingTable& table,
                               std::function<void()> count_request)
    : direct_(&answers), table_(table), count_request_(std::move(count_request)) {}

// Puts a slash before each character that Delkana leaves, so 漢字 becomes /漢/字. Working in UTF-32
// keeps a character of several bytes whole; when nothing is left the sentence is empty.
std::string PerKanjiSentence(const std::string& text) {
  std::u32string sentence;
  for (char32_t c : Delkana(ToU32(text))) {
    sentence += U'/';
    sentence += c;
  }
  return ToUtf8(sentence);
}

std::string FuriganaClient::Ask(
    Request request, const std::string& text, Grade grade, const UserReadings* readings,
    std::function<void()> clear,
    std::function<void(std::u32string_view, std::u32string_view)> pair) {
  // Set before anything can throw, so that an exception from the counter or the transfer does not
  // leave the previous request's problem standing.
  last_problem_ = AnswerProblem("", kStatusError);
  if (count_request_) count_request_();
  if (direct_) {
    DirectAnswer answer;
    const DirectReceiver receiver{std::move(clear), std::move(pair)};
    try {
      // PerKanjiKeys fills the memo and Answer uses it up.
      answer = request == Request::kPerKanjiKeys
                   ? direct_->PerKanjiKeys(text, grade, readings, receiver, memo_)
                   : direct_->Answer(text, grade, readings, receiver, &memo_);
    } catch (const KeyTableOutOfRange&) {
      answer = {"", kUnfinishedWordList};  // as the walk ends on a refused pair
    }
    last_problem_ = std::move(answer.problem);
    return answer.status;
  }
  // A service reads the per-kanji sentence without the user's words, which never leave here.
  const std::string per_kanji = request == Request::kPerKanjiKeys ? PerKanjiSentence(text) : "";
  const std::string& sentence = request == Request::kPerKanjiKeys ? per_kanji : text;
  // From here on the per-kanji request looks like one without user's words, so it takes the plain
  // PostForm below.
  if (request == Request::kPerKanjiKeys) readings = nullptr;
  AnswerReceiver receiver;
  receiver.clear = std::move(clear);
  // The walk passes UTF-8 and the callbacks take UTF-32. Capturing pair by reference is fine
  // because the receiver does not outlive this call.
  receiver.pair = [&pair](std::string_view surface, std::string_view reading) {
    pair(ToU32(surface), ToU32(reading));
  };
  // The V2 request does not carry the user's words; DownRuby applies them to the pairs that come
  // back.
  if (config_.protocol() == ServiceProtocol::kV2) {
    const HttpAnswer answer =
        http_->PostJson(config_.Endpoint(), EncodeV2Request("sorane", sentence, grade.FormField()),
                        V2UserAgent(config_.appid()), idle_timeout_);
    const std::string status = WalkV2Answer(answer.status, answer.body, receiver);
    last_problem_ = V2AnswerProblem(answer.status, answer.body, status);
    return status;
  }
  const FormFields form = FuriganaForm(config_.appid(), sentence, grade.FormField());
  const std::string answer =
      readings && !readings->empty()
          ? http_->PostFormWithReadings(config_.Endpoint(), form, idle_timeout_, *readings)
          : http_->PostForm(config_.Endpoint(), form, idle_timeout_);
  const std::string status = WalkAnswer(answer, receiver);
  last_problem_ = AnswerProblem(answer, status);
  return status;
}

std::string FuriganaClient::DownRuby(const std::string& text, Grade grade, bool mono,
                                     const UserReadings* readings) {
  auto clear = [this] { table_.ClearReadings(); };
  // Without user's words nothing has to be rewritten, so each pair goes into the table as it is
  // read.
  if (!readings || readings->empty()) {
    return Ask(Request::kReadings, text, grade, nullptr, clear,
               [this, mono](std::u32string_view surface, std::u32string_view reading) {
                 table_.SetKanjiAry(surface, reading, mono);
               });
  }
  // The user's words may span several of the answer's words, so the pairs are gathered and
  // reach the table, rewritten, once the answer is read: as far as it got when it failed.
  std::vector<ReadingPair> pairs;
  // The clear callback still runs during Ask, so the old readings are gone before the rewritten
  // pairs are stored below.
  std::string status = Ask(Request::kReadings, text, grade, readings, clear,
                           [&pairs](std::u32string_view surface, std::u32string_view reading) {
                             pairs.push_back({std::u32string(surface), std::u32string(reading)});
                           });
  try {
    for (const ReadingPair& pair : ApplyUserReadings(pairs, *readings, mono)) {
      table_.SetKanjiAry(pair.surface, pair.reading, mono);
    }
  } catch (const KeyTableOutOfRange&) {
    // As when the table refuses a pair during the walk.
    status = "";
    // Replaces whatever Ask reported, even "OK", so that status and problem agree; pairs stored
    // before the refused one stay in the table.
    last_problem_ = kUnfinishedWordList;
  }
  return status;
}

// Clears and fills the keys, not the readings that DownRuby stores. The user's words have an
// effect here just with an in-process source.
std::string FuriganaClient::DownRubyMonoKey(const std::string& text, Grade grade,
                                            const UserReadings* readings) {
  return Ask(
      Request::kPerKanjiKeys, text, grade, readings, [this] { table_.ClearKeys(); },
      [this](std::u32string_view surface, std::u32string_view reading) {
        table_.SetKanjiKeyAry(surface, reading);
      });
}

}  // namespace sorane
