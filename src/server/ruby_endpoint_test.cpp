// The page's endpoints over HTTP: POST /ruby gives what sorane-ruby gives for the same text or
// document and options, byte for byte; every refusal says why in Japanese; every answer carries
// the page's security headers; the page can be turned off; CORS only for the listed origins.
#include "server/ruby_endpoint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/docx_testing.h"
#include "bridge/epub_testing.h"
#include "bridge/idml_testing.h"
#include "bridge/odt_testing.h"
#include "bridge/package_bridge.h"
#include "bridge/script_runner.h"
#include "pipeline/ruby_document.h"
#include "reading/text.h"
#include "server/page_assets.h"
#include "server/server_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;
using sorane::testing::RunningServer;

// A text with what the command treats apart: ruby already there, a character outside the BMP,
// katakana and Latin letters (full and half width), a word that comes back, CRLF and an empty
// line, and no line end at the end.
constexpr const char* kText =
    "吾輩は猫である。名前はまだ無い。\n"
    "東京タワーでＡＢＣとabcを見た。\r\n"
    "\n"
    "｜漢字《かんじ》と漢字。既に｜振《ふ》ってある日本。\n"
    "𠮟られた一日中雨だった。\n"
    "東京と東京と日本の東京\n"
    "ｶﾀｶﾅの日本語";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The form's options and sorane-ruby's for them.
struct Options {
  const char* name;
  int grade = 0;
  bool kana = false, alpha = false, overwrite = false, mono = false, first = false;

  httplib::Params Fields() const {
    httplib::Params fields = {{"grade", std::to_string(grade)}};
    if (kana) fields.emplace("kana", "1");
    if (alpha) fields.emplace("alpha", "on");
    if (overwrite) fields.emplace("overwrite", "1");
    if (mono) fields.emplace("mono", "1");
    if (first) fields.emplace("first", "1");
    return fields;
  }
  std::vector<std::string> Args() const {
    std::vector<std::string> args = {"--service", "local", "--grade", std::to_string(grade)};
    if (kana) args.push_back("--kana");
    if (alpha) args.push_back("--alpha");
    if (overwrite) args.push_back("--overwrite");
    if (mono) args.push_back("--mono");
    if (first) args.push_back("--first");
    return args;
  }
};

const std::vector<Options> kOptions = {
    {"every kanji"},
    {"grade 3, katakana and letters", 3, true, true},
    {"general, overwrite", 8, false, false, true},
    {"mono ruby", 0, false, false, false, true},
    {"first occurrence", 0, false, false, false, false, true},
    {"grade 5, all of them", 5, true, true, true, true, true},
};

// A document of each kind the page takes, as a user would pick it, with its kind as the
// pipeline names it.
struct Sample {
  std::string kind;
  std::string file_name;
  std::string bytes;
};

// A document of each kind the page takes: a text document, and one of each kind of package the
// bridges' factory opens (PackageKinds), so that a kind it learns fails here until it has one.
std::vector<Sample> Samples() {
  const std::string story =
      "<ParagraphStyleRange><CharacterStyleRange><Content>東京タワーへ行く</Content><Br/>"
      "<Content>日本語の文章と日本</Content></CharacterStyleRange></ParagraphStyleRange>";
  const std::map<std::string, Sample> packages = {
      {"IDML package",
       {"IDML package", "book.idml",
        MakeTestPackage({{"u1", TestStoryXml("u1", story)},
                         {"u2", TestStoryXml("u2",
                                             "<ParagraphStyleRange><CharacterStyleRange>"
                                             "<Content>東</Content></CharacterStyleRange>"
                                             "<CharacterStyleRange><Content>京の雨と日本"
                                             "</Content></CharacterStyleRange>"
                                             "</ParagraphStyleRange>")}})}},
      {"Word document",
       {"Word document", "プリント.docx",
        [] {
          TestDocx docx;
          docx.body =
              "<w:p><w:r><w:t>東京タワーへ行く</w:t></w:r></w:p>"
              "<w:p><w:r><w:t xml:space=\"preserve\">日本語の </w:t></w:r><w:r><w:rPr><w:b/>"
              "</w:rPr><w:t>文章</w:t></w:r><w:r><w:t>と日本</w:t></w:r></w:p>";
          return MakeTestDocx(docx);
        }()}},
      {"OpenDocument text",
       {"OpenDocument text", "教材.odt",
        MakeTestOdt("<text:p>東京タワーへ行く</text:p>"
                    "<text:p>日本語の<text:span>文章</text:span>と日本</text:p>")}},
      {"EPUB publication",
       {"EPUB publication", "本.epub",
        MakeTestEpub({{"一.xhtml", TestXhtml("一", "<p>東京タワーへ行く</p>")},
                      {"二.xhtml", TestXhtml("二", "<p>日本語の<em>文章</em>と日本</p>")}})}},
  };
  std::vector<Sample> samples = {{"text document", "教材 第1課.txt", kText}};
  for (const PackageKind& kind : PackageKinds()) {
    const auto sample = packages.find(std::string(kind.kind));
    if (sample == packages.end()) {
      ADD_FAILURE() << "no sample document of the kind " << kind.kind;
      continue;
    }
    samples.push_back(sample->second);
  }
  return samples;
}

class RubyEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sorane-ruby-endpoint-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    // No dictionary or settings of the user's reach sorane-ruby.
    ::setenv("SORANE_PREFS_DIR", (folder_ / "prefs").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // sorane-ruby over `bytes` with `args`; its output file.
  std::string SoraneRuby(const std::string& bytes, std::vector<std::string> args,
                         const std::string& name = "in.txt") {
    const fs::path in = folder_ / name;
    const fs::path out = folder_ / ("out-" + name);
    WriteFile(in, bytes);
    args.insert(args.end(), {"-o", out.string(), in.string()});
    const std::string first = args.front();
    args.erase(args.begin());
    ProcessScriptRunner(SORANE_RUBY_BINARY).Run(first, args);
    return ReadFile(out);
  }

  fs::path folder_;
};

// What the page's preview holds.
std::string Preview(const std::string& page) {
  const std::string open = "aria-label=\"ルビをふった結果\">\n";
  const size_t begin = page.find(open);
  const size_t end = page.find("</div>", begin);
  if (begin == std::string::npos || end == std::string::npos) return "(no preview)";
  return page.substr(begin + open.size(), end - begin - open.size());
}

// The paragraphs of sorane-ruby's HTML page.
std::string Paragraphs(const std::string& html) {
  const size_t begin = html.find("<body>\n");
  const size_t end = html.rfind("</body>");
  return html.substr(begin + 7, end - begin - 7);
}

// Small steps, so that a document takes many of them.
WebSettings SmallSteps() {
  WebSettings web;
  web.page->step_bytes = 16;
  return web;
}

TEST_F(RubyEndpointTest, TextComesBackAsSoraneRubyWritesIt) {
  RunningServer server(kServerMaxSentenceBytes, {}, 4, SmallSteps());
  httplib::Client client = server.Client();
  for (const Options& options : kOptions) {
    SCOPED_TRACE(options.name);
    const std::string aozora = SoraneRuby(kText, options.Args());
    std::vector<std::string> html_args = options.Args();
    html_args.insert(html_args.end(), {"--format", "html"});
    const std::string html = SoraneRuby(kText, html_args);

    httplib::Params fields = options.Fields();
    fields.emplace("text", kText);
    fields.emplace("format", "aozora");
    const auto as_text = client.Post(std::string(kRubyPath), fields);
    ASSERT_TRUE(as_text);
    EXPECT_EQ(as_text->status, 200) << as_text->body;
    EXPECT_EQ(as_text->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(as_text->body, aozora);

    // The page's own form: multipart, the file field sent without a file.
    httplib::MultipartFormDataItems items = {{"text", kText, "", ""},
                                             {"file", "", "", "application/octet-stream"},
                                             {"format", "html", "", ""}};
    for (const auto& [name, value] : options.Fields()) items.push_back({name, value, "", ""});
    const auto as_page = client.Post(std::string(kRubyPath), items);
    ASSERT_TRUE(as_page);
    EXPECT_EQ(as_page->status, 200) << as_page->body;
    EXPECT_EQ(as_page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(Preview(as_page->body), Paragraphs(html));
    EXPECT_NE(as_page->body.find("name=\"grade\""), std::string::npos);
  }
}

// Every kind of document the page takes comes back under its own name as sorane-ruby writes
// it, with each set of options a document takes.
TEST_F(RubyEndpointTest, DocumentsComeBackAsSoraneRubyWritesThem) {
  RunningServer server(kServerMaxSentenceBytes, {}, 4, SmallSteps());
  httplib::Client client = server.Client();
  for (const Sample& sample : Samples()) {
    EXPECT_EQ(RubyDocument(std::string(sample.bytes)).kind(), sample.kind);
    for (const Options& options : kOptions) {
      SCOPED_TRACE(sample.kind + ", " + options.name);
      const std::string expected = SoraneRuby(
          sample.bytes, options.Args(), "doc" + fs::path(sample.file_name).extension().string());
      httplib::MultipartFormDataItems items = {
          {"text", "", "", ""},
          {"file", sample.bytes, sample.file_name, "application/octet-stream"}};
      for (const auto& [name, value] : options.Fields()) items.push_back({name, value, "", ""});
      const auto answer = client.Post(std::string(kRubyPath), items);
      ASSERT_TRUE(answer);
      ASSERT_EQ(answer->status, 200) << answer->body;
      EXPECT_EQ(answer->body, expected);
      // (cpp-httplib hands header values on percent-decoded)
      std::string plain;
      for (const char32_t c : ToU32(sample.file_name))
        plain += c < 0x80 ? static_cast<char>(c) : '_';
      EXPECT_EQ(answer->get_header_value("Content-Disposition"),
                "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + sample.file_name);
      const std::string type = answer->get_header_value("Content-Type");
      if (sample.kind == "text document") {
        EXPECT_EQ(type, "text/plain; charset=utf-8");
      } else {
        EXPECT_EQ(
            type,
            std::find_if(PackageKinds().begin(), PackageKinds().end(), [&](const PackageKind& k) {
              return k.kind == sample.kind;
            })->media_type);
      }
      EXPECT_EQ(answer->get_header_value("Cache-Control"), "no-store");
    }
  }
}

TEST_F(RubyEndpointTest, TheServersReadingDictionaryApplies) {
  const fs::path readings = folder_ / "readings.tsv";
  WriteFile(readings, "一美\tかずみ\n日本\tにほん\t に+ほん\n");
  auto watched = WatchedReadings::Open(readings, [](const std::string&) {});
  ASSERT_TRUE(watched) << watched.description();
  RunningServer server;
  server.server().set_readings(*watched);
  httplib::Client client = server.Client();
  const std::string text = "一美さんの統一美術と日本\n";
  for (const Options& options : {kOptions[0], kOptions[3]}) {
    SCOPED_TRACE(options.name);
    std::vector<std::string> args = options.Args();
    args.insert(args.end(), {"--readings", readings.string()});
    httplib::Params fields = options.Fields();
    fields.emplace("text", text);
    fields.emplace("format", "aozora");
    const auto answer = client.Post(std::string(kRubyPath), fields);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, SoraneRuby(text, args));
    EXPECT_NE(answer->body.find("かずみ"), std::string::npos);
  }
}

// Each refusal: its status and its message in Japanese, on the page (the form kept) or as text.
TEST_F(RubyEndpointTest, RefusalsSayWhyInJapanese) {
  WebSettings web;
  web.page->max_upload_bytes = 4096;
  RunningServer server(kServerMaxSentenceBytes, {}, 4, web);
  httplib::Client client = server.Client();
  struct Case {
    const char* name;
    std::function<httplib::Result(httplib::Client&)> send;
    int status;
    const char* says;
  };
  auto file = [](std::string bytes, std::string name) {
    return [bytes, name](httplib::Client& c) {
      return c.Post(std::string(kRubyPath),
                    httplib::MultipartFormDataItems{{"file", bytes, name, "text/plain"}});
    };
  };
  auto form = [](httplib::Params fields) {
    return [fields](httplib::Client& c) { return c.Post(std::string(kRubyPath), fields); };
  };
  const std::string cp932 = "\x8A\xBF\x8E\x9A\x82\xF0\x93\xC7\x82\xDE\n";  // 漢字を読む
  const std::vector<Case> cases = {
      {"grade 9", form({{"text", "山"}, {"grade", "9"}}), 400,
       "レベル（grade）の指定が正しくありません"},
      {"grade not a number", form({{"text", "山"}, {"grade", "x"}}), 400,
       "0（全ルビ）から8（一般）"},
      {"another format", form({{"text", "山"}, {"format", "pdf"}}), 400, "html か aozora"},
      {"nothing", form({{"text", ""}}), 400, "テキストを入力するか、ファイルを選んでください"},
      {"text not UTF-8", form({{"text", cp932}}), 400, "UTF-8ではありません"},
      {"file not UTF-8", file(cp932, "sjis.txt"), 400,
       "テキストがUTF-8ではありません。Shift_JIS（cp932）のようです。UTF-8で保存し直して"},
      {"a picture", file("\x89PNG\r\n\x1a\n....", "a.png"), 415,
       "このファイルにはルビをふれません"},
      {"a zip of no kind", file(WriteTestZip({{"a.txt", "x"}}), "a.zip"), 415, "ルビをふれません"},
      {"file over the bound", file(std::string(5000, 'a'), "big.txt"), 413, "4 KiBまで"},
      {"body over the bound", form({{"text", std::string(80000, 'a')}}), 413,
       "送られたファイルかテキストが大きすぎます。4 KiBまでにしてください。"},
      {"text over the bound", form({{"text", std::string(5000, 'a')}}), 413,
       "テキストが大きすぎます"},
      {"another body type",
       [](httplib::Client& c) { return c.Post(std::string(kRubyPath), "{}", "application/json"); },
       415, "フォームの形式が違います"},
      {"GET", [](httplib::Client& c) { return c.Get(std::string(kRubyPath)); }, 405, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = c.send(client);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_NE(answer->body.find(c.says), std::string::npos) << answer->body;
    if (c.status != 405) {
      EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
      EXPECT_NE(answer->body.find("<div class=\"message\" role=\"alert\">"), std::string::npos);
    }
  }
  // The form is shown again as it was sent.
  const auto kept = client.Post(std::string(kRubyPath),
                                httplib::Params{{"text", "山<b>"}, {"grade", "9"}, {"mono", "1"}});
  ASSERT_TRUE(kept);
  EXPECT_NE(kept->body.find(">\n山&lt;b&gt;</textarea>"), std::string::npos);
  EXPECT_NE(kept->body.find("name=\"mono\" value=\"1\" checked"), std::string::npos);
  // With format=aozora a refusal is text too.
  const auto as_text =
      client.Post(std::string(kRubyPath),
                  httplib::Params{{"text", "山"}, {"grade", "12"}, {"format", "aozora"}});
  ASSERT_TRUE(as_text);
  EXPECT_EQ(as_text->status, 400);
  EXPECT_EQ(as_text->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(as_text->body.find("レベル（grade）"), 0u);
}

TEST_F(RubyEndpointTest, AtItsBoundOfDocumentsTheServerAsksToComeBackLater) {
  WebSettings web;
  web.page->max_documents = 0;
  RunningServer server(kServerMaxSentenceBytes, {}, 4, web);
  httplib::Client client = server.Client();
  const auto answer = client.Post(std::string(kRubyPath), httplib::Params{{"text", "山"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 503);
  EXPECT_EQ(answer->get_header_value("Retry-After"), "5");
  EXPECT_NE(answer->body.find("混み合っています"), std::string::npos);
}

// Whatever the user sends stands as text in the page: in the text area, in the preview, in
// the copies of the result, and a file's name is safe in its header.
TEST_F(RubyEndpointTest, EverythingFromTheUserIsEscaped) {
  RunningServer server;
  httplib::Client client = server.Client();
  const std::string hostile =
      "</textarea><script>alert(1)</script>\n\"'&<img src=x onerror=alert(2)>漢字\n"
      "｜<b>《</b>》";
  const auto answer = client.Post(std::string(kRubyPath), httplib::Params{{"text", hostile}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200) << answer->body;
  for (const char* raw : {"<script>alert", "<img", "<b>", "</textarea><script"}) {
    EXPECT_EQ(answer->body.find(raw), std::string::npos) << raw;
  }
  EXPECT_NE(answer->body.find("&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;"),
            std::string::npos);
  EXPECT_NE(answer->body.find("&quot;&#39;&amp;&lt;img"), std::string::npos) << answer->body;

  // A file name with what would break the header, as a browser escapes it; read raw.
  const std::string body =
      "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a%22b;%0D%0Ac<d>.txt\"\r\n"
      "\r\n山\r\n--B--\r\n";
  sorane::testing::RawConnection raw(server.port());
  ASSERT_TRUE(
      raw.Send("POST /ruby HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
               "boundary=B\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body));
  const std::string download = raw.ReadAnswer();
  EXPECT_EQ(sorane::testing::RawConnection::Status(download), 200) << download;
  EXPECT_NE(download.find("\r\nContent-Disposition: attachment; filename=\"a_b;__c<d>.txt\"; "
                          "filename*=UTF-8''a%22b%3B__c%3Cd%3E.txt\r\n"),
            std::string::npos)
      << download;
}

TEST_F(RubyEndpointTest, EveryAnswerCarriesThePagesSecurityHeaders) {
  WebSettings web;
  web.page->max_upload_bytes = 1024;
  RunningServer server(kServerMaxSentenceBytes, {}, 4, web);
  httplib::Client client = server.Client();
  const std::string v1(kFuriganaV1Path);
  const std::vector<std::pair<const char*, std::function<httplib::Result()>>> requests = {
      {"page", [&] { return client.Get("/"); }},
      {"stylesheet", [&] { return client.Get(std::string(PageStylesheet().path)); }},
      {"script", [&] { return client.Get(std::string(PageScript().path)); }},
      {"no such asset", [&] { return client.Get("/assets/none.js"); }},
      {"ruby",
       [&] {
         return client.Post("/ruby", httplib::Params{{"text", "山"}});
       }},
      {"ruby refused",
       [&] {
         return client.Post("/ruby", httplib::Params{{"grade", "9"}});
       }},
      {"ruby too long", [&] { return client.Post("/ruby", std::string(5000, 'a'), "text/plain"); }},
      {"V1",
       [&] {
         return client.Post(v1, httplib::Params{{"sentence", "山"}});
       }},
      {"V1 refused",
       [&] {
         return client.Post(v1, httplib::Params{{"grade", "x"}});
       }},
      {"V2", [&] { return client.Post("/FuriganaService/V2/furigana", "{}", "application/json"); }},
      {"health", [&] { return client.Get("/healthz"); }},
      {"metrics", [&] { return client.Get("/metrics"); }},
      {"no such path", [&] { return client.Get("/nothing"); }},
  };
  for (const auto& [name, send] : requests) {
    SCOPED_TRACE(name);
    const auto answer = send();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->get_header_value("Content-Security-Policy"), kContentSecurityPolicy);
    EXPECT_EQ(answer->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(answer->get_header_value("Referrer-Policy"), "no-referrer");
  }
  // The page names only its own assets, which are served whole with their types.
  const auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<html lang=\"ja\">"), std::string::npos);
  EXPECT_NE(page->body.find("name=\"viewport\""), std::string::npos);
  for (const PageAsset* asset : {&PageStylesheet(), &PageScript()}) {
    EXPECT_NE(page->body.find("\"" + std::string(asset->path) + "\""), std::string::npos);
    const auto served = client.Get(std::string(asset->path));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, asset->bytes);
    EXPECT_EQ(served->get_header_value("Content-Type"), asset->content_type);
  }
  EXPECT_EQ(page->body.find("style="), std::string::npos);
  EXPECT_EQ(page->body.find("<style"), std::string::npos);
  EXPECT_EQ(page->body.find("<script>"), std::string::npos);
  EXPECT_EQ(page->body.find(" on"), std::string::npos);  // no event handler attributes
}

TEST_F(RubyEndpointTest, NoPageServesProgramsOnly) {
  WebSettings web;
  web.page.reset();
  RunningServer server(kServerMaxSentenceBytes, {}, 4, web);
  httplib::Client client = server.Client();
  EXPECT_EQ(client.Get("/")->status, 404);
  EXPECT_EQ(client.Get(std::string(PageScript().path))->status, 404);
  EXPECT_EQ(client.Post("/ruby", httplib::Params{{"text", "山"}})->status, 404);
  const auto v1 = client.Post(std::string(kFuriganaV1Path), httplib::Params{{"sentence", "山"}});
  EXPECT_EQ(v1->status, 200);
  EXPECT_EQ(v1->body, sorane::testing::SharedEngine()->Answer("山", ""));
}

TEST_F(RubyEndpointTest, CorsOnlyForTheListedOrigins) {
  WebSettings web;
  web.allowed_origins = {"http://127.0.0.1:8000", "https://school.example"};
  RunningServer listed(kServerMaxSentenceBytes, {}, 4, web);
  RunningServer none;
  const std::string v1(kFuriganaV1Path), v2 = "/FuriganaService/V2/furigana";
  auto preflight = [](httplib::Client& client, const std::string& path, const char* origin) {
    return client.Options(path,
                          httplib::Headers{{"Origin", origin},
                                           {"Access-Control-Request-Method", "POST"},
                                           {"Access-Control-Request-Headers", "content-type"}});
  };
  httplib::Client client = listed.Client();
  for (const auto& [path, methods] : {std::pair{v1, "GET, POST"}, std::pair{v2, "POST"}}) {
    SCOPED_TRACE(path);
    const auto allowed = preflight(client, path, "https://school.example");
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 204);
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "https://school.example");
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Methods"), methods);
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Headers"),
              "Content-Type, User-Agent");
    // Another origin, and the server with none listed, answer as they always did.
    const auto other = preflight(client, path, "http://127.0.0.1:9000");
    EXPECT_EQ(other->status, 405);
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
    httplib::Client plain = none.Client();
    EXPECT_EQ(preflight(plain, path, "https://school.example")->status, 405);
  }
  const httplib::Headers from_listed = {{"Origin", "http://127.0.0.1:8000"}};
  const auto answer = client.Post(v1, from_listed, httplib::Params{{"sentence", "山"}});
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8000");
  EXPECT_EQ(answer->get_header_value("Vary"), "Origin");
  const auto from_other = client.Post(v1, httplib::Headers{{"Origin", "http://evil.example"}},
                                      httplib::Params{{"sentence", "山"}});
  EXPECT_FALSE(from_other->has_header("Access-Control-Allow-Origin"));
  EXPECT_EQ(from_other->get_header_value("Vary"), "Origin");
  httplib::Client plain = none.Client();
  const auto unlisted = plain.Post(v1, from_listed, httplib::Params{{"sentence", "山"}});
  EXPECT_FALSE(unlisted->has_header("Access-Control-Allow-Origin"));
  EXPECT_FALSE(unlisted->has_header("Vary"));
  // The page's own endpoints take no part in CORS.
  const auto page = client.Post("/ruby", from_listed, httplib::Params{{"text", "山"}});
  EXPECT_FALSE(page->has_header("Access-Control-Allow-Origin"));
}

// A document is worked on in steps, each a turn of its own on the workers: with the one worker
// busy with a long document, a V1 request that goes to the workers is answered between two of
// its steps, long before the document is done, rather than after it.
TEST_F(RubyEndpointTest, ALongDocumentDoesNotHoldTheWorkersFromV1) {
  WebSettings web;
  web.page->step_bytes = 256;
  RunningServer server(kServerMaxSentenceBytes, {}, 1, web);
  std::string document;
  while (document.size() < 800000) document += "吾輩は猫である。名前はまだ無い。どこで生れたか\n";
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> document_done{false};
  Clock::time_point document_end;
  std::thread long_client([&] {
    httplib::Client client = server.Client();
    client.set_read_timeout(120, 0);
    const auto answer = client.Post(std::string(kRubyPath),
                                    httplib::Params{{"text", document}, {"format", "aozora"}});
    document_end = Clock::now();
    EXPECT_TRUE(answer && answer->status == 200);
    document_done = true;
  });
  // Once the document is being worked on, a V1 request too large to be answered on its loop.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!document_done && Clock::now() < deadline &&
         server.Client().Get("/metrics")->body.find("sorane_engine_workers_busy 1") ==
             std::string::npos) {
  }
  std::string sentence;
  while (sentence.size() < 6000) sentence += "漢字を読む。";
  const auto sent = Clock::now();
  const auto v1 =
      server.Client().Post(std::string(kFuriganaV1Path), httplib::Params{{"sentence", sentence}});
  const auto v1_end = Clock::now();
  ASSERT_TRUE(v1);
  EXPECT_EQ(v1->status, 200);
  long_client.join();
  ASSERT_FALSE(document_end < sent) << "the document was done before the V1 request was sent";
  EXPECT_LT(v1_end - sent, (document_end - sent) / 4)
      << "V1: " << std::chrono::duration<double>(v1_end - sent).count() << " s, the document "
      << std::chrono::duration<double>(document_end - sent).count() << " s more";
}

// A client that goes away while its document is worked on gets no more steps: its place among
// the documents worked on at once is free again long before the document would have ended.
TEST_F(RubyEndpointTest, AClientThatGoesAwayStopsItsDocument) {
  WebSettings web;
  web.page->step_bytes = 256;
  web.page->max_documents = 1;
  RunningServer server(kServerMaxSentenceBytes, {}, 1, web);
  std::string document;
  while (document.size() < 1500000) document += "吾輩は猫である。名前はまだ無い。どこで生れたか\n";
  const std::string body = "format=aozora&text=" + EncodeForm({{"x", document}}).substr(2);
  const std::string request =
      "POST /ruby HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  using Clock = std::chrono::steady_clock;
  // How long the whole document takes for a client that waits for it.
  auto start = Clock::now();
  {
    sorane::testing::RawConnection raw(server.port());
    ASSERT_TRUE(raw.Send(request));
    EXPECT_EQ(sorane::testing::RawConnection::Status(raw.ReadAnswer(std::chrono::seconds(60))),
              200);
  }
  const auto whole = Clock::now() - start;
  {
    sorane::testing::RawConnection raw(server.port());
    ASSERT_TRUE(raw.Send(request));
    std::this_thread::sleep_for(whole / 10);
  }  // gone
  start = Clock::now();
  httplib::Client client = server.Client();
  int status = 0;
  while (Clock::now() - start < std::chrono::seconds(60)) {
    const auto answer = client.Post(std::string(kRubyPath), httplib::Params{{"text", "山"}});
    status = answer ? answer->status : 0;
    if (status != 503) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto freed = Clock::now() - start;
  EXPECT_LT(freed, whole / 2) << "whole: " << std::chrono::duration<double>(whole).count()
                              << " s, freed after " << std::chrono::duration<double>(freed).count()
                              << " s";
  EXPECT_EQ(status, 200);
}

TEST(ParseAllowedOriginTest, OriginsAsBrowsersSendThem) {
  struct Case {
    const char* in;
    const char* out;  // null: refused
  };
  const std::vector<Case> cases = {
      {"https://School.Example", "https://school.example"},
      {"http://127.0.0.1:8000", "http://127.0.0.1:8000"},
      {"http://example.org:80", "http://example.org"},
      {"https://example.org:443/", "https://example.org"},
      {"https://example.org:80", "https://example.org:80"},
      {"http://[::1]:3000", "http://[::1]:3000"},
      {"*", nullptr},
      {"null", nullptr},
      {"example.org", nullptr},
      {"ftp://example.org", nullptr},
      {"https://example.org/app", nullptr},
      {"https://user@example.org", nullptr},
      {"https://example.org:99999", nullptr},
      {"https://", nullptr},
  };
  for (const Case& c : cases) {
    const Result<std::string> origin = ParseAllowedOrigin(c.in);
    if (!c.out) {
      EXPECT_FALSE(origin) << c.in;
      continue;
    }
    ASSERT_TRUE(origin) << c.in << ": " << origin.description();
    EXPECT_EQ(*origin, c.out) << c.in;
  }
}

// The access log names the page's endpoints and nothing a user sent.
TEST_F(RubyEndpointTest, TheAccessLogHoldsNothingTheUserSent) {
  std::vector<std::string> lines;
  std::mutex mutex;
  {
    RunningServer server;
    server.server().set_access_log([&](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
    });
    httplib::Client client = server.Client();
    client.Post("/ruby",
                httplib::MultipartFormDataItems{{"file", "秘密の文書", "秘密.txt", "text/plain"}});
    client.Post("/ruby", httplib::Params{{"text", "内緒の話"}});
    client.Get("/");
  }
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    for (const char* secret : {"秘密", "内緒", "%E7"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
  EXPECT_NE(lines[0].find(" POST /ruby 200 "), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find(" GET / 200 "), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace sorane
