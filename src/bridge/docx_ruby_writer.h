// The ruby writer: rewrites the runs of a paragraph where new ruby goes, byte for byte the rest,
// as splices over the part's bytes that the part is rendered through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bridge/docx_part_model.h"
#include "bridge/ruby_spans.h"

namespace sorane::docx {

// A new ruby as it is written: over the characters [begin, end) of its paragraph, whose bytes
// are [byte_begin, byte_end) of the part and whose runs are the nodes first_node..last_node.
// The checks that it can be set (runs alike, no mark in between that cannot move) are made.
struct PlacedRuby {
  size_t begin = 0, end = 0;
  std::u32string reading;
  RubyKind kind = RubyKind::kGroup;
  uint32_t size = 0;  // the base's size, in half-points
  uint32_t first_node = 0, last_node = 0;
  uint32_t byte_begin = 0, byte_end = 0;
};

// What replaces [its key, end) of the part's bytes: literal text and ranges of the bytes, which
// are rendered with the splices inside them (a text box's paragraph inside a run split).
struct Splice {
  struct Segment {
    bool range = false;
    uint32_t begin = 0, end = 0;  // of the bytes when `range`, else of `text`
  };
  uint32_t end = 0;
  std::string text;
  std::vector<Segment> segments;
};

using Splices = std::map<uint32_t, Splice>;

// The sizes of new ruby: half the base's (at least one half-point), raised just over the base.
uint32_t RubySize(uint32_t base_size);
uint32_t RubyRaise(uint32_t base_size);

// The splices that write `rubies` (in text order) into paragraph `paragraph` of `part`, with the
// old rubies `removed` (indices into part.old_rubies, all replaceable) taken apart so that their
// bases' runs stand as runs again. Each run a base lies in is split at the base's edges, each
// part keeping its w:rPr; the base becomes w:r/w:ruby (w:rubyPr, w:rt, w:rubyBase); marks inside
// the base that may move (w:proofErr, w:lastRenderedPageBreak, empty runs) come after it.
std::vector<std::pair<uint32_t, Splice>> WriteRubies(const PartModel& part,
                                                     const Paragraph& paragraph,
                                                     const std::vector<PlacedRuby>& rubies,
                                                     const std::vector<uint32_t>& removed);

// The part's bytes with the splices made.
std::string RenderSplices(const PartModel& part, const Splices& splices);

}  // namespace sorane::docx
