// The service value "local": the reading service's form handed to the built-in engine in the
// process instead of over the network.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "engine/furigana_engine.h"
#include "service/http_client.h"

namespace sorane {

// The largest sentence the engine takes in the process, in bytes of UTF-8.
inline constexpr size_t kLocalMaxSentenceBytes = 1 << 20;

// Checks the form of a reading request: a `sentence` field of at most `max_sentence_bytes`
// bytes and a `grade` of "" or "1".."8" (a missing grade reads as ""); `appid` is accepted and
// not checked. Returns the error message for a bad form, nothing for a good one, and fills
// `sentence` and `grade` from the first field of each name (the grade read once, here).
std::optional<std::string> CheckFuriganaForm(const FormFields& fields, size_t max_sentence_bytes,
                                             std::string* sentence, Grade* grade);

class EngineHttpClient : public HttpClient {
 public:
  // `engine` answers every request; a null engine answers each with an error answer that
  // carries `open_error` (why the engine could not be opened).
  explicit EngineHttpClient(std::shared_ptr<const FuriganaEngine> engine,
                            std::string open_error = {});

  // Ignores `url` and `idle_timeout`; returns the engine's answer for the form's sentence and
  // grade, or an error answer (<Error><Message>…</Message></Error>) for a bad form.
  std::string PostForm(const std::string& url, const FormFields& fields,
                       std::chrono::milliseconds idle_timeout) override;

 private:
  std::shared_ptr<const FuriganaEngine> engine_;
  std::string open_error_;
};

}  // namespace sorane
