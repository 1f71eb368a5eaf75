// The pieces of one IDML story as read: what the paragraph walker finds in the story's bytes,
// what IdmlStory reads its items and ruby from, and what the range splicer writes back. Every
// piece is a place in the bytes, never a copy of them, and there is nothing per character:
// the characters of a run are decoded from its bytes when they are asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/idml_story.h"
#include "bridge/ruby_spans.h"
#include "bridge/xml_scanner.h"

namespace sorane::idml {

inline constexpr uint32_t kNone = UINT32_MAX;
// Run::child of an object or break that is itself its range's child.
inline constexpr uint32_t kSelf = UINT32_MAX - 1;

// Why a character never carries ruby.
enum class Lock : uint8_t { kNone, kSpecial, kObject, kChange, kNoRange };

enum class RunKind : uint8_t {
  kText,    // Content text, as written: its characters decoded; controls and breaks are special
  kCdata,   // the inside of a CDATA section in Content: characters, all special
  kPi,      // processing instructions in Content: one kIdmlObjectChar each, special
  kObject,  // tables, footnotes, notes, anchored objects, other elements: one kIdmlObjectChar each
  kBreak,   // a <Br/>: no character; it ends its paragraph
};

// Run::flags.
inline constexpr uint8_t kInChange = 1;  // inside a tracked change
inline constexpr uint8_t kFlow = 2;      // a table or footnote, with paragraphs of its own inside
// The range's entry before this run has the same child and shares no Content with it, so the
// range cannot be cut between them.
inline constexpr uint8_t kJoined = 4;

// An element a run refers to: a Content, or a character range's child.
struct Element {
  uint32_t begin = 0, open_end = 0;   // its start tag
  uint32_t close_begin = 0, end = 0;  // its end tag ("</"), or both `end` for "<x/>"
  uint32_t lead = 0;                  // bytes of whitespace-only text right before it
};

// A stretch of one paragraph's characters (or a break) from one place: one text node, one
// CDATA section, one processing instruction or element, or several of those one after another.
// Runs are in the order of the bytes. A character range's entries (its characters and breaks)
// are its runs.
struct Run {
  uint32_t begin = 0, end = 0;  // the bytes read: a text, a CDATA's inside, the elements
  uint32_t range = kNone;       // the character range it belongs to, or kNone
  uint32_t child = kNone;       // the range's child element (Element index) holding it, or kSelf
  uint32_t content = kNone;     // the Content it lies in as the range's own child, or kNone
  uint16_t count = 1;           // kPi, kObject: how many one after another
  RunKind kind = RunKind::kText;
  uint8_t flags = 0;
};

// A CharacterStyleRange that has entries.
struct Range {
  Element element;
  uint32_t inner_begin = 0, inner_end = 0;  // between its Properties and its closing whitespace
  uint32_t first_run = kNone;
  uint32_t ruby_string_begin = 0, ruby_string_size = 0;  // RubyString as written
  uint32_t ruby_type_begin = 0, ruby_type_size = 0;      // RubyType as written
  uint32_t marks = kNone;  // index into StoryModel::marks once changed
  bool ruby = false;       // RubyFlag on
  bool splittable = true;
  bool nested = false;  // inside another character range, or holding one
};

// A paragraph with text: its runs are those from `first_run` to `last_run`, less what lies
// inside its tables and footnotes (kFlow runs), which are paragraphs of their own.
struct Paragraph {
  uint32_t first_run = 0, last_run = 0;
};

// A change to a range: its characters whose bytes lie in [begin, end) take `mode`: 1 no ruby
// (RubyFlag="0"), n >= 2 the ruby StoryModel::set_rubies[n - 2].
struct Mark {
  uint32_t begin = 0, end = 0;
  uint32_t mode = 0;
};

struct StoryModel {
  std::string bytes;
  std::vector<Element> elements;
  std::vector<Run> runs;
  std::vector<Range> ranges;
  std::vector<Paragraph> paragraphs;
  // The changes, per changed range (Range::marks), each list in the order of the bytes.
  std::vector<std::vector<Mark>> marks;
  std::vector<std::pair<std::u32string, RubyKind>> set_rubies;

  std::string_view View(uint32_t begin, uint32_t size) const {
    return std::string_view(bytes).substr(begin, size);
  }
};

// One character of a paragraph, as ForEachChar hands it out.
struct CharAt {
  size_t index = 0;  // in the paragraph's text
  char32_t c = 0;
  uint32_t run = 0;
  uint32_t begin = 0, end = 0;  // its bytes (an object in a run of several: the run's)
  Lock lock = Lock::kNone;
  bool first_in_run = false, last_in_run = false;
};

// True for the characters of Content text that never take ruby: controls (tabs among them) and
// the line and paragraph separators.
inline bool IsSpecialChar(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == U'\u2028' || c == U'\u2029';
}

// The first run past the inside of the kFlow run `flow` (runs.size() when there is none).
uint32_t RunAfterFlow(const StoryModel& story, uint32_t flow);

// Calls `fn(const CharAt&)` for each character of `paragraph`, in order.
template <class Fn>
void ForEachChar(const StoryModel& story, const Paragraph& paragraph, Fn&& fn);

// The bytes the paragraph's runs are read from: at least as many as its text takes in UTF-8.
size_t SpanBytes(const StoryModel& story, const Paragraph& paragraph);

// The range's entry after run `run` (of that range), or kNone when `run` is its last.
uint32_t NextEntry(const StoryModel& story, uint32_t run);

// Why the range of run `run` cannot be cut right before it (`run`'s child is an element the cut
// would cross: "crosses a hyperlink"), or empty when it can.
std::string CutBeforeRun(const StoryModel& story, uint32_t run);
// Why it cannot be cut between two characters inside run `run`, or empty.
std::string CutInsideRun(const StoryModel& story, uint32_t run);

// ---- Inline definitions ----

template <class Fn>
void ForEachChar(const StoryModel& story, const Paragraph& paragraph, Fn&& fn) {
  CharAt at;
  uint32_t r = paragraph.first_run;
  while (r <= paragraph.last_run) {
    const Run& run = story.runs[r];
    at.run = r;
    const Lock base = (run.flags & kInChange) != 0 ? Lock::kChange
                      : run.range == kNone         ? Lock::kNoRange
                                                   : Lock::kNone;
    if (run.kind == RunKind::kText || run.kind == RunKind::kCdata) {
      const std::string_view text = story.View(run.begin, run.end - run.begin);
      const bool cdata = run.kind == RunKind::kCdata;
      bool first = true;
      ForEachXmlTextChar(text, !cdata, [&](char32_t c, size_t from, size_t to) {
        at.c = c;
        at.begin = run.begin + static_cast<uint32_t>(from);
        at.end = run.begin + static_cast<uint32_t>(to);
        at.lock = cdata || IsSpecialChar(c) ? Lock::kSpecial : base;
        at.first_in_run = first;
        at.last_in_run = to == text.size();
        first = false;
        fn(static_cast<const CharAt&>(at));
        ++at.index;
      });
    } else if (run.kind != RunKind::kBreak) {
      at.c = kIdmlObjectChar;
      at.begin = run.begin;
      at.end = run.end;
      at.lock = run.kind == RunKind::kPi ? Lock::kSpecial : Lock::kObject;
      for (uint16_t k = 0; k < run.count; ++k) {
        at.first_in_run = k == 0;
        at.last_in_run = k + 1 == run.count;
        fn(static_cast<const CharAt&>(at));
        ++at.index;
      }
    }
    r = (run.flags & kFlow) != 0 ? RunAfterFlow(story, r) : r + 1;
  }
}

}  // namespace sorane::idml
