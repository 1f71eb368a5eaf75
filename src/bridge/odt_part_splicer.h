// An OpenDocument part written back with its changes: new text:ruby elements around their
// bases, the spans they cut closed and opened again, old rubies taken out, and the ruby style
// added; every other byte copied as it was read.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bridge/odt_part_model.h"

namespace sorane::odt {

// Where Render hands what it writes, in order, in pieces of some dozen KiB; a view is valid only
// during the call.
using PartSink = std::function<void(std::string_view piece)>;

// The part with its changes, handed to `sink` as it is made, so that it is never held whole.
// The ruby style `style_name` is added to the automatic styles (office:automatic-styles made
// where the part has none) when the part holds new ruby.
void Render(const PartModel& part, std::string_view style_name, const PartSink& sink);
// The same, whole.
std::string Render(const PartModel& part, std::string_view style_name);

}  // namespace sorane::odt
