#include "bridge/idml_range_splicer.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/markup_escape.h"

namespace sorane::idml {
namespace {

// Where a range is cut: a byte, and the Content cut there in two, if any.
struct Cut {
  uint32_t offset = 0;
  uint32_t content = kNone;
};

// A stretch of one run whose characters share one mode.
struct Segment {
  uint32_t run = 0;
  uint32_t begin = 0;
  uint32_t mode = 0;
};

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         u == '_' || u == ':' || u == '-' || u == '.';
}

class Splicer {
 public:
  explicit Splicer(const StoryModel& story) : s_(story) {
    for (uint32_t r = 0; r < s_.ranges.size(); ++r) {
      const uint32_t marks = s_.ranges[r].marks;
      if (marks != kNone && !s_.marks[marks].empty()) changed_.push_back(r);
    }
    std::sort(changed_.begin(), changed_.end(), [&](uint32_t a, uint32_t b) {
      return s_.ranges[a].element.begin < s_.ranges[b].element.begin;
    });
  }

  std::string Render() {
    std::string out;
    out.reserve(s_.bytes.size() + s_.bytes.size() / 8);
    AppendRaw(out, 0, static_cast<uint32_t>(s_.bytes.size()));
    return out;
  }

 private:
  void Append(std::string& out, uint32_t from, uint32_t to) const {
    out.append(s_.bytes, from, to - from);
  }

  std::string_view Lead(const Element& element) const {
    return std::string_view(s_.bytes).substr(element.begin - element.lead, element.lead);
  }

  // Bytes [from, to) with the changed ranges among them split.
  void AppendRaw(std::string& out, uint32_t from, uint32_t to) {
    uint32_t cursor = from;
    auto it =
        std::lower_bound(changed_.begin(), changed_.end(), from,
                         [&](uint32_t r, uint32_t at) { return s_.ranges[r].element.begin < at; });
    for (; it != changed_.end(); ++it) {
      const Element& element = s_.ranges[*it].element;
      if (element.begin >= to) break;
      if (element.begin < cursor) continue;  // inside a range written already
      Append(out, cursor, element.begin);
      AppendRange(out, *it);
      cursor = element.end;
    }
    Append(out, cursor, to);
  }

  // Between two segments of a range, where the range is cut.
  Cut Between(const Segment& before, const Segment& after) const {
    const Run& a = s_.runs[before.run];
    const Run& b = s_.runs[after.run];
    if (before.run == after.run) return {after.begin, b.content};
    if (a.child == kSelf || b.child == kSelf || a.child != b.child) {
      return {a.child == kSelf ? a.end : s_.elements[a.child].end, kNone};
    }
    return {after.begin, b.content};
  }

  void AppendRange(std::string& out, uint32_t r) {
    const Range& range = s_.ranges[r];
    const std::vector<Mark>& marks = s_.marks[range.marks];
    size_t m = 0;  // the first mark that may still cover what comes
    bool started = false;
    bool first_piece = true;
    Segment previous;
    uint32_t mode = 0;
    Cut from{range.inner_begin, kNone};
    const auto take = [&](const Segment& segment) {
      if (!started) {
        started = true;
        mode = segment.mode;
      } else if (segment.mode != mode) {
        const Cut cut = Between(previous, segment);
        AppendPiece(out, range, mode, from, cut, first_piece);
        first_piece = false;
        from = cut;
        mode = segment.mode;
      }
      previous = segment;
    };
    for (uint32_t j = range.first_run;
         j < s_.runs.size() && s_.runs[j].begin < range.element.close_begin;) {
      const Run& run = s_.runs[j];
      if (run.range == r) {
        uint32_t at = run.begin;
        do {
          while (m < marks.size() && marks[m].end <= at) ++m;
          const bool covered = m < marks.size() && marks[m].begin <= at;
          uint32_t next = run.end;
          if (run.kind == RunKind::kText || run.kind == RunKind::kCdata) {
            next = covered ? std::min(run.end, marks[m].end)
                           : (m < marks.size() ? std::min(run.end, marks[m].begin) : run.end);
          }
          take({j, at, covered ? marks[m].mode : 0});
          at = next;
        } while (at < run.end);
      }
      j = (run.flags & kFlow) != 0 ? RunAfterFlow(s_, j) : j + 1;
    }
    AppendPiece(out, range, mode, from, Cut{range.inner_end, kNone}, first_piece);
  }

  void AppendPiece(std::string& out, const Range& range, uint32_t mode, const Cut& from,
                   const Cut& to, bool first_piece) {
    const Element& element = range.element;
    if (!first_piece) out += Lead(element);
    AppendStartTag(out, element, mode);
    Append(out, element.open_end, range.inner_begin);
    if (from.content != kNone) {
      // A Content cut in two: its second part begins on a line of its own, as the first did.
      const Element& content = s_.elements[from.content];
      out += Lead(content);
      Append(out, content.begin, content.open_end);
    }
    AppendRaw(out, from.offset, to.offset);
    if (to.content != kNone) {
      const Element& content = s_.elements[to.content];
      Append(out, content.close_begin, content.end);
    }
    Append(out, range.inner_end, element.close_begin);
    Append(out, element.close_begin, element.end);
  }

  // The range's start tag with the ruby attributes of `mode` set, replaced where they are.
  void AppendStartTag(std::string& out, const Element& element, uint32_t mode) const {
    const std::string_view tag =
        std::string_view(s_.bytes).substr(element.begin, element.open_end - element.begin);
    if (mode == 0) {
      out += tag;
      return;
    }
    std::vector<std::pair<std::string_view, std::string>> values;
    if (mode == 1) {
      values.emplace_back("RubyFlag", "0");
    } else {
      const auto& [reading, kind] = s_.set_rubies[mode - 2];
      std::string escaped;
      AppendMarkupEscaped(escaped, reading);
      values.emplace_back("RubyFlag", "1");
      values.emplace_back("RubyType", RubyTypeName(kind));
      values.emplace_back("RubyString", std::move(escaped));
    }
    size_t name_end = 1;
    while (name_end < tag.size() && IsNameChar(tag[name_end])) ++name_end;
    size_t cursor = 0;
    size_t insert_at = name_end;
    std::vector<bool> written(values.size(), false);
    XmlAttributeReader reader(tag);
    XmlAttribute attribute;
    while (reader.Next(attribute)) {
      const size_t value_end = attribute.value_offset + attribute.value.size();
      insert_at = value_end + 1;
      for (size_t k = 0; k < values.size(); ++k) {
        if (attribute.name != values[k].first) continue;
        out += tag.substr(cursor, attribute.value_offset - cursor);
        out += values[k].second;
        cursor = value_end;
        written[k] = true;
      }
    }
    out += tag.substr(cursor, insert_at - cursor);
    for (size_t k = 0; k < values.size(); ++k) {
      if (written[k]) continue;
      out += ' ';
      out += values[k].first;
      out += "=\"";
      out += values[k].second;
      out += '"';
    }
    out += tag.substr(insert_at);
  }

  const StoryModel& s_;
  std::vector<uint32_t> changed_;  // the changed ranges, in the order of the bytes
};

}  // namespace

const char* RubyTypeName(RubyKind kind) {
  return kind == RubyKind::kMono ? "PerCharacterRuby" : "GroupRuby";
}

void MarkRange(StoryModel& story, uint32_t range, uint32_t begin, uint32_t end, uint32_t mode) {
  Range& r = story.ranges[range];
  if (r.marks == kNone) {
    if (mode == 0) return;
    r.marks = static_cast<uint32_t>(story.marks.size());
    story.marks.emplace_back();
  }
  std::vector<Mark>& marks = story.marks[r.marks];
  auto first = std::lower_bound(marks.begin(), marks.end(), begin,
                                [](const Mark& mark, uint32_t at) { return mark.end <= at; });
  auto last = first;
  while (last != marks.end() && last->begin < end) ++last;
  Mark replacement[3];
  size_t count = 0;
  if (first != last && first->begin < begin)
    replacement[count++] = {first->begin, begin, first->mode};
  if (mode != 0) replacement[count++] = {begin, end, mode};
  if (first != last && (last - 1)->end > end) {
    replacement[count++] = {end, (last - 1)->end, (last - 1)->mode};
  }
  const auto at = marks.erase(first, last);
  marks.insert(at, replacement, replacement + count);
}

uint32_t ModeAt(const StoryModel& story, uint32_t range, uint32_t begin) {
  const uint32_t list = story.ranges[range].marks;
  if (list == kNone) return 0;
  const std::vector<Mark>& marks = story.marks[list];
  const auto found = std::lower_bound(marks.begin(), marks.end(), begin,
                                      [](const Mark& mark, uint32_t at) { return mark.end <= at; });
  return found != marks.end() && found->begin <= begin ? found->mode : 0;
}

bool HasChanges(const StoryModel& story) {
  return std::any_of(story.marks.begin(), story.marks.end(),
                     [](const std::vector<Mark>& marks) { return !marks.empty(); });
}

std::string Render(const StoryModel& story) { return Splicer(story).Render(); }

}  // namespace sorane::idml
