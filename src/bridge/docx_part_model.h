// The pieces of one WordprocessingML part (the document, a header, the footnotes...) as read:
// what the part walker finds in the part's bytes, what DocxPart reads its items and ruby from,
// and what the ruby writer writes back. Every piece is a place in the bytes, never a copy of
// them, and there is nothing per character: the characters of a w:t are decoded from its bytes
// when they are asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/xml_scanner.h"
#include "reading/text.h"

namespace sorane::docx {

inline constexpr uint32_t kNone = UINT32_MAX;

// The character that stands in an item's text for a picture, a text box, a note's reference
// mark, a symbol, an equation and the like. It never carries ruby.
inline constexpr char32_t kObjectChar = U'\uFFFC';
// w:br and w:cr in an item's text.
inline constexpr char32_t kLineBreakChar = U'\u2028';

// Why a character never carries ruby.
enum class Lock : uint8_t {
  kNone,
  kSpecial,    // a tab, a line break, a hyphen element, a control character
  kObject,     // kObjectChar
  kField,      // a field's result (w:fldChar ... w:fldChar, w:fldSimple)
  kMarkup,     // a w:t that holds comments, processing instructions or CDATA
  kAlternate,  // mc:AlternateContent among the runs: only its first choice is read
  kNoRun,      // not in a run (an equation)
};

// What a run-level container is: a base may not cross its edge.
enum class ContainerKind : uint8_t {
  kParagraph,
  kHyperlink,
  kChange,  // w:ins, w:moveTo
  kContentControl,
  kSmartTag,
  kCustomXml,
  kField,      // w:fldSimple
  kDirection,  // w:dir, w:bdo
  kAlternate,
};

// A run-level container of a paragraph (the paragraph itself among them).
struct Container {
  uint32_t parent = kNone;
  ContainerKind kind = ContainerKind::kParagraph;
};

// A child of a run other than its w:rPr.
enum class ChildKind : uint8_t {
  kText,  // a w:t: its characters are decoded from [text_begin, text_end)
  kChar,  // one character: `c`
  kZero,  // no character: a mark inside the run (`mark` says what)
};

// What a piece without characters is, and whether a base may lie across it.
enum class Mark : uint8_t {
  kMovable,     // w:proofErr, w:lastRenderedPageBreak, an empty run: moved after a ruby set over it
  kBookmark,    // w:bookmarkStart, w:bookmarkEnd
  kComment,     // w:commentRangeStart/End, w:commentReference
  kField,       // w:fldChar, w:instrText and the other field codes
  kChange,      // deleted text (w:del, w:moveFrom), w:delText, a move's range marks
  kPermission,  // w:permStart, w:permEnd
  kOther,       // anything else: XML comments, unknown elements, stray text
};

struct Child {
  uint32_t begin = 0, end = 0;            // the element
  uint32_t text_begin = 0, text_end = 0;  // a w:t: its content
  char32_t c = 0;                         // kChar
  ChildKind kind = ChildKind::kZero;
  Lock lock = Lock::kNone;   // of its characters
  Mark mark = Mark::kOther;  // kZero
};

// Run::flags.
inline constexpr uint8_t kFormatChange = 1;  // its w:rPr holds a tracked change of formatting

// A w:r.
struct Run {
  uint32_t begin = 0, open_end = 0;         // its start tag
  uint32_t close_begin = 0, end = 0;        // its end tag ("</"); both `end` for "<w:r/>"
  uint32_t rpr_begin = kNone, rpr_end = 0;  // its w:rPr, when it has one
  uint32_t rpr_close = kNone;               // where "</w:rPr>" begins; kNone for "<w:rPr/>"
  // Where w:sz is in the w:rPr ([sz_begin, sz_end)), or, when it has none, where one goes
  // (sz_begin == sz_end): before the first property that comes after it.
  uint32_t sz_begin = kNone, sz_end = kNone;
  uint32_t style_begin = 0, style_size = 0;  // w:rStyle's w:val, as written
  uint32_t size = 0;                         // w:sz's w:val in half-points; 0 when none
  uint32_t first_child = 0, child_count = 0;
  uint32_t container = kNone;
  uint32_t old_ruby = kNone;  // the ruby whose base it is
  uint16_t prefix_size = 0;   // "w" of "<w:r": the prefix new elements are written with
  uint8_t flags = 0;
};

// A ruby the part has (w:r/w:ruby).
struct OldRuby {
  uint32_t begin = 0, end = 0;                   // the w:r holding the w:ruby
  uint32_t base_begin = 0, base_end = 0;         // the inside of its w:rubyBase
  uint32_t reading_begin = 0, reading_size = 0;  // into PartModel::readings
  uint32_t node = kNone;                         // its kRubyRun node
  // Its run holds nothing but its properties and the ruby, and the ruby nothing but its
  // properties, reading and base: it can be taken apart, its base's runs kept.
  bool replaceable = true;
};

enum class NodeKind : uint8_t {
  kRun,      // Run `index`
  kMark,     // a piece without characters among the runs
  kRubyRun,  // the w:r around OldRuby `index`; its base's runs are the nodes after it
  kObject,   // one kObjectChar not in a run
};

// A run-level piece of a paragraph, in the order of the bytes.
struct Node {
  uint32_t begin = 0, end = 0;
  uint32_t container = kNone;
  uint32_t index = kNone;
  NodeKind kind = NodeKind::kMark;
  Mark mark = Mark::kOther;
  Lock lock = Lock::kNone;  // kObject
};

// Paragraph::flags.
inline constexpr uint8_t kCopiesDiffer = 1;  // a text box whose other copies do not match it

// A w:p. Its nodes are [first_node, first_node + node_count); the paragraphs of text boxes in
// it are paragraphs of their own.
struct Paragraph {
  uint32_t first_node = 0, node_count = 0;
  uint32_t style_begin = 0, style_size = 0;  // w:pStyle's w:val, as written
  // The copies of this paragraph in the other choices of an mc:AlternateContent, which take the
  // same ruby: [first_copy, first_copy + copy_count) of PartModel::copies.
  uint32_t first_copy = 0, copy_count = 0;
  uint8_t flags = 0;
};

struct PartModel {
  std::string bytes;
  std::vector<Container> containers;
  std::vector<Child> children;
  std::vector<Run> runs;
  std::vector<OldRuby> old_rubies;
  std::u32string readings;  // the old rubies' readings, one after another
  std::vector<Node> nodes;
  std::vector<Paragraph> paragraphs;
  std::vector<uint32_t> copies;
  // The paragraphs that are items, in item order: the document's order, with a text box's
  // paragraphs right after the paragraph that holds it; never another choice's copies.
  std::vector<uint32_t> items;

  std::string_view View(uint32_t begin, uint32_t size) const {
    return std::string_view(bytes).substr(begin, size);
  }
  std::u32string_view Reading(const OldRuby& ruby) const {
    return std::u32string_view(readings).substr(ruby.reading_begin, ruby.reading_size);
  }
  std::string_view RunProperties(const Run& run) const {
    return run.rpr_begin == kNone ? std::string_view()
                                  : View(run.rpr_begin, run.rpr_end - run.rpr_begin);
  }
};

// One character of a paragraph, as ForEachChar hands it out.
struct CharAt {
  size_t index = 0;  // in the paragraph's text
  char32_t c = 0;
  uint32_t node = 0;            // the node it lies in
  uint32_t child = kNone;       // the run's child, or kNone for an object not in a run
  uint32_t begin = 0, end = 0;  // its bytes
  Lock lock = Lock::kNone;
};

// Calls `fn(c, begin, end)` for each character of a w:t's content as ForEachXmlTextChar reads
// it, with comments and processing instructions passed over and CDATA read as it is.
template <class Fn>
void ForEachContentChar(std::string_view content, Fn&& fn);

// Calls `fn(const CharAt&)` for each character of `paragraph`, in order.
template <class Fn>
void ForEachChar(const PartModel& part, const Paragraph& paragraph, Fn&& fn);

// The same, but only the characters asked for are decoded and handed to `fn`: before each
// character, `next_wanted(index)` says the first index at or after it that is wanted, and the
// characters of a w:t up to there are passed over, `passed(at, count)` getting the place of the
// first of them (`c` unset) and how many there are. (A w:t holding comments, processing
// instructions or CDATA is read whole, as are the characters outside a w:t.)
template <class NextWanted, class Fn, class Passed>
void ForEachWantedChar(const PartModel& part, const Paragraph& paragraph, NextWanted&& next_wanted,
                       Fn&& fn, Passed&& passed);

// ---- Inline definitions ----

template <class Fn>
void ForEachContentChar(std::string_view content, Fn&& fn) {
  size_t pos = 0;
  while (pos < content.size()) {
    const size_t lt = content.find('<', pos);
    const size_t text_end = lt == std::string_view::npos ? content.size() : lt;
    if (text_end > pos) {
      ForEachXmlTextChar(content.substr(pos, text_end - pos), true,
                         [&](char32_t c, size_t from, size_t to) { fn(c, pos + from, pos + to); });
    }
    if (lt == std::string_view::npos) return;
    // What follows "<" is CDATA, a comment, a processing instruction, or an element inside
    // the text (a w:t holding markup, which locks its characters): the tags of an element are
    // no text. The scanner checked that each closes; a piece that does not still ends the walk,
    // so that no content is read twice.
    size_t next = std::string_view::npos;
    if (content.compare(lt, 9, "<![CDATA[") == 0) {
      const size_t close = content.find("]]>", lt + 9);
      if (close == std::string_view::npos) return;
      const std::string_view inside = content.substr(lt + 9, close - (lt + 9));
      ForEachXmlTextChar(inside, false, [&](char32_t c, size_t from, size_t to) {
        fn(c, lt + 9 + from, lt + 9 + to);
      });
      next = close + 3;
    } else if (content.compare(lt, 4, "<!--") == 0) {
      if (const size_t close = content.find("-->", lt + 4); close != std::string_view::npos) {
        next = close + 3;
      }
    } else if (content.compare(lt, 2, "<?") == 0) {
      if (const size_t close = content.find("?>", lt + 2); close != std::string_view::npos) {
        next = close + 2;
      }
    } else {
      char quote = 0;  // a '>' inside an attribute's value does not end the tag
      for (size_t i = lt + 1; i < content.size(); ++i) {
        const char c = content[i];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          next = i + 1;
          break;
        }
      }
    }
    if (next == std::string_view::npos) return;
    pos = next;
  }
}

// The lock of character `c` of a w:t whose own lock is `lock`.
inline Lock TextCharLock(char32_t c, Lock lock) {
  return lock != Lock::kNone                                                       ? lock
         : c < 0x20 || (c >= 0x7F && c < 0xA0) || c == U'\u2028' || c == U'\u2029' ? Lock::kSpecial
                                                                                   : Lock::kNone;
}

// The character of a w:t's text that begins at `pos` (a reference decoded, CR LF or a lone CR
// read as LF); moves `pos` past it.
inline char32_t NextTextChar(std::string_view text, size_t& pos) {
  return NextXmlTextChar(text, true, pos);
}

// Moves `pos` past the character of such text that begins there, without decoding it.
inline void SkipTextChar(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead == '&' || lead == '\r') {
    NextTextChar(text, pos);
  } else {
    pos += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  }
}

template <class NextWanted, class Fn, class Passed>
void ForEachWantedChar(const PartModel& part, const Paragraph& paragraph, NextWanted&& next_wanted,
                       Fn&& fn, Passed&& passed) {
  CharAt at;
  for (uint32_t n = paragraph.first_node; n < paragraph.first_node + paragraph.node_count; ++n) {
    const Node& node = part.nodes[n];
    at.node = n;
    if (node.kind == NodeKind::kObject) {
      at.c = kObjectChar;
      at.child = kNone;
      at.begin = node.begin;
      at.end = node.end;
      at.lock = node.lock;
      fn(static_cast<const CharAt&>(at));
      ++at.index;
      continue;
    }
    if (node.kind != NodeKind::kRun) continue;
    const Run& run = part.runs[node.index];
    for (uint32_t k = run.first_child; k < run.first_child + run.child_count; ++k) {
      const Child& child = part.children[k];
      at.child = k;
      if (child.kind == ChildKind::kChar) {
        at.c = child.c;
        at.begin = child.begin;
        at.end = child.end;
        at.lock = child.lock;
        fn(static_cast<const CharAt&>(at));
        ++at.index;
        continue;
      }
      if (child.kind != ChildKind::kText) continue;
      const std::string_view text = part.View(child.text_begin, child.text_end - child.text_begin);
      if (text.find('<') != std::string_view::npos) {
        ForEachContentChar(text, [&](char32_t c, size_t from, size_t to) {
          at.c = c;
          at.begin = child.text_begin + static_cast<uint32_t>(from);
          at.end = child.text_begin + static_cast<uint32_t>(to);
          at.lock = TextCharLock(c, child.lock);
          fn(static_cast<const CharAt&>(at));
          ++at.index;
        });
        continue;
      }
      // Text with no markup in it: characters one after another.
      for (size_t pos = 0; pos < text.size();) {
        at.begin = child.text_begin + static_cast<uint32_t>(pos);
        const size_t wanted = next_wanted(at.index);
        if (wanted > at.index) {
          size_t count = 0;
          for (; pos < text.size() && at.index + count < wanted; ++count) SkipTextChar(text, pos);
          at.end = child.text_begin + static_cast<uint32_t>(pos);
          at.lock = child.lock;
          passed(static_cast<const CharAt&>(at), count);
          at.index += count;
          continue;
        }
        at.c = NextTextChar(text, pos);
        at.end = child.text_begin + static_cast<uint32_t>(pos);
        at.lock = TextCharLock(at.c, child.lock);
        fn(static_cast<const CharAt&>(at));
        ++at.index;
      }
    }
  }
}

template <class Fn>
void ForEachChar(const PartModel& part, const Paragraph& paragraph, Fn&& fn) {
  ForEachWantedChar(
      part, paragraph, [](size_t index) { return index; }, fn, [](const CharAt&, size_t) {});
}

}  // namespace sorane::docx
