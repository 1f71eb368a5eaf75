#include "server/multipart_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorane {
namespace {

TEST(FormDataBoundaryTest, ReadsTheBoundaryOfFormDataOnly) {
  struct Case {
    const char* name;
    std::string content_type;
    std::optional<std::string> boundary;
  };
  const std::vector<Case> cases = {
      {"chromium", "multipart/form-data; boundary=----WebKitFormBoundaryAbC123",
       "----WebKitFormBoundaryAbC123"},
      {"quoted, type in capitals", "Multipart/Form-Data; boundary=\"a b:c\"", "a b:c"},
      {"more parameters", "multipart/form-data; charset=utf-8; boundary=xyz", "xyz"},
      {"another type", "multipart/mixed; boundary=xyz", std::nullopt},
      {"form urlencoded", "application/x-www-form-urlencoded", std::nullopt},
      {"no boundary", "multipart/form-data", std::nullopt},
      {"empty boundary", "multipart/form-data; boundary=\"\"", std::nullopt},
      {"71 characters", "multipart/form-data; boundary=" + std::string(71, 'b'), std::nullopt},
      {"70 characters", "multipart/form-data; boundary=" + std::string(70, 'b'),
       std::string(70, 'b')},
      {"a line break", "multipart/form-data; boundary=\"a\r\nb\"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormDataBoundary(c.content_type), c.boundary) << c.name;
  }
}

// A body as Chromium sends the page's form: the text, a file field without a file, options.
TEST(ParseFormDataTest, ReadsTheFieldsAndFilesOfABrowsersForm) {
  const std::string body =
      "------B\r\n"
      "Content-Disposition: form-data; name=\"text\"\r\n\r\n"
      "漢字を\r\n読む\r\n"
      "------B\r\n"
      "Content-Disposition: form-data; name=\"file\"; filename=\"\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n"
      "\r\n"
      "------B\r\n"
      "content-disposition: form-data; name=\"doc\"; filename=\"C:\\Users\\me\\教材 "
      "%221%22.txt\"\r\n"
      "CONTENT-TYPE: text/plain\r\n\r\n"
      "a\r\n--not the boundary\r\n"
      "------B\r\n"
      "Content-Disposition: form-data; name=\"grade\"\r\n\r\n"
      "3\r\n"
      "------B--\r\n";
  const Result<std::vector<FormPart>> parts = ParseFormData(body, "----B");
  ASSERT_TRUE(parts) << parts.description();
  ASSERT_EQ(parts->size(), 4u);
  EXPECT_EQ((*parts)[0].name, "text");
  EXPECT_FALSE((*parts)[0].is_file);
  EXPECT_EQ((*parts)[0].data, "漢字を\r\n読む");
  EXPECT_EQ((*parts)[1].name, "file");
  EXPECT_TRUE((*parts)[1].is_file);
  EXPECT_EQ((*parts)[1].filename, "");
  EXPECT_EQ((*parts)[1].data, "");
  EXPECT_EQ((*parts)[2].filename, "教材 \"1\".txt");
  EXPECT_EQ((*parts)[2].content_type, "text/plain");
  EXPECT_EQ((*parts)[2].data, "a\r\n--not the boundary");
  EXPECT_EQ((*parts)[3].name, "grade");
  EXPECT_EQ((*parts)[3].data, "3");
}

TEST(ParseFormDataTest, FileNames) {
  struct Case {
    const char* name;
    std::string disposition;
    std::string filename;
  };
  const std::vector<Case> cases = {
      {"plain", "form-data; name=\"f\"; filename=\"a.docx\"", "a.docx"},
      {"extended wins", "form-data; name=\"f\"; filename=\"a.txt\"; filename*=UTF-8''%E6%95%99.txt",
       "教.txt"},
      {"extended alone, charset in lower case", "form-data; name=f; filename*=utf-8'ja'b%20c.txt",
       "b c.txt"},
      {"extended in another charset falls back",
       "form-data; name=f; filename=\"x.txt\"; "
       "filename*=ISO-8859-1''%E9.txt",
       "x.txt"},
      {"extended not UTF-8 falls back",
       "form-data; name=f; filename=\"y.txt\"; "
       "filename*=UTF-8''%FF.txt",
       "y.txt"},
      {"broken escape falls back", "form-data; name=f; filename=\"z\"; filename*=UTF-8''%E", "z"},
      {"a path", "form-data; name=f; filename=\"/home/me/b.idml\"", "b.idml"},
      {"escaped quote", "form-data; name=f; filename=\"say \\\"hi\\\".txt\"", "say \"hi\".txt"},
      {"browser line ends", "form-data; name=f; filename=\"a%0D%0Ab\"", "a\r\nb"},
  };
  for (const Case& c : cases) {
    const std::string body =
        "--X\r\nContent-Disposition: " + c.disposition + "\r\n\r\nbytes\r\n--X--";
    const Result<std::vector<FormPart>> parts = ParseFormData(body, "X");
    ASSERT_TRUE(parts) << c.name << ": " << parts.description();
    ASSERT_EQ(parts->size(), 1u) << c.name;
    EXPECT_TRUE(parts->front().is_file) << c.name;
    EXPECT_EQ(parts->front().filename, c.filename) << c.name;
    EXPECT_EQ(parts->front().data, "bytes") << c.name;
  }
}

TEST(ParseFormDataTest, PreambleEpilogueAndPadding) {
  const std::string body =
      "This is the preamble.\r\n--X  \r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n"
      "--X\t\r\nContent-Disposition: form-data; name=b\r\n\r\n\r\n--X--\r\nepilogue --X";
  const Result<std::vector<FormPart>> parts = ParseFormData(body, "X");
  ASSERT_TRUE(parts) << parts.description();
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].data, "1");
  EXPECT_EQ((*parts)[1].data, "");
}

TEST(ParseFormDataTest, RefusesMalformedBodies) {
  struct Case {
    const char* name;
    std::string body;
    const char* says;
  };
  const std::string disposition = "Content-Disposition: form-data; name=a\r\n";
  const std::vector<Case> cases = {
      {"no boundary at all", "hello", "no boundary line"},
      {"no closing boundary", "--X\r\n" + disposition + "\r\ndata", "closing boundary"},
      {"cut in the header", "--X\r\n" + disposition, "header does not end"},
      {"header too long", "--X\r\nX-Pad: " + std::string(9000, 'p') + "\r\n\r\n\r\n--X--",
       "longer than 8192"},
      {"no disposition", "--X\r\nContent-Type: text/plain\r\n\r\nd\r\n--X--",
       "no Content-Disposition"},
      {"not form-data", "--X\r\nContent-Disposition: attachment; name=a\r\n\r\nd\r\n--X--",
       "not form-data"},
      {"no name", "--X\r\nContent-Disposition: form-data\r\n\r\nd\r\n--X--", "no field name"},
      {"header line without colon", "--X\r\n" + disposition + "junk\r\n\r\nd\r\n--X--", "no colon"},
      {"two dispositions",
       "--X\r\n" + disposition +
           "Content-Disposition: form-data; name=b; filename=x\r\n\r\nd\r\n--X--",
       "two Content-Disposition"},
      {"boundary line runs on", "--Xjunk\r\n" + disposition + "\r\nd\r\n--X--",
       "does not end its line"},
  };
  for (const Case& c : cases) {
    const Result<std::vector<FormPart>> parts = ParseFormData(c.body, "X");
    ASSERT_FALSE(parts) << c.name;
    EXPECT_NE(parts.description().find(c.says), std::string::npos)
        << c.name << ": " << parts.description();
  }
}

TEST(ParseFormDataTest, BoundsTheNumberOfParts) {
  std::string body;
  for (int i = 0; i < 5; ++i) body += "--X\r\nContent-Disposition: form-data; name=a\r\n\r\nv\r\n";
  body += "--X--";
  EXPECT_TRUE(ParseFormData(body, "X", {.max_parts = 5}));
  const Result<std::vector<FormPart>> over = ParseFormData(body, "X", {.max_parts = 4});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.description(), "the form has more than 4 parts");
}

// A body built to make a naive search for the boundary slow: near-boundaries everywhere.
TEST(ParseFormDataTest, DataFullOfNearBoundariesIsReadWhole) {
  const std::string boundary(70, 'a');
  std::string data;
  while (data.size() < (1 << 20)) data += "\r\n--" + std::string(69, 'a') + "b";
  const std::string body = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=f; filename=x\r\n\r\n" + data +
                           "\r\n--" + boundary + "--\r\n";
  const Result<std::vector<FormPart>> parts = ParseFormData(body, boundary);
  ASSERT_TRUE(parts) << parts.description();
  ASSERT_EQ(parts->size(), 1u);
  EXPECT_EQ(parts->front().data, data);
}

}  // namespace
}  // namespace sorane
