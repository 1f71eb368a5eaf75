#include "cli/review_file.h"

#include <algorithm>
#include <optional>

#include "reading/text.h"

namespace sorane {

std::string ReviewLines(int32_t item, std::u32string_view text, const RubySpans& rubies,
                        const std::vector<ReviewNote>& notes) {
  std::string lines;
  if (notes.empty()) return lines;
  for (size_t k = 0; k < rubies.size(); ++k) {
    // The ruby's characters [begin, stop).
    const size_t begin = rubies.begin(k), stop = rubies.end(k);
    if (begin >= stop || stop > text.size()) continue;
    const std::u32string_view ruby_reading = rubies.reading(k);
    std::optional<ReviewReason> why;
    std::vector<std::u32string> alternatives;
    for (const ReviewNote& note : notes) {
      if (note.end <= begin || note.begin >= stop) continue;
      if (!why || note.why < *why) why = note.why;
      for (const ReviewAlternative& alternative : note.alternatives) {
        if (alternative.end <= begin || alternative.begin >= stop || alternative.end > text.size())
          continue;
        std::u32string shown;
        if (alternative.begin == begin && alternative.end == stop) {
          if (alternative.reading == ruby_reading) continue;
          shown = alternative.reading;
        } else {
          shown =
              std::u32string(text.substr(alternative.begin, alternative.end - alternative.begin)) +
              U"《" + alternative.reading + U"》";
        }
        if (std::find(alternatives.begin(), alternatives.end(), shown) == alternatives.end())
          alternatives.push_back(std::move(shown));
      }
    }
    if (!why || (*why >= ReviewReason::kAmbiguous && alternatives.empty())) continue;
    // The file counts characters from 1, ends inclusive, as the ruby lists do.
    lines += std::to_string(item) + '\t' + std::to_string(begin + 1) + '\t' + std::to_string(stop) +
             '\t' + ToUtf8(text.substr(begin, stop - begin)) + '\t' + ToUtf8(ruby_reading) + '\t' +
             ReviewReasonName(*why) + '\t';
    for (size_t a = 0; a < alternatives.size(); ++a) {
      if (a > 0) lines += ',';
      AppendUtf8(alternatives[a], lines);
    }
    lines += '\n';
  }
  return lines;
}

}  // namespace sorane
