#include "bridge/idml_story_model.h"

#include <algorithm>

namespace sorane::idml {
namespace {

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         u == '_' || u == ':' || u == '-' || u == '.';
}

// What a cut through the element `child` would cross, for the user.
std::string Crossing(const StoryModel& story, uint32_t child) {
  const size_t begin = story.elements[child].begin + 1;
  size_t end = begin;
  while (end < story.bytes.size() && IsNameChar(story.bytes[end])) ++end;
  const std::string_view name = std::string_view(story.bytes).substr(begin, end - begin);
  if (name == "HyperlinkTextSource") return "crosses a hyperlink";
  if (name == "XMLElement") return "crosses an XML element";
  if (name == "Change") return "crosses a tracked change";
  if (name == "CrossReferenceSource") return "crosses a cross-reference";
  return "crosses a " + std::string(name) + " element";
}

}  // namespace

uint32_t RunAfterFlow(const StoryModel& story, uint32_t flow) {
  const uint32_t end = story.runs[flow].end;
  const auto found = std::lower_bound(story.runs.begin() + flow + 1, story.runs.end(), end,
                                      [](const Run& run, uint32_t at) { return run.begin < at; });
  return static_cast<uint32_t>(found - story.runs.begin());
}

size_t SpanBytes(const StoryModel& story, const Paragraph& paragraph) {
  size_t bytes = 0;
  uint32_t r = paragraph.first_run;
  while (r <= paragraph.last_run) {
    const Run& run = story.runs[r];
    // An object or processing instruction is at least "<a/>"; it stands for 3 bytes each.
    bytes += run.kind == RunKind::kText || run.kind == RunKind::kCdata ? run.end - run.begin
                                                                       : size_t{3} * run.count;
    r = (run.flags & kFlow) != 0 ? RunAfterFlow(story, r) : r + 1;
  }
  return bytes;
}

uint32_t NextEntry(const StoryModel& story, uint32_t run) {
  const uint32_t range = story.runs[run].range;
  const uint32_t close = story.ranges[range].element.close_begin;
  uint32_t next = (story.runs[run].flags & kFlow) != 0 ? RunAfterFlow(story, run) : run + 1;
  // Between two entries of a range lie only the runs of what its entries hold.
  while (next < story.runs.size() && story.runs[next].begin < close &&
         story.runs[next].range != range) {
    next = (story.runs[next].flags & kFlow) != 0 ? RunAfterFlow(story, next) : next + 1;
  }
  return next < story.runs.size() && story.runs[next].range == range ? next : kNone;
}

std::string CutBeforeRun(const StoryModel& story, uint32_t run) {
  const Run& r = story.runs[run];
  return (r.flags & kJoined) != 0 ? Crossing(story, r.child) : std::string();
}

std::string CutInsideRun(const StoryModel& story, uint32_t run) {
  const Run& r = story.runs[run];
  if (r.child == kSelf || r.child == kNone || r.content != kNone) return {};
  return Crossing(story, r.child);
}

}  // namespace sorane::idml
