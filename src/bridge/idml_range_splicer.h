// The changes made to a story's character ranges, and the story written back with them: each
// changed range split into one range per stretch of its entries that changed alike, every
// other byte copied as it was read.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/idml_story_model.h"

namespace sorane::idml {

// The name RubyType takes for a kind.
const char* RubyTypeName(RubyKind kind);

// Gives the characters of `range` whose bytes lie in [begin, end) the mode `mode`: 0 as read,
// 1 no ruby, n >= 2 the ruby story.set_rubies[n - 2]. Pitfall: [begin, end) must begin and end
// at characters of the range.
void MarkRange(StoryModel& story, uint32_t range, uint32_t begin, uint32_t end, uint32_t mode);

// The mode of the range's character whose bytes begin at `begin`.
uint32_t ModeAt(const StoryModel& story, uint32_t range, uint32_t begin);

// True when some range has a change.
bool HasChanges(const StoryModel& story);

// The story with its changes. A changed range becomes several, one per stretch of entries of
// one mode, each with the range's start tag (RubyFlag, RubyType and RubyString set or replaced
// as the mode says), its Properties and its closing whitespace; a Content cut in two is closed
// and opened again, its second part on a line of its own as the first was.
std::string Render(const StoryModel& story);

}  // namespace sorane::idml
