// One XML part of an OpenDocument text (content.xml, styles.xml, or a flat document): its
// paragraphs as selection items, the ruby they carry, and new ruby set as text:ruby elements,
// written back without re-serialising the part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/odt_part_walker.h"
#include "bridge/ruby_hand_over.h"
#include "bridge/ruby_notation.h"

namespace sorane {

// A new ruby that was not set, and why ("crosses a hyperlink", ...).
struct OdtSkip {
  size_t begin = 0;  // characters [begin, end) of the paragraph
  size_t end = 0;
  std::string reason;
};

// Holds the part's bytes as read, the places of its paragraphs, containers and pieces in them,
// and the changes made since; nothing is copied out of the bytes or re-serialised. Memory is
// the bytes and a few dozen bytes per text node, element of a paragraph and paragraph; every
// call takes time linear in what it reads.
//
// Paragraphs and their text: see WalkPart. Ruby the document has is text:ruby: its base's
// characters carry one ruby, read from text:ruby-text. SetRuby sets each new ruby as
// <text:ruby text:style-name=S><text:ruby-base>base</text:ruby-base><text:ruby-text>reading
// </text:ruby-text></text:ruby> around the base's bytes, at the deepest element that holds the
// whole base: a text:span the base begins or ends inside is cut there, each part keeping the
// span's start tag (its text:style-name), one inside the ruby and one outside. A base that
// crosses a hyperlink (text:a) or a text:meta or begins or ends where one does, lies over text
// of different styles, holds a text:s, text:tab or text:line-break, lies in a field, or holds a
// note, a comment, a frame or drawing, a bookmark or index mark, or where a tracked change
// begins, ends or deleted text, is not set: SetRuby reports it instead and never bends the
// structure to force it. A hand-over reads of its paragraph only the characters its bases and
// their neighbours need.
class OdtPart {
 public:
  // Reads a part (UTF-8 XML). Throws BridgeError, saying where, for what WalkPart refuses.
  OdtPart(std::string bytes, odt::PartKind kind, const odt::PartLimits& limits = {});
  ~OdtPart();
  OdtPart(OdtPart&&) noexcept;
  OdtPart& operator=(OdtPart&&) noexcept;

  // The paragraphs that hold at least one character, of one group (the body's, or the master
  // pages' headers and footers), in order.
  std::vector<uint32_t> Items(odt::ParagraphGroup group) const;
  // A paragraph's text, UTF-8.
  std::string Text(uint32_t paragraph) const;
  // Its length in characters.
  size_t Length(uint32_t paragraph) const;
  // Its text and rubies as they stand now (set ones included), the rubies in text order.
  NotatedLine Rubies(uint32_t paragraph) const;

  // Sets new rubies on a paragraph. `rubies` are checked hand-over rubies (inside the
  // paragraph, not overlapping each other); those with an empty reading set nothing.
  // `overwrite` replaces every ruby a new one shares a character with, whole; otherwise the old
  // ruby stays and the new one is dropped. A new ruby equal to the one already there changes
  // nothing. Returns the rubies that could not be set, with their reasons, in text order.
  std::vector<OdtSkip> SetRuby(uint32_t paragraph, const std::vector<NewRuby>& rubies,
                               bool overwrite);
  // The same for the spans of a hand-over to item `item`, checked first against the paragraph
  // (CheckRubySpans, which throws BridgeError, nothing changed).
  std::vector<OdtSkip> SetRuby(uint32_t paragraph, int32_t item, const RubySpans& spans,
                               bool overwrite);

  // How many times SetRuby has changed the part: a part whose count is the same as when it was
  // last written needs no writing again.
  uint64_t version() const { return version_; }
  // True when the part holds ruby this tool set.
  bool has_new_ruby() const;
  // The names of styles in the part that begin with odt::kRubyStyleStem.
  const std::vector<std::string>& stem_names() const;
  // The part with its changes: the bytes read, byte for byte, but for the rubies set and
  // removed and, when it holds new ruby, the ruby style `style_name` (family "ruby", above
  // the base, centred) added once to its automatic styles.
  std::string Render(std::string_view style_name) const;
  // The same, handed to `sink` as it is made (see odt::Render).
  void Render(std::string_view style_name, const std::function<void(std::string_view)>& sink) const;
  // The bytes read.
  const std::string& bytes() const;

 private:
  std::unique_ptr<odt::PartModel> model_;
  uint64_t version_ = 0;
};

}  // namespace sorane
