// The OpenDocument namespaces and elements the text bridge reads, named by what they are to
// it. Elements are told apart by namespace, never by prefix: a document may bind any prefix.
#pragma once

#include <cstdint>
#include <string_view>

namespace sorane::odt {

inline constexpr std::string_view kOfficeNamespace =
    "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr std::string_view kStyleNamespace =
    "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
inline constexpr std::string_view kTextNamespace = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
inline constexpr std::string_view kDrawNamespace =
    "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
inline constexpr std::string_view kDr3dNamespace = "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0";
inline constexpr std::string_view kManifestNamespace =
    "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

enum class OdfName : uint8_t {
  kOther,      // an element of another namespace, or of office: or style: not named below
  kOtherText,  // an element of text: not named below: a field, a list label, ...
  // office:
  kDocument,         // the root of a flat document
  kDocumentContent,  // the root of content.xml
  kDocumentStyles,   // the root of styles.xml
  kBody,
  kStyles,
  kAutomaticStyles,
  kMasterStyles,
  kAnnotation,
  kAnnotationEnd,
  // style:
  kMasterPage,
  kHeaderOrFooter,  // style:header, style:footer and their -left and -first forms
  // text:
  kParagraph,  // text:p, text:h
  kSpan,
  kLink,  // text:a
  kMeta,
  kRuby,
  kRubyBase,
  kRubyText,
  kSpace,  // text:s
  kTab,
  kLineBreak,
  kSoftPageBreak,
  kNote,
  kMark,        // bookmarks, reference marks, index marks
  kChangeMark,  // text:change, text:change-start, text:change-end
  kTrackedChanges,
  // draw:, dr3d:
  kShape,  // frames, drawing shapes, 3D scenes
};

// What the element `local` of the namespace `uri` is ("" when its prefix is bound to none).
OdfName ClassifyOdfName(std::string_view uri, std::string_view local);

inline bool IsHeaderOrFooter(OdfName name) { return name == OdfName::kHeaderOrFooter; }

}  // namespace sorane::odt
