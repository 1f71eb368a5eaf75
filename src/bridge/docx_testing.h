// Word documents built from WordprocessingML, for the tests, the fuzz target and the bench.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/idml_testing.h"

namespace sorane {

// What a test document holds: each string is the inside of its part's root element. An empty
// part is left out of the package (no relationship, no content type), but for the document.
struct TestDocx {
  std::string document;              // word/document.xml whole; empty: made around `body`
  std::string body;                  // w:body's children
  std::string styles;                // w:styles' children; empty: document defaults of 10.5 points
  std::vector<std::string> headers;  // w:hdr's children, one header each
  std::vector<std::string> footers;  // w:ftr's children
  std::string footnotes;             // w:footnotes' children (the separators are added before them)
  std::string endnotes;              // w:endnotes' children
  std::string comments;              // w:comments' children
};

// A part's XML: `root` ("w:document", "w:hdr") declaring the namespaces Word declares, around
// `inside`.
std::string WordPartXml(std::string_view root, std::string_view inside);

// The entries of a package shaped after one Word writes: [Content_Types].xml, _rels/.rels,
// docProps, word/document.xml with its relationships, word/styles.xml, word/settings.xml and
// the parts asked for (word/header1.xml, word/footnotes.xml, ...).
std::vector<ZipTestEntry> TestDocxEntries(const TestDocx& docx);

// The package of those entries.
std::string MakeTestDocx(const TestDocx& docx);

// Every entry of a package by name, uncompressed.
std::map<std::string, std::string> PackageEntries(const std::string& package);

// The text of a part as a reader sees it, read with pugixml apart from the bridge: every w:t,
// w:delText and w:instrText outside ruby text (w:rt), in order, and each w:tab, w:br and w:cr
// as "\t", "\n", "\n". What must not change when ruby is set.
std::string WordText(std::string_view part_xml);

// The ruby of a part, read with pugixml: one "base《reading》" for each w:ruby, in order.
std::vector<std::string> WordRubies(std::string_view part_xml);

}  // namespace sorane
