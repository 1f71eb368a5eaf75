#include "bridge/no_host_bridge.h"

namespace sorane {
namespace {

constexpr const char* kNoHost = "no host application: start sorane with --document FILE";

}  // namespace

std::string NoHostBridge::getselectcontents(int32_t) { throw BridgeError(kNoHost); }

void NoHostBridge::setruby(int32_t, const RubySpans&, bool) { throw BridgeError(kNoHost); }

}  // namespace sorane
