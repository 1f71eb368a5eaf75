// How a sentence is cut before MeCab sees it: MeCab's lattice grows with its input, so longer
// sentences are analysed in pieces.
#pragma once

#include <cstddef>
#include <string_view>

namespace sorane {

// The most bytes MeCab is given at once, about.
inline constexpr size_t kChunkBytes = 16 * 1024;

// Where to cut well-formed UTF-8 `text` so that the first piece is at most kChunkBytes long:
// after the last line break, else the last 。, else the last space in that reach, else at the
// last character boundary. The whole text when it is short enough.
size_t ChunkEnd(std::string_view text);

}  // namespace sorane
