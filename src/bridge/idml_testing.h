// Packages built from story XML, for the tests, the fuzz target and the bench.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorane {

// One entry of a zip archive to write.
struct ZipTestEntry {
  std::string name;
  std::string contents;
  bool stored = false;  // stored as is; otherwise deflated
};

// A zip archive holding the entries in order (written with libzip).
std::string WriteTestZip(const std::vector<ZipTestEntry>& entries);

// What an archive holds for one entry, as stored: method, checksum and compressed bytes.
struct RawEntry {
  std::string name;
  uint16_t method = 0;
  uint32_t crc = 0;
  std::string compressed;
  bool operator==(const RawEntry&) const = default;
};

// The entries of an archive as stored, in its order; empty when it cannot be opened.
std::vector<RawEntry> RawEntries(const std::string& bytes);

// A story file as the layout application exports it, around `body` (the Story's children).
std::string TestStoryXml(std::string_view self, std::string_view body);

// One story of a test package: its Self id and its file.
struct TestStory {
  std::string self;
  std::string xml;  // the whole story file
};

// The entries of an exported-looking package: "mimetype" (stored), designmap.xml listing
// the stories in order, META-INF/container.xml, a styles file, a spread, and the stories as
// "Stories/Story_<self>.xml".
std::vector<ZipTestEntry> TestPackageEntries(const std::vector<TestStory>& stories);

// The package of those entries.
std::string MakeTestPackage(const std::vector<TestStory>& stories);

// The text of every `Content` element of a story file, in document order, with processing
// instructions written "<?name value?>": what must not change when ruby is set (read with
// pugixml, apart from the reader under test).
std::string ConcatenatedContent(std::string_view story_xml);

}  // namespace sorane
