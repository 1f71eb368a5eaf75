// One story of an IDML package: its paragraphs as selection items, the ruby they carry, and
// new ruby set by splitting character ranges, written back without re-serialising the story.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bridge/ruby_hand_over.h"

namespace sorane {

namespace idml {
struct StoryModel;
}

// The character that stands in an item's text for a processing instruction inside `Content`
// (`<?ACE 4?>`, a footnote's number) and for a table, footnote, note or anchored object in
// the text. It never carries ruby.
inline constexpr char32_t kIdmlObjectChar = U'\uFFFC';

// Bounds on one story.
struct IdmlStoryLimits {
  size_t max_paragraphs = 1'000'000;
  size_t max_elements = 10'000'000;
  size_t max_depth = 1000;  // elements inside each other
};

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

// Holds the story's bytes as read, the places of its paragraphs and ranges in them, and the
// changes made since; nothing is copied out of the bytes or re-serialised. Memory is the bytes
// and a few dozen bytes per text node, range and paragraph; every call takes time linear in
// what it reads.
//
// Paragraphs (see idml_paragraph_walker.h): a paragraph ends at `<Br/>` or where its text
// flow ends; table cells and footnotes are flows of their own. A paragraph's text is its
// `Content` text, objects and processing instructions in it one kIdmlObjectChar each.
//
// Ruby lives on `CharacterStyleRange` elements: a range whose RubyFlag is "true" or a
// non-zero number carries one ruby over its text in each paragraph, read from RubyString.
// SetRuby gives each new ruby a range of its own, split from the range it lies in with every
// attribute and the `Properties` child copied, and sets RubyFlag="1", RubyType ("GroupRuby" or
// "PerCharacterRuby") and RubyString. A ruby replaced in part keeps RubyFlag="0" on what is
// left of it. A base that crosses two character ranges, a hyperlink, an XML element or a
// tracked change, or holds a tab, a forced line break, a processing instruction or an object,
// or lies in a tracked change or in character ranges inside each other, is not set: SetRuby
// reports it instead and never bends the structure to force it.
class IdmlStory {
 public:
  // Reads a story file (UTF-8 XML). Throws BridgeError, saying where, when it is not UTF-8,
  // not well-formed XML, declares a document type, holds no `Story` element or is over the
  // limits.
  explicit IdmlStory(std::string bytes, const IdmlStoryLimits& limits = {});
  ~IdmlStory();
  IdmlStory(IdmlStory&&) noexcept;
  IdmlStory& operator=(IdmlStory&&) noexcept;

  size_t paragraph_count() const;
  // A paragraph's text, UTF-8.
  std::string Text(size_t paragraph) const;
  // Its length in characters.
  size_t Length(size_t paragraph) const;
  // The rubies of a paragraph as it stands now (set ones included), in text order.
  std::vector<IdmlRuby> Rubies(size_t paragraph) const;

  // Sets new rubies on a paragraph. `rubies` are checked hand-over rubies (inside the
  // paragraph, not overlapping each other); those with an empty reading set nothing.
  // `overwrite` replaces every ruby a new one shares a character with; otherwise the old ruby
  // stays and the new one is dropped. A new ruby equal to the one already there changes
  // nothing. Returns the rubies that could not be set, with their reasons, in text order.
  std::vector<IdmlSkip> SetRuby(size_t paragraph, const std::vector<NewRuby>& rubies,
                                bool overwrite);

  // True when some SetRuby changed the story.
  bool changed() const;
  // How many times SetRuby has changed the story: a story whose count is the same as when it
  // was last written needs no writing again.
  uint64_t version() const { return version_; }
  // The story with its changes: the bytes read, byte for byte, but for the split ranges.
  std::string Render() const;
  // The bytes read.
  const std::string& bytes() const;

 private:
  std::unique_ptr<idml::StoryModel> model_;
  uint64_t version_ = 0;
};

}  // namespace sorane
