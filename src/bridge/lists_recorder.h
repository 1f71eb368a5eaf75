// The record of hand-overs that "--format lists" writes: one line per setruby a bridge took.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/bridge.h"

namespace sorane {

// One line of the record: the item, the four lists (FormatRubyLists: positions from 1, ends
// included) and the overwrite flag ("1" or "0"), tab-separated, ending with a line feed.
void AppendListsRecord(int32_t item, const RubySpans& spans, bool overwrite, std::string& out);

// Stands in front of a bridge, passes every call on, and records each hand-over the bridge
// took (one it refused with a BridgeError is not recorded). It works in front of any bridge,
// text documents and packages alike.
class ListsRecorder : public Bridge {
 public:
  // `next` must outlive the recorder.
  explicit ListsRecorder(Bridge& next) : next_(next) {}

  std::string frontAppli() override { return next_.frontAppli(); }
  int32_t getselectclass() override { return next_.getselectclass(); }
  std::string getselectcontents(int32_t item) override { return next_.getselectcontents(item); }
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  bool Activate() override { return next_.Activate(); }

  // One line per hand-over taken, in order.
  const std::string& record() const { return record_; }

 private:
  Bridge& next_;
  std::string record_;
};

}  // namespace sorane
