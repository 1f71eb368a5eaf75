#include "engine/engine_http_client.h"

#include <exception>

#include "engine/answer_xml.h"

namespace sorane {

std::optional<std::string> CheckFuriganaForm(const FormFields& fields, size_t max_sentence_bytes,
                                             std::string* sentence, Grade* grade) {
  const std::string* found_sentence = nullptr;
  const std::string* found_grade = nullptr;
  for (const auto& [name, value] : fields) {
    if (name == "sentence" && !found_sentence) found_sentence = &value;
    if (name == "grade" && !found_grade) found_grade = &value;
  }
  if (!found_sentence) return "the field sentence is missing";
  if (found_sentence->size() > max_sentence_bytes)
    return "the sentence is longer than " + std::to_string(max_sentence_bytes) + " bytes";
  std::optional<Grade> level = Grade::FromFormField(found_grade ? *found_grade : "");
  if (!level) return kGradeFieldError;
  if (sentence) *sentence = *found_sentence;
  if (grade) *grade = *level;
  return std::nullopt;
}

EngineHttpClient::EngineHttpClient(std::shared_ptr<const FuriganaEngine> engine,
                                   std::string open_error)
    : engine_(std::move(engine)), open_error_(std::move(open_error)) {}

std::string EngineHttpClient::PostForm(const std::string& /*url*/, const FormFields& fields,
                                       std::chrono::milliseconds /*idle_timeout*/) {
  if (!engine_) {
    return RenderError(open_error_.empty() ? "the reading engine is not available" : open_error_);
  }
  try {
    std::string sentence;
    Grade grade;
    if (auto error = CheckFuriganaForm(fields, kLocalMaxSentenceBytes, &sentence, &grade)) {
      return RenderError(*error);
    }
    return engine_->Answer(sentence, grade);
  } catch (const std::exception&) {
    return {};  // out of memory: as an answer too large to hold
  }
}

}  // namespace sorane
