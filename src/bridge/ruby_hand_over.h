// The checks every bridge on disk applies to a setruby hand-over before it changes anything,
// and the record of accepted hand-overs that "--format lists" prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorane {

// One setruby call as it was accepted.
struct RubyHandOver {
  int32_t item = 0;
  std::string start, end, reading, kind, overwrite;
};

// One new ruby of a hand-over, over the characters [begin, end) of the item (0-based).
struct NewRuby {
  size_t begin = 0;
  size_t end = 0;
  std::u32string reading;  // empty: the hand-over sets no ruby there
  char kind = 'g';         // 'm' per character, 'g' group
};

// A hand-over read into rubies, in list order.
struct ParsedHandOver {
  std::vector<NewRuby> rubies;
  bool overwrite = false;
};

// Reads the four lists and the flag of a setruby call on an item of `item_length`
// characters. Throws BridgeError, naming what is wrong, for lists of different lengths or
// without the final ",", positions that are not plain decimal numbers or lie outside the
// item, a start after its end, two rubies over a common character, a kind other than "m"/"g",
// a flag other than "1"/"0", and a reading that is not UTF-8 or holds a control character or
// a line break. A reading holding "," cannot arrive here: the list grammar has no escape.
ParsedHandOver ParseRubyHandOver(int32_t item, size_t item_length, const std::string& start,
                                 const std::string& end, const std::string& reading,
                                 const std::string& kind, const std::string& overwrite);

// True when the two rubies share a character.
inline bool Overlaps(size_t begin_a, size_t end_a, size_t begin_b, size_t end_b) {
  return begin_a < end_b && begin_b < end_a;
}

// One line per hand-over: item, start, end, reading, kind and overwrite lists, tab-separated.
std::string FormatListsRecord(const std::vector<RubyHandOver>& hand_overs);

}  // namespace sorane
