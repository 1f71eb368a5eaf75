#include "bridge/ruby_hand_over.h"

#include <algorithm>

#include "bridge/bridge.h"
#include "reading/text.h"

namespace sorane {
namespace {

// The items of one list; each item must be followed by ",".
std::vector<std::string> SplitList(const std::string& list, const char* name) {
  std::vector<std::string> items;
  if (list.empty()) return items;
  if (list.back() != ',') {
    throw BridgeError(std::string("setruby: the ") + name + " list does not end with \",\"");
  }
  size_t from = 0;
  while (from < list.size()) {
    const size_t comma = list.find(',', from);
    items.push_back(list.substr(from, comma - from));
    from = comma + 1;
  }
  return items;
}

// A plain decimal position: digits only, no sign, no leading zero.
size_t ParsePosition(const std::string& text, const char* name) {
  const bool plain =
      !text.empty() && text.size() <= 9 && text[0] != '0' &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!plain) {
    throw BridgeError(std::string("setruby: \"") + text + "\" in the " + name +
                      " list is not a position");
  }
  return std::stoul(text);
}

// Control characters (tabs, line breaks) and the Unicode line and paragraph separators have
// no place in ruby text.
bool HasControlOrBreak(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == U'\u2028' || c == U'\u2029';
  });
}

}  // namespace

ParsedHandOver ParseRubyHandOver(int32_t item, size_t item_length, const std::string& start,
                                 const std::string& end, const std::string& reading,
                                 const std::string& kind, const std::string& overwrite) {
  const std::vector<std::string> starts = SplitList(start, "start");
  const std::vector<std::string> ends = SplitList(end, "end");
  const std::vector<std::string> readings = SplitList(reading, "reading");
  const std::vector<std::string> kinds = SplitList(kind, "kind");
  if (ends.size() != starts.size() || readings.size() != starts.size() ||
      kinds.size() != starts.size()) {
    throw BridgeError("setruby: the lists have different lengths (" +
                      std::to_string(starts.size()) + ", " + std::to_string(ends.size()) + ", " +
                      std::to_string(readings.size()) + ", " + std::to_string(kinds.size()) + ")");
  }
  if (overwrite != "1" && overwrite != "0") {
    throw BridgeError("setruby: the overwrite flag is \"" + overwrite + "\", not \"1\" or \"0\"");
  }
  ParsedHandOver out;
  out.overwrite = overwrite == "1";
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t first = ParsePosition(starts[k], "start");
    const size_t last = ParsePosition(ends[k], "end");
    if (first > last || last > item_length) {
      throw BridgeError("setruby: the range " + starts[k] + "-" + ends[k] + " is outside item " +
                        std::to_string(item) + " (" + std::to_string(item_length) + " characters)");
    }
    if (kinds[k] != "m" && kinds[k] != "g") {
      throw BridgeError("setruby: the kind \"" + kinds[k] + "\" is not \"m\" or \"g\"");
    }
    if (!IsWellFormedUtf8(readings[k])) throw BridgeError("setruby: a reading is not UTF-8 text");
    NewRuby ruby{first - 1, last, ToU32(readings[k]), kinds[k][0]};
    if (HasControlOrBreak(ruby.reading)) {
      throw BridgeError("setruby: the reading \"" + readings[k] + "\" holds a control character");
    }
    out.rubies.push_back(std::move(ruby));
  }
  std::vector<const NewRuby*> sorted;
  for (const NewRuby& ruby : out.rubies) sorted.push_back(&ruby);
  std::sort(sorted.begin(), sorted.end(),
            [](const NewRuby* a, const NewRuby* b) { return a->begin < b->begin; });
  for (size_t k = 1; k < sorted.size(); ++k) {
    if (Overlaps(sorted[k - 1]->begin, sorted[k - 1]->end, sorted[k]->begin, sorted[k]->end)) {
      throw BridgeError("setruby: two new rubies share character " +
                        std::to_string(sorted[k]->begin + 1));
    }
  }
  return out;
}

std::string FormatListsRecord(const std::vector<RubyHandOver>& hand_overs) {
  std::string out;
  for (const RubyHandOver& h : hand_overs) {
    out += std::to_string(h.item) + '\t' + h.start + '\t' + h.end + '\t' + h.reading + '\t' +
           h.kind + '\t' + h.overwrite + '\n';
  }
  return out;
}

}  // namespace sorane
