#include "bridge/docx_testing.h"

#include <pugixml.hpp>
#include <stdexcept>

#include "bridge/zip_package.h"

namespace sorane {
namespace {

constexpr const char* kNamespaces =
    " xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " mc:Ignorable=\"w14\"";

constexpr const char* kDefaultStyles =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" "
    "w:eastAsiaTheme=\"minorEastAsia\"/><w:kern w:val=\"2\"/><w:sz w:val=\"21\"/>"
    "<w:szCs w:val=\"22\"/><w:lang w:val=\"en-US\" w:eastAsia=\"ja-JP\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault/></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"a\"><w:name w:val=\"Normal\"/>"
    "<w:qFormat/><w:pPr><w:widowControl w:val=\"0\"/><w:jc w:val=\"both\"/></w:pPr></w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"a0\"><w:name w:val=\"Default "
    "Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"a3\"><w:name w:val=\"Hyperlink\"/>"
    "<w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr></w:style>";

constexpr const char* kFootnoteSeparators =
    "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
    "</w:footnote><w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r>"
    "<w:continuationSeparator/></w:r></w:p></w:footnote>";

constexpr const char* kRelationshipBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kTypeBase = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

}  // namespace

std::string WordPartXml(std::string_view root, std::string_view inside) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<" + std::string(root) +
         kNamespaces + ">" + std::string(inside) + "</" + std::string(root) + ">";
}

std::vector<ZipTestEntry> TestDocxEntries(const TestDocx& docx) {
  struct Related {
    std::string kind, file, root, inside, type;
  };
  std::vector<Related> related;
  related.push_back({"styles", "styles.xml", "w:styles",
                     docx.styles.empty() ? std::string(kDefaultStyles) : docx.styles,
                     "styles+xml"});
  related.push_back(
      {"settings", "settings.xml", "w:settings", "<w:zoom w:percent=\"100\"/>", "settings+xml"});
  for (size_t k = 0; k < docx.headers.size(); ++k) {
    related.push_back({"header", "header" + std::to_string(k + 1) + ".xml", "w:hdr",
                       docx.headers[k], "header+xml"});
  }
  for (size_t k = 0; k < docx.footers.size(); ++k) {
    related.push_back({"footer", "footer" + std::to_string(k + 1) + ".xml", "w:ftr",
                       docx.footers[k], "footer+xml"});
  }
  if (!docx.footnotes.empty()) {
    related.push_back({"footnotes", "footnotes.xml", "w:footnotes",
                       kFootnoteSeparators + docx.footnotes, "footnotes+xml"});
  }
  if (!docx.endnotes.empty()) {
    related.push_back({"endnotes", "endnotes.xml", "w:endnotes", docx.endnotes, "endnotes+xml"});
  }
  if (!docx.comments.empty()) {
    related.push_back({"comments", "comments.xml", "w:comments", docx.comments, "comments+xml"});
  }
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
      "Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
      "PartName=\"/word/document.xml\" ContentType=\"" +
      std::string(kTypeBase) + "document.main+xml\"/>";
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::string references;
  std::vector<ZipTestEntry> parts;
  for (size_t k = 0; k < related.size(); ++k) {
    const Related& r = related[k];
    const std::string id = "rId" + std::to_string(k + 1);
    types +=
        "<Override PartName=\"/word/" + r.file + "\" ContentType=\"" + kTypeBase + r.type + "\"/>";
    rels += "<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipBase + r.kind +
            "\" Target=\"" + r.file + "\"/>";
    if (r.kind == "header" || r.kind == "footer") {
      references += "<w:" + r.kind + "Reference w:type=\"default\" r:id=\"" + id + "\"/>";
    }
    parts.push_back({"word/" + r.file, WordPartXml(r.root, r.inside)});
  }
  types +=
      "<Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>";
  rels += "</Relationships>";
  std::vector<ZipTestEntry> entries{
      {"[Content_Types].xml", types},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
       "core-properties\" Target=\"docProps/core.xml\"/><Relationship Id=\"rId1\" Type=\"" +
           std::string(kRelationshipBase) +
           "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml",
       !docx.document.empty()
           ? docx.document
           : WordPartXml("w:document",
                         "<w:body>" + docx.body + "<w:sectPr>" + references +
                             "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1985\" "
                             "w:right=\"1701\" w:bottom=\"1701\" w:left=\"1701\" "
                             "w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/>"
                             "</w:sectPr></w:body>")},
      {"word/_rels/document.xml.rels", rels},
  };
  entries.insert(entries.end(), parts.begin(), parts.end());
  entries.push_back(
      {"docProps/core.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<cp:coreProperties "
       "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>試験</dc:title>"
       "</cp:coreProperties>"});
  return entries;
}

std::string MakeTestDocx(const TestDocx& docx) { return WriteTestZip(TestDocxEntries(docx)); }

std::map<std::string, std::string> PackageEntries(const std::string& package) {
  ZipPackage zip(package);
  std::map<std::string, std::string> out;
  for (const std::string& name : zip.names()) out[name] = zip.Read(name);
  return out;
}

namespace {

pugi::xml_document Parse(std::string_view xml) {
  pugi::xml_document document;
  if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                            pugi::encoding_utf8)) {
    throw std::runtime_error("the part is not well-formed XML");
  }
  return document;
}

bool InRubyText(pugi::xml_node node) {
  for (pugi::xml_node up = node.parent(); up; up = up.parent()) {
    if (std::string_view(up.name()) == "w:rt") return true;
  }
  return false;
}

}  // namespace

std::string WordText(std::string_view part_xml) {
  struct Walker : pugi::xml_tree_walker {
    std::string text;
    bool for_each(pugi::xml_node& node) override {
      const std::string_view name = node.name();
      if (node.type() == pugi::node_element && !InRubyText(node)) {
        if (name == "w:tab") text += '\t';
        if (name == "w:br" || name == "w:cr") text += '\n';
      }
      if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
          !InRubyText(node)) {
        const std::string_view parent = node.parent().name();
        if (parent == "w:t" || parent == "w:delText" || parent == "w:instrText") {
          text += node.value();
        }
      }
      return true;
    }
  } walker;
  pugi::xml_document document = Parse(part_xml);
  document.traverse(walker);
  return walker.text;
}

std::vector<std::string> WordRubies(std::string_view part_xml) {
  const pugi::xml_document document = Parse(part_xml);
  std::vector<std::string> out;
  for (const pugi::xpath_node& ruby : document.select_nodes("//w:ruby")) {
    std::string base, reading;
    for (const pugi::xpath_node& t : ruby.node().select_nodes("w:rubyBase//w:t")) {
      base += t.node().text().get();
    }
    for (const pugi::xpath_node& t : ruby.node().select_nodes("w:rt//w:t")) {
      reading += t.node().text().get();
    }
    out.push_back(base + "《" + reading + "》");
  }
  return out;
}

}  // namespace sorane
