// The names a Word document (WordprocessingML in an Open Packaging Conventions package) is read
// by: its namespaces, relationship types and content types, in both the transitional and the
// strict form of the format.
#pragma once

#include <string_view>

namespace sorane::docx {

// Which of the namespaces the bridge reads an element or attribute is in.
enum class Namespace : unsigned char { kOther, kWord, kMarkupCompatibility, kMath, kRelationships };

inline Namespace NamespaceOf(std::string_view uri) {
  if (uri == "http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
      uri == "http://purl.oclc.org/ooxml/wordprocessingml/main") {
    return Namespace::kWord;
  }
  if (uri == "http://schemas.openxmlformats.org/markup-compatibility/2006") {
    return Namespace::kMarkupCompatibility;
  }
  if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/math" ||
      uri == "http://purl.oclc.org/ooxml/officeDocument/math") {
    return Namespace::kMath;
  }
  if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
      uri == "http://purl.oclc.org/ooxml/officeDocument/relationships") {
    return Namespace::kRelationships;
  }
  return Namespace::kOther;
}

// The part a relationship of this type points to, by the last segment of the type's URI.
inline std::string_view RelationshipKind(std::string_view type) {
  for (const std::string_view base :
       {std::string_view("http://schemas.openxmlformats.org/officeDocument/2006/relationships/"),
        std::string_view("http://purl.oclc.org/ooxml/officeDocument/relationships/")}) {
    if (type.substr(0, base.size()) == base) return type.substr(base.size());
  }
  return {};
}

// The content types of the main document part: a document or a template, with or without
// macros.
inline bool IsMainDocumentType(std::string_view type) {
  return type ==
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml" ||
         type ==
             "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml" ||
         type == "application/vnd.ms-word.document.macroEnabled.main+xml" ||
         type == "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
}

// The content type a part related as `kind` ("header", "footnotes") must have.
inline std::string_view ContentTypeOf(std::string_view kind) {
  if (kind == "header")
    return "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
  if (kind == "footer")
    return "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
  if (kind == "footnotes") {
    return "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml";
  }
  if (kind == "endnotes") {
    return "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml";
  }
  if (kind == "comments") {
    return "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
  }
  if (kind == "styles")
    return "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
  return {};
}

}  // namespace sorane::docx
