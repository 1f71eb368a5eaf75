// EPUB publications built from chapters' XHTML, for the tests, the fuzz target and the bench.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/idml_testing.h"

namespace sorane {

// An XHTML content document as publications hold it, titled `title`, around `body` (the
// body element's children), linking the publication's style sheet by `style` (relative to the
// document: "../style.css" from a folder below OEBPS/).
std::string TestXhtml(std::string_view title, std::string_view body,
                      std::string_view style = "style.css");

// One chapter of a test publication: its entry's name below "OEBPS/" as stored (a Japanese
// name is common), and its content document.
struct TestChapter {
  std::string name;
  std::string xhtml;
  bool linear = true;
};

// The chapters of a small book that has what publications commonly have: Japanese file names
// in a Japanese folder ("テキスト/"), headings, ruby it has already (group, per character, with
// rb), nested inline elements and a link, a table, a list inside a list, a note read out of the
// reading order (linear="no"), a character reference, a comment and a CDATA section.
std::vector<TestChapter> TestBookChapters();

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
// their UTF-8 bytes without the flag that says they are UTF-8, and a timestamp extra field
// (but on "mimetype", added with "zip -X0" as publications are made).
std::string WriteInfoZipTestZip(const std::vector<ZipTestEntry>& entries);

// The publication of those entries, written as Info-ZIP does.
std::string MakeTestEpub(const std::vector<TestChapter>& chapters,
                         const TestEpubOptions& options = {});

// An archive's entries as stored, read without libzip, in the central directory's order: each
// name's bytes, its general-purpose flags (bit 11 says the name is UTF-8), its method, checksum
// and compressed bytes; and whether its local header names it the same.
struct StoredZipEntry {
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  std::string compressed;
  bool local_name_matches = false;
  bool operator==(const StoredZipEntry&) const = default;
};
std::vector<StoredZipEntry> StoredZipEntries(std::string_view archive);

}  // namespace sorane
