// Reads an XML part of an OpenDocument text into its paragraphs, containers and pieces
// (odt_part_model.h), in one pass of the XML scanner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bridge/odt_part_model.h"

namespace sorane::odt {

// Which part of a document the bytes are, by its root element.
enum class PartKind : uint8_t {
  kContent,  // content.xml: office:document-content
  kStyles,   // styles.xml: office:document-styles
  kFlat,     // a flat document: office:document, both in one
};

// Bounds on one part.
struct PartLimits {
  size_t max_paragraphs = 1'000'000;
  size_t max_elements = 10'000'000;
  size_t max_depth = 1000;  // elements inside each other
  // Spaces text:s may ask for in all, beyond one for each byte of the part: "<text:s
  // text:c="1000000000"/>" is 29 bytes.
  size_t extra_spaces = size_t{1} << 20;
};

// The part in `bytes`, which it keeps. Throws BridgeError with a message that reads after the
// part's name, saying where: not UTF-8, not well-formed XML, a document type declared, a root
// element other than `kind`'s, more paragraphs, elements, nesting or spaces than the limits
// allow.
//
// Paragraphs: every text:p and text:h of the document's body, and of the headers and footers
// of its master pages (style:header, style:footer, and their -left and -first forms), in the
// order of their start tags; those of a table, a list, a section, a note's body and a frame's
// text box among them. Nothing inside text:tracked-changes (what a tracked deletion removed)
// and nothing inside a comment (office:annotation) is a paragraph. A paragraph's text is its
// character data and its descendants', less a note's (its citation and body), a comment's, a
// frame's or drawing's, and text:ruby-text's; text:s, text:tab and text:line-break are
// characters of their own (see ForEachChar).
PartModel WalkPart(std::string bytes, PartKind kind, const PartLimits& limits);

}  // namespace sorane::odt
