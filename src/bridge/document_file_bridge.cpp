#include "bridge/document_file_bridge.h"

namespace sorane {

std::string DocumentFileBridge::getselectclass() {
  document_.OpenFile(path_);
  return document_.getselectclass();
}

std::string DocumentFileBridge::getselectcontents(int32_t item) {
  return document_.getselectcontents(item);
}

void DocumentFileBridge::setruby(int32_t item, const std::string& start, const std::string& end,
                                 const std::string& reading, const std::string& kind,
                                 const std::string& overwrite) {
  document_.setruby(item, start, end, reading, kind, overwrite);
  document_.Save(path_);
}

bool DocumentFileBridge::Activate() {
  try {
    document_.OpenFile(path_);
  } catch (const BridgeError&) {
    return false;
  }
  return document_.Activate();
}

}  // namespace sorane
