#include "bridge/odt_names.h"

#include <array>
#include <utility>

namespace sorane::odt {
namespace {

template <size_t N>
OdfName Find(const std::array<std::pair<std::string_view, OdfName>, N>& names,
             std::string_view local, OdfName otherwise) {
  for (const auto& [name, value] : names) {
    if (name == local) return value;
  }
  return otherwise;
}

constexpr std::array<std::pair<std::string_view, OdfName>, 9> kOfficeNames{{
    {"document", OdfName::kDocument},
    {"document-content", OdfName::kDocumentContent},
    {"document-styles", OdfName::kDocumentStyles},
    {"body", OdfName::kBody},
    {"styles", OdfName::kStyles},
    {"automatic-styles", OdfName::kAutomaticStyles},
    {"master-styles", OdfName::kMasterStyles},
    {"annotation", OdfName::kAnnotation},
    {"annotation-end", OdfName::kAnnotationEnd},
}};

constexpr std::array<std::pair<std::string_view, OdfName>, 7> kStyleNames{{
    {"master-page", OdfName::kMasterPage},
    {"header", OdfName::kHeaderOrFooter},
    {"footer", OdfName::kHeaderOrFooter},
    {"header-left", OdfName::kHeaderOrFooter},
    {"footer-left", OdfName::kHeaderOrFooter},
    {"header-first", OdfName::kHeaderOrFooter},
    {"footer-first", OdfName::kHeaderOrFooter},
}};

constexpr std::array<std::pair<std::string_view, OdfName>, 32> kTextNames{{
    {"p", OdfName::kParagraph},
    {"h", OdfName::kParagraph},
    {"span", OdfName::kSpan},
    {"a", OdfName::kLink},
    {"meta", OdfName::kMeta},
    {"ruby", OdfName::kRuby},
    {"ruby-base", OdfName::kRubyBase},
    {"ruby-text", OdfName::kRubyText},
    {"s", OdfName::kSpace},
    {"tab", OdfName::kTab},
    {"line-break", OdfName::kLineBreak},
    {"soft-page-break", OdfName::kSoftPageBreak},
    {"note", OdfName::kNote},
    {"tracked-changes", OdfName::kTrackedChanges},
    {"change", OdfName::kChangeMark},
    {"change-start", OdfName::kChangeMark},
    {"change-end", OdfName::kChangeMark},
    {"bookmark", OdfName::kMark},
    {"bookmark-start", OdfName::kMark},
    {"bookmark-end", OdfName::kMark},
    {"reference-mark", OdfName::kMark},
    {"reference-mark-start", OdfName::kMark},
    {"reference-mark-end", OdfName::kMark},
    {"toc-mark", OdfName::kMark},
    {"toc-mark-start", OdfName::kMark},
    {"toc-mark-end", OdfName::kMark},
    {"user-index-mark", OdfName::kMark},
    {"user-index-mark-start", OdfName::kMark},
    {"user-index-mark-end", OdfName::kMark},
    {"alphabetical-index-mark", OdfName::kMark},
    {"alphabetical-index-mark-start", OdfName::kMark},
    {"alphabetical-index-mark-end", OdfName::kMark},
}};

}  // namespace

OdfName ClassifyOdfName(std::string_view uri, std::string_view local) {
  if (uri == kTextNamespace) return Find(kTextNames, local, OdfName::kOtherText);
  if (uri == kOfficeNamespace) return Find(kOfficeNames, local, OdfName::kOther);
  if (uri == kStyleNamespace) return Find(kStyleNames, local, OdfName::kOther);
  if (uri == kDrawNamespace || uri == kDr3dNamespace) return OdfName::kShape;
  return OdfName::kOther;
}

}  // namespace sorane::odt
