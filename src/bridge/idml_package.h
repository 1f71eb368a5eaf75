// An IDML package: a zip package (zip_package.h) that begins with its media type.
#pragma once

#include <string>
#include <string_view>

#include "bridge/idml_story.h"
#include "bridge/zip_package.h"

namespace sorane {

// The media type the first entry, "mimetype", holds.
inline constexpr std::string_view kIdmlMediaType = "application/vnd.adobe.indesign-idml-package";

// Bounds on what a package may make the tool hold in memory: the archive's, and each story's.
struct IdmlLimits : ZipLimits {
  IdmlStoryLimits story;
};

class IdmlPackage : public ZipPackage {
 public:
  // Opens a package from its bytes. Throws BridgeError (the message says what is wrong, for
  // the user) for what ZipPackage refuses, and when the first entry is not "mimetype", stored,
  // holding kIdmlMediaType.
  explicit IdmlPackage(std::string bytes, const ZipLimits& limits = {});
};

}  // namespace sorane
