// The reading service client: one item's lookup sent to a remote service over an HTTP client,
// its answers walked into one result.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "lookup/furigana_lookup.h"
#include "protocol/answer_walk.h"
#include "service/http_client.h"
#include "service/service_config.h"

namespace sorane {

// Sends texts to the configured furigana service, V1 or V2, and walks its answers. Every
// request counts one before anything is sent, whatever happens after. The user's words never
// leave the process: a service reads the text as it is.
class FuriganaClient : public FuriganaLookup {
 public:
  // How long a transfer may go without a byte sent or received.
  static constexpr std::chrono::milliseconds kIdleTimeout{30000};

  // `count_request` adds one to the day's request count. `http` must outlive the client.
  FuriganaClient(HttpClient& http, ServiceConfig config, std::function<void()> count_request);

  // With mono, first the per-kanji sentence (PerKanjiSentence), whose answer gives the keys;
  // then the text unchanged, whose answer gives the words. Each answer is checked against
  // what was sent (CheckAnswerAgainst). No review: a service has none.
  LookupResult Lookup(const LookupRequest& request) override;

  // Changes the idle time-out of later requests (tests use a second or two).
  void set_idle_timeout(std::chrono::milliseconds timeout) { idle_timeout_ = timeout; }

 private:
  // Counts one request, sends `sentence` at `grade` and walks the answer.
  WalkedAnswer Ask(std::string_view sentence, Grade grade);

  HttpClient& http_;
  ServiceConfig config_;
  std::function<void()> count_request_;
  std::chrono::milliseconds idle_timeout_ = kIdleTimeout;
};

}  // namespace sorane
