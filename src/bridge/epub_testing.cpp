#include "bridge/epub_testing.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace sorane {
namespace {

void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

uint32_t Get16(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

uint32_t Get32(std::string_view bytes, size_t at) {
  return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

std::string RawDeflate(std::string_view contents) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(contents.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(contents.data()));
  stream.avail_in = static_cast<uInt>(contents.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A name as a URL: what is no plain ASCII percent-encoded, as tools write hrefs.
std::string Href(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string href;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || c == ' ' || c == '%') {
      href += '%';
      href += kHex[u >> 4];
      href += kHex[u & 15];
    } else {
      href += c;
    }
  }
  return href;
}

std::string Opf(const std::vector<TestChapter>& chapters, const TestEpubOptions& options) {
  std::string manifest, spine;
  for (size_t k = 0; k < chapters.size(); ++k) {
    const std::string id = "c" + std::to_string(k + 1);
    manifest += "    <item id=\"" + id + "\" href=\"" + Href(chapters[k].name) +
                "\" media-type=\"application/xhtml+xml\"/>\n";
    spine +=
        "    <itemref idref=\"" + id + "\"" + (chapters[k].linear ? "" : " linear=\"no\"") + "/>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
         "unique-identifier=\"bookid\" xml:lang=\"ja\">\n"
         "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
         "    <dc:identifier id=\"bookid\">urn:uuid:2b1b6d9e-6f0c-4c55-9a3e-6a1f0c7d5e21"
         "</dc:identifier>\n"
         "    <dc:title>試験の本</dc:title>\n"
         "    <dc:language>ja</dc:language>\n"
         "    <meta property=\"dcterms:modified\">2026-01-01T00:00:00Z</meta>\n"
         "  </metadata>\n"
         "  <manifest>\n"
         "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
         "properties=\"nav\"/>\n"
         "    <item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n" +
         manifest +
         "  </manifest>\n"
         "  <spine" +
         std::string(options.vertical ? " page-progression-direction=\"rtl\"" : "") + ">\n" +
         spine + "  </spine>\n</package>\n";
}

std::string Nav(const std::vector<TestChapter>& chapters) {
  std::string list;
  for (size_t k = 0; k < chapters.size(); ++k) {
    list +=
        "<li><a href=\"" + Href(chapters[k].name) + "\">第" + std::to_string(k + 1) + "章</a></li>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
         "xml:lang=\"ja\" lang=\"ja\"><head><meta charset=\"UTF-8\"/><title>目次</title></head>"
         "<body><nav epub:type=\"toc\" id=\"toc\"><h1>目次</h1><ol>" +
         list + "</ol></nav></body></html>\n";
}

}  // namespace

std::string TestXhtml(std::string_view title, std::string_view body, std::string_view style) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
         "xml:lang=\"ja\" lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>" +
         std::string(title) + "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"" +
         std::string(style) +
         "\"/>\n</head>\n"
         "<body>" +
         std::string(body) + "</body>\n</html>\n";
}

std::vector<TestChapter> TestBookChapters() {
  return {
      {"テキスト/第一章.xhtml",
       TestXhtml("第一章",
                 "<h1>第一章</h1>\n<p>東京へ<em>行く</em>。</p>\n"
                 "<p><ruby>漢字<rp>（</rp><rt>かんじ</rt><rp>）</rp></ruby>を読む。</p>\n"
                 "<p><ruby>日<rt>に</rt>本<rt>ほん</rt></ruby>の<ruby><rb>文</rb><rb>字</rb>"
                 "<rt>も</rt><rt>じ</rt></ruby>。</p>\n",
                 "../style.css")},
      {"テキスト/注.xhtml",
       TestXhtml("注", "<p id=\"n1\">注の&#x6587;。<!-- 校正済み --></p>", "../style.css"), false},
      {"テキスト/第二章.xhtml", TestXhtml("第二章",
                                          "<table><tr><th>項目</th><td>内容</td></tr></table>\n"
                                          "<ul><li>一つ目<a href=\"注.xhtml#n1\">の<b>項目</b></a>"
                                          "<ul><li>入れ子の項目</li></ul></li></ul>\n"
                                          "<p><![CDATA[生の文字]]>を書く。</p>\n",
                                          "../style.css")},
  };
}

std::vector<ZipTestEntry> TestEpubEntries(const std::vector<TestChapter>& chapters,
                                          const TestEpubOptions& options) {
  const std::string css =
      options.vertical ? "html { writing-mode: vertical-rl; -epub-writing-mode: vertical-rl; }\n"
                         "body { font-size: 20px; line-height: 2; }\n"
                       : "body { font-size: 20px; line-height: 2; }\n";
  std::vector<ZipTestEntry> entries{
      {"mimetype", "application/epub+zip", true},
      {"META-INF/container.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
       "  <rootfiles>\n"
       "    <rootfile full-path=\"OEBPS/content.opf\" "
       "media-type=\"application/oebps-package+xml\"/>\n"
       "  </rootfiles>\n</container>\n"},
      {"OEBPS/content.opf", Opf(chapters, options)},
      {"OEBPS/nav.xhtml", Nav(chapters)},
      {"OEBPS/style.css", css},
  };
  for (const TestChapter& chapter : chapters) {
    entries.push_back({"OEBPS/" + chapter.name, chapter.xhtml});
  }
  return entries;
}

std::string WriteInfoZipTestZip(const std::vector<ZipTestEntry>& entries) {
  std::string out, directory;
  // 2026-01-01 00:00 in MS-DOS form, and the same time as Info-ZIP's "UT" field gives it.
  constexpr uint32_t kDosTime = 0, kDosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;
  constexpr uint32_t kUnixTime = 1767225600;
  for (const ZipTestEntry& entry : entries) {
    const std::string data = entry.stored ? entry.contents : RawDeflate(entry.contents);
    const auto crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.contents.data()),
                                    static_cast<uInt>(entry.contents.size())));
    // "mimetype" is added first with "zip -X0", as publications are made: no extra field.
    std::string extra;
    if (entry.name != "mimetype") {
      Put16(extra, 0x5455);  // "UT": modification time
      Put16(extra, 5);
      extra += '\x01';
      Put32(extra, kUnixTime);
    }
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const auto header = [&](std::string& to, bool central) {
      Put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) Put16(to, 0x031E);  // made by Unix, zip 3.0
      Put16(to, entry.stored ? 10 : 20);
      Put16(to, 0);  // no flags: the names' UTF-8 is not said
      Put16(to, entry.stored ? 0 : 8);
      Put16(to, kDosTime);
      Put16(to, kDosDate);
      Put32(to, crc);
      Put32(to, static_cast<uint32_t>(data.size()));
      Put32(to, static_cast<uint32_t>(entry.contents.size()));
      Put16(to, static_cast<uint32_t>(entry.name.size()));
      Put16(to, static_cast<uint32_t>(extra.size()));
      if (central) {
        Put16(to, 0);  // comment
        Put16(to, 0);  // disk
        Put16(to, 0);  // internal attributes
        Put32(to, 0100644u << 16);
        Put32(to, offset);
      }
      to += entry.name;
      to += extra;
    };
    header(out, false);
    out += data;
    header(directory, true);
  }
  const auto directory_offset = static_cast<uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directory_offset);
  Put16(out, 0);
  return out;
}

std::string MakeTestEpub(const std::vector<TestChapter>& chapters, const TestEpubOptions& options) {
  return WriteInfoZipTestZip(TestEpubEntries(chapters, options));
}

std::vector<StoredZipEntry> StoredZipEntries(std::string_view archive) {
  const size_t end = archive.rfind(std::string_view("PK\x05\x06", 4));
  if (end == std::string_view::npos || end + 22 > archive.size()) {
    throw std::runtime_error("no end of central directory");
  }
  const uint32_t count = Get16(archive, end + 10);
  size_t at = Get32(archive, end + 16);
  std::vector<StoredZipEntry> out;
  for (uint32_t k = 0; k < count; ++k) {
    if (at + 46 > archive.size() || Get32(archive, at) != 0x02014b50) {
      throw std::runtime_error("a damaged central directory");
    }
    const uint32_t name_size = Get16(archive, at + 28);
    const uint32_t extra_size = Get16(archive, at + 30);
    const uint32_t comment_size = Get16(archive, at + 32);
    StoredZipEntry entry;
    entry.name = std::string(archive.substr(at + 46, name_size));
    entry.flags = static_cast<uint16_t>(Get16(archive, at + 8));
    entry.method = static_cast<uint16_t>(Get16(archive, at + 10));
    entry.crc = Get32(archive, at + 16);
    const uint32_t compressed_size = Get32(archive, at + 20);
    const size_t local = Get32(archive, at + 42);
    if (local + 30 > archive.size() || Get32(archive, local) != 0x04034b50) {
      throw std::runtime_error("a damaged local header");
    }
    const uint32_t local_name_size = Get16(archive, local + 26);
    const uint32_t local_extra_size = Get16(archive, local + 28);
    entry.local_name_matches = archive.substr(local + 30, local_name_size) == entry.name;
    entry.compressed = std::string(
        archive.substr(local + 30 + local_name_size + local_extra_size, compressed_size));
    out.push_back(std::move(entry));
    at += 46 + name_size + extra_size + comment_size;
  }
  return out;
}

}  // namespace sorane
