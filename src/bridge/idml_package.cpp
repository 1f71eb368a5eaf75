#include "bridge/idml_package.h"

#include "bridge/bridge.h"

namespace sorane {

IdmlPackage::IdmlPackage(std::string bytes, const ZipLimits& limits)
    : ZipPackage(std::move(bytes), limits) {
  if (const std::string problem = MediaTypeProblem(kIdmlMediaType); !problem.empty()) {
    throw BridgeError("not an IDML package: " + problem);
  }
}

}  // namespace sorane
