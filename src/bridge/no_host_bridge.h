// The bridge when there is no host application to reach (no document given, no scripts).
#pragma once

#include "bridge/bridge.h"

namespace sorane {

// Activate fails, so the window says that the host is not running; the selection is always
// empty, so the ruby button only asks for a selection. The tool counts as the frontmost
// application, so the window stays shown: nothing else can be asked about here.
class NoHostBridge : public Bridge {
 public:
  std::string frontAppli() override { return kToolName; }
  int32_t getselectclass() override { return 0; }
  // Throws BridgeError: there is no item to read or write.
  std::string getselectcontents(int32_t item) override;
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  bool Activate() override { return false; }
};

}  // namespace sorane
