#include "server/download_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorane {
namespace {

TEST(SafeDownloadNameTest, KeepsTheUsersNameAndTakesOutWhatIsUnsafe) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"Japanese name", "教材 第1課.docx", "教材 第1課.docx"},
      {"path separators", "../../etc/passwd", "_.._etc_passwd"},
      {"backslash", "a\\b.txt", "a_b.txt"},
      {"line ends and NUL", std::string("a\r\nb\0c.txt", 10), "a__b_c.txt"},
      {"direction override", "report\u202Etxt.exe", "report_txt.exe"},
      {"not UTF-8", "a\xFF.txt", "a\uFFFD.txt"},
      {"dots and spaces at the ends", " ..book.epub. ", "book.epub"},
      {"only dots", "...", "document"},
      {"empty", "", "document"},
      {"ideographic space", "\u3000本.odt\u3000", "本.odt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeDownloadName(c.in, "document"), c.out) << c.name;
  }
}

TEST(SafeDownloadNameTest, ALongNameIsCutBeforeItsExtension) {
  std::string name;
  for (int i = 0; i < 100; ++i) name += "漢";  // 300 bytes
  const std::string safe = SafeDownloadName(name + ".idml", "x");
  EXPECT_LE(safe.size(), kMaxDownloadNameBytes);
  EXPECT_EQ(safe.substr(safe.size() - 5), ".idml");
  EXPECT_EQ(safe.size(), 65 * 3 + 5u);  // whole characters only
  const std::string no_extension = SafeDownloadName(name, "x");
  EXPECT_EQ(no_extension.size(), 198u);
}

TEST(AttachmentDispositionTest, GivesAnAsciiNameAndTheUtf8Name) {
  EXPECT_EQ(AttachmentDisposition("a b.txt"),
            "attachment; filename=\"a b.txt\"; filename*=UTF-8''a%20b.txt");
  EXPECT_EQ(AttachmentDisposition("教材.docx"),
            "attachment; filename=\"__.docx\"; filename*=UTF-8''%E6%95%99%E6%9D%90.docx");
  EXPECT_EQ(AttachmentDisposition("say \"x\"; y=1.txt"),
            "attachment; filename=\"say _x_; y=1.txt\"; "
            "filename*=UTF-8''say%20%22x%22%3B%20y%3D1.txt");
}

}  // namespace
}  // namespace sorane
