#include "bridge/zip_package.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "bridge/idml_testing.h"

namespace sorane {
namespace {

std::string Inflated(const DeflatedEntry& entry) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  std::string out(entry.size, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.bytes.data()));
  z.avail_in = static_cast<uInt>(entry.bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.total_out, entry.size);
  EXPECT_EQ(z.avail_in, 0u);  // one stream, nothing after it
  inflateEnd(&z);
  return out;
}

// Markup that repeats, as a part with ruby does, with some noise so that blocks differ.
std::string Markup(size_t size) {
  std::mt19937 random(7);
  std::string out;
  while (out.size() < size) {
    out += "<w:r><w:ruby><w:rt><w:t>";
    out += std::to_string(random() % 1000);
    out += "</w:t></w:rt></w:ruby></w:r>";
  }
  out.resize(size);
  return out;
}

// Entries of every size the blocks meet, handed over in pieces of other sizes: one deflate
// stream each, the entry again when inflated, its size and checksum right, and the same bytes
// however the pieces were cut.
TEST(DeflaterTest, PiecesMakeOneStream) {
  const size_t block = Deflater::kBlock;
  for (const size_t size : {size_t{0}, size_t{1}, size_t{5000}, block - 1, block, block + 1,
                            3 * block + 12345}) {
    for (const Compression compression : {Compression::kDefault, Compression::kFast}) {
      SCOPED_TRACE(std::to_string(size) + (compression == Compression::kFast ? " fast" : ""));
      const std::string contents = Markup(size);
      std::string first;
      for (const size_t piece : {size_t{1} << 30, size_t{7}, size_t{65536}}) {
        Deflater deflater(compression);
        for (size_t at = 0; at < contents.size(); at += piece) {
          deflater.Put(std::string_view(contents).substr(at, piece));
        }
        const DeflatedEntry entry = deflater.Finish();
        EXPECT_EQ(entry.size, contents.size());
        EXPECT_EQ(entry.crc, static_cast<uint32_t>(crc32(
                                 0, reinterpret_cast<const Bytef*>(contents.data()),
                                 static_cast<uInt>(contents.size()))));
        EXPECT_EQ(Inflated(entry), contents);
        if (first.empty()) first = entry.bytes;
        EXPECT_EQ(entry.bytes, first);
      }
      if (compression == Compression::kDefault && size <= block) {
        EXPECT_EQ(Deflate(contents).bytes, first);  // one block: one call, as it always was
      }
    }
  }
}

// A package rewritten with a long entry deflated in blocks reads back, its checksum checked.
TEST(DeflaterTest, PackageTakesABlockedEntry) {
  const ZipPackage package(WriteTestZip({{"a.xml", "<a/>"}, {"b.xml", "<b/>"}}));
  const std::string contents = Markup(5 * Deflater::kBlock / 2);
  Deflater deflater(Compression::kFast);
  deflater.Put(contents);
  std::vector<std::pair<size_t, DeflatedEntry>> replaced;
  replaced.emplace_back(1, deflater.Finish());
  ZipPackage written(package.Rewrite(std::move(replaced)));
  EXPECT_EQ(written.Read("b.xml"), contents);
  EXPECT_EQ(written.Read("a.xml"), "<a/>");
}

}  // namespace
}  // namespace sorane
