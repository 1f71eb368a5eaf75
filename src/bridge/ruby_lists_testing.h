// For tests, fuzz targets and benchmarks: the four lists of the host application's script read
// back into a hand-over, for what gets its ruby in that form.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/bridge.h"
#include "bridge/ruby_spans.h"

namespace sorane {

// Reads the four lists of the script's form (FormatRubyLists) back into spans. Throws
// BridgeError for lists of different lengths or without the final ",", positions that are not
// plain decimal numbers, a kind other than "m"/"g" and a reading that is not UTF-8.
RubySpans ParseRubyLists(const std::string& start, const std::string& end,
                         const std::string& reading, const std::string& kind);

// The overwrite flag of the script's form: "1" true, "0" false; BridgeError for anything else.
bool ParseOverwriteFlag(const std::string& overwrite);

// setruby with the hand-over in the script's form, read by the two above.
void SetRubyFromLists(Bridge& bridge, int32_t item, const std::string& start,
                      const std::string& end, const std::string& reading, const std::string& kind,
                      const std::string& overwrite);

}  // namespace sorane
