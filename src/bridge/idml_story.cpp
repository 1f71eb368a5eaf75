#include "bridge/idml_story.h"

#include <algorithm>

#include "bridge/idml_paragraph_walker.h"
#include "bridge/idml_range_splicer.h"
#include "bridge/idml_story_model.h"
#include "reading/text.h"

namespace sorane {

using idml::CharAt;
using idml::kNone;
using idml::Lock;
using idml::StoryModel;

namespace {

// A ruby as the paragraph has it now, with what cutting it out of its range takes.
struct OldRuby {
  size_t begin = 0, end = 0;  // characters
  std::u32string reading;
  std::string type;  // RubyType as it is or would be written
  uint32_t range = kNone;
  uint32_t first_run = 0, last_run = 0;
  uint32_t byte_begin = 0, byte_end = 0;
  bool first_in_run = false, last_in_run = false;
};

// What a walk over the characters of a new ruby found.
struct Base {
  const NewRuby* ruby = nullptr;
  std::string reason;  // why it cannot be set; empty while it can
  uint32_t range = kNone;
  uint32_t first_run = 0, last_run = 0;
  uint32_t byte_begin = 0, byte_end = 0;
  bool first_in_run = false, last_in_run = false;
};

const char* LockReason(Lock lock) {
  switch (lock) {
    case Lock::kSpecial:
      return "holds a tab, a line break or a special character";
    case Lock::kObject:
      return "holds a table, footnote, note or anchored object";
    case Lock::kChange:
      return "lies in a tracked change";
    case Lock::kNoRange:
      return "is not in a character range";
    case Lock::kNone:
      break;
  }
  return "";
}

// Why the range cannot be cut before the characters [first, ...) or after [..., last].
template <class Span>
std::string CutReason(const StoryModel& story, const Span& span) {
  std::string reason = span.first_in_run ? idml::CutBeforeRun(story, span.first_run)
                                         : idml::CutInsideRun(story, span.first_run);
  if (!reason.empty()) return reason;
  if (!span.last_in_run) return idml::CutInsideRun(story, span.last_run);
  const uint32_t next = idml::NextEntry(story, span.last_run);
  return next == kNone ? std::string() : idml::CutBeforeRun(story, next);
}

// The paragraph's rubies as they stand now, and what the characters of each new ruby in
// `bases` (sorted by where they begin) allow; one walk over the paragraph.
std::vector<OldRuby> Walk(const StoryModel& story, size_t paragraph, std::vector<Base>* bases) {
  std::vector<OldRuby> old;
  uint64_t previous = UINT64_MAX;  // the ruby the last character was under
  size_t next_base = 0;
  ForEachChar(story, story.paragraphs[paragraph], [&](const CharAt& at) {
    const uint32_t range = story.runs[at.run].range;
    uint64_t key = UINT64_MAX;
    uint32_t mode = 0;
    if (range != kNone) {
      mode = idml::ModeAt(story, range, at.begin);
      if (mode >= 2) {
        key = mode;
      } else if (mode == 0 && story.ranges[range].ruby) {
        key = (uint64_t{1} << 32) | range;
      }
    }
    if (key != UINT64_MAX && key == previous) {
      OldRuby& ruby = old.back();
      ruby.end = at.index + 1;
      ruby.last_run = at.run;
      ruby.byte_end = at.end;
      ruby.last_in_run = at.last_in_run;
    } else if (key != UINT64_MAX) {
      OldRuby ruby;
      ruby.begin = at.index;
      ruby.end = at.index + 1;
      ruby.range = range;
      ruby.first_run = ruby.last_run = at.run;
      ruby.byte_begin = at.begin;
      ruby.byte_end = at.end;
      ruby.first_in_run = at.first_in_run;
      ruby.last_in_run = at.last_in_run;
      if (mode >= 2) {
        const auto& [reading, kind] = story.set_rubies[mode - 2];
        ruby.reading = reading;
        ruby.type = idml::RubyTypeName(kind);
      } else {
        const idml::Range& r = story.ranges[range];
        ruby.reading = DecodeXmlAttribute(story.View(r.ruby_string_begin, r.ruby_string_size));
        ruby.type = ToUtf8(DecodeXmlAttribute(story.View(r.ruby_type_begin, r.ruby_type_size)));
      }
      old.push_back(std::move(ruby));
    }
    previous = key;

    if (bases == nullptr) return;
    while (next_base < bases->size() && (*bases)[next_base].ruby->end <= at.index) ++next_base;
    if (next_base == bases->size() || (*bases)[next_base].ruby->begin > at.index) return;
    Base& base = (*bases)[next_base];
    if (at.index == base.ruby->begin) {
      base.range = range;
      base.first_run = at.run;
      base.byte_begin = at.begin;
      base.first_in_run = at.first_in_run;
    }
    base.last_run = at.run;
    base.byte_end = at.end;
    base.last_in_run = at.last_in_run;
    if (!base.reason.empty()) return;
    if (at.lock != Lock::kNone) {
      base.reason = LockReason(at.lock);
    } else if (range != base.range) {
      base.reason = "crosses two character ranges";
    }
  });
  return old;
}

}  // namespace

IdmlStory::IdmlStory(std::string bytes, const IdmlStoryLimits& limits)
    : model_(std::make_unique<StoryModel>(idml::WalkStory(std::move(bytes), limits))) {}

IdmlStory::~IdmlStory() = default;
IdmlStory::IdmlStory(IdmlStory&&) noexcept = default;
IdmlStory& IdmlStory::operator=(IdmlStory&&) noexcept = default;

size_t IdmlStory::paragraph_count() const { return model_->paragraphs.size(); }

std::string IdmlStory::Text(size_t paragraph) const {
  std::string text;
  // The text takes no more bytes than it is read from: a reference, a CR LF or an element is
  // at least as long as what it stands for.
  text.reserve(idml::SpanBytes(*model_, model_->paragraphs[paragraph]));
  ForEachChar(*model_, model_->paragraphs[paragraph],
              [&](const CharAt& at) { AppendUtf8(at.c, text); });
  return text;
}

size_t IdmlStory::Length(size_t paragraph) const {
  size_t length = 0;
  ForEachChar(*model_, model_->paragraphs[paragraph], [&](const CharAt&) { ++length; });
  return length;
}

std::vector<IdmlRuby> IdmlStory::Rubies(size_t paragraph) const {
  std::vector<IdmlRuby> out;
  for (OldRuby& ruby : Walk(*model_, paragraph, nullptr)) {
    out.push_back({ruby.begin, ruby.end, std::move(ruby.reading)});
  }
  return out;
}

std::vector<IdmlSkip> IdmlStory::SetRuby(size_t paragraph, const std::vector<NewRuby>& rubies,
                                         bool overwrite) {
  StoryModel& story = *model_;
  std::vector<Base> bases;
  for (const NewRuby& ruby : rubies) {
    if (ruby.reading.empty()) continue;
    Base base;
    base.ruby = &ruby;
    bases.push_back(std::move(base));
  }
  std::sort(bases.begin(), bases.end(),
            [](const Base& a, const Base& b) { return a.ruby->begin < b.ruby->begin; });
  const std::vector<OldRuby> old = Walk(story, paragraph, &bases);

  std::vector<IdmlSkip> skipped;
  std::vector<const Base*> candidates;
  for (Base& base : bases) {
    if (base.reason.empty()) {
      const idml::Range& range = story.ranges[base.range];
      if (!range.splittable) {
        base.reason = "lies in a character range that cannot be split";
      } else if (range.nested) {
        base.reason = "lies in character ranges inside each other";
      } else {
        base.reason = CutReason(story, base);
      }
    }
    if (!base.reason.empty()) {
      skipped.push_back({base.ruby->begin, base.ruby->end, base.reason});
    } else {
      candidates.push_back(&base);
    }
  }

  // Which new rubies go in and which old ones they replace. An old ruby that cannot be cut
  // out of its range (its ends lie inside a hyperlink, say) keeps the new ones out.
  std::vector<const Base*> chosen;
  std::vector<bool> removed;
  bool settled = false;
  while (!settled) {
    chosen.clear();
    removed.assign(old.size(), false);
    for (const Base* base : candidates) {
      const NewRuby& ruby = *base->ruby;
      // The old rubies are in text order and never overlap: those this one meets are a run.
      const size_t first = static_cast<size_t>(
          std::partition_point(old.begin(), old.end(),
                               [&](const OldRuby& o) { return o.end <= ruby.begin; }) -
          old.begin());
      size_t last = first;
      while (last < old.size() && old[last].begin < ruby.end) ++last;
      const bool hit = last > first;
      const bool same = last == first + 1 && old[first].begin == ruby.begin &&
                        old[first].end == ruby.end && old[first].reading == ruby.reading &&
                        old[first].type == idml::RubyTypeName(ruby.kind);
      if (same || (hit && !overwrite)) continue;
      chosen.push_back(base);
      for (size_t k = first; k < last; ++k) removed[k] = true;
    }
    settled = true;
    for (size_t k = 0; k < old.size() && settled; ++k) {
      if (!removed[k]) continue;
      const std::string reason = CutReason(story, old[k]);
      if (reason.empty()) continue;
      settled = false;
      for (auto it = candidates.begin(); it != candidates.end();) {
        const NewRuby& ruby = *(*it)->ruby;
        if (Overlaps(old[k].begin, old[k].end, ruby.begin, ruby.end)) {
          skipped.push_back({ruby.begin, ruby.end, "would cut the ruby there, which " + reason});
          it = candidates.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  if (!chosen.empty() || std::find(removed.begin(), removed.end(), true) != removed.end()) {
    ++version_;
  }
  for (size_t k = 0; k < old.size(); ++k) {
    if (!removed[k]) continue;
    const uint32_t range = old[k].range;
    idml::MarkRange(story, range, old[k].byte_begin, old[k].byte_end,
                    story.ranges[range].ruby ? 1 : 0);
  }
  for (const Base* base : chosen) {
    story.set_rubies.emplace_back(base->ruby->reading, base->ruby->kind);
    idml::MarkRange(story, base->range, base->byte_begin, base->byte_end,
                    static_cast<uint32_t>(story.set_rubies.size() + 1));
  }
  std::sort(skipped.begin(), skipped.end(),
            [](const IdmlSkip& a, const IdmlSkip& b) { return a.begin < b.begin; });
  return skipped;
}

bool IdmlStory::changed() const { return idml::HasChanges(*model_); }

std::string IdmlStory::Render() const { return idml::Render(*model_); }

const std::string& IdmlStory::bytes() const { return model_->bytes; }

}  // namespace sorane
