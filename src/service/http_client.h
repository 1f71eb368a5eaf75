// The HTTP transfer behind the reading service client, kept apart so that tests and the
// built-in engine can stand in for the network.
#pragma once

#include <chrono>
#include <string>

#include "protocol/furigana_v1.h"

namespace sorane {

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Posts `fields` as application/x-www-form-urlencoded to `url` and returns the body,
  // whatever the HTTP status. The transfer ends once `idle_timeout` passes without progress;
  // what arrived until then is returned. Returns empty text when nothing arrived (no
  // connection, refusal) or when the answer is too large to hold. Never throws.
  virtual std::string PostForm(const std::string& url, const FormFields& fields,
                               std::chrono::milliseconds idle_timeout) = 0;
};

}  // namespace sorane
