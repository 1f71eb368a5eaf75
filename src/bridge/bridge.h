// The host application as the ruby command sees it: a numbered selection of text items whose
// text can be read and on which ruby can be set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "bridge/ruby_spans.h"

namespace sorane {

class HostUndo;

// The tool's own name, which frontAppli answers while the tool itself is in front.
inline constexpr const char* kToolName = "InDesignふりがなソラネ";

// Raised when the host application cannot be reached at all (a script that cannot be run, a
// document that cannot be read or written) or refuses a hand-over it cannot apply. The
// message is for the user.
class BridgeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The item count a bridge answers for a document of `items` items. Throws BridgeError when
// there are more than an item number (int32_t) can reach, rather than answer a wrong count.
inline int32_t ItemCountOf(size_t items) {
  if (items > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw BridgeError("the document has " + std::to_string(items) +
                      " items, more than the tool can number");
  }
  return static_cast<int32_t>(items);
}

// All texts are UTF-8. Items are numbered from 1; positions in an item count characters from
// 0, ends excluded (RubySpans), and only the script's lists count from 1 with ends included.
class Bridge {
 public:
  virtual ~Bridge() = default;

  // Name of the frontmost application: "InDesign" while the host is in front, the tool's own
  // name "InDesignふりがなソラネ" while the tool is.
  virtual std::string frontAppli() = 0;

  // Number of items in the current selection; 0 when there is nothing to handle.
  virtual int32_t getselectclass() = 0;

  // Text of selection item `item`, numbered from 1.
  virtual std::string getselectcontents(int32_t item) = 0;

  // Sets ruby on item `item`: for each k, the k-th reading over the characters [begin(k),
  // end(k)), per character or as a group. `overwrite` replaces ruby
  // already there; without it that ruby stays. A bridge to a script that takes the four lists
  // makes them from the spans (FormatRubyLists); the others take the spans as they are.
  virtual void setruby(int32_t item, const RubySpans& rubies, bool overwrite) = 0;

  // Brings the host application to the front; false when it cannot be reached.
  virtual bool Activate() = 0;

  // The host's own undo of the last ruby command (host_undo.h), when the bridge offers one;
  // null when it does not, as over a document file, which the window keeps a copy of instead.
  virtual HostUndo* host_undo() { return nullptr; }
};

}  // namespace sorane
