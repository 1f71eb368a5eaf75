#include "bridge/idml_paragraph_walker.h"

#include <algorithm>

#include "bridge/bridge.h"

namespace sorane::idml {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsWhitespace(std::string_view text) { return std::all_of(text.begin(), text.end(), IsSpace); }

// RubyFlag is an int in the format; "true" is read too.
bool IsRubyFlagOn(std::u32string_view value) {
  if (value == U"true") return true;
  size_t pos = !value.empty() && (value[0] == U'-' || value[0] == U'+') ? 1 : 0;
  if (pos == value.size()) return false;
  bool non_zero = false;
  for (; pos < value.size(); ++pos) {
    if (value[pos] < U'0' || value[pos] > U'9') return false;
    non_zero = non_zero || value[pos] != U'0';
  }
  return non_zero;
}

// What an open element is to the walk.
enum class Role : uint8_t {
  kSearch,     // outside every Story: only Story elements below it matter
  kSkip,       // nothing below it is story text
  kContainer,  // text flows on through it (ParagraphStyleRange, XMLElement, a hyperlink, ...)
  kFlow,       // a text flow of its own: a Story the search found, a table cell, a footnote
  kRange,      // a CharacterStyleRange
  kContent,    // a Content
  kTable,      // one object in the text; only its cells hold text, of their own
  kObject,     // one object in the text; nothing below it is read
  kBreak,      // a <Br/>: the paragraph ends
};

// Where the walk is, as the story's structure sees it.
struct Context {
  uint32_t range_frame = kNone;  // the frame of the character range around
  uint32_t child_frame = kNone;  // the frame of that range's child the walk is in
  bool range_child = false;      // the element is the range's own child
  bool change = false;           // inside a tracked change
};

struct Frame {
  Role role = Role::kSkip;
  Context context;  // what the element was reached with
  Context inner;    // what its children are reached with, unless it is a range
  uint32_t begin = 0, open_end = 0, lead = 0;
  uint32_t record = kNone;      // its Element (a Content, a range's child) or Range, once made
  uint32_t object_run = kNone;  // the run that stands for it, whose end is its end tag's
  uint32_t ws_begin = kNone, ws_end = 0;  // its last child piece, if whitespace-only text
  // A range: where it may be split, and its last entry so far.
  uint32_t inner_begin = 0;
  uint32_t last_run = kNone;
  bool saw_element = false;
  bool splittable = true;
  bool holds_range = false;
  bool leading_properties = false;  // this element is its range's leading Properties
};

class Walker {
 public:
  Walker(StoryModel& story, const IdmlStoryLimits& limits)
      : s_(story), scanner_(story.bytes, ScanLimits(limits)), limits_(limits) {}

  void Walk() {
    if (s_.bytes.size() >= kSelf) Fail("is too large");
    while (true) {
      switch (scanner_.Next()) {
        case XmlPiece::kStartTag:
          Start();
          break;
        case XmlPiece::kEndTag:
          End();
          break;
        case XmlPiece::kText:
        case XmlPiece::kCdata:
        case XmlPiece::kComment:
        case XmlPiece::kProcessingInstruction:
          Leaf();
          break;
        case XmlPiece::kDoctype:
          Fail("declares a document type");
        case XmlPiece::kError:
          Fail(scanner_.error().message);
        case XmlPiece::kEnd:
          Finish();
          return;
      }
    }
  }

 private:
  static XmlScanLimits ScanLimits(const IdmlStoryLimits& limits) {
    XmlScanLimits xml;
    xml.max_depth = limits.max_depth;
    xml.max_elements = limits.max_elements;
    return xml;
  }

  [[noreturn]] static void Fail(const std::string& message) { throw BridgeError(message); }

  static uint32_t At(size_t offset) { return static_cast<uint32_t>(offset); }

  // ---- Elements ----

  void Start() {
    const std::string_view name = scanner_.name();
    Frame frame;
    frame.begin = At(scanner_.begin());
    frame.open_end = At(scanner_.end());
    if (frames_.empty()) {
      frame.role = name == "Story" ? Role::kFlow : Role::kSearch;
    } else {
      Frame& parent = frames_.back();
      if (parent.ws_begin != kNone && parent.ws_end == frame.begin) {
        frame.lead = parent.ws_end - parent.ws_begin;
      }
      parent.ws_begin = kNone;
      if (parent.role == Role::kRange) {
        if (name == "Properties") {
          if (!parent.saw_element) {
            frame.leading_properties = true;
          } else {
            parent.splittable = false;
          }
        }
        parent.saw_element = true;
      }
      Classify(parent, name, frame);
    }
    const bool found_story =
        name == "Story" && (frames_.empty() || frames_.back().role == Role::kSearch);
    frames_.push_back(frame);
    const uint32_t self = static_cast<uint32_t>(frames_.size() - 1);
    Frame& added = frames_.back();
    switch (added.role) {
      case Role::kRange:
        added.inner_begin = added.open_end;
        if (added.context.range_frame != kNone) {
          frames_[added.context.range_frame].holds_range = true;
        }
        break;
      case Role::kObject:
        AddElementRun(self, RunKind::kObject, /*flow=*/false);
        break;
      case Role::kTable:
        AddElementRun(self, RunKind::kObject, /*flow=*/true);
        break;
      case Role::kBreak:
        AddElementRun(self, RunKind::kBreak, /*flow=*/false);
        break;
      case Role::kFlow:
        // A footnote stands in its paragraph as one object, before its own paragraphs.
        if (name == "Footnote") AddElementRun(self, RunKind::kObject, /*flow=*/true);
        flows_.push_back(kNone);
        found_story_ = found_story_ || found_story;
        break;
      default:
        break;
    }
  }

  // Decides the role of a child of `parent`, and what it and its children are reached with.
  void Classify(const Frame& parent, std::string_view name, Frame& frame) const {
    switch (parent.role) {
      case Role::kSearch:
        frame.role = name == "Story" ? Role::kFlow : Role::kSearch;
        return;
      case Role::kSkip:
      case Role::kObject:
      case Role::kBreak:
        frame.role = Role::kSkip;
        return;
      case Role::kTable:
        frame.role = name == "Cell" ? Role::kFlow : Role::kSkip;
        frame.context = frame.inner = {kNone, kNone, false, parent.context.change};
        return;
      case Role::kContent:
        // Inside Content a break ends the paragraph, and any other element is one object.
        frame.role = name == "Br" ? Role::kBreak : Role::kObject;
        frame.context = parent.context;
        return;
      case Role::kRange:
        frame.context = {static_cast<uint32_t>(frames_.size() - 1),
                         static_cast<uint32_t>(frames_.size()), true, parent.context.change};
        break;
      case Role::kContainer:
      case Role::kFlow:
        frame.context = parent.inner;
        break;
    }
    const Context& context = frame.context;
    frame.inner = {context.range_frame, context.child_frame, false, context.change};
    if (name == "CharacterStyleRange") {
      frame.role = Role::kRange;
    } else if (name == "Content") {
      frame.role = Role::kContent;
    } else if (name == "Br") {
      frame.role = Role::kBreak;
    } else if (name == "Table") {
      frame.role = Role::kTable;
    } else if (name == "Footnote") {
      frame.role = Role::kFlow;
      frame.inner = {kNone, kNone, false, context.change};
    } else if (name == "Note" || name == "HiddenText") {
      frame.role = Role::kObject;
    } else if (name == "Story" || name == "ParagraphStyleRange" || name == "XMLElement" ||
               name == "HyperlinkTextSource" || name == "CrossReferenceSource" ||
               name == "Change") {
      frame.role = Role::kContainer;
      frame.inner.change = context.change || name == "Change";
    } else if (name == "Properties" || name == "XMLAttribute" || name == "XMLComment" ||
               name == "XMLInstruction" || name == "HyperlinkTextDestination" ||
               name == "ParagraphDestination" || name == "StoryPreference" ||
               name == "InCopyExportOption") {
      frame.role = Role::kSkip;  // not text, and no place in it
    } else {
      // Any other element inside a range is an object of the text; outside one, nothing.
      frame.role = context.range_frame != kNone ? Role::kObject : Role::kSkip;
    }
  }

  void End() {
    Frame& frame = frames_.back();
    const uint32_t close_begin = At(scanner_.begin());
    const uint32_t end = At(scanner_.end());
    if (frame.object_run != kNone) s_.runs[frame.object_run].end = end;
    if (frame.role == Role::kRange) {
      if (frame.record != kNone) {
        Range& range = s_.ranges[frame.record];
        range.element.close_begin = close_begin;
        range.element.end = end;
        range.inner_begin = frame.inner_begin;
        range.inner_end = close_begin;
        if (frame.ws_begin != kNone && frame.ws_begin >= frame.inner_begin &&
            frame.ws_end == close_begin) {
          range.inner_end = frame.ws_begin;
        }
        range.splittable = frame.splittable && close_begin != end;
        range.nested = range.nested || frame.holds_range;
      }
    } else if (frame.record != kNone) {
      s_.elements[frame.record].close_begin = close_begin;
      s_.elements[frame.record].end = end;
    }
    if (frame.leading_properties) frames_[frames_.size() - 2].inner_begin = end;
    if (frame.role == Role::kFlow) flows_.pop_back();
    frames_.pop_back();
  }

  // ---- Text and the other leaves ----

  void Leaf() {
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    const XmlPiece piece = scanner_.piece();
    const uint32_t begin = At(scanner_.begin());
    const uint32_t end = At(scanner_.end());
    if (piece == XmlPiece::kText && IsWhitespace(scanner_.content())) {
      frame.ws_begin = begin;
      frame.ws_end = end;
    } else {
      frame.ws_begin = kNone;
    }
    if (frame.role != Role::kContent) return;
    const uint32_t self = static_cast<uint32_t>(frames_.size() - 1);
    if (piece == XmlPiece::kText) {
      AddRun(self, self, RunKind::kText, begin, end, /*text=*/true);
    } else if (piece == XmlPiece::kCdata) {
      const uint32_t inside = At(scanner_.content().data() - scanner_.document().data());
      AddRun(self, self, RunKind::kCdata, inside, inside + At(scanner_.content().size()),
             /*text=*/true);
    } else if (piece == XmlPiece::kProcessingInstruction) {
      AddRun(self, self, RunKind::kPi, begin, end, /*text=*/false);
    }
  }

  // ---- Runs, ranges, paragraphs ----

  // The Range of a range's frame, made on its first entry.
  uint32_t RangeOf(uint32_t frame_index) {
    Frame& frame = frames_[frame_index];
    if (frame.record != kNone) return frame.record;
    Range range;
    range.element = {frame.begin, frame.open_end, 0, 0, frame.lead};
    XmlAttributeReader reader(
        std::string_view(s_.bytes).substr(frame.begin, frame.open_end - frame.begin));
    XmlAttribute attribute;
    while (reader.Next(attribute)) {
      const uint32_t value_begin = frame.begin + At(attribute.value_offset);
      if (attribute.name == "RubyFlag") {
        range.ruby = IsRubyFlagOn(DecodeXmlAttribute(attribute.value));
      } else if (attribute.name == "RubyString") {
        range.ruby_string_begin = value_begin;
        range.ruby_string_size = At(attribute.value.size());
      } else if (attribute.name == "RubyType") {
        range.ruby_type_begin = value_begin;
        range.ruby_type_size = At(attribute.value.size());
      }
    }
    range.nested = frame.context.range_frame != kNone;
    range.first_run = At(s_.runs.size());
    s_.ranges.push_back(range);
    return frame.record = At(s_.ranges.size() - 1);
  }

  // The Element of a frame (a Content, a range's child), made when a run first refers to it.
  uint32_t ElementOf(uint32_t frame_index) {
    Frame& frame = frames_[frame_index];
    if (frame.record == kNone) {
      s_.elements.push_back({frame.begin, frame.open_end, 0, 0, frame.lead});
      frame.record = At(s_.elements.size() - 1);
    }
    return frame.record;
  }

  // A run read in the frame `place`: a Content (whose text, CDATA, processing instructions
  // and elements it is), or the element `self` that the run stands for.
  void AddRun(uint32_t place, uint32_t self, RunKind kind, uint32_t begin, uint32_t end, bool text,
              uint8_t flags = 0) {
    const Frame& at = frames_[place];
    const Context& context = at.context;
    Run run;
    run.begin = begin;
    run.end = end;
    run.kind = kind;
    run.flags = flags;
    if (context.change) run.flags |= kInChange;
    if (context.range_frame != kNone) {
      run.range = RangeOf(context.range_frame);
      const bool in_content = at.role == Role::kContent;
      run.child =
          !in_content && context.child_frame == self ? kSelf : ElementOf(context.child_frame);
      if (in_content && context.range_child) run.content = ElementOf(place);
    }
    Append(run, context.range_frame, text);
  }

  // The element of frame `self` stands in the text as one object or break; its run's end is
  // set at its end tag.
  void AddElementRun(uint32_t self, RunKind kind, bool flow) {
    const Frame& frame = frames_[self];
    const uint32_t place = frames_[self - 1].role == Role::kContent ? self - 1 : self;
    if (kind == RunKind::kBreak && frames_[place].context.range_frame == kNone) {
      flows_.back() = kNone;  // a break outside any range ends the paragraph, and that is all
      return;
    }
    AddRun(place, self, kind, frame.begin, frame.open_end, /*text=*/false, flow ? kFlow : 0);
    frames_[self].object_run = At(s_.runs.size() - 1);
  }

  // Appends `run` as its range's next entry and, unless it is a break, as its paragraph's next
  // characters; an object or processing instruction right after one of its kind in the same
  // place joins that run instead.
  void Append(Run run, uint32_t range_frame, bool text) {
    if (run.kind != RunKind::kBreak) {
      uint32_t& open = flows_.back();
      if (open == kNone) {
        open = At(paragraphs_.size());
        paragraphs_.push_back({At(s_.runs.size()), kNone});
        has_text_.push_back(false);
      }
      Paragraph& paragraph = paragraphs_[open];
      if (Joins(paragraph, run)) {
        Run& previous = s_.runs.back();
        ++previous.count;
        previous.end = run.end;
        return;
      }
      paragraph.last_run = At(s_.runs.size());
      if (text && !has_text_[open]) {
        has_text_[open] = true;
        if (++text_paragraphs_ > limits_.max_paragraphs) {
          Fail("has more than " + std::to_string(limits_.max_paragraphs) + " paragraphs (byte " +
               std::to_string(run.begin) + ")");
        }
      }
    }
    if (range_frame != kNone) {
      Frame& range = frames_[range_frame];
      if (range.last_run != kNone) {
        const Run& previous = s_.runs[range.last_run];
        if (run.child != kSelf && previous.child == run.child &&
            !(previous.content != kNone && previous.content == run.content)) {
          run.flags |= kJoined;
        }
      }
      range.last_run = At(s_.runs.size());
    }
    s_.runs.push_back(run);
    if (run.kind == RunKind::kBreak) flows_.back() = kNone;
  }

  // Whether `run` is an object or processing instruction right after one of its kind, in the
  // same place of the same paragraph: no ruby can begin or end between them.
  bool Joins(const Paragraph& paragraph, const Run& run) const {
    if (run.kind != RunKind::kObject && run.kind != RunKind::kPi) return false;
    if (paragraph.last_run == kNone || paragraph.last_run + 1 != s_.runs.size()) return false;
    const Run& previous = s_.runs.back();
    return previous.kind == run.kind && ((previous.flags | run.flags) & kFlow) == 0 &&
           previous.flags == run.flags && previous.range == run.range &&
           previous.child == run.child && previous.content == run.content &&
           previous.count < UINT16_MAX;
  }

  void Finish() {
    if (!found_story_) Fail("holds no Story element");
    std::vector<Paragraph> kept;
    kept.reserve(text_paragraphs_);
    for (size_t p = 0; p < paragraphs_.size(); ++p) {
      if (has_text_[p]) kept.push_back(paragraphs_[p]);
    }
    s_.paragraphs = std::move(kept);
  }

  StoryModel& s_;
  XmlScanner scanner_;
  const IdmlStoryLimits& limits_;
  std::vector<Frame> frames_;
  std::vector<uint32_t> flows_;  // per open text flow: its open paragraph, or kNone
  std::vector<Paragraph> paragraphs_;
  std::vector<bool> has_text_;
  size_t text_paragraphs_ = 0;
  bool found_story_ = false;
};

}  // namespace

StoryModel WalkStory(std::string bytes, const IdmlStoryLimits& limits) {
  StoryModel story;
  story.bytes = std::move(bytes);
  Walker(story, limits).Walk();
  return story;
}

}  // namespace sorane::idml
