// What a bridge on disk can say about the ruby its items carry already.
#pragma once

#include <cstdint>

#include "bridge/ruby_notation.h"

namespace sorane {

// A bridge that can say which ruby its items carry, for ruby on first occurrence.
class ItemRubySource {
 public:
  virtual ~ItemRubySource() = default;
  // The text of item `item` and the ruby it has now (set by this run too), in text order.
  // Throws BridgeError for an item number outside 1..count.
  virtual NotatedLine ItemRuby(int32_t item) const = 0;
};

}  // namespace sorane
