#include "bridge/odt_part.h"

#include <algorithm>
#include <optional>

#include "bridge/odt_part_splicer.h"
#include "reading/text.h"

namespace sorane {

using odt::CharAt;
using odt::Container;
using odt::ContainerKind;
using odt::kNone;
using odt::Lock;
using odt::NewRubyPlace;
using odt::Paragraph;
using odt::PartModel;

namespace {

// The old ruby (index into old_rubies) whose base holds the text of `container`, or kNone.
uint32_t OldRubyOf(const PartModel& part, uint32_t container) {
  const uint32_t ruby = part.containers[container].ruby;
  return ruby == kNone ? kNone : part.containers[ruby].old_ruby;
}

// An old ruby as the paragraph has it now: over its characters [begin, end).
struct OldRange {
  size_t begin = 0, end = 0;
  uint32_t old = 0;
};

// Extends the old rubies read so far with the character `at`.
void NoteOldRuby(const PartModel& part, const CharAt& at, uint32_t& previous,
                 std::vector<OldRange>& ranges) {
  uint32_t old = OldRubyOf(part, at.container);
  if (old != kNone && part.removed[old]) old = kNone;
  if (old != kNone && old == previous) {
    ranges.back().end = at.index + 1;
  } else if (old != kNone) {
    ranges.push_back({at.index, at.index + 1, old});
  }
  previous = old;
}

// What a SetRuby reads of a paragraph, in one walk: the ruby it has, and of its characters only
// those the new rubies need (their own, and the one right before and after each) and the places
// inside one, so that a long paragraph costs what its bases cost, not what it holds.
class Reading {
 public:
  // `wanted`: the new rubies' characters [begin, end), in order, none overlapping.
  Reading(const PartModel& part, const Paragraph& paragraph,
          const std::vector<std::pair<size_t, size_t>>& wanted) {
    size_t next = 0;    // the first wanted range that does not end before here
    size_t inside = 0;  // the first wanted range a place could lie inside of
    uint32_t previous = kNone;
    odt::ForEachChar(
        part, paragraph,
        [&](const CharAt& at) {
          NoteOldRuby(part, at, previous, old_);
          // A range's characters, and one more on either side.
          while (next < wanted.size() && wanted[next].second < at.index) ++next;
          if (next < wanted.size() && wanted[next].first <= at.index + 1) chars_.push_back(at);
          ++length_;
        },
        [&](size_t index, Lock lock) {
          while (inside < wanted.size() && wanted[inside].second <= index) ++inside;
          if (inside < wanted.size() && wanted[inside].first < index) {
            places_.emplace_back(index, lock);
          }
        });
  }

  size_t length() const { return length_; }
  const std::vector<OldRange>& old() const { return old_; }
  // The places inside a wanted range (before the character of that index), in order.
  const std::vector<std::pair<size_t, Lock>>& places() const { return places_; }
  // Character `index`, which must be in a wanted range or right beside one.
  const CharAt& operator[](size_t index) const {
    if (last_ + 1 < chars_.size() && chars_[last_ + 1].index == index) return chars_[++last_];
    last_ = static_cast<size_t>(
        std::partition_point(chars_.begin(), chars_.end(),
                             [&](const CharAt& at) { return at.index < index; }) -
        chars_.begin());
    return chars_[last_];
  }

 private:
  size_t length_ = 0;
  std::vector<OldRange> old_;
  std::vector<CharAt> chars_;
  std::vector<std::pair<size_t, Lock>> places_;
  mutable size_t last_ = 0;
};

const char* LockReason(Lock lock) {
  switch (lock) {
    case Lock::kSpecial:
      return "holds a space, a tab or a line break of its own (text:s, text:tab, "
             "text:line-break)";
    case Lock::kField:
      return "lies in a field";
    case Lock::kNote:
      return "holds a note";
    case Lock::kComment:
      return "holds a comment";
    case Lock::kFrame:
      return "holds a frame or a drawing";
    case Lock::kChange:
      return "crosses a tracked change";
    case Lock::kMark:
      return "holds a bookmark, a reference mark or an index mark";
    case Lock::kUnknown:
      return "holds an element this tool does not know";
    case Lock::kNone:
      break;
  }
  return "";
}

// A ruby as the paragraph has it now: an old one (by index) or one set by this tool.
struct Current {
  size_t begin = 0, end = 0;
  std::u32string_view reading;
  uint32_t old = kNone;      // index into old_rubies, or kNone
  size_t placed = SIZE_MAX;  // index into the paragraph's placed rubies, or SIZE_MAX
};

std::vector<Current> CurrentRubies(const PartModel& part, uint32_t paragraph,
                                   const std::vector<OldRange>& old) {
  std::vector<Current> current;
  for (const OldRange& range : old) {
    current.push_back(
        {range.begin, range.end, part.old_rubies[range.old].reading, range.old, SIZE_MAX});
  }
  const std::vector<NewRubyPlace>& placed = part.placed[paragraph];
  for (size_t k = 0; k < placed.size(); ++k) {
    current.push_back({placed[k].begin, placed[k].end, part.ReadingOf(placed[k]), kNone, k});
  }
  std::sort(current.begin(), current.end(),
            [](const Current& a, const Current& b) { return a.begin < b.begin; });
  return current;
}

// Works out where a new ruby over the characters [begin, end) goes, or why it cannot go
// anywhere. `gone` says which old rubies are taken out (those it replaces among them).
class Placer {
 public:
  Placer(const PartModel& part, const Reading& chars, const std::vector<bool>& gone)
      : s_(part), chars_(chars), gone_(gone) {}

  // Fills in where the ruby goes; `cut_at_begin` and `cut_at_end` get the spans it cuts at each
  // edge, outermost first.
  std::optional<std::string> Place(size_t begin, size_t end, NewRubyPlace& place,
                                   std::vector<uint32_t>& cut_at_begin,
                                   std::vector<uint32_t>& cut_at_end) const {
    // Most bases lie in one element: the ruby goes right there, nothing cut.
    const uint32_t first = chars_[begin].container;
    if (first == chars_[end - 1].container && !Gone(first)) {
      if (std::optional<std::string> why = Level(first)) return why;
      place.level = first;
      place.at_begin = chars_[begin].begin;
      place.at_end = chars_[end - 1].end;
      if (std::optional<std::string> why = Edges(begin, end, first)) return why;
      return Styles(begin, end, first);
    }
    const std::vector<uint32_t> raw_begin = Ancestors(chars_[begin].container);
    const std::vector<uint32_t> raw_end = Ancestors(chars_[end - 1].container);
    const std::vector<uint32_t> kept_begin = Kept(raw_begin);
    const std::vector<uint32_t> kept_end = Kept(raw_end);
    // Both lists end at the paragraph: the deepest container holding both edges is where
    // they meet, counting from there.
    size_t b = kept_begin.size(), e = kept_end.size();
    while (b > 0 && e > 0 && kept_begin[b - 1] == kept_end[e - 1]) {
      --b;
      --e;
    }
    const uint32_t level = kept_begin[b];
    if (std::optional<std::string> why = Level(level)) return why;
    place.level = level;
    place.at_begin = chars_[begin].begin;
    place.at_end = chars_[end - 1].end;
    // An edge right at the start (end) of what a span holds moves out of the span, so that the
    // span lies whole in the ruby rather than being cut around nothing.
    const auto hoist = [&](const std::vector<uint32_t>& raw, bool at_start, uint32_t& at) {
      for (const uint32_t c : raw) {
        if (c == level) break;
        const Container& k = s_.containers[c];
        if (Gone(c)) {
          if (k.kind != ContainerKind::kRubyBase) continue;
          if (at != (at_start ? k.open_end : k.close_begin)) break;
          at = at_start ? s_.containers[k.ruby].begin : s_.containers[k.ruby].end;
          continue;
        }
        if (k.kind != ContainerKind::kSpan || at != (at_start ? k.open_end : k.close_begin)) break;
        at = at_start ? k.begin : k.end;
      }
    };
    hoist(raw_begin, true, place.at_begin);
    hoist(raw_end, false, place.at_end);
    if (std::optional<std::string> why = Cuts(kept_begin, b, place.at_begin, true, cut_at_begin)) {
      return why;
    }
    if (std::optional<std::string> why = Cuts(kept_end, e, place.at_end, false, cut_at_end)) {
      return why;
    }
    if (std::optional<std::string> why = Edges(begin, end, level)) return why;
    return Styles(begin, end, level);
  }

 private:
  // Why a ruby cannot go inside `level`, or nothing when it can.
  std::optional<std::string> Level(uint32_t level) const {
    switch (s_.containers[level].kind) {
      case ContainerKind::kField:
        return std::string("lies in a field");
      case ContainerKind::kRuby:
      case ContainerKind::kRubyBase:
        return std::string("lies in a ruby");
      default:
        return std::nullopt;
    }
  }

  // The containers holding `container` and itself, innermost first, up to its paragraph.
  std::vector<uint32_t> Ancestors(uint32_t container) const {
    std::vector<uint32_t> out;
    for (uint32_t c = container; c != kNone; c = s_.containers[c].parent) out.push_back(c);
    return out;
  }

  bool Gone(uint32_t c) const {
    const Container& k = s_.containers[c];
    if (k.kind == ContainerKind::kRuby) return gone_[k.old_ruby];
    if (k.kind == ContainerKind::kRubyBase) return gone_[s_.containers[k.ruby].old_ruby];
    return false;
  }

  std::vector<uint32_t> Kept(const std::vector<uint32_t>& raw) const {
    std::vector<uint32_t> out;
    for (const uint32_t c : raw) {
      if (!Gone(c)) out.push_back(c);
    }
    return out;
  }

  // Whether the text of `container` lies in `outer`.
  bool Inside(uint32_t container, uint32_t outer) const {
    for (uint32_t c = container; c != kNone; c = s_.containers[c].parent) {
      if (c == outer) return true;
    }
    return false;
  }

  // Why a base inside a hyperlink or a text:meta cannot begin or end where that element does:
  // LibreOffice saves such a ruby as XML whose elements do not nest, and so a document it
  // cannot open again.
  std::optional<std::string> Edges(size_t begin, size_t end, uint32_t level) const {
    for (uint32_t c = level; c != kNone; c = s_.containers[c].parent) {
      const ContainerKind kind = s_.containers[c].kind;
      if (kind != ContainerKind::kLink && kind != ContainerKind::kMeta) continue;
      const bool first = begin == 0 || !Inside(chars_[begin - 1].container, c);
      const bool last = end == chars_.length() || !Inside(chars_[end].container, c);
      if (!first && !last) continue;
      return std::string(kind == ContainerKind::kLink
                             ? "begins or ends where a hyperlink does"
                             : "begins or ends where a text:meta element does");
    }
    return std::nullopt;
  }

  // The styles the spans between `container` and `level` give its text: their text:style-name
  // and text:class-names as written.
  std::string StyleOf(uint32_t container, uint32_t level) const {
    std::string style;
    for (uint32_t c = container; c != level && c != kNone; c = s_.containers[c].parent) {
      const Container& k = s_.containers[c];
      if (k.kind != ContainerKind::kSpan) continue;
      XmlAttributeReader reader(s_.View(k.begin, k.open_end));
      XmlAttribute attribute;
      bool any = false;
      while (reader.Next(attribute)) {
        const std::string_view name = attribute.name.substr(attribute.name.find(':') + 1);
        if (name != "style-name" && name != "class-names") continue;
        style.append(attribute.name).append("=").append(attribute.value).append("\n");
        any = true;
      }
      // A span of no style gives its text none.
      if (any) style += '/';
    }
    return style;
  }

  // Why the base cannot take one ruby when its text lies in spans of different styles: Word's
  // format holds such a base as runs of their own, and LibreOffice reads only the first one back
  // as the base, so that the ruby would stand over part of it.
  std::optional<std::string> Styles(size_t begin, size_t end, uint32_t level) const {
    const std::string first = StyleOf(chars_[begin].container, level);
    uint32_t last = chars_[begin].container;
    for (size_t k = begin + 1; k < end; ++k) {
      if (chars_[k].container == last) continue;
      last = chars_[k].container;
      if (StyleOf(last, level) != first) return std::string("holds text of different styles");
    }
    return std::nullopt;
  }

  // The spans among `kept[0, below)` (innermost first) that the edge at `at` lies inside and
  // so cuts, outermost first; why not, when one of them is no span.
  std::optional<std::string> Cuts(const std::vector<uint32_t>& kept, size_t below, uint32_t at,
                                  bool at_start, std::vector<uint32_t>& cuts) const {
    cuts.clear();
    for (size_t k = below; k-- > 0;) {
      const Container& c = s_.containers[kept[k]];
      // An edge moved out of this container does not cut it.
      if (at_start ? at <= c.begin : at >= c.end) continue;
      switch (c.kind) {
        case ContainerKind::kSpan:
          cuts.push_back(kept[k]);
          break;
        case ContainerKind::kLink:
          return std::string("crosses a hyperlink");
        case ContainerKind::kMeta:
          return std::string("crosses a text:meta element");
        case ContainerKind::kField:
          return std::string("lies in a field");
        default:
          return std::string("crosses a ruby");
      }
    }
    return std::nullopt;
  }

  const PartModel& s_;
  const Reading& chars_;
  const std::vector<bool>& gone_;
};

// Sets `rubies` on the paragraph (see OdtPart::SetRuby); true when it changed, the rubies not
// set in `skipped`.
bool SetRubyOn(PartModel& part, uint32_t paragraph, const std::vector<NewRuby>& rubies,
               bool overwrite, std::vector<OdtSkip>& skipped);

}  // namespace

OdtPart::OdtPart(std::string bytes, odt::PartKind kind, const odt::PartLimits& limits)
    : model_(std::make_unique<PartModel>(odt::WalkPart(std::move(bytes), kind, limits))) {}

OdtPart::~OdtPart() = default;
OdtPart::OdtPart(OdtPart&&) noexcept = default;
OdtPart& OdtPart::operator=(OdtPart&&) noexcept = default;

std::vector<uint32_t> OdtPart::Items(odt::ParagraphGroup group) const {
  std::vector<uint32_t> items;
  for (uint32_t p = 0; p < model_->paragraphs.size(); ++p) {
    const Paragraph& paragraph = model_->paragraphs[p];
    if (paragraph.group != group) continue;
    bool any = false;
    odt::ForEachChar(
        *model_, paragraph, [&](const CharAt&) { any = true; }, [](size_t, Lock) {});
    if (any) items.push_back(p);
  }
  return items;
}

std::string OdtPart::Text(uint32_t paragraph) const {
  std::string text;
  odt::ForEachChar(
      *model_, model_->paragraphs[paragraph], [&](const CharAt& at) { AppendUtf8(at.c, text); },
      [](size_t, Lock) {});
  return text;
}

size_t OdtPart::Length(uint32_t paragraph) const {
  size_t length = 0;
  odt::ForEachChar(
      *model_, model_->paragraphs[paragraph], [&](const CharAt&) { ++length; },
      [](size_t, Lock) {});
  return length;
}

NotatedLine OdtPart::Rubies(uint32_t paragraph) const {
  NotatedLine line;
  std::vector<OldRange> old;
  uint32_t previous = kNone;
  odt::ForEachChar(
      *model_, model_->paragraphs[paragraph],
      [&](const CharAt& at) {
        line.text.push_back(at.c);
        NoteOldRuby(*model_, at, previous, old);
      },
      [](size_t, Lock) {});
  for (const Current& ruby : CurrentRubies(*model_, paragraph, old)) {
    line.rubies.push_back({ruby.begin, ruby.end, std::u32string(ruby.reading), false});
  }
  return line;
}

std::vector<OdtSkip> OdtPart::SetRuby(uint32_t paragraph, const std::vector<NewRuby>& rubies,
                                      bool overwrite) {
  std::vector<OdtSkip> skipped;
  if (SetRubyOn(*model_, paragraph, rubies, overwrite, skipped)) ++version_;
  return skipped;
}

std::vector<OdtSkip> OdtPart::SetRuby(uint32_t paragraph, int32_t item, const RubySpans& spans,
                                      bool overwrite) {
  return SetRuby(paragraph, CheckRubySpans(item, Length(paragraph), spans), overwrite);
}

namespace {

bool SetRubyOn(PartModel& part, uint32_t paragraph, const std::vector<NewRuby>& rubies,
               bool overwrite, std::vector<OdtSkip>& skipped) {
  std::vector<const NewRuby*> sorted;
  for (const NewRuby& ruby : rubies) {
    if (!ruby.reading.empty()) sorted.push_back(&ruby);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const NewRuby* a, const NewRuby* b) { return a->begin < b->begin; });
  std::vector<std::pair<size_t, size_t>> wanted;
  for (const NewRuby* ruby : sorted) wanted.emplace_back(ruby->begin, ruby->end);
  const Reading chars(part, part.paragraphs[paragraph], wanted);
  const std::vector<std::pair<size_t, Lock>>& places = chars.places();
  const std::vector<Current> current = CurrentRubies(part, paragraph, chars.old());
  std::vector<NewRubyPlace> added;
  std::vector<bool> drop_placed;  // the paragraph's placed rubies to take out
  std::vector<uint32_t> drop_old;
  size_t next_place = 0;  // places before it lie before the ruby looked at
  std::vector<bool> gone = part.removed;
  for (const NewRuby* ruby : sorted) {
    // The current rubies it shares a character with are a run among them, in text order.
    const auto first = std::partition_point(current.begin(), current.end(),
                                            [&](const Current& c) { return c.end <= ruby->begin; });
    auto last = first;
    while (last != current.end() && last->begin < ruby->end) ++last;
    const bool hit = last != first;
    if (hit && last == first + 1 && first->begin == ruby->begin && first->end == ruby->end &&
        first->reading == ruby->reading) {
      continue;  // the same ruby is there
    }
    if (hit && !overwrite) continue;

    std::string reason;
    for (auto it = first; it != last && reason.empty(); ++it) {
      if (it->old != kNone && !part.old_rubies[it->old].removable) {
        reason = "would replace a ruby whose markup this tool does not take apart";
      }
    }
    for (size_t k = ruby->begin; k < ruby->end && reason.empty(); ++k) {
      reason = LockReason(chars[k].lock);
    }
    while (next_place < places.size() && places[next_place].first <= ruby->begin) {
      ++next_place;
    }
    if (reason.empty() && next_place < places.size() && places[next_place].first < ruby->end) {
      reason = LockReason(places[next_place].second);
    }
    NewRubyPlace place;
    std::vector<uint32_t> cut_at_begin, cut_at_end;
    if (reason.empty()) {
      // The old rubies it would replace are out of the way while its place is worked out.
      std::vector<std::pair<uint32_t, bool>> before;
      for (auto it = first; it != last; ++it) {
        if (it->old == kNone) continue;
        before.emplace_back(it->old, gone[it->old]);
        gone[it->old] = true;
      }
      if (std::optional<std::string> why =
              Placer(part, chars, gone)
                  .Place(ruby->begin, ruby->end, place, cut_at_begin, cut_at_end)) {
        reason = std::move(*why);
      }
      for (const auto& [old, was] : before) gone[old] = was;
    }
    if (!reason.empty()) {
      skipped.push_back({ruby->begin, ruby->end, std::move(reason)});
      continue;
    }
    for (auto it = first; it != last; ++it) {
      if (it->old != kNone) {
        gone[it->old] = true;
        drop_old.push_back(it->old);
      } else {
        if (drop_placed.size() <= it->placed) drop_placed.resize(it->placed + 1, false);
        drop_placed[it->placed] = true;
      }
    }
    place.begin = static_cast<uint32_t>(ruby->begin);
    place.end = static_cast<uint32_t>(ruby->end);
    place.reading_begin = static_cast<uint32_t>(part.readings.size());
    place.reading_size = static_cast<uint32_t>(ruby->reading.size());
    part.readings += ruby->reading;
    place.cuts = static_cast<uint32_t>(part.cuts.size());
    place.cuts_at_begin = static_cast<uint32_t>(cut_at_begin.size());
    place.cuts_at_end = static_cast<uint32_t>(cut_at_end.size());
    part.cuts.insert(part.cuts.end(), cut_at_begin.begin(), cut_at_begin.end());
    part.cuts.insert(part.cuts.end(), cut_at_end.begin(), cut_at_end.end());
    added.push_back(place);
  }

  if (added.empty()) return false;
  for (const uint32_t old : drop_old) part.removed[old] = true;
  std::vector<NewRubyPlace>& placed = part.placed[paragraph];
  std::vector<NewRubyPlace> kept;
  for (size_t k = 0; k < placed.size(); ++k) {
    if (k >= drop_placed.size() || !drop_placed[k]) kept.push_back(std::move(placed[k]));
  }
  for (NewRubyPlace& place : added) kept.push_back(std::move(place));
  std::sort(kept.begin(), kept.end(),
            [](const NewRubyPlace& a, const NewRubyPlace& b) { return a.begin < b.begin; });
  placed = std::move(kept);
  return true;
}

}  // namespace

bool OdtPart::has_new_ruby() const {
  return std::any_of(model_->placed.begin(), model_->placed.end(),
                     [](const std::vector<NewRubyPlace>& places) { return !places.empty(); });
}

const std::vector<std::string>& OdtPart::stem_names() const { return model_->stem_names; }

std::string OdtPart::Render(std::string_view style_name) const {
  return odt::Render(*model_, style_name);
}

void OdtPart::Render(std::string_view style_name,
                     const std::function<void(std::string_view)>& sink) const {
  odt::Render(*model_, style_name, sink);
}

const std::string& OdtPart::bytes() const { return model_->bytes; }

}  // namespace sorane
