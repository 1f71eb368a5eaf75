#include "local/engine_http_testing.h"

#include "protocol/answer_xml.h"
#include "local/engine_lookup.h"

namespace sorane::testing {

EngineHttpClient::EngineHttpClient(std::shared_ptr<const FuriganaEngine> engine,
                                   const UserReadings* readings, std::string open_error)
    : engine_(std::move(engine)), readings_(readings), open_error_(std::move(open_error)) {}

std::string EngineHttpClient::PostForm(const std::string& /*url*/, const FormFields& fields,
                                       std::chrono::milliseconds /*idle_timeout*/) {
  if (!engine_) {
    return RenderError(open_error_.empty() ? "the reading engine is not available" : open_error_);
  }
  const Result<FuriganaRequest> request = ReadFuriganaForm(fields, kLocalMaxSentenceBytes);
  if (!request) return RenderError(request.description());
  if (!readings_) return engine_->Answer(request->sentence, request->grade);
  return engine_->Answer(request->sentence, request->grade,
                         FixedReadingsOf(*readings_, request->sentence));
}

}  // namespace sorane::testing
