#include "bridge/ruby_spans.h"

#include <charconv>

#include "reading/text.h"

namespace sorane {
namespace {

void AddNumber(std::string& list, size_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  list.append(digits, result.ptr);
  list += ',';
}

}  // namespace

void RubySpans::Add(size_t begin, size_t end, std::u32string_view reading, RubyKind kind) {
  spans_.push_back(Span{begin, end, readings_.size(), reading.size(), kind});
  readings_.append(reading);
}

void RubySpans::Append(const RubySpans& other) {
  for (size_t k = 0; k < other.size(); ++k) {
    Add(other.begin(k), other.end(k), other.reading(k), other.kind(k));
  }
}

void RubySpans::clear() {
  spans_.clear();
  readings_.clear();
}

bool RubySpans::operator==(const RubySpans& other) const {
  if (size() != other.size()) return false;
  for (size_t k = 0; k < size(); ++k) {
    if (begin(k) != other.begin(k) || end(k) != other.end(k) || kind(k) != other.kind(k) ||
        reading(k) != other.reading(k)) {
      return false;
    }
  }
  return true;
}

RubyListTexts FormatRubyLists(const RubySpans& spans) {
  RubyListTexts lists;
  for (size_t k = 0; k < spans.size(); ++k) {
    // From 1, the end included: where the lists' positions differ from the spans'.
    AddNumber(lists.start, spans.begin(k) + 1);
    AddNumber(lists.end, spans.end(k));
    AppendUtf8(spans.reading(k), lists.reading);
    lists.reading += ',';
    lists.kind += RubyKindLetter(spans.kind(k));
    lists.kind += ',';
  }
  return lists;
}

}  // namespace sorane
