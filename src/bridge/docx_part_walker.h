// The part walker: one pass over a WordprocessingML part that finds its paragraphs and what
// their text and ruby are made of (see docx_part_model.h), checking the XML as it goes.
#pragma once

#include <cstddef>
#include <string>

#include "bridge/docx_part_model.h"

namespace sorane {

// Bounds on one part.
struct DocxPartLimits {
  size_t max_paragraphs = 1'000'000;
  size_t max_elements = 10'000'000;
  size_t max_depth = 1000;  // elements inside each other
};

namespace docx {

// Reads a part. Paragraphs are the w:p elements anywhere but in deleted text, a field's code, a
// footnote or endnote that is a separator, and the choices of an mc:AlternateContent after its
// first, whose paragraphs are copies of the first choice's (matched in order). Throws
// BridgeError, its message reading after the part's name ("is not well-formed XML: ..."), when
// the part is not well-formed UTF-8 XML, declares a document type or is over the limits.
PartModel WalkPart(std::string bytes, const DocxPartLimits& limits);

// The value of a w:sz (an ST_HpsMeasure: half-points, or a measure such as "10.5pt"), in
// half-points; 0 when it is none.
uint32_t ParseHalfPoints(std::string_view value);

}  // namespace docx
}  // namespace sorane
