#include "engine/sentence_pieces.h"

namespace sorane {

size_t ChunkEnd(std::string_view text) {
  if (text.size() <= kChunkBytes) return text.size();
  std::string_view window = text.substr(0, kChunkBytes);
  for (std::string_view mark : {"\n", "\xE3\x80\x82" /* 。 */, " "}) {
    size_t at = window.rfind(mark);
    if (at != std::string_view::npos && at > 0) return at + mark.size();
  }
  size_t end = kChunkBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace sorane
