#include "bridge/encoding_check_bridge.h"

#include <cstdio>

#include "reading/text.h"

namespace sorane {

void CheckReadingsWritable(const RubySpans& rubies, const TextEncoder& encoder,
                           const std::string& where) {
  if (encoder.encoding() == TextEncoding::kUtf8) return;
  for (size_t k = 0; k < rubies.size(); ++k) {
    const std::string reading = ToUtf8(rubies.reading(k));
    const std::optional<char32_t> unwritable = encoder.FirstUnwritable(reading);
    if (!unwritable) continue;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*unwritable));
    throw BridgeError(where + ": the reading \"" + reading + "\" cannot be written in " +
                      TextEncodingName(encoder.encoding()) + ": it holds \"" +
                      ToUtf8(std::u32string(1, *unwritable)) + "\" (" + code +
                      "), which a document in UTF-8 would take");
  }
}

void EncodingCheckBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  const int32_t line = line_of_item_ ? line_of_item_(item) : 0;
  CheckReadingsWritable(rubies, encoder_,
                        line > 0 ? "line " + std::to_string(line) : "item " + std::to_string(item));
  next_.setruby(item, rubies, overwrite);
}

}  // namespace sorane
