// Reads an IDML story's bytes into its paragraphs, character ranges and runs (idml_story_model.h),
// in one pass of the XML scanner.
#pragma once

#include <cstddef>
#include <string>

#include "bridge/idml_story.h"
#include "bridge/idml_story_model.h"

namespace sorane::idml {

// The story in `bytes`, which it keeps. Throws BridgeError with a message that reads after the
// story's name, saying where: not UTF-8, not well-formed XML, a document type declared, no
// `Story` element, more paragraphs or elements than the limits allow.
//
// Paragraphs: a paragraph ends at `<Br/>` or where its text flow ends. A story, each table cell
// and each footnote is a text flow; the paragraphs of a cell or a footnote come after the one
// holding the table or footnote (they are ordered by where each begins). A paragraph's text is
// its `Content` text. A processing instruction inside `Content`, a table, footnote, note or
// other element in the text counts as one kIdmlObjectChar; what lies inside a note or hidden text,
// and XML that is not story text (`Properties`, `XMLAttribute`, ...), is left out. Paragraphs
// without any `Content` text are not kept.
StoryModel WalkStory(std::string bytes, const IdmlStoryLimits& limits);

}  // namespace sorane::idml
