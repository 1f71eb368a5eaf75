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

void RubySpans::Add(size_t start, size_t end, std::u32string_view reading, RubyKind kind) {
  spans_.push_back(Span{start, end, readings_.size(), reading.size(), kind});
  readings_.append(reading);
}

void RubySpans::Append(const RubySpans& other) {
  for (size_t k = 0; k < other.size(); ++k) {
    Add(other.start(k), other.end(k), other.reading(k), other.kind(k));
  }
}

void RubySpans::clear() {
  spans_.clear();
  readings_.clear();
}

bool RubySpans::operator==(const RubySpans& other) const {
  if (size() != other.size()) return false;
  for (size_t k = 0; k < size(); ++k) {
    if (start(k) != other.start(k) || end(k) != other.end(k) || kind(k) != other.kind(k) ||
        reading(k) != other.reading(k)) {
      return false;
    }
  }
  return true;
}

RubyListTexts FormatRubyLists(const RubySpans& spans) {
  RubyListTexts lists;
  for (size_t k = 0; k < spans.size(); ++k) {
    AddNumber(lists.start, spans.start(k));
    AddNumber(lists.end, spans.end(k));
    AppendUtf8(spans.reading(k), lists.reading);
    lists.reading += ',';
    lists.kind += RubyKindLetter(spans.kind(k));
    lists.kind += ',';
  }
  return lists;
}

void AppendListsRecord(int32_t item, const RubySpans& spans, bool overwrite, std::string& out) {
  const RubyListTexts lists = FormatRubyLists(spans);
  out += std::to_string(item);
  for (const std::string* list : {&lists.start, &lists.end, &lists.reading, &lists.kind}) {
    out += '\t';
    out += *list;
  }
  out += overwrite ? "\t1\n" : "\t0\n";
}

}  // namespace sorane
