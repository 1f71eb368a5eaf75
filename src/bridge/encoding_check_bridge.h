// Stands in front of a text document kept in an encoding other than UTF-8 and refuses a
// hand-over with a reading the encoding cannot hold, before anything changes, so that the
// document can always be written back in its own encoding.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bridge/bridge.h"
#include "bridge/text_encoding.h"

namespace sorane {

// Throws BridgeError when a reading of `rubies` holds a character `encoder` cannot write, naming
// `where` ("line 3"), the reading and the character.
void CheckReadingsWritable(const RubySpans& rubies, const TextEncoder& encoder,
                           const std::string& where);

class EncodingCheckBridge : public Bridge {
 public:
  // Passes every call on to `next`; `line_of_item` names an item's line in messages (0 for
  // none). `next` and `encoder` must outlive it.
  EncodingCheckBridge(Bridge& next, const TextEncoder& encoder,
                      std::function<int32_t(int32_t item)> line_of_item)
      : next_(next), encoder_(encoder), line_of_item_(std::move(line_of_item)) {}

  std::string frontAppli() override { return next_.frontAppli(); }
  int32_t getselectclass() override { return next_.getselectclass(); }
  std::string getselectcontents(int32_t item) override { return next_.getselectcontents(item); }
  // Throws BridgeError, naming the item's line, the reading and the character, when a reading
  // holds a character the encoding cannot; else passes the hand-over on.
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  bool Activate() override { return next_.Activate(); }

 private:
  Bridge& next_;
  const TextEncoder& encoder_;
  std::function<int32_t(int32_t)> line_of_item_;
};

}  // namespace sorane
