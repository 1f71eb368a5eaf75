#include "bridge/zip_package.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <ctime>
#include <map>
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
// however the pieces were cut and whether the blocks are deflated on threads or not.
TEST(DeflaterTest, PiecesMakeOneStream) {
  const size_t block = Deflater::kBlock;
  for (const size_t size :
       {size_t{0}, size_t{1}, size_t{5000}, block - 1, block, block + 1, 3 * block + 12345}) {
    for (const Compression compression : {Compression::kDefault, Compression::kFast}) {
      SCOPED_TRACE(std::to_string(size) + (compression == Compression::kFast ? " fast" : ""));
      const std::string contents = Markup(size);
      std::string first;
      for (const auto& [piece, threads] : {std::pair{size_t{1} << 30, Deflater::kOwnThreads},
                                           {size_t{7}, Deflater::kOwnThreads},
                                           {size_t{65536}, Deflater::kCallingThread},
                                           {size_t{1} << 30, Deflater::kCallingThread}}) {
        Deflater deflater(compression, Deflater::kEntry, threads);
        for (size_t at = 0; at < contents.size(); at += piece) {
          deflater.Put(std::string_view(contents).substr(at, piece));
        }
        const DeflatedEntry entry = deflater.Finish();
        EXPECT_EQ(entry.size, contents.size());
        EXPECT_EQ(entry.crc,
                  static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(contents.data()),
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

// An entry deflated in pieces, each apart from the others (empty pieces, pieces at and around
// the blocks' edges, one of megabytes, each put in pieces of its own), and joined: one deflate
// stream that zlib inflates to the entry, its size and checksum right; a piece's bytes depend
// on its contents alone, not on how it was put nor on threads.
TEST(DeflaterTest, PiecesJoinAsOneStream) {
  const size_t block = Deflater::kBlock;
  for (const Compression compression : {Compression::kDefault, Compression::kFast}) {
    SCOPED_TRACE(compression == Compression::kFast ? "fast" : "default");
    const std::vector<size_t> sizes = {
        0, 1, 0, 70000, block - 1, block, block + 1, 12 * block + 7, 0, 3 * block, 12};
    std::string contents;
    std::vector<DeflatedEntry> pieces;
    for (size_t k = 0; k < sizes.size(); ++k) {
      SCOPED_TRACE(sizes[k]);
      const std::string piece = Markup(sizes[k]);
      contents += piece;
      Deflater deflater(compression, Deflater::kPiece, Deflater::kCallingThread);
      for (size_t at = 0; at < piece.size(); at += 40000) {
        deflater.Put(std::string_view(piece).substr(at, 40000));
      }
      pieces.push_back(deflater.Finish());
      Deflater whole(compression, Deflater::kPiece, Deflater::kOwnThreads);
      whole.Put(piece);
      EXPECT_EQ(whole.Finish().bytes, pieces.back().bytes);
    }
    const DeflatedEntry entry = Deflater::Join(std::move(pieces));
    EXPECT_EQ(entry.size, contents.size());
    EXPECT_EQ(entry.crc,
              static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(contents.data()),
                                          static_cast<uInt>(contents.size()))));
    EXPECT_EQ(Inflated(entry), contents);
  }
  EXPECT_EQ(Inflated(Deflater::Join({})), "");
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

// The modification times of an archive's entries, by name (read with libzip).
std::map<std::string, time_t> Times(const std::string& bytes) {
  zip_error_t error;
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  std::map<std::string, time_t> times;
  for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    times[stat.name] = stat.mtime;
  }
  if (archive) zip_discard(archive);
  return times;
}

// A rewritten entry keeps the time it had, so that the same package with the same new entries
// comes out the same bytes whenever it is written, not with the minute of the writing.
TEST(DeflaterTest, ARewrittenEntryKeepsItsTime) {
  std::string old = WriteTestZip({{"a.xml", "<a/>"}, {"b.xml", "<b/>"}});
  // Both entries stamped 1 January 2001 (the local headers' and the central directory's).
  zip_error_t error;
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_t* input = zip_source_buffer_create(old.data(), old.size(), 0, &error);
  zip_t* archive = zip_open_from_source(input, 0, &error);
  ASSERT_NE(archive, nullptr);
  for (zip_uint64_t i = 0; i < 2; ++i) zip_file_set_mtime(archive, i, 978307200, 0);
  zip_source_keep(input);
  ASSERT_EQ(zip_close(archive), 0);
  ASSERT_EQ(zip_source_open(input), 0);
  zip_stat_t stat;
  zip_source_stat(input, &stat);
  std::string stamped(stat.size, '\0');
  zip_source_read(input, stamped.data(), stamped.size());
  zip_source_close(input);
  zip_source_free(input);
  zip_source_free(source);
  const std::map<std::string, time_t> before = Times(stamped);
  ASSERT_EQ(before.size(), 2u);

  std::vector<std::pair<size_t, DeflatedEntry>> replaced;
  replaced.emplace_back(1, Deflate("<b>new</b>"));
  const std::string written = ZipPackage(stamped).Rewrite(std::move(replaced));
  EXPECT_EQ(ZipPackage(written).Read("b.xml"), "<b>new</b>");
  EXPECT_EQ(Times(written), before);
}

}  // namespace
}  // namespace sorane
