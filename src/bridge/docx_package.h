// A Word document as a package: which of its entries hold the text the bridge reads, found as
// Word finds them, through the package's relationships and its content types, never by name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/docx_part_walker.h"
#include "bridge/zip_package.h"

namespace sorane {

// Bounds on what a Word document may make the tool hold in memory: the archive's, and each
// XML part's.
struct DocxLimits : ZipLimits {
  DocxPartLimits part;
};

// A part of the document whose paragraphs are items.
struct DocxTextPart {
  std::string name;  // its entry, "word/header1.xml"
  size_t entry = 0;  // its index in the package
  std::string kind;  // "document", "header", "footer", "footnotes", "endnotes", "comments"
};

struct DocxParts {
  // The main document, then its headers, footers, footnotes, endnotes and comments, each kind
  // in the order the main document's relationships list them.
  std::vector<DocxTextPart> text;
  std::optional<size_t> styles;  // the styles part's entry, when there is one
};

// Finds the parts: the package relationship of the main document (_rels/.rels), whose content
// type ([Content_Types].xml) must be a WordprocessingML document's or template's, and the parts
// the main document's relationships name. Throws BridgeError, for the user, when the package is
// no Word document (no main document, or one of another kind: a spreadsheet, a presentation),
// when a relationship names a part the package does not hold or one outside it, when a part's
// content type is not the one its relationship calls for, or when [Content_Types].xml or a
// relationships part is not well-formed XML.
DocxParts FindDocxParts(ZipPackage& package, const DocxPartLimits& limits);

// The part a relationship's target names, relative to the part `source` ("" for the package):
// percent-escapes decoded, "." and ".." taken away. Empty when it names no part inside the
// package.
std::string ResolveRelationshipTarget(std::string_view source, std::string_view target);

}  // namespace sorane
