// EPUB publications built from chapters' XHTML, for the tests, the fuzz target and the bench.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bridge/idml_testing.h"

namespace sorane {

// An XHTML content document as publications hold it, titled `title`, around `body` (the
// body element's children), linking the publication's style sheet.
std::string TestXhtml(std::string_view title, std::string_view body);

// One chapter of a test publication: its entry's name below "OEBPS/" as stored (a Japanese
// name is common), and its content document.
struct TestChapter {
  std::string name;
  std::string xhtml;
  bool linear = true;
};

struct TestEpubOptions {
  // Written top to bottom, right to left: "writing-mode: vertical-rl" in the style sheet and
  // page-progression-direction="rtl" in the spine.
  bool vertical = false;
};

// The entries of a publication that epubcheck accepts: "mimetype" (stored, first),
// META-INF/container.xml, OEBPS/content.opf listing the chapters in the spine, a navigation
// document OEBPS/nav.xhtml, a style sheet OEBPS/style.css, and the chapters.
std::vector<ZipTestEntry> TestEpubEntries(const std::vector<TestChapter>& chapters,
                                          const TestEpubOptions& options = {});

// A zip archive written as Info-ZIP's zip writes one on a UTF-8 system: names stored as
// their UTF-8 bytes without the flag that says they are UTF-8, and a timestamp extra field.
std::string WriteInfoZipTestZip(const std::vector<ZipTestEntry>& entries);

// The publication of those entries, written as Info-ZIP does.
std::string MakeTestEpub(const std::vector<TestChapter>& chapters,
                         const TestEpubOptions& options = {});

// A central directory's entries as stored, read without libzip: each name's bytes and its
// general-purpose flags, in order; what a rewrite must keep.
struct StoredZipName {
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  bool operator==(const StoredZipName&) const = default;
};
std::vector<StoredZipName> StoredZipNames(std::string_view archive);

}  // namespace sorane
