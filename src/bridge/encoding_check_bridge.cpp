#include "bridge/encoding_check_bridge.h"

#include <cstdio>

#include "reading/text.h"

namespace sorane {

void EncodingCheckBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  for (size_t k = 0; k < rubies.size(); ++k) {
    const std::string reading = ToUtf8(rubies.reading(k));
    const std::optional<char32_t> unwritable = encoder_.FirstUnwritable(reading);
    if (!unwritable) continue;
    const int32_t line = line_of_item_ ? line_of_item_(item) : 0;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*unwritable));
    throw BridgeError((line > 0 ? "line " + std::to_string(line) : "item " + std::to_string(item)) +
                      ": the reading \"" + reading + "\" cannot be written in " +
                      TextEncodingName(encoder_.encoding()) + ": it holds \"" +
                      ToUtf8(std::u32string(1, *unwritable)) + "\" (" + code +
                      "), which a document in UTF-8 would take");
  }
  next_.setruby(item, rubies, overwrite);
}

}  // namespace sorane
