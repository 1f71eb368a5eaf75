#include "engine/sentence_pieces.h"

#include <algorithm>

#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {

namespace {

size_t PlainChunkEnd(std::string_view text) {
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

}  // namespace

size_t ChunkEnd(std::string_view text, std::span<const TextSpan> whole) {
  size_t end = PlainChunkEnd(text);
  for (const TextSpan& span : whole) {
    if (span.begin >= end) break;
    if (span.end > end) return span.begin > 0 ? span.begin : std::min(span.end, text.size());
  }
  return end;
}

bool NeverCarriesReading(char32_t c) { return !IsKanjiLike(c) && !IsKanaRunChar(c); }

namespace {

bool IsContinuationByte(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

bool IsBreak(char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

// The end of the margin that a run [begin, end) keeps at its start: after the first space or
// line break in the stretch from kPlainMarginBytes to twice that, else at the first character
// boundary from kPlainMarginBytes on.
size_t LeftMarginEnd(std::string_view text, size_t begin, size_t end) {
  size_t from = begin + kPlainMarginBytes, to = std::min(end, begin + 2 * kPlainMarginBytes);
  for (size_t at = from; at < to; ++at) {
    if (IsBreak(text[at])) return at + 1;
  }
  while (from < end && IsContinuationByte(text[from])) ++from;
  return from;
}

// The start of the margin that a run [begin, end) keeps at its end, the mirror of the above.
size_t RightMarginStart(std::string_view text, size_t begin, size_t end) {
  size_t from = end - kPlainMarginBytes, to = end - std::min(end - begin, 2 * kPlainMarginBytes);
  for (size_t at = from; at > to; --at) {
    if (IsBreak(text[at - 1])) return at;
  }
  while (from > begin && IsContinuationByte(text[from])) --from;
  return from;
}

}  // namespace

std::vector<SentencePiece> CutSentence(std::string_view text, std::span<const TextSpan> analysed) {
  std::vector<SentencePiece> pieces;
  size_t analysed_from = 0;  // start of the text not yet in a piece
  auto add = [&](size_t begin, size_t end, bool analysed) {
    if (begin >= end) return;
    if (!pieces.empty() && pieces.back().analysed == analysed) {
      pieces.back().end = end;
    } else {
      pieces.push_back({begin, end, analysed});
    }
  };
  size_t run = 0;  // start of the run of characters that never carry a reading
  auto end_run = [&](size_t end) {
    if (end - run >= kPlainRunBytes) {
      size_t skip_from = run == 0 ? run : LeftMarginEnd(text, run, end);
      size_t skip_to = end == text.size() ? end : RightMarginStart(text, run, end);
      if (skip_from < skip_to) {
        add(analysed_from, skip_from, true);
        add(skip_from, skip_to, false);
        analysed_from = skip_to;
      }
    }
  };
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0xE5 && b <= 0xE9) {  // U+5000..U+9FFF, ideographs all: a reading's characters
      end_run(i);
      i += 3;
      run = std::min(i, text.size());
      continue;
    }
    size_t next = i;
    const char32_t c = NextCodePoint(text, next);
    const size_t len = next - i;
    while (!analysed.empty() && analysed.front().end <= i) analysed = analysed.subspan(1);
    bool kept = !analysed.empty() && analysed.front().begin <= i;
    if (kept || !NeverCarriesReading(c)) {
      end_run(i);
      run = i + len;
    }
    i += len;
  }
  end_run(text.size());
  add(analysed_from, text.size(), true);
  return pieces;
}

}  // namespace sorane
