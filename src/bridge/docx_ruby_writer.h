// The ruby writer: writes a part with the runs of its paragraphs rewritten where new ruby goes,
// byte for byte the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridge/docx_part_model.h"
#include "bridge/ruby_spans.h"

namespace sorane::docx {

// A new ruby as it is written: over the characters [begin, end) of its paragraph, whose bytes
// are [byte_begin, byte_end) of the part and whose runs are the nodes first_node..last_node.
// The checks that it can be set (runs alike, no mark in between that cannot move) are made.
struct PlacedRuby {
  size_t begin = 0, end = 0;
  uint32_t reading_begin = 0, reading_size = 0;  // into its ParagraphEdit::readings
  RubyKind kind = RubyKind::kGroup;
  uint32_t size = 0;  // the base's size, in half-points
  uint32_t first_node = 0, last_node = 0;
  uint32_t byte_begin = 0, byte_end = 0;
};

// What SetRuby has made of one paragraph: the rubies to write, in text order, and the old
// rubies taken apart (indices into PartModel::old_rubies, all replaceable, in increasing order).
struct ParagraphEdit {
  std::vector<PlacedRuby> rubies;
  std::u32string readings;  // the rubies' readings, one after another
  std::vector<uint32_t> removed;

  std::u32string_view Reading(const PlacedRuby& ruby) const {
    return std::u32string_view(readings).substr(ruby.reading_begin, ruby.reading_size);
  }
};

// The edits of a part, by paragraph.
using PartEdits = std::unordered_map<uint32_t, ParagraphEdit>;

// Where the writer puts the part, piece by piece, in order.
using PartSink = std::function<void(std::string_view piece)>;

// The sizes of new ruby: half the base's (at least one half-point), raised just over the base.
uint32_t RubySize(uint32_t base_size);
uint32_t RubyRaise(uint32_t base_size);

// Writes the part with its edits. In each paragraph edited, each run a base lies in is split at
// the base's edges, each part keeping its w:rPr, and the base becomes w:r/w:ruby (w:rubyPr,
// w:rt, w:rubyBase); an old ruby taken apart leaves its base's runs standing as runs; marks
// inside a base that may move (w:proofErr, w:lastRenderedPageBreak, empty runs) come after it.
// Every other byte is the part's as read. Time is linear in what is written; nothing is held
// but a few kilobytes of what is being written and the places of the stretches rewritten.
void RenderPart(const PartModel& part, const PartEdits& edits, const PartSink& sink);

// One piece of what RenderPart writes.
using PartPiece = std::function<void(const PartSink& sink)>;

// What RenderPart writes, cut into pieces of about a megabyte of output where a stretch that is
// rewritten begins (never inside one): they may be written apart, each on a thread of its own,
// and one after another they are what RenderPart writes. Where the part is cut depends on it
// and its edits alone. The pieces refer to `part` and `edits`, which must outlive them
// unchanged.
std::vector<PartPiece> PartPieces(const PartModel& part, const PartEdits& edits);

}  // namespace sorane::docx
