#include "engine/engine_http_client.h"

#include <algorithm>
#include <exception>

#include "engine/answer_xml.h"
#include "engine/sentence_text.h"

namespace sorane {

EngineHttpClient::EngineHttpClient(std::shared_ptr<const FuriganaEngine> engine,
                                   std::string open_error)
    : engine_(std::move(engine)), open_error_(std::move(open_error)) {}

std::vector<FixedReading> FixedReadingsOf(const UserReadings& readings, std::string_view sentence) {
  std::vector<FixedReading> fixed;
  if (readings.empty()) return fixed;
  for (const UserReadingMatch& match : readings.Matches(NormaliseSentence(sentence))) {
    fixed.push_back({match.begin, match.end, match.entry->reading});
  }
  return fixed;
}

std::string EngineHttpClient::PostForm(const std::string& /*url*/, const FormFields& fields,
                                       std::chrono::milliseconds /*idle_timeout*/) {
  return Answer(fields, nullptr);
}

std::string EngineHttpClient::PostFormWithReadings(const std::string& /*url*/,
                                                   const FormFields& fields,
                                                   std::chrono::milliseconds /*idle_timeout*/,
                                                   const UserReadings& readings) {
  return Answer(fields, &readings);
}

std::string EngineHttpClient::Answer(const FormFields& fields, const UserReadings* readings) {
  last_review_.clear();
  if (!engine_) {
    return RenderError(open_error_.empty() ? "the reading engine is not available" : open_error_);
  }
  try {
    std::string sentence, grade;
    if (auto error = CheckFuriganaForm(fields, kLocalMaxSentenceBytes, &sentence, &grade)) {
      return RenderError(*error);
    }
    const std::vector<FixedReading> fixed =
        readings ? FixedReadingsOf(*readings, sentence) : std::vector<FixedReading>();
    std::string answer = engine_->Answer(sentence, grade, fixed);
    if (review_) {
      last_review_ = engine_->Review(sentence, *review_);
      // The user settled those words: nothing about them is worth a second look.
      std::erase_if(last_review_, [&](const ReviewNote& note) {
        return std::any_of(fixed.begin(), fixed.end(), [&](const FixedReading& f) {
          return note.begin < f.end && f.begin < note.end;
        });
      });
    }
    return answer;
  } catch (const std::exception&) {
    return {};  // out of memory: as an answer too large to hold
  }
}

}  // namespace sorane
