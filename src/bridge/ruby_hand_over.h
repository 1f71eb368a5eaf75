// The checks every bridge on disk applies to a setruby hand-over before it changes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/ruby_spans.h"

namespace sorane {

// One new ruby of a hand-over, over the characters [begin, end) of the item (0-based).
struct NewRuby {
  size_t begin = 0;
  size_t end = 0;
  std::u32string_view reading;  // into the spans checked; empty: no ruby set there
  RubyKind kind = RubyKind::kGroup;
};

// Checks the spans of a setruby call on item `item` of `item_length` characters, once, and
// gives them as rubies, in their order. Throws BridgeError, naming what is wrong, for a range
// outside the item or a start after its end, two rubies over a common character, and a reading
// that holds a control character, a line break, U+FFFE or U+FFFF (which no XML document may
// hold) or what is no Unicode character (a surrogate, a value past U+10FFFF). Pitfall: the
// rubies' readings are views into `spans`, which must outlive them.
std::vector<NewRuby> CheckRubySpans(int32_t item, size_t item_length, const RubySpans& spans);

// True when the two rubies share a character.
inline bool Overlaps(size_t begin_a, size_t end_a, size_t begin_b, size_t end_b) {
  return begin_a < end_b && begin_b < end_a;
}

}  // namespace sorane
