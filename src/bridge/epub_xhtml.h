// One XHTML content document of an EPUB publication: its blocks as selection items, the ruby
// they carry, and new ruby set as <ruby> elements spliced into the bytes, never re-serialised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bridge/ruby_hand_over.h"

namespace sorane {

namespace epub {
struct Model;
}

// Bounds on one content document.
struct XhtmlLimits {
  size_t max_items = 1'000'000;
  size_t max_elements = 10'000'000;
  size_t max_depth = 1000;  // elements inside each other
};

// A ruby of an item, over its characters [begin, end).
struct XhtmlRuby {
  size_t begin = 0;
  size_t end = 0;
  std::u32string reading;
  bool operator==(const XhtmlRuby&) const = default;
};

// A new ruby that was not set, and why ("crosses the edge of <em>", ...).
struct XhtmlSkip {
  size_t begin = 0;  // characters [begin, end) of the item
  size_t end = 0;
  std::string reason;
};

// Holds the document's bytes as read, the places of its items and their runs in them, and the
// ruby set since; memory is the bytes and a few dozen bytes per element and text node of the
// items. Every call takes time linear in the item it reads.
//
// Items are the blocks that hold text: p, h1-h6, li, td, th, dt, dd, figcaption, caption, and a
// div, a section, a blockquote, the body or another container of flow content with text of its
// own (outside the blocks in it), in document order (of their start tags). An item's text is
// that of its text-level elements, white space collapsed as a browser shows it; a list, table or
// block inside it is its own item and stands in its text as U+FFFC, as does an image, an SVG
// drawing or a formula, and a <br/> is U+2028. Nothing in script, style, rt, rp or rtc is text.
//
// A ruby element is ruby the document has: its base (the text outside rt, rtc and rp) is text
// of the item, and its reading the text of its rt elements. Nothing inside it, nor in code,
// pre, svg or math, takes new ruby. New ruby is `<ruby>base<rp>（</rp><rt>reading</rt><rp>）
// </rp></ruby>`, with the prefix the document gives XHTML elements there, around the base's
// bytes as written (references, CDATA and comments in it kept); a base that covers whole
// text-level elements takes them inside the ruby. A base that crosses the edge of an element,
// cuts a CDATA section, or holds a break, an image or code is not set: SetRuby reports it.
class XhtmlDocument {
 public:
  // Reads a content document (UTF-8 XHTML). Throws BridgeError, saying where, when it is not
  // UTF-8, not well-formed XML (an entity it does not define included) or over the limits.
  explicit XhtmlDocument(std::string bytes, const XhtmlLimits& limits = {});
  ~XhtmlDocument();
  XhtmlDocument(XhtmlDocument&&) noexcept;
  XhtmlDocument& operator=(XhtmlDocument&&) noexcept;

  size_t item_count() const;
  // An item's text, UTF-8.
  std::string Text(size_t item) const;
  // Its length in characters.
  size_t Length(size_t item) const;
  // The rubies of an item as it stands now (set ones included), in text order; white space at
  // the edges of a ruby element is not part of its base.
  std::vector<XhtmlRuby> Rubies(size_t item) const;

  // Sets new rubies on an item. `rubies` are checked hand-over rubies (inside the item, not
  // overlapping each other); those with an empty reading set nothing. `overwrite` replaces every
  // ruby a new one shares a character with (what is left of its base stays as text); otherwise
  // the old ruby stays and the new one is dropped. A new ruby equal to the one already there
  // changes nothing. Returns the rubies that could not be set, with their reasons, in text order.
  std::vector<XhtmlSkip> SetRuby(size_t item, const std::vector<NewRuby>& rubies, bool overwrite);

  // How many times SetRuby has changed the document.
  uint64_t version() const { return version_; }
  // The document with its ruby: the bytes read, with the new ruby elements spliced in and the
  // ruby elements replaced taken out.
  std::string Render() const;
  // The bytes read.
  const std::string& bytes() const;

  // A ruby of an item as it stands (for the implementation).
  struct Current;

 private:
  struct SetRubyAt;
  struct State;

  // The rubies set on `item`, in text order.
  std::vector<Current> SetHere(size_t item) const;

  std::unique_ptr<epub::Model> model_;
  std::unique_ptr<State> state_;
  uint64_t version_ = 0;
};

}  // namespace sorane
