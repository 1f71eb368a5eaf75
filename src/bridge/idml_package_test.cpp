#include "bridge/idml_package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "bridge/bridge.h"
#include "bridge/idml_testing.h"

namespace sorane {
namespace {

// Replaces every occurrence of `from` in the bytes with `to` (of the same length).
std::string Patched(std::string bytes, const std::string& from, const std::string& to) {
  // Equal lengths keep the offsets recorded in the archive valid. Resuming at `at + 1` moves the
  // search on even when the replacement equals what it replaced.
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
    bytes.replace(at, from.size(), to);
  }
  return bytes;
}

std::vector<ZipTestEntry> SomeEntries() {
  return TestPackageEntries({{"u1", TestStoryXml("u1", "<Content>一</Content>")},
                             {"u2", TestStoryXml("u2", "<Content>二</Content>")}});
}

TEST(IdmlPackageTest, OpensAndReads) {
  const std::vector<ZipTestEntry> entries = SomeEntries();
  IdmlPackage package(WriteTestZip(entries));
  std::vector<std::string> names;
  for (const ZipTestEntry& entry : entries) names.push_back(entry.name);
  EXPECT_EQ(package.names(), names);
  EXPECT_TRUE(package.Has("Stories/Story_u2.xml"));
  EXPECT_FALSE(package.Has("Stories/Story_u3.xml"));
  EXPECT_EQ(package.Read("Stories/Story_u2.xml"), entries.back().contents);
  EXPECT_THROW(package.Read("Stories/Story_u3.xml"), BridgeError);
  // A name is found as the file it unpacks to, never outside the package.
  EXPECT_EQ(package.Find("./Stories//Story_u2.xml"), package.Find("Stories/Story_u2.xml"));
  EXPECT_EQ(package.Find("Stories/Story_u2.xml"), entries.size() - 1);
  EXPECT_FALSE(package.Find("Stories/../Stories/Story_u2.xml"));
  EXPECT_FALSE(package.Find("stories/story_u2.xml"));
}

TEST(IdmlPackageTest, RewriteCopiesWhatDidNotChange) {
  const std::string bytes = WriteTestZip(SomeEntries());
  const IdmlPackage package(bytes);
  const std::string story = TestStoryXml("u1", "<Content>新</Content>");
  std::vector<std::pair<size_t, DeflatedEntry>> replaced;
  replaced.emplace_back(*package.Find("Stories/Story_u1.xml"), Deflate(story));
  const std::string written = package.Rewrite(std::move(replaced));
  std::vector<RawEntry> before = RawEntries(bytes);
  std::vector<RawEntry> after = RawEntries(written);
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(before[k].name);
    EXPECT_EQ(after[k].name, before[k].name);
    if (before[k].name == "Stories/Story_u1.xml") {
      EXPECT_EQ(after[k].method, ZIP_CM_DEFLATE);
    } else {
      EXPECT_EQ(after[k], before[k]);
    }
  }
  EXPECT_EQ(after[0].method, ZIP_CM_STORE);
  EXPECT_EQ(written.compare(30, 8, "mimetype"), 0);
  IdmlPackage reread(written);
  EXPECT_EQ(reread.Read("Stories/Story_u1.xml"), story);
}

TEST(IdmlPackageTest, BadPackages) {
  std::vector<ZipTestEntry> no_mimetype = SomeEntries();
  no_mimetype.erase(no_mimetype.begin());
  std::vector<ZipTestEntry> deflated = SomeEntries();
  deflated[0].stored = false;
  std::vector<ZipTestEntry> wrong_type = SomeEntries();
  wrong_type[0].contents = "application/epub+zip";
  std::vector<ZipTestEntry> second = SomeEntries();
  std::swap(second[0], second[1]);
  const auto with_entry = [](const std::string& name) {
    std::vector<ZipTestEntry> entries = SomeEntries();
    entries.push_back({name, "x"});
    return WriteTestZip(entries);
  };
  const std::string good = WriteTestZip(SomeEntries());
  std::string bad_crc = good;
  // The last story's text, stored deflated, with one bit of its compressed bytes flipped.
  bad_crc[good.find("PK\x01\x02") - 8] ^= 0x10;

  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"not a zip", "plain text, not a package", "not a zip archive"},
      {"empty", "", "not a zip archive"},
      {"a truncated archive", good.substr(0, good.size() / 2), "zip archive"},
      {"no mimetype", WriteTestZip(no_mimetype), "first entry is not \"mimetype\""},
      {"mimetype not first", WriteTestZip(second), "first entry is not \"mimetype\""},
      {"mimetype compressed", WriteTestZip(deflated), "compressed, not stored"},
      {"another media type", WriteTestZip(wrong_type), "does not say"},
      {"an entry climbing out", with_entry("Stories/../../evil.xml"), "outside the package"},
      {"an absolute entry", with_entry("/etc/evil.xml"), "outside the package"},
      {"a backslash", with_entry("Stories\\evil.xml"), "outside the package"},
      {"a drive letter", with_entry("C:evil.xml"), "outside the package"},
      {"an entry twice", Patched(good, "Stories/Story_u2.xml", "Stories/Story_u1.xml"),
       "two entries of the same name"},
      // Names that unpack to a file another entry unpacks to.
      {"a name with \"./\"", with_entry("./Stories/Story_u1.xml"), "two entries of the same name"},
      {"a name with \"//\"", with_entry("Stories//Story_u1.xml"), "two entries of the same name"},
      {"a name with \"/./\"", with_entry("Stories/./Story_u1.xml"), "two entries of the same name"},
      {"a name in other case", with_entry("stories/STORY_u1.xml"), "two entries of the same name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      IdmlPackage package(c.bytes);
      ADD_FAILURE() << "opened";
    } catch (const BridgeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  IdmlPackage damaged(bad_crc);
  EXPECT_THROW(damaged.Read("Stories/Story_u2.xml"), BridgeError);
}

TEST(IdmlPackageTest, Limits) {
  std::vector<ZipTestEntry> entries = SomeEntries();
  // Ten MiB of one letter: a few kilobytes compressed, a zip bomb in small.
  entries.push_back({"Stories/Story_big.xml", std::string(10 << 20, 'a')});
  entries.push_back({"Stories/Story_mid.xml", std::string(600 << 10, 'b')});
  const std::string bytes = WriteTestZip(entries);
  ASSERT_LT(bytes.size(), 100u << 10);
  IdmlLimits limits;
  limits.max_entry_size = 1 << 20;
  limits.max_read_size = 1 << 20;
  // The 10 MiB entry breaks the 1 MiB entry limit, and its refusal must not use up the total. One
  // read of 600 KiB then fits in 1024 KiB, while a second would make 1200 KiB.
  IdmlPackage package(bytes, limits);
  EXPECT_THROW(package.Read("Stories/Story_big.xml"), BridgeError);
  EXPECT_EQ(package.Read("Stories/Story_mid.xml").size(), 600u << 10);
  EXPECT_THROW(package.Read("Stories/Story_mid.xml"), BridgeError);  // over the total now

  limits = IdmlLimits{};
  // One byte under the real size is the tightest limit that must still refuse, and the message has
  // to name that limit.
  limits.max_package_size = bytes.size() - 1;
  try {
    IdmlPackage too_large(bytes, limits);
    ADD_FAILURE() << "opened";
  } catch (const BridgeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "the package is larger than " + std::to_string(bytes.size() - 1) + " bytes");
  }
  limits = IdmlLimits{};
  limits.max_entries = entries.size() - 1;
  EXPECT_THROW(IdmlPackage(bytes, limits), BridgeError);
}

TEST(IdmlPackageTest, SizeThatLies) {
  // The header says the story is shorter than it inflates to.
  const std::string story = TestStoryXml("u2", "<Content>二</Content>");
  std::string bytes = WriteTestZip(SomeEntries());
  const uint32_t size = static_cast<uint32_t>(story.size());
  std::string from(4, '\0'), to(4, '\0');
  for (int k = 0; k < 4; ++k) {
    // Builds the size as zip stores it, four bytes with the lowest first: 300 is 0x12C, giving 2C
    // 01 00 00, and ten less is 0x122, giving 22 01 00 00.
    from[k] = static_cast<char>(size >> (8 * k));
    to[k] = static_cast<char>((size - 10) >> (8 * k));
  }
  // The uncompressed size stands in the local header and in the central directory; patching both
  // makes them agree with each other and disagree with the data. Another entry of the same size is
  // changed too.
  bytes = Patched(bytes, from, to);
  try {
    IdmlPackage package(bytes);
    EXPECT_THROW(package.Read("Stories/Story_u2.xml"), BridgeError);
  } catch (const BridgeError&) {
    SUCCEED();  // the archive's own consistency check caught it first
  }
}

}  // namespace
}  // namespace sorane
