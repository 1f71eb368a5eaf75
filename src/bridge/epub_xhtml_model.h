// The pieces of one XHTML content document as read: what the walker finds in its bytes, what
// XhtmlDocument reads items and ruby from, and what its render splices new ruby into. Every
// piece is a place in the bytes, never a copy of them, and there is nothing per character: the
// characters of a run are decoded from its bytes when they are asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "bridge/epub_xhtml.h"
#include "bridge/xml_scanner.h"
#include "reading/text.h"

namespace sorane::epub {

inline constexpr uint32_t kNone = UINT32_MAX;

// The characters that stand in an item's text for what is no text: an image, an SVG drawing, a
// MathML formula or an element of another namespace (kObjectChar, also for a list, a table or a
// block inside the item, between its text before and after), and a line break (<br/>).
inline constexpr char32_t kObjectChar = U'\uFFFC';
inline constexpr char32_t kBreakChar = U'\u2028';

inline constexpr std::string_view kXhtmlNamespace = "http://www.w3.org/1999/xhtml";

enum class RunKind : uint8_t {
  kText,    // a text node, as written: its characters decoded, white space collapsed
  kCdata,   // the inside of a CDATA section: characters, white space collapsed
  kObject,  // an image or an element of another namespace: one kObjectChar
  kBreak,   // <br/>: one kBreakChar, only between characters
  kGap,     // a list, a table or a block inside the item: one kObjectChar, only between characters
};

// An element that holds characters of an item, or is an item's block; in the order of the bytes,
// so that an element's descendants come after it.
struct Element {
  uint32_t begin = 0, open_end = 0;  // its start tag
  uint32_t end = 0;                  // past its end tag
  uint32_t parent = kNone;           // kNone for an item's block
  uint32_t old_ruby = kNone;         // a ruby or rb element of that ruby the document has
  uint16_t depth = 0;                // among the recorded elements of its item
  uint16_t prefix_size = 0;          // bytes of its name before ":", 0 when it has no prefix
};

// A stretch of an item's characters from one place, in the order of the bytes.
struct Run {
  uint32_t begin = 0, end = 0;  // text: its bytes; CDATA: its inside; others: the element's
  uint32_t element = kNone;     // the innermost element holding it
  uint32_t next = kNone;        // the item's next run
  uint32_t old_ruby = kNone;    // the ruby the document has whose base it lies in
  RunKind kind = RunKind::kText;
  bool code = false;  // inside code or pre: never ruby
};

// A ruby the document has: a ruby element inside an item (not inside another ruby), whose base
// is its text outside rt, rtc and rp, and whose reading is the text of its rt elements.
struct OldRuby {
  uint32_t element = 0;
  uint32_t item = 0;
  uint32_t first_cut = 0, cut_count = 0;         // into Model::cuts
  uint32_t reading_begin = 0, reading_size = 0;  // into Model::readings
};

// Bytes that go when a ruby the document has gives way to new ruby: the ruby and rb tags, and
// the rt, rtc and rp elements with what they hold.
struct Cut {
  uint32_t begin = 0, end = 0;
};

// A block that holds text: p, h1-h6, li, td, th, dt, dd, figcaption, caption, or a div with text
// of its own.
struct Item {
  uint32_t block = 0;  // its Element
  uint32_t first_run = kNone, last_run = kNone;
};

struct Model {
  std::string bytes;
  std::vector<Element> elements;
  std::vector<Run> runs;
  std::vector<Item> items;
  std::vector<OldRuby> old_rubies;
  std::vector<Cut> cuts;
  std::u32string readings;  // the old rubies', one after another

  std::u32string_view Reading(const OldRuby& ruby) const {
    return std::u32string_view(readings).substr(ruby.reading_begin, ruby.reading_size);
  }

  std::string_view View(uint32_t begin, uint32_t end) const {
    return std::string_view(bytes).substr(begin, end - begin);
  }
};

// Reads a content document into its model. Throws BridgeError, saying where, when it is not
// UTF-8, not well-formed XML (a document type with declarations of its own included), or over
// the limits.
Model WalkXhtml(std::string bytes, const XhtmlLimits& limits);

// One character of an item, as ForEachChar hands it out.
struct CharAt {
  size_t index = 0;  // in the item's text
  char32_t c = 0;
  uint32_t run = 0;
  uint32_t begin = 0, end = 0;  // its bytes (a collapsed space: the first white space's)
};

inline bool IsXmlSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; }

// Calls `fn(const CharAt&)` for each character of `item`, in order. White space is read as a
// browser shows it: a run of it is one space, none at the item's ends or next to a break.
template <class Fn>
void ForEachChar(const Model& model, const Item& item, Fn&& fn);

// The same, but a stretch of text that is read as written (no white space, no reference, no
// line end: its characters are its bytes' UTF-8) goes to `stretch(bytes, index, count)` whole,
// its first character at `index`, instead of to `fn` character by character.
template <class Fn, class Stretch>
void ForEachChar(const Model& model, const Item& item, Fn&& fn, Stretch&& stretch);

// ---- Inline definitions ----

// True when the bytes of a text run read as written: no white space to collapse, no reference
// to decode (`references`), no CR to read as a line end.
inline bool ReadsAsWritten(std::string_view text, bool references) {
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || (c == '&' && references)) return false;
  }
  return true;
}

template <class Fn>
void ForEachChar(const Model& model, const Item& item, Fn&& fn) {
  ForEachChar(model, item, fn, nullptr);
}

template <class Fn, class Stretch>
void ForEachChar(const Model& model, const Item& item, Fn&& fn, Stretch&& stretch) {
  constexpr bool kStretches = !std::is_null_pointer_v<std::decay_t<Stretch>>;
  CharAt at;
  bool started = false;
  CharAt space;  // a pending collapsed space
  bool has_space = false;
  CharAt brk;  // the first pending break or gap
  bool has_break = false;
  uint32_t breaks = 0;  // pending <br/>s
  bool gap = false;     // a pending gap
  const auto flush = [&] {
    if (has_break) {
      for (uint32_t k = 0; k < breaks; ++k) {
        brk.index = at.index++;
        brk.c = kBreakChar;
        fn(static_cast<const CharAt&>(brk));
      }
      if (gap && breaks == 0) {
        brk.index = at.index++;
        brk.c = kObjectChar;
        fn(static_cast<const CharAt&>(brk));
      }
    } else if (has_space) {
      space.index = at.index++;
      space.c = U' ';
      fn(static_cast<const CharAt&>(space));
    }
    has_space = has_break = gap = false;
    breaks = 0;
  };
  for (uint32_t r = item.first_run; r != kNone; r = model.runs[r].next) {
    const Run& run = model.runs[r];
    at.run = r;
    switch (run.kind) {
      case RunKind::kText:
      case RunKind::kCdata: {
        const std::string_view text = model.View(run.begin, run.end);
        if constexpr (kStretches) {
          if (ReadsAsWritten(text, run.kind == RunKind::kText)) {
            if (text.empty()) break;
            flush();
            const size_t count = CodePointCount(text);
            stretch(text, at.index, count);
            at.index += count;
            started = true;
            break;
          }
        }
        ForEachXmlTextChar(text, run.kind == RunKind::kText,
                           [&](char32_t c, size_t from, size_t to) {
                             at.begin = run.begin + static_cast<uint32_t>(from);
                             at.end = run.begin + static_cast<uint32_t>(to);
                             // A reference to a space (&#32;) collapses as the space does.
                             if (IsXmlSpace(c)) {
                               if (started && !has_space) {
                                 space = at;
                                 has_space = true;
                               }
                               return;
                             }
                             flush();
                             at.c = c;
                             fn(static_cast<const CharAt&>(at));
                             ++at.index;
                             started = true;
                           });
        break;
      }
      case RunKind::kObject:
        flush();
        at.begin = run.begin;
        at.end = run.end;
        at.c = kObjectChar;
        fn(static_cast<const CharAt&>(at));
        ++at.index;
        started = true;
        break;
      case RunKind::kBreak:
      case RunKind::kGap:
        if (!started) break;
        if (!has_break) {
          brk = at;
          brk.begin = run.begin;
          brk.end = run.end;
          has_break = true;
        }
        if (run.kind == RunKind::kBreak) {
          if (breaks == 0) {
            brk.run = r;
            brk.begin = run.begin;
            brk.end = run.end;
          }
          ++breaks;
        } else {
          gap = true;
        }
        break;
    }
  }
}

}  // namespace sorane::epub
