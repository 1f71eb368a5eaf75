#include "bridge/epub_package.h"

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "bridge/epub_testing.h"

namespace sorane {
namespace {

TEST(EpubPackageTest, ResolvesHrefsInsideTheContainerOnly) {
  struct Case {
    const char* base;
    const char* href;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"OEBPS/content.opf", "text/ch1.xhtml", "OEBPS/text/ch1.xhtml"},
      {"OEBPS/content.opf", "./text/../ch1.xhtml#frag", "OEBPS/ch1.xhtml"},
      {"OEBPS/content.opf", "%E7%AC%AC%E4%B8%80%E7%AB%A0.xhtml", "OEBPS/第一章.xhtml"},
      {"OEBPS/content.opf", "第一章.xhtml", "OEBPS/第一章.xhtml"},
      {"OEBPS/content.opf", "a%20b.xhtml?x=1", "OEBPS/a b.xhtml"},
      {"OEBPS/content.opf", "../ch1.xhtml", "ch1.xhtml"},
      {"OEBPS/content.opf", "/root.xhtml", "root.xhtml"},
      {"content.opf", "ch1.xhtml", "ch1.xhtml"},
      {"", "OEBPS/content.opf", "OEBPS/content.opf"},
      {"OEBPS/content.opf", "../../etc/passwd", std::nullopt},
      {"OEBPS/content.opf", "http://example.com/ch1.xhtml", std::nullopt},
      {"OEBPS/content.opf", "file:ch1.xhtml", std::nullopt},
      {"OEBPS/content.opf", "//example.com/ch1.xhtml", std::nullopt},
      {"OEBPS/content.opf", "text/", std::nullopt},
      {"OEBPS/content.opf", "", std::nullopt},
      {"OEBPS/content.opf", "#only-a-fragment", std::nullopt},
      {"OEBPS/content.opf", "a%2", std::nullopt},
      {"OEBPS/content.opf", "a%zz", std::nullopt},
      {"OEBPS/content.opf", "a%00b", std::nullopt},
      {"OEBPS/content.opf", "a%FF.xhtml", std::nullopt},
      {"OEBPS/content.opf", "a:b.xhtml/../c", std::nullopt},
      {"OEBPS/content.opf", "text/a:b.xhtml", "OEBPS/text/a:b.xhtml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.href);
    EXPECT_EQ(ResolveEpubHref(c.base, c.href), c.name);
  }
}

std::vector<std::string> Names(const EpubSpine& spine) {
  std::vector<std::string> names;
  for (const EpubContentDocument& document : spine.documents) names.push_back(document.name);
  return names;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\"");
  return text.replace(at, from.size(), to);
}

// The entries of a test publication with its package document changed.
std::vector<ZipTestEntry> WithOpf(std::vector<ZipTestEntry> entries, const std::string& from,
                                  const std::string& to) {
  for (ZipTestEntry& entry : entries) {
    if (entry.name == "OEBPS/content.opf") entry.contents = Replaced(entry.contents, from, to);
  }
  return entries;
}

TEST(EpubPackageTest, SpineDocumentsInSpineOrder) {
  std::vector<ZipTestEntry> entries =
      TestEpubEntries({{"第一章.xhtml", TestXhtml("一", "<p>一</p>")},
                       {"注.xhtml", TestXhtml("注", "<p>注</p>"), false},
                       {"二.xhtml", TestXhtml("二", "<p>二</p>")}});
  // The navigation document in the spine too, an SVG page, and the first chapter twice.
  entries = WithOpf(entries, "<itemref idref=\"c1\"/>",
                    "<itemref idref=\"nav\"/><itemref idref=\"c1\"/><itemref idref=\"svg\"/>");
  entries = WithOpf(entries, "</spine>", "<itemref idref=\"c1\"/></spine>");
  entries = WithOpf(entries, "</manifest>",
                    "<item id=\"svg\" href=\"p.svg\" media-type=\"image/svg+xml\"/></manifest>");
  entries.push_back({"OEBPS/p.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"});
  EpubPackage package(WriteInfoZipTestZip(entries));
  const EpubSpine spine = package.ReadSpine();
  EXPECT_EQ(spine.package_document, "OEBPS/content.opf");
  EXPECT_EQ(Names(spine),
            (std::vector<std::string>{"OEBPS/第一章.xhtml", "OEBPS/注.xhtml", "OEBPS/二.xhtml"}));
}

TEST(EpubPackageTest, RefusesWhatIsNoPublicationItCanRead) {
  const std::vector<ZipTestEntry> good = TestEpubEntries({{"a.xhtml", TestXhtml("a", "<p>a</p>")}});
  const auto with = [&](const std::string& name, const std::string& contents, bool stored = false) {
    std::vector<ZipTestEntry> entries = good;
    for (ZipTestEntry& entry : entries) {
      if (entry.name == name) {
        entry.contents = contents;
        entry.stored = stored;
      }
    }
    return entries;
  };
  const auto without = [&](const std::string& name) {
    std::vector<ZipTestEntry> entries;
    for (const ZipTestEntry& entry : good) {
      if (entry.name != name) entries.push_back(entry);
    }
    return entries;
  };
  std::vector<ZipTestEntry> encrypted = good;
  encrypted.push_back(
      {"META-INF/encryption.xml",
       "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
       "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:CipherData>"
       "<enc:CipherReference URI=\"OEBPS/a.xhtml\"/></enc:CipherData></enc:EncryptedData>"
       "</encryption>"});
  struct Case {
    const char* name;
    std::vector<ZipTestEntry> entries;
    const char* message;
  };
  const Case cases[] = {
      {"a mimetype of another kind", with("mimetype", "application/zip", true),
       "does not say application/epub+zip"},
      {"a compressed mimetype", with("mimetype", "application/epub+zip", false),
       "compressed, not stored"},
      {"no container", without("META-INF/container.xml"), "has no META-INF/container.xml"},
      {"a container without a package document",
       with("META-INF/container.xml",
            "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"/>"),
       "names no package document"},
      {"a package document that is not there", without("OEBPS/content.opf"),
       "which the package does not hold"},
      {"a package document that is not well-formed", with("OEBPS/content.opf", "<package>"),
       "OEBPS/content.opf is not well-formed XML"},
      {"a spine item the manifest does not list", WithOpf(good, "idref=\"c1\"", "idref=\"c9\""),
       "the manifest does not list"},
      {"a content document outside the publication",
       WithOpf(good, "href=\"a.xhtml\"", "href=\"../../a.xhtml\""), "outside the publication"},
      {"a remote content document",
       WithOpf(good, "href=\"a.xhtml\"", "href=\"https://example.com/a.xhtml\""),
       "outside the publication"},
      {"a content document that is not there", without("OEBPS/a.xhtml"),
       "which the package does not hold"},
      {"an encrypted content document", encrypted, "is encrypted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      EpubPackage package(WriteInfoZipTestZip(c.entries));
      package.ReadSpine();
      ADD_FAILURE() << "read";
    } catch (const BridgeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace sorane
