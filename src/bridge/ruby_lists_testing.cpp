#include "bridge/ruby_lists_testing.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

// The items of one list; each item must be followed by ",".
std::vector<std::string_view> SplitList(const std::string& list, const char* name) {
  std::vector<std::string_view> items;
  if (list.empty()) return items;
  if (list.back() != ',') {
    throw BridgeError(std::string("setruby: the ") + name + " list does not end with \",\"");
  }
  const std::string_view text = list;
  size_t from = 0;
  while (from < text.size()) {
    const size_t comma = text.find(',', from);
    items.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  return items;
}

// A plain decimal position: digits only, no sign, no leading zero.
size_t ParsePosition(std::string_view text, const char* name) {
  const bool plain =
      !text.empty() && text.size() <= 9 && text[0] != '0' &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!plain) {
    throw BridgeError(std::string("setruby: \"") + std::string(text) + "\" in the " + name +
                      " list is not a position");
  }
  size_t value = 0;
  for (const char c : text) value = value * 10 + static_cast<size_t>(c - '0');
  return value;
}

}  // namespace

RubySpans ParseRubyLists(const std::string& start, const std::string& end,
                         const std::string& reading, const std::string& kind) {
  const std::vector<std::string_view> starts = SplitList(start, "start");
  const std::vector<std::string_view> ends = SplitList(end, "end");
  const std::vector<std::string_view> readings = SplitList(reading, "reading");
  const std::vector<std::string_view> kinds = SplitList(kind, "kind");
  if (ends.size() != starts.size() || readings.size() != starts.size() ||
      kinds.size() != starts.size()) {
    throw BridgeError("setruby: the lists have different lengths (" +
                      std::to_string(starts.size()) + ", " + std::to_string(ends.size()) + ", " +
                      std::to_string(readings.size()) + ", " + std::to_string(kinds.size()) + ")");
  }
  RubySpans spans;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t first = ParsePosition(starts[k], "start");
    const size_t last = ParsePosition(ends[k], "end");
    if (kinds[k] != "m" && kinds[k] != "g") {
      throw BridgeError("setruby: the kind \"" + std::string(kinds[k]) +
                        "\" is not \"m\" or \"g\"");
    }
    if (!IsWellFormedUtf8(readings[k])) throw BridgeError("setruby: a reading is not UTF-8 text");
    spans.Add(first - 1, last, ToU32(readings[k]),
              kinds[k] == "m" ? RubyKind::kMono : RubyKind::kGroup);
  }
  return spans;
}

bool ParseOverwriteFlag(const std::string& overwrite) {
  if (overwrite != "1" && overwrite != "0") {
    throw BridgeError("setruby: the overwrite flag is \"" + overwrite + "\", not \"1\" or \"0\"");
  }
  return overwrite == "1";
}

void SetRubyFromLists(Bridge& bridge, int32_t item, const std::string& start,
                      const std::string& end, const std::string& reading, const std::string& kind,
                      const std::string& overwrite) {
  const bool flag = ParseOverwriteFlag(overwrite);
  bridge.setruby(item, ParseRubyLists(start, end, reading, kind), flag);
}

}  // namespace sorane
