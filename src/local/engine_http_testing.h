// For tests: the built-in engine behind an HTTP client, answering the V1 form with its answer
// documents as sorane-server does, so that the remote road (the transfer and the walk) can be
// compared with the road in the process on the same engine.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/furigana_engine.h"
#include "reading/user_readings.h"
#include "service/http_client.h"

namespace sorane::testing {

class EngineHttpClient : public HttpClient {
 public:
  // `engine` answers every request, with the words of `readings` (null for none; it must
  // outlive the client) fixed as a server with that dictionary fixes them; a null engine
  // answers each with an error answer that carries `open_error`.
  explicit EngineHttpClient(std::shared_ptr<const FuriganaEngine> engine,
                            const UserReadings* readings = nullptr, std::string open_error = {});

  // Ignores `url` and `idle_timeout`; returns the engine's answer for the form's sentence and
  // grade, or an error answer for a bad form.
  std::string PostForm(const std::string& url, const FormFields& fields,
                       std::chrono::milliseconds idle_timeout) override;

 private:
  std::shared_ptr<const FuriganaEngine> engine_;
  const UserReadings* readings_;
  std::string open_error_;
};

}  // namespace sorane::testing
