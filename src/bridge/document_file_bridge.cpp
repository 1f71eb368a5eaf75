/*
 * Puts a file behind DocumentBridge: counting items or activating reads it again, while item texts
 * and ruby work on the copy read last.
 */
#include "bridge/document_file_bridge.h"

namespace sorane {

std::string DocumentFileBridge::getselectclass() {
  document_.OpenFile(path_);
  return document_.getselectclass();
}

std::string DocumentFileBridge::getselectcontents(int32_t item) {
  return document_.getselectcontents(item);
}

void DocumentFileBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  document_.setruby(item, rubies, overwrite);
  // Reached only when setruby accepted the hand-over; a refusal throws before the file is touched.
  document_.Save(path_);
}

bool DocumentFileBridge::Activate() {
  try {
    document_.OpenFile(path_);
  } catch (const BridgeError& error) {
    if (report_) report_(error.what());
    return false;
  }
  return document_.Activate();
}

}  // namespace sorane
