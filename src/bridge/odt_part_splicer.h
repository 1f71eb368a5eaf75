// An OpenDocument part written back with its changes: new text:ruby elements around their
// bases, the spans they cut closed and opened again, old rubies taken out, and the ruby style
// added; every other byte copied as it was read.
#pragma once

#include <string>
#include <string_view>

#include "bridge/odt_part_model.h"

namespace sorane::odt {

// The part with its changes. The ruby style `style_name` is added to the automatic styles
// (office:automatic-styles made where the part has none) when the part holds new ruby.
std::string Render(const PartModel& part, std::string_view style_name);

}  // namespace sorane::odt
