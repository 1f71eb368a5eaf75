#include "engine/engine_http_client.h"

#include <exception>

#include "engine/answer_xml.h"

namespace sorane {

EngineHttpClient::EngineHttpClient(std::shared_ptr<const FuriganaEngine> engine,
                                   std::string open_error)
    : engine_(std::move(engine)), open_error_(std::move(open_error)) {}

std::string EngineHttpClient::PostForm(const std::string& /*url*/, const FormFields& fields,
                                       std::chrono::milliseconds /*idle_timeout*/) {
  last_review_.clear();
  if (!engine_) {
    return RenderError(open_error_.empty() ? "the reading engine is not available" : open_error_);
  }
  try {
    std::string sentence, grade;
    if (auto error = CheckFuriganaForm(fields, kLocalMaxSentenceBytes, &sentence, &grade)) {
      return RenderError(*error);
    }
    std::string answer = engine_->Answer(sentence, grade);
    if (review_) last_review_ = engine_->Review(sentence, *review_);
    return answer;
  } catch (const std::exception&) {
    return {};  // out of memory: as an answer too large to hold
  }
}

}  // namespace sorane
