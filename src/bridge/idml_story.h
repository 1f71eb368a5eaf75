// One story of an IDML package: its paragraphs as selection items, the ruby they carry, and
// new ruby set by splitting character ranges, written back without re-serialising the story.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ruby_hand_over.h"

namespace sorane {

// The character that stands in an item's text for a processing instruction inside `Content`
// (`<?ACE 4?>`, a footnote's number) and for a table, footnote, note or anchored object in
// the text. It never carries ruby.
inline constexpr char32_t kIdmlObjectChar = U'\uFFFC';

// A ruby already in a paragraph, over its characters [begin, end).
struct IdmlRuby {
  size_t begin = 0;
  size_t end = 0;
  std::u32string reading;
  bool operator==(const IdmlRuby&) const = default;
};

// A new ruby that was not set, and why ("crosses a hyperlink", ...).
struct IdmlSkip {
  size_t begin = 0;  // characters [begin, end) of the paragraph
  size_t end = 0;
  std::string reason;
};

// Holds the story's bytes as read and the changes made since; nothing is re-serialised.
//
// Paragraphs: a paragraph ends at `<Br/>` or where the story ends; the text of a table cell
// or a footnote makes paragraphs of its own, which come after the paragraph holding the
// table or footnote (ordered by where each paragraph begins). A paragraph's text is its
// `Content` text. A processing instruction inside `Content`, a table, footnote, note or
// other object in the text counts as one kIdmlObjectChar; text inside a note or hidden text is
// left out, and so is XML that is not story text (`Properties`, `XMLAttribute`, ...).
// Paragraphs without any `Content` text are not items.
//
// Ruby lives on `CharacterStyleRange` elements: a range whose RubyFlag is "true" or a
// non-zero number carries one ruby over its text in each paragraph, read from RubyString.
// SetRuby gives each new ruby a range of its own, split from the range it lies in with every
// attribute and the `Properties` child copied, and sets RubyFlag="1", RubyType
// ("GroupRuby" for kind 'g', "PerCharacterRuby" for 'm') and RubyString. A ruby replaced in
// part keeps RubyFlag="0" on what is left of it. A base that crosses two character ranges,
// a hyperlink, an XML element or a tracked change, or holds a tab, a forced line break, a
// processing instruction or an object, or lies in a tracked change, is not set: SetRuby
// reports it instead and never bends the structure to force it.
class IdmlStory {
 public:
  // Reads a story file (UTF-8 XML). Throws BridgeError, saying where, when it is not UTF-8,
  // not well-formed XML, declares a document type or holds no `Story` element.
  explicit IdmlStory(std::string bytes);

  size_t paragraph_count() const { return paragraphs_.size(); }
  const std::u32string& text(size_t paragraph) const { return paragraphs_[paragraph].text; }
  // The rubies of a paragraph as it stands now (set ones included), in text order.
  std::vector<IdmlRuby> Rubies(size_t paragraph) const;

  // Sets new rubies on a paragraph. `rubies` are checked hand-over rubies (inside the
  // paragraph, not overlapping each other); those with an empty reading set nothing.
  // `overwrite` replaces every ruby a new one shares a character with; otherwise the old ruby
  // stays and the new one is dropped. A new ruby equal to the one already there changes
  // nothing. Returns the rubies that could not be set, with their reasons.
  std::vector<IdmlSkip> SetRuby(size_t paragraph, const std::vector<NewRuby>& rubies,
                                bool overwrite);

  // True when some SetRuby changed the story.
  bool changed() const;
  // The story with its changes: the bytes read, byte for byte, but for the split ranges.
  std::string Render() const;
  // The bytes read.
  const std::string& bytes() const { return bytes_; }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  // An XML node and where it lies in the bytes.
  struct Node {
    enum class Kind : uint8_t { kElement, kText, kPi, kComment, kCdata };
    Kind kind = Kind::kElement;
    uint32_t parent = kNone;
    uint32_t begin = 0, end = 0;  // the whole node, end tag included
    uint32_t open_end = 0;        // element: just past its start tag
    uint32_t close_begin = 0;     // element: its end tag ("</"), or `end` for "<x/>"
    uint32_t name_begin = 0, name_size = 0;
    uint32_t position = 0;  // among the parent's children
    std::vector<uint32_t> children;
  };
  // Why a character never carries ruby.
  enum class Lock : uint8_t { kNone, kSpecial, kObject, kChange, kNoRange };
  // One character or break of a character range, in text order.
  struct Entry {
    uint32_t child = kNone;    // the range's child node that holds it
    uint32_t content = kNone;  // the `Content` child it lies directly in, if any
    uint32_t begin = 0, end = 0;
  };
  // A CharacterStyleRange with text.
  struct Range {
    uint32_t node = kNone;
    std::vector<Entry> entries;
    bool ruby = false;  // RubyFlag on
    std::u32string ruby_string;
    std::string ruby_type;
    bool splittable = true;
    uint32_t inner_begin = 0, inner_end = 0;  // between `Properties` and the closing space
    // Per entry: 0 as read, 1 ruby removed, n >= 2 the ruby set_rubies_[n - 2]; empty while
    // the range is as read.
    std::vector<uint32_t> modes;
  };
  struct Char {
    uint32_t range = kNone;
    uint32_t entry = 0;
    Lock lock = Lock::kNone;
  };
  struct Paragraph {
    std::u32string text;
    std::vector<Char> chars;
  };
  class Scanner;
  class Walker;
  struct OldRuby;

  static bool Changed(const Range& range);
  std::vector<OldRuby> OldRubies(size_t paragraph) const;
  std::string Settable(const Paragraph& paragraph, size_t begin, size_t end) const;

  std::string_view Name(uint32_t node) const;
  std::string CutReason(const Range& range, size_t entry) const;
  size_t CutOffset(const Range& range, size_t entry, uint32_t* content) const;
  std::string StartTag(const Range& range, uint32_t mode) const;
  std::string_view LeadingSpace(uint32_t node) const;
  void AppendRaw(std::string& out, size_t from, size_t to) const;
  void AppendRange(std::string& out, const Range& range) const;

  std::string bytes_;
  std::vector<Node> nodes_;
  std::vector<Range> ranges_;
  std::vector<Paragraph> paragraphs_;
  // Readings and kinds of the rubies set, by mode number (see Range::modes).
  std::vector<std::pair<std::u32string, char>> set_rubies_;
};

}  // namespace sorane
