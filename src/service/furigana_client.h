// The reading service client: DownRuby and DownRubyMonoKey over an HTTP client, filling the
// reading table and the key table from the service's answers.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "reading/reading_table.h"
#include "service/answer_walk.h"
#include "service/direct_answers.h"
#include "service/furigana_lookup.h"
#include "service/http_client.h"
#include "service/service_config.h"

namespace sorane {

// Sends texts to the configured furigana service and rebuilds the tables from its answers.
// Every call counts one request before anything is sent, whatever happens after.
class FuriganaClient : public FuriganaLookup {
 public:
  // How long a transfer may go without a byte sent or received.
  static constexpr std::chrono::milliseconds kIdleTimeout{30000};

  // `count_request` adds one to the day's request count. All references must outlive the
  // client.
  FuriganaClient(HttpClient& http, ServiceConfig config, ReadingTable& table,
                 std::function<void()> count_request);

  // The same over answers made in the process (the built-in engine beside the client), which
  // fill the tables as the walk of their answer documents would, without the documents.
  FuriganaClient(DirectAnswers& answers, ReadingTable& table, std::function<void()> count_request);

  // Sends `text` unchanged; on a normal answer empties the reading table and refills it
  // through SetKanjiAry, with `mono` for every pair, once `readings` (when given) rewrote the
  // answer's pairs. "error" and "Forbidden" leave it as it was; "" leaves it as far as the
  // walk got. Throws as FuriganaLookup says.
  std::string DownRuby(const std::string& text, Grade grade, bool mono,
                       const UserReadings* readings) override;

  // Sends "/" before each character that Delkana leaves of `text` (漢字を読む: "/漢/字/読"); on
  // a normal answer empties the key table, sets tKeyNum to 0 and refills it through
  // SetKanjiKeyAry. Statuses, table handling and throws as DownRuby. Direct answers key each
  // character by the words of `text` itself, read with `readings`
  // (DirectAnswers::PerKanjiKeys), and keep that analysis for the DownRuby of the same text,
  // grade and user's words that follows; a service is sent neither.
  std::string DownRubyMonoKey(const std::string& text, Grade grade,
                              const UserReadings* readings) override;

  // AnswerProblem of the last answer.
  std::string last_problem() const override { return last_problem_; }

  // Changes the idle time-out of later requests (tests use a second or two).
  void set_idle_timeout(std::chrono::milliseconds timeout) { idle_timeout_ = timeout; }

 private:
  // What Ask asks for: the readings of a text, or the per-kanji keys of its characters.
  enum class Request { kReadings, kPerKanjiKeys };

  // Counts the request, asks the service about `text` and hands what it answers to the two
  // callbacks; `readings` (may be null) go beside a V1 form for the readings to a transfer that
  // can use them, and to direct answers.
  std::string Ask(Request request, const std::string& text, Grade grade,
                  const UserReadings* readings, std::function<void()> clear,
                  std::function<void(std::u32string_view, std::u32string_view)> pair);

  HttpClient* http_ = nullptr;       // null with direct answers
  DirectAnswers* direct_ = nullptr;  // null over HTTP
  ServiceConfig config_;
  ReadingTable& table_;
  std::function<void()> count_request_;
  std::chrono::milliseconds idle_timeout_ = kIdleTimeout;
  std::string last_problem_;
  std::unique_ptr<DirectMemo> memo_;  // one item's analysis, from its keys to its readings
};

// The per-kanji sentence for `text`: "/" before each character that Delkana leaves of it.
std::string PerKanjiSentence(const std::string& text);

}  // namespace sorane
