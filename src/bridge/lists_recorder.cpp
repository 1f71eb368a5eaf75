#include "bridge/lists_recorder.h"

namespace sorane {

void AppendListsRecord(int32_t item, const RubySpans& spans, bool overwrite, std::string& out) {
  const RubyListTexts lists = FormatRubyLists(spans);
  out += std::to_string(item);
  for (const std::string* list : {&lists.start, &lists.end, &lists.reading, &lists.kind}) {
    out += '\t';
    out += *list;
  }
  out += overwrite ? "\t1\n" : "\t0\n";
}

void ListsRecorder::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  next_.setruby(item, rubies, overwrite);
  AppendListsRecord(item, rubies, overwrite, record_);
}

}  // namespace sorane
