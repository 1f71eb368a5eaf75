/*
 * Turns ruby lists and an engine's review notes into tab-separated review lines. ReviewingBridge
 * remembers the text last read, and at the hand-over passes the ruby on before giving that text
 * and the formatted lists to ReviewLines. There each ruby is matched by character range against
 * the notes, so reading an item must come before handing over its ruby.
 */
#include "cli/review_file.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "reading/text.h"

namespace sorane {
namespace {

// The items of a list where each is followed by ",".
std::vector<std::string_view> ListItems(std::string_view list) {
  // The views point into the caller's list, which must outlive them. Text after the last comma is
  // dropped: "1,4" gives only "1".
  std::vector<std::string_view> items;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (comma == std::string_view::npos) break;
    items.push_back(list.substr(0, comma));
    list.remove_prefix(comma + 1);
  }
  return items;
}

std::optional<size_t> Position(std::string_view text) {
  size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first non-digit, so the end check is what rejects "4x". Zero
  // is refused because positions count from 1 and the caller subtracts 1.
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

}  // namespace

std::string ReviewLines(int32_t item, std::u32string_view text, std::string_view start,
                        std::string_view end, std::string_view reading,
                        const std::vector<ReviewNote>& notes) {
  const std::vector<std::string_view> starts = ListItems(start), ends = ListItems(end),
                                      readings = ListItems(reading);
  std::string lines;
  if (notes.empty() || starts.size() != ends.size() || starts.size() != readings.size())
    return lines;
  for (size_t k = 0; k < starts.size(); ++k) {
    const std::optional<size_t> first = Position(starts[k]), last = Position(ends[k]);
    // A bad position skips this ruby alone; the others still get their lines.
    if (!first || !last || *first > *last || *last > text.size()) continue;
    const size_t begin = *first - 1, stop = *last;  // the ruby's characters [begin, stop)
    const std::u32string ruby_reading = ToU32(readings[k]);
    std::optional<ReviewReason> why;
    std::vector<std::u32string> alternatives;
    for (const ReviewNote& note : notes) {
      if (note.end <= begin || note.begin >= stop) continue;
      // The smallest enumerator wins, so the order of ReviewReason's values is the priority.
      if (!why || note.why < *why) why = note.why;
      for (const ReviewAlternative& alternative : note.alternatives) {
        // A note can be wider than the ruby, so each alternative must overlap it too. The end
        // check keeps the substr below inside the text.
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
    // Unknown and variant rubies are listed even without alternatives.
    if (!why || (*why == ReviewReason::kAmbiguous && alternatives.empty())) continue;
    lines += std::to_string(item) + '\t' + std::to_string(*first) + '\t' + std::to_string(*last) +
             '\t' + ToUtf8(text.substr(begin, stop - begin)) + '\t' + std::string(readings[k]) +
             '\t' + ReviewReasonName(*why) + '\t';
    for (size_t a = 0; a < alternatives.size(); ++a) {
      if (a > 0) lines += ',';
      AppendUtf8(alternatives[a], lines);
    }
    lines += '\n';
  }
  return lines;
}

std::string ReviewingBridge::getselectcontents(int32_t item) {
  std::string text = inner_.getselectcontents(item);
  item_ = item;
  text_ = text;
  return text;
}

void ReviewingBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  inner_.setruby(item, rubies, overwrite);
  // With another item's text in text_, the positions would point at the wrong characters.
  if (item != item_) return;
  const RubyListTexts lists = FormatRubyLists(rubies);
  lines_ += ReviewLines(item, ToU32(text_), lists.start, lists.end, lists.reading, notes_(text_));
}

}  // namespace sorane
