// OpenDocument texts built from their body XML, for the tests, the fuzz target and the bench:
// packages as LibreOffice writes them and flat documents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bridge/idml_testing.h"

namespace sorane {

// The namespace declarations of an OpenDocument root element as LibreOffice writes them
// (office, style, text, table, draw, fo, xlink, dc, svg, loext), with a leading space.
std::string_view OdfNamespaces();

// content.xml around `body`, the children of office:text; `automatic_styles` are the children
// of office:automatic-styles.
std::string TestContentXml(std::string_view body, std::string_view automatic_styles = "");

// styles.xml with one master page "Standard" holding `master_page` (its style:header and
// style:footer elements).
std::string TestStylesXml(std::string_view master_page = "");

// The entries of an OpenDocument text as LibreOffice writes them: "mimetype" (stored, first),
// content.xml, styles.xml, meta.xml, a settings.xml, a picture, and META-INF/manifest.xml.
std::vector<ZipTestEntry> TestOdtEntries(const std::string& content, const std::string& styles);

// The package of those entries.
std::string MakeTestOdt(std::string_view body, std::string_view master_page = "");

// A flat document (one XML file, root office:document) with the same styles and body.
std::string MakeTestFlatOdt(std::string_view body, std::string_view master_page = "");

// The bytes between <office:text> and </office:text> of a part: what a test of the body looks at.
std::string BodyOf(std::string_view part);

}  // namespace sorane
