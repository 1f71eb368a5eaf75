// The HTTP transfer behind the reading service client, kept apart so that tests can stand in
// for the network.
#pragma once

#include <chrono>
#include <string>

#include "protocol/furigana_v1.h"

namespace sorane {

// A body with the HTTP status it came with (0 when there was no answer).
struct HttpAnswer {
  int status = 0;
  std::string body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Posts `fields` as application/x-www-form-urlencoded to `url` and returns the body,
  // whatever the HTTP status. The transfer ends once `idle_timeout` passes without progress;
  // what arrived until then is returned. Returns empty text when nothing arrived (no
  // connection, refusal) or when the answer is too large to hold. Never throws.
  virtual std::string PostForm(const std::string& url, const FormFields& fields,
                               std::chrono::milliseconds idle_timeout) = 0;

  // Posts `json` as application/json with the User-Agent `user_agent` (the V2 protocol's
  // carrier of the application ID) and returns the status and body, as PostForm does. A
  // client that speaks only forms answers nothing. Never throws.
  virtual HttpAnswer PostJson(const std::string& url, const std::string& json,
                              const std::string& user_agent,
                              std::chrono::milliseconds idle_timeout) {
    (void)url, (void)json, (void)user_agent, (void)idle_timeout;
    return {};
  }
};

}  // namespace sorane
