#include "bridge/odt_testing.h"

#include <stdexcept>

namespace sorane {

std::string_view OdfNamespaces() {
  return " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
         " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
         " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
         " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
         " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
         " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
         " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
         " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
         " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
         " xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\"";
}

namespace {

constexpr std::string_view kFontFaces =
    "<office:font-face-decls><style:font-face style:name=\"IPAGothic\" "
    "svg:font-family=\"IPAGothic\"/></office:font-face-decls>";

constexpr std::string_view kStyles =
    "<office:styles><style:default-style style:family=\"paragraph\"><style:text-properties "
    "style:font-name=\"IPAGothic\" fo:font-size=\"12pt\" style:font-name-asian=\"IPAGothic\" "
    "style:font-size-asian=\"12pt\"/></style:default-style><style:style style:name=\"Standard\" "
    "style:family=\"paragraph\" style:class=\"text\"/></office:styles>";

constexpr std::string_view kPageLayout =
    "<style:page-layout style:name=\"pm1\"><style:page-layout-properties "
    "fo:page-width=\"148mm\" fo:page-height=\"105mm\" fo:margin-top=\"10mm\" "
    "fo:margin-bottom=\"10mm\" fo:margin-left=\"10mm\" fo:margin-right=\"10mm\"/>"
    "<style:header-style/><style:footer-style/></style:page-layout>";

std::string MasterStyles(std::string_view master_page) {
  return "<office:master-styles><style:master-page style:name=\"Standard\" "
         "style:page-layout-name=\"pm1\">" +
         std::string(master_page) + "</style:master-page></office:master-styles>";
}

constexpr std::string_view kTextStyles =
    "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
    "fo:font-weight=\"bold\" style:font-weight-asian=\"bold\"/></style:style>";

}  // namespace

std::string TestContentXml(std::string_view body, std::string_view automatic_styles) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content" +
         std::string(OdfNamespaces()) + " office:version=\"1.3\">" + std::string(kFontFaces) +
         "<office:automatic-styles>" + std::string(kTextStyles) + std::string(automatic_styles) +
         "</office:automatic-styles><office:body><office:text>" + std::string(body) +
         "</office:text></office:body></office:document-content>";
}

std::string TestStylesXml(std::string_view master_page) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles" +
         std::string(OdfNamespaces()) + " office:version=\"1.3\">" + std::string(kFontFaces) +
         std::string(kStyles) + "<office:automatic-styles>" + std::string(kPageLayout) +
         "</office:automatic-styles>" + MasterStyles(master_page) + "</office:document-styles>";
}

std::vector<ZipTestEntry> TestOdtEntries(const std::string& content, const std::string& styles) {
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "manifest:version=\"1.3\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"settings.xml\" "
      "manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"Pictures/dot.png\" "
      "manifest:media-type=\"image/png\"/></manifest:manifest>";
  return {
      {"mimetype", "application/vnd.oasis.opendocument.text", true},
      {"content.xml", content},
      {"styles.xml", styles},
      {"meta.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta "
       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
       "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" office:version=\"1.3\">"
       "<office:meta><meta:generator>sorane tests</meta:generator></office:meta>"
       "</office:document-meta>"},
      {"settings.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-settings "
       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
       "office:version=\"1.3\"/>"},
      {"Pictures/dot.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\0", 12), true},
      {"META-INF/manifest.xml", manifest},
  };
}

std::string MakeTestOdt(std::string_view body, std::string_view master_page) {
  return WriteTestZip(TestOdtEntries(TestContentXml(body), TestStylesXml(master_page)));
}

std::string MakeTestFlatOdt(std::string_view body, std::string_view master_page) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document" +
         std::string(OdfNamespaces()) +
         " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">" +
         std::string(kFontFaces) + std::string(kStyles) + "<office:automatic-styles>" +
         std::string(kTextStyles) + std::string(kPageLayout) + "</office:automatic-styles>" +
         MasterStyles(master_page) + "<office:body><office:text>" + std::string(body) +
         "</office:text></office:body></office:document>";
}

std::string BodyOf(std::string_view part) {
  const size_t open = part.find("<office:text");
  const size_t begin = open == std::string_view::npos ? open : part.find('>', open);
  const size_t end = part.find("</office:text>");
  if (begin == std::string_view::npos || end == std::string_view::npos) {
    throw std::runtime_error("the part has no office:text");
  }
  return std::string(part.substr(begin + 1, end - begin - 1));
}

}  // namespace sorane
