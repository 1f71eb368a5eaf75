// The pieces of one XML part of an OpenDocument text (content.xml, styles.xml, or a flat
// document holding both) as read: what the part walker finds in the part's bytes, what OdtPart
// reads its items and ruby from, and what the part splicer writes back. Every piece is a place
// in the bytes, never a copy of them, and nothing is kept per character: a paragraph's
// characters are decoded from its pieces when they are asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ruby_spans.h"
#include "bridge/xml_scanner.h"

namespace sorane::odt {

inline constexpr uint32_t kNone = UINT32_MAX;

// An element inside a paragraph that holds its text, or the paragraph itself. The walker makes
// one only once something in the element needs one: an empty element costs nothing.
enum class ContainerKind : uint8_t {
  kParagraph,  // text:p, text:h
  kSpan,       // text:span: split at a base's edges, each part keeping its start tag
  kLink,       // text:a: a ruby may lie inside, never across its edge nor at it
  kMeta,       // text:meta: the same
  kRuby,       // text:ruby the document has; its text is its base's
  kRubyBase,   // text:ruby-base
  kField,      // fields and every other element with text: shown, never ruby
};

struct Container {
  uint32_t begin = 0, open_end = 0;   // its start tag
  uint32_t close_begin = 0, end = 0;  // its end tag, or both at `open_end` for "<x/>"
  uint32_t parent = kNone;            // the container it lies in; kNone for a paragraph
  // The text:ruby whose base holds this container's text (a kRubyBase: its own ruby), or kNone.
  uint32_t ruby = kNone;
  uint32_t old_ruby = kNone;  // kRuby: its index in PartModel::old_rubies
  ContainerKind kind = ContainerKind::kParagraph;
  bool locked = false;    // in a field: its characters never take ruby
  bool declares = false;  // its start tag declares namespaces
};

// Why nothing may be set across a place or over a character.
enum class Lock : uint8_t {
  kNone,
  kSpecial,  // text:s, text:tab, text:line-break
  kField,    // a field's text
  kNote,     // a footnote or endnote stands here
  kComment,  // a comment (office:annotation)
  kFrame,    // a frame or a drawing shape
  kChange,   // where a tracked change begins or ends, or a deletion was
  kMark,     // a bookmark, a reference mark, an index mark
  kUnknown,  // an empty element of a vocabulary this tool does not know
};

enum class PieceKind : uint8_t {
  kText,       // character data: decoded, its white space collapsed as ODF readers do
  kCdata,      // a CDATA section: the same, without references
  kSpaces,     // text:s: `count` spaces
  kTab,        // text:tab: one tab
  kLineBreak,  // text:line-break: one U+2028
  kAnchor,     // no character: an element the text only holds a place for (`lock` says what);
               // kNone for text:soft-page-break and the end of a field, which only end a
               // stretch of white space
};

// Piece::flags.
inline constexpr uint8_t kEndsSpace = 1;  // white space after it is not collapsed into before

// One stretch of a paragraph from one place: a text node, a CDATA section, an element that is
// one character or a place. A paragraph's pieces are in the order of the bytes; those of a
// paragraph inside it (a note's, a text box's) are not among them.
struct Piece {
  uint32_t begin = 0, end = 0;  // the bytes: a text, a CDATA's inside, an element
  uint32_t container = 0;       // the innermost container holding it
  uint32_t count = 1;           // kSpaces: how many; kAnchor: how many in a row
  PieceKind kind = PieceKind::kText;
  Lock lock = Lock::kNone;
  uint8_t flags = 0;
};

// Which items a paragraph belongs to: the body's come first, then the page headers' and
// footers'.
enum class ParagraphGroup : uint8_t { kBody, kMasterPage };

struct Paragraph {
  uint32_t container = 0;  // its own container
  uint32_t first_piece = 0, piece_count = 0;
  ParagraphGroup group = ParagraphGroup::kBody;
};

// A ruby the document has: its text:ruby and text:ruby-base containers and its reading
// (text:ruby-text's text).
struct OldRuby {
  uint32_t ruby = 0;
  uint32_t base = kNone;
  std::u32string reading;
  // Whether it is one text:ruby-base and at most one text:ruby-text, with nothing else in the
  // ruby but white space: what replacing the ruby may take out whole and keep the base of.
  bool removable = true;
  bool has_reading = false;
};

// Where the part's automatic styles are, so that one ruby style can be added.
struct StyleSlot {
  // Where the new style goes: before the end tag of office:automatic-styles, or where
  // office:automatic-styles must be written whole (it is missing, or "<.../>").
  uint32_t at = 0;
  uint32_t replace_end = 0;   // ["at", replace_end) is replaced: a "<office:automatic-styles/>"
  bool whole = false;         // office:automatic-styles is written whole, holding the style
  bool found = false;         // the part has a place for automatic styles
  std::string office_prefix;  // the prefix bound to the office namespace there ("" none)
  std::string style_prefix;   // the prefix bound to the style namespace there ("" none)
  bool office_bound = false, style_bound = false;
};

// A ruby set on a paragraph by this tool: over its characters [begin, end), with the ruby
// element written around the bytes [at_begin, at_end) of the container `level`, every span on
// the way down to either edge cut there and opened again inside and after the ruby.
struct NewRubyPlace {
  uint32_t begin = 0, end = 0;  // characters
  uint32_t at_begin = 0, at_end = 0;
  uint32_t level = 0;
  // The spans cut at either edge, outermost first: PartModel::cuts[cuts, +cuts_at_begin), then
  // [+cuts_at_begin, +cuts_at_end).
  uint32_t cuts = 0;
  uint32_t cuts_at_begin = 0, cuts_at_end = 0;
  uint32_t reading_begin = 0, reading_size = 0;  // in PartModel::readings
};

struct PartModel {
  std::string bytes;
  std::vector<Container> containers;
  std::vector<Piece> pieces;
  std::vector<Paragraph> paragraphs;  // in the order of their start tags
  std::vector<OldRuby> old_rubies;
  StyleSlot styles;
  // The style names the part holds that could clash with the one this tool adds: those that
  // begin with kRubyStyleStem.
  std::vector<std::string> stem_names;
  // Changes: the old rubies removed (by index), and the new rubies set on each paragraph, in
  // text order, their readings one after another in one buffer.
  std::vector<bool> removed;
  std::vector<std::vector<NewRubyPlace>> placed;  // by paragraph
  std::u32string readings;
  std::vector<uint32_t> cuts;

  std::string_view View(uint32_t begin, uint32_t end) const {
    return std::string_view(bytes).substr(begin, end - begin);
  }
  std::u32string_view ReadingOf(const NewRubyPlace& place) const {
    return std::u32string_view(readings).substr(place.reading_begin, place.reading_size);
  }
  std::span<const uint32_t> CutsAtBegin(const NewRubyPlace& place) const {
    return std::span<const uint32_t>(cuts).subspan(place.cuts, place.cuts_at_begin);
  }
  std::span<const uint32_t> CutsAtEnd(const NewRubyPlace& place) const {
    return std::span<const uint32_t>(cuts).subspan(place.cuts + place.cuts_at_begin,
                                                   place.cuts_at_end);
  }
};

// The stem of the name of the ruby style this tool adds.
inline constexpr std::string_view kRubyStyleStem = "SoraneRuby";

// One character of a paragraph, as ForEachChar hands it out.
struct CharAt {
  size_t index = 0;  // in the paragraph's text
  char32_t c = 0;
  uint32_t begin = 0, end = 0;  // its bytes (text:s: the element's, for each of its spaces)
  uint32_t container = 0;
  Lock lock = Lock::kNone;
};

// True for the characters ODF reads as white space in a paragraph.
inline bool IsOdfSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; }

// Calls `on_char(const CharAt&)` for each character of the paragraph and
// `on_anchor(size_t index, Lock lock)` for each place that holds no character (before the
// character of that index), in order. White space in text is read as LibreOffice reads it: a
// run of spaces, tabs and line ends is one space, none at the start of the paragraph, and none
// right after a space; text:s, text:tab, text:line-break, fields, notes, frames and page
// breaks end a run, so white space right after them is a space again.
template <class OnChar, class OnAnchor>
void ForEachChar(const PartModel& part, const Paragraph& paragraph, OnChar&& on_char,
                 OnAnchor&& on_anchor) {
  CharAt at;
  bool after_space = true;  // white space here is dropped
  const uint32_t last = paragraph.first_piece + paragraph.piece_count;
  for (uint32_t p = paragraph.first_piece; p < last; ++p) {
    const Piece& piece = part.pieces[p];
    at.container = piece.container;
    const Lock base = part.containers[piece.container].locked ? Lock::kField : Lock::kNone;
    switch (piece.kind) {
      case PieceKind::kText:
      case PieceKind::kCdata: {
        const std::string_view text = part.View(piece.begin, piece.end);
        ForEachXmlTextChar(text, piece.kind == PieceKind::kText,
                           [&](char32_t c, size_t from, size_t to) {
                             if (IsOdfSpace(c)) {
                               if (after_space) return;
                               c = U' ';
                               after_space = true;
                             } else {
                               after_space = false;
                             }
                             at.c = c;
                             at.begin = piece.begin + static_cast<uint32_t>(from);
                             at.end = piece.begin + static_cast<uint32_t>(to);
                             at.lock = base;
                             on_char(static_cast<const CharAt&>(at));
                             ++at.index;
                           });
        break;
      }
      case PieceKind::kSpaces:
      case PieceKind::kTab:
      case PieceKind::kLineBreak:
        at.c = piece.kind == PieceKind::kSpaces ? U' '
               : piece.kind == PieceKind::kTab  ? U'\t'
                                                : U'\u2028';
        at.begin = piece.begin;
        at.end = piece.end;
        at.lock = Lock::kSpecial;
        for (uint32_t k = 0; k < piece.count; ++k) {
          on_char(static_cast<const CharAt&>(at));
          ++at.index;
        }
        after_space = false;
        break;
      case PieceKind::kAnchor:
        if (piece.lock != Lock::kNone) on_anchor(at.index, piece.lock);
        if ((piece.flags & kEndsSpace) != 0) after_space = false;
        break;
    }
  }
}

}  // namespace sorane::odt
