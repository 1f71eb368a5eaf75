// One WordprocessingML part of a Word document (the document itself, a header, a footer, the
// footnotes, endnotes or comments): its paragraphs as selection items, the ruby they carry, and
// new ruby set by splitting runs, written back without re-serialising the part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/docx_part_walker.h"
#include "bridge/docx_styles.h"
#include "bridge/ruby_hand_over.h"

namespace sorane {

namespace docx {
struct PartModel;
}

// A ruby already in a paragraph, over its characters [begin, end).
struct DocxRuby {
  size_t begin = 0;
  size_t end = 0;
  std::u32string reading;
  bool operator==(const DocxRuby&) const = default;
};

// A new ruby that was not set, and why ("crosses a hyperlink's edge", ...).
struct DocxSkip {
  size_t begin = 0;  // characters [begin, end) of the paragraph
  size_t end = 0;
  std::string reason;
};

// Holds the part's bytes as read, the places of its paragraphs and runs in them, and the
// changes made since; nothing is copied out of the bytes or re-serialised. Memory is the bytes
// and a few dozen bytes per run, run child and mark; every call takes time linear in what it
// reads.
//
// Items: the paragraphs (w:p) in the order of the part, a text box's paragraphs (w:txbxContent)
// right after the paragraph that holds the text box. A text box that an mc:AlternateContent
// holds in each of its choices (a drawing and its VML fallback) is one item, the first choice's;
// the ruby set on it goes into every copy, and a ruby that cannot go into every copy, the same
// way, is set in none.
//
// Text: the w:t of the runs (in hyperlinks, content controls, smart tags, inserted text and an
// existing ruby's base too); w:tab, w:br, w:cr and the hyphen elements are one character each,
// a picture, a text box, a note's reference mark or a symbol one kObjectChar; field codes and
// deleted text are no text. None of those, nor a field's result, ever takes ruby.
//
// Ruby: a w:r/w:ruby is ruby the paragraph has, over its base's text, read from its w:rt.
// SetRuby splits the run a base lies in at the base's edges, each part keeping a copy of its
// w:rPr, and makes the base w:r/w:ruby: w:rubyPr (w:rubyAlign, w:hps half the base's size,
// w:hpsRaise, w:hpsBaseText the base's size, w:lid ja-JP), w:rt (a run with the base's w:rPr at
// the ruby's size) and w:rubyBase (the base's run). A base may cross runs whose w:rPr are the
// same, byte for byte; it is not set, and reported, when it crosses runs with other properties,
// the edge of a hyperlink, a tracked change, a content control, a smart tag or other element, a
// bookmark's or a comment's edge, a field, or deleted text, or when it holds a character that
// never takes ruby.
class DocxPart {
 public:
  // Reads a part. Throws BridgeError, its message reading after the part's name, for what
  // docx::WalkPart refuses.
  DocxPart(std::string bytes, const DocxPartLimits& limits = {});
  ~DocxPart();
  DocxPart(DocxPart&&) noexcept;
  DocxPart& operator=(DocxPart&&) noexcept;

  size_t item_count() const;
  // An item's text, UTF-8.
  std::string Text(size_t item) const;
  // Its length in characters.
  size_t Length(size_t item) const;
  // The rubies of an item as it stands now (set ones included), in text order.
  std::vector<DocxRuby> Rubies(size_t item) const;

  // Sets new rubies on an item. `rubies` are checked hand-over rubies (inside the item, not
  // overlapping each other); those with an empty reading set nothing. `overwrite` replaces every
  // ruby a new one shares a character with; otherwise the old ruby stays and the new one is
  // dropped. A new ruby equal to the one there (the same characters and reading) changes
  // nothing. The base's size comes from `styles`. Returns the rubies that could not be set, with
  // their reasons, in text order.
  std::vector<DocxSkip> SetRuby(size_t item, const std::vector<NewRuby>& rubies, bool overwrite,
                                const DocxStyles& styles);

  // How many times SetRuby has changed the part: a part whose count is the same as when it
  // was last written needs no writing again.
  uint64_t version() const { return version_; }
  // The part with its changes: the bytes read, byte for byte, but for the runs rewritten.
  std::string Render() const;
  // The same in pieces of about a megabyte, each handed to its sink piece by piece as it is
  // made, so that the part is never held whole: they may be written apart, each on a thread of
  // its own, and one after another they are the part. Where it is cut depends on the part and
  // its ruby alone. They refer to this part, which must not change until they are written.
  using Sink = std::function<void(std::string_view)>;
  std::vector<std::function<void(const Sink&)>> RenderPieces() const;
  // The bytes read.
  const std::string& bytes() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  uint64_t version_ = 0;
};

}  // namespace sorane
