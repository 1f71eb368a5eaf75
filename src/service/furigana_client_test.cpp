/*
 * Runs FuriganaClient against scripted services and checks the status it returns, what ends up in
 * the reading and key tables, and what was sent. Most tests go over real HTTP to a loopback server
 * that plays back a canned answer; a few put a small HttpClient subclass in its place, where a
 * call must be recorded or must throw. A lookup fills the tables in place, so a test first seeds a
 * table, then scripts the answer, then makes the call, then compares the table as ordered pairs.
 * The seed matters because "left alone", "emptied" and "refilled" are different outcomes. The V1
 * XML protocol comes first and the V2 JSON protocol has its own test at the end.
 */
#include "service/furigana_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "protocol/furigana_v1.h"
#include "protocol/furigana_v2.h"
#include "reading/text.h"
#include "service/curl_http_client.h"
#include "service/test_server.h"

namespace sorane {
namespace {

using sorane::testing::ClosedPort;
using sorane::testing::StallingServer;
using sorane::testing::TestServer;
using ::testing::ElementsAre;
using ::testing::Pair;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Passes through ServiceConfig::Make, whose result is dereferenced unchecked, so it must stay a
// value that Make accepts. V1 carries it in the form's appid field, V2 in the User-Agent.
constexpr const char* kAppid = "test-appid_0123456789.abc";

// Puts `words` inside the V1 envelope without escaping, so callers pass markup. With "" the word
// list is empty, which still walks to its end and gives "OK".
std::string Answer(const std::string& words) {
  return "<ResultSet xmlns=\"urn:yahoo:jp:jlp:FuriganaService\"><Result><WordList>" + words +
         "</WordList></Result></ResultSet>";
}

// The number of children decides how the walk reads a word, so this builds just two shapes: one
// child (Surface alone, which reads as itself) or three (Surface, Furigana, Roman). An empty
// `furigana` selects the first shape and does not produce an empty element. Words of two or four
// children are written out by hand in the cases.
std::string Word(const std::string& surface, const std::string& furigana = "") {
  if (furigana.empty()) return "<Word><Surface>" + surface + "</Surface></Word>";
  return "<Word><Surface>" + surface + "</Surface><Furigana>" + furigana +
         "</Furigana><Roman>r</Roman></Word>";
}

// Pairs the two parallel arrays by index, so tFurigana must be at least as long as tKanji. A list
// of pairs keeps order and repeated words, both of which the comparisons depend on.
Pairs Readings(const ReadingTable& table) {
  Pairs pairs;
  for (size_t i = 0; i < table.tKanji().size(); ++i) {
    pairs.emplace_back(ToUtf8(table.tKanji()[i]), ToUtf8(table.tFurigana()[i]));
  }
  return pairs;
}

// The key table in the same form. The search position tKeyNum is not part of it, so tests check
// that separately.
Pairs Keys(const ReadingTable& table) {
  Pairs pairs;
  for (size_t i = 0; i < table.tKanjiKey().size(); ++i) {
    pairs.emplace_back(ToUtf8(table.tKanjiKey()[i]), ToUtf8(table.tFuriganaKey()[i]));
  }
  return pairs;
}

// A furigana service on loopback that answers every request with the body and HTTP status the
// test sets, and keeps the last request's form and what the counter stood at when it came.
class FuriganaClientTest : public ::testing::Test {
 protected:
  // The route is registered before the server starts, and the client is built last because its
  // configuration needs the server's address.
  FuriganaClientTest() {
    server_.server().Post(std::string(kFuriganaV1Path),
                          [this](const httplib::Request& req, httplib::Response& res) {
                            // The handler runs on a server thread while the test sets answers and
                            // reads results on its own, so both sides take the mutex. The counter
                            // is atomic instead, since the client's callback adds to it without
                            // the lock.
                            std::lock_guard lock(mutex_);
                            form_ = DecodeForm(req.body);
                            // Taken while the request is being served: a client that counted only
                            // after sending would show a value one too low here.
                            count_when_received_ = count_.load();
                            res.status = answer_status_;
                            res.set_content(answer_body_, "text/xml; charset=UTF-8");
                          });
    server_.Start();
    client_ = std::make_unique<FuriganaClient>(
        http_, *ServiceConfig::Make(server_.BaseUrl(), kAppid), table_, [this] { ++count_; });
    client_->set_idle_timeout(std::chrono::milliseconds(1000));
  }

  // The answer stays in force for later requests until it is replaced. Leaving out `status` sets
  // it back to 200, so a 403 from an earlier case does not linger.
  void Answers(std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    answer_body_ = std::move(body);
    answer_status_ = status;
  }
  // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
  Pairs LastForm() {
    std::lock_guard lock(mutex_);
    return form_;
  }

  TestServer server_;
  std::mutex mutex_;
  std::string answer_body_;
  int answer_status_ = 200;
  Pairs form_;
  // -1 means no request has come yet, which 0 could not say, as 0 is also a possible counter
  // value.
  int count_when_received_ = -1;

  std::atomic<int> count_{0};
  ReadingTable table_;
  CurlHttpClient http_;
  // Declared after the table, transfer and counter so that it is destroyed before them: it holds
  // references to them, which must outlive it.
  std::unique_ptr<FuriganaClient> client_;
};

TEST_F(FuriganaClientTest, DownRubyStatusesAndReadingTable) {
  struct Case {
    const char* name;
    std::string body;
    int http_status;
    std::string status;
    Pairs table;  // what the reading table holds afterwards
  };
  // The same pair the loop seeds before each call. A case expecting it shows the table was not
  // emptied, while {} shows it was emptied and nothing came in.
  const Pairs untouched = {{"前", "まえ"}};
  const std::string kanji = Word("漢字", "かんじ");
  // V1 answers are judged by the body, because PostForm hands back no HTTP status. An empty body
  // or one with <Error> is turned down before the table is touched. Other text is accepted, so the
  // table is emptied first and plain text then fails to parse: the 503 page gives "" and {}, not
  // "error". "Forbidden" counts as a refusal only inside an error answer; as an ordinary word it
  // is a normal pair.
  const Case cases[] = {
      {"words of three and one children",
       Answer(kanji + Word("を")),
       200,
       "OK",
       {{"漢字", "かんじ"}, {"を", "を"}}},
      {"four children: pairs from the sub-words only",
       Answer("<Word><Surface>交じり</Surface><Furigana>まじり</Furigana><Roman>maziri</Roman>"
              "<SubWordList><SubWord><Surface>交</Surface><Furigana>ま</Furigana><Roman>ma</Roman>"
              "</SubWord><SubWord><Surface>じり</Surface></SubWord></SubWordList></Word>"),
       200,
       "OK",
       {{"交", "ま"}, {"じり", "じり"}}},
      {"two children keep their surface in place",
       Answer("<Word><Surface>漢字</Surface><Furigana>かんじ</Furigana></Word>" + Word("を")),
       200,
       "OK",
       {{"漢字", "かんじ"}, {"を", "を"}}},
      {"word without children: empty status, earlier pairs kept",
       Answer(kanji + "<Word/>" + Word("を")),
       200,
       "",
       {{"漢字", "かんじ"}}},
      {"three children without Furigana: empty status, earlier pairs kept",
       Answer(kanji + "<Word><Surface>a</Surface><Roman>a</Roman><Extra/></Word>"),
       200,
       "",
       {{"漢字", "かんじ"}}},
      {"whitespace between elements",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ResultSet>\r\n <Result>\r\n  <WordList>\r\n"
       "   <Word>\r\n    <Surface>漢字</Surface>\r\n    <Furigana>かんじ</Furigana>\r\n"
       "    <Roman>kanzi</Roman>\r\n   </Word>\r\n   <Word>\r\n    <Surface>を</Surface>\r\n"
       "   </Word>\r\n  </WordList>\r\n </Result>\r\n</ResultSet>\r\n",
       200,
       "OK",
       {{"漢字", "かんじ"}, {"を", "を"}}},
      {"result without children", "<ResultSet><Result/></ResultSet>", 200, "OK", {}},
      {"empty body", "", 200, "error", untouched},
      {"refusal, HTTP 403",
       "<?xml version=\"1.0\"?><Error><Message>Your Request was Forbidden</Message></Error>", 403,
       "Forbidden", untouched},
      {"error answer, HTTP 400", "<Error><Message>Invalid parameter</Message></Error>", 400,
       "error", untouched},
      {"Forbidden without <Error>",
       Answer(Word("Forbidden")),
       200,
       "OK",
       {{"Forbidden", "Forbidden"}}},
      {"not XML", "Service Temporarily Unavailable", 503, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases share one table, so it is reset here; otherwise pairs from the case before would blur
    // what this one did.
    table_.ClearReadings();
    table_.SetKanjiAry(U"前", U"まえ", false);
    Answers(c.body, c.http_status);
    EXPECT_EQ(client_->DownRuby("漢字を", *Grade::FromIndex(1), false, nullptr), c.status);
    EXPECT_EQ(Readings(table_), c.table);
  }
}

TEST_F(FuriganaClientTest, LastProblemSaysWhyALookupGaveNoRuby) {
  struct Case {
    const char* name;
    std::string body;
    int http_status;
    std::string problem;
  };
  // The problem text follows the body, and both lookups must word it alike. An error answer passes
  // on the service's own message, while a page that parses but holds no words gets a fixed line.
  const Case cases[] = {
      {"a word list", Answer(Word("漢字", "かんじ")), 200, ""},
      {"nothing", "", 200,
       "no answer (no connection, a time limit passed, or an answer too large)"},
      {"an HTML error page", "<html><body><h1>Internal Server Error</h1></body></html>", 500,
       "the answer is not a word list"},
      {"an error answer", "<Error><Message>Invalid parameter</Message></Error>", 400,
       "error answer: Invalid parameter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers(c.body, c.http_status);
    client_->DownRuby("漢字", Grade(), false, nullptr);
    EXPECT_EQ(client_->last_problem(), c.problem);
    client_->DownRubyMonoKey("漢字", Grade(), nullptr);
    EXPECT_EQ(client_->last_problem(), c.problem);
  }
}

TEST_F(FuriganaClientTest, FormFieldsArriveIntact) {
  Answers(Answer(""));
  // Each of these characters has a meaning in form encoding: a bare & would end the field, and a
  // bare + would arrive as a space. 𠮟 lies outside the basic plane and takes four bytes in UTF-8,
  // so the encoder must handle longer sequences too.
  const std::string sentence = "A&B=C+D E\n𠮟る";
  for (const std::string grade : {"", "8"}) {
    SCOPED_TRACE("grade \"" + grade + "\"");
    EXPECT_EQ(client_->DownRuby(sentence, *Grade::FromFormField(grade), false, nullptr), "OK");
    // ElementsAre fixes the order of the fields and rules out extra ones. With no grade the field
    // is still sent, with an empty value.
    EXPECT_THAT(LastForm(), ElementsAre(Pair("appid", kAppid), Pair("sentence", sentence),
                                        Pair("grade", grade)));
  }
}

TEST_F(FuriganaClientTest, EveryCallCountsOneRequestBeforeSending) {
  Answers(Answer(Word("字", "じ")));
  EXPECT_EQ(client_->DownRuby("字", Grade(), false, nullptr), "OK");
  EXPECT_EQ(count_, 1);
  EXPECT_EQ(count_when_received_, 1);
  EXPECT_EQ(client_->DownRubyMonoKey("字", Grade(), nullptr), "OK");
  EXPECT_EQ(count_, 2);
  EXPECT_EQ(count_when_received_, 2);
  // An empty body ends as "error", yet the call adds to the count just as a successful one does.
  Answers("");
  EXPECT_EQ(client_->DownRuby("字", Grade(), false, nullptr), "error");
  EXPECT_EQ(count_, 3);
}

TEST(FuriganaClientNoServerTest, RefusedConnectionIsAnErrorAndCounts) {
  const int port = ClosedPort();
  // Stops the test if no closed port was found, since the calls below would then prove nothing
  // about a refused connection.
  ASSERT_GT(port, 0);
  CurlHttpClient http;
  ReadingTable table;
  table.SetKanjiAry(U"前", U"まえ", false);
  int count = 0;
  FuriganaClient client(http,
                        *ServiceConfig::Make("http://127.0.0.1:" + std::to_string(port), kAppid),
                        table, [&count] { ++count; });
  client.set_idle_timeout(std::chrono::milliseconds(1000));
  // A refused connection leaves the transfer with empty text, so it takes the same path as an
  // empty answer: "error", with the seeded pair kept.
  EXPECT_EQ(client.DownRuby("字", Grade(), false, nullptr), "error");
  EXPECT_EQ(client.DownRubyMonoKey("字", Grade(), nullptr), "error");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Readings(table), (Pairs{{"前", "まえ"}}));
}

TEST(FuriganaClientNoServerTest, StallAfterPartOfTheAnswerWalksThePart) {
  // The part is accepted (not empty, no "<Error>"), so the table is emptied, and then it fails
  // to parse.
  StallingServer server(std::string(kFuriganaV1Path),
                        "<ResultSet><Result><WordList>" + Word("漢字", "かんじ"));

  CurlHttpClient http;
  ReadingTable table;
  table.SetKanjiAry(U"前", U"まえ", false);
  FuriganaClient client(http, *ServiceConfig::Make(server.BaseUrl(), kAppid), table, [] {});
  client.set_idle_timeout(std::chrono::milliseconds(1000));
  // The idle time-out returns what had arrived, so the status is "" and not "error". The word 漢字
  // was complete in that part but is not in the table, because no pair is taken from a document
  // that does not parse.
  EXPECT_EQ(client.DownRuby("漢字", Grade(), false, nullptr), "");
  EXPECT_TRUE(table.tKanji().empty());
}

TEST_F(FuriganaClientTest, MonoKeySendsPerKanjiSentenceAndRebuildsKeyTable) {
  // Leave a key table behind whose search position stands at 1.
  table_.SetKanjiKeyAry(U"本", U"ほん");
  table_.SetKanjiAry(U"本", U"ほん", true);
  // Without this the later check for 0 could pass merely because the position had never moved.
  ASSERT_EQ(table_.tKeyNum(), 1);

  // The service returns the slashes as words of their own. They separate the kanji so that each is
  // read singly, and they must not become keys.
  Answers(Answer(Word("/") + Word("漢", "かん") + Word("/") + Word("字", "じ") + Word("/") +
                 Word("読", "よ")));
  EXPECT_EQ(client_->DownRubyMonoKey("漢字を読む", *Grade::FromIndex(2), nullptr), "OK");
  EXPECT_THAT(LastForm(), ElementsAre(Pair("appid", kAppid), Pair("sentence", "/漢/字/読"),
                                      Pair("grade", "2")));
  EXPECT_EQ(Keys(table_), (Pairs{{"漢", "かん"}, {"字", "じ"}, {"読", "よ"}}));
  // Back at the first key, so the DownRuby that follows searches from the start of the text.
  EXPECT_EQ(table_.tKeyNum(), 0);

  // With the option on, DownRuby then splits words by the key table.
  Answers(Answer(Word("漢字", "かんじ") + Word("を") +
                 "<Word><Surface>読む</Surface><Furigana>よむ</Furigana><Roman>yomu</Roman>"
                 "<SubWordList><SubWord><Surface>読</Surface><Furigana>よ</Furigana>"
                 "<Roman>yo</Roman></SubWord><SubWord><Surface>む</Surface></SubWord>"
                 "</SubWordList></Word>"));
  // 漢字 is cut by the keys just stored: かん and じ together make かんじ, so it becomes two pairs. を
  // needs no cut, and 読む arrives already divided into sub-words.
  EXPECT_EQ(client_->DownRuby("漢字を読む", *Grade::FromIndex(2), /*mono=*/true, nullptr), "OK");
  EXPECT_EQ(Readings(table_),
            (Pairs{{"漢", "かん"}, {"字", "じ"}, {"を", "を"}, {"読", "よ"}, {"む", "む"}}));
}

TEST_F(FuriganaClientTest, MonoKeyLeavesKeyTableAloneOnErrorAndForbidden) {
  table_.SetKanjiKeyAry(U"本", U"ほん");
  table_.SetKanjiAry(U"本", U"ほん", true);
  const Pairs readings_before = Readings(table_);
  struct Case {
    const char* name;
    std::string body;
    int http_status;
    std::string status;
  };
  const Case cases[] = {
      {"empty body", "", 200, "error"},
      {"error answer", "<Error><Message>bad</Message></Error>", 400, "error"},
      {"refusal", "<Error><Message>Forbidden</Message></Error>", 403, "Forbidden"},
  };
  // Nothing is seeded again between the cases, so damage done by one would also show in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers(c.body, c.http_status);
    EXPECT_EQ(client_->DownRubyMonoKey("本", Grade(), nullptr), c.status);
    EXPECT_EQ(Keys(table_), (Pairs{{"本", "ほん"}}));
    EXPECT_EQ(table_.tKeyNum(), 1);
    EXPECT_EQ(Readings(table_), readings_before);
  }
}

TEST_F(FuriganaClientTest, MonoKeyForAllKanaStillAsksWithEmptySentence) {
  Answers("<ResultSet><Result/></ResultSet>");
  // The text has no kanji, so the sentence is empty. There is no shortcut for that: the request is
  // sent and counted all the same.
  EXPECT_EQ(client_->DownRubyMonoKey("ひらがなとカナ", Grade(), nullptr), "OK");
  EXPECT_THAT(LastForm(),
              ElementsAre(Pair("appid", kAppid), Pair("sentence", ""), Pair("grade", "")));
  EXPECT_EQ(count_, 1);
  EXPECT_TRUE(table_.tKanjiKey().empty());
  EXPECT_EQ(table_.tKeyNum(), 0);
}

TEST_F(FuriganaClientTest, KeyTableRunningOutEndsTheWalkWithPairsKept) {
  // Mono on with an empty key table: a two-kanji word cannot be split and cannot be read.
  Answers(Answer(Word("を") + Word("漢字", "かんじ") + Word("に")));
  EXPECT_EQ(client_->DownRuby("を漢字に", Grade(), /*mono=*/true, nullptr), "");
  // を is a single character and needs no key, so it is stored before the walk stops at 漢字. に comes
  // after the stop and is never reached.
  EXPECT_EQ(Readings(table_), (Pairs{{"を", "を"}}));
}

TEST_F(FuriganaClientTest, UserReadingsRewriteTheAnswer) {
  // Columns are split by tabs: word, reading, then an optional split with + between the pieces.
  // に+ほん gives 日 the piece に and 本 the piece ほん; 葉蔵 has no such column.
  const UserReadings readings = UserReadings::Parse("葉蔵\tようぞう\n日本\tにほん\tに+ほん\n");
  struct Case {
    const char* name;
    std::string body;
    bool mono;
    std::string status;
    Pairs table;
  };
  // A dictionary word applies where it covers whole words of the answer: 葉 and 蔵 join into 葉蔵, but
  // 日本 would end inside 日本人 and is passed over. The mono case splits although the key table is
  // empty, so the pieces come from the split column. Rewriting also happens when the walk breaks
  // off, on the pairs gathered up to that point.
  const Case cases[] = {
      {"a match on word boundaries becomes one word",
       Answer(Word("葉", "は") + Word("蔵", "くら") + Word("は")),
       false,
       "OK",
       {{"葉蔵", "ようぞう"}, {"は", "は"}}},
      {"a match cutting a word leaves it as the service read it",
       Answer(Word("日本人", "にっぽんじん")),
       false,
       "OK",
       {{"日本人", "にっぽんじん"}}},
      {"mono: the split column gives each kanji its piece",
       Answer(Word("日本", "にっぽん")),
       true,
       "OK",
       {{"日", "に"}, {"本", "ほん"}}},
      {"a word the grade leaves bare stays bare",
       Answer(Word("日本") + Word("は")),
       false,
       "OK",
       {{"日本", "日本"}, {"は", "は"}}},
      {"a walk that fails keeps what it got, rewritten",
       Answer(Word("葉", "は") + Word("蔵", "くら") + "<Word/>"),
       false,
       "",
       {{"葉蔵", "ようぞう"}}},
      {"an error answer leaves the table",
       "<Error><Message>bad</Message></Error>",
       false,
       "error",
       {{"前", "まえ"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_.ClearReadings();
    table_.SetKanjiAry(U"前", U"まえ", false);
    Answers(c.body);
    // The text sent, 文, appears in none of the answers: the rewrite goes by the words of the
    // answer, not by the text asked about.
    EXPECT_EQ(client_->DownRuby("文", Grade(), c.mono, &readings), c.status);
    EXPECT_EQ(Readings(table_), c.table);
    // The dictionary never leaves the process: a remote service sees the form alone.
    EXPECT_THAT(LastForm(),
                ElementsAre(Pair("appid", kAppid), Pair("sentence", "文"), Pair("grade", "")));
  }
}

TEST_F(FuriganaClientTest, UserWordWithoutSplitColumnGoesToTheSplitCheck) {
  const UserReadings readings = UserReadings::Parse("葉蔵\tようぞう\n大和\tやまと\n");
  // Keys are stored in the order their kanji occur in the text, as a DownRubyMonoKey would leave
  // them.
  table_.SetKanjiKeyAry(U"葉", U"よう");
  table_.SetKanjiKeyAry(U"蔵", U"ぞう");
  table_.SetKanjiKeyAry(U"大", U"だい");
  table_.SetKanjiKeyAry(U"和", U"わ");
  Answers(Answer(Word("葉", "は") + Word("蔵", "くら") + Word("と") + Word("大和", "だいわ")));
  // A reading that does not fit its keys is no failure: 大和 is stored whole and the status stays
  // "OK". Only a key table that runs out ends the walk.
  EXPECT_EQ(client_->DownRuby("葉蔵と大和", Grade(), /*mono=*/true, &readings), "OK");
  // The pieces of ようぞう are the kanji's keys; やまと has no cut into だい and わ.
  EXPECT_EQ(Readings(table_),
            (Pairs{{"葉", "よう"}, {"蔵", "ぞう"}, {"と", "と"}, {"大和", "やまと"}}));
}

TEST(FuriganaClientNoServerTest, DictionaryGoesToATransferThatCanUseIt) {
  // A transfer that takes the dictionary beside the form, as the built-in engine does.
  class RecordingHttp : public HttpClient {
   public:
    std::string PostForm(const std::string&, const FormFields&,
                         std::chrono::milliseconds) override {
      calls.push_back("form");
      return "<ResultSet><Result/></ResultSet>";
    }
    // Overridden as well as PostForm because the base version forwards to PostForm, and the two
    // routes could then not be told apart in `calls`.
    std::string PostFormWithReadings(const std::string&, const FormFields&,
                                     std::chrono::milliseconds,
                                     const UserReadings& readings) override {
      calls.push_back("readings " + std::to_string(readings.size()));
      return "<ResultSet><Result/></ResultSet>";
    }
    std::vector<std::string> calls;
  } http;
  ReadingTable table;
  // The default configuration is enough, since this transfer ignores the address; it leads to the
  // form protocol.
  FuriganaClient client(http, ServiceConfig(), table, [] {});
  const UserReadings readings = UserReadings::Parse("葉蔵\tようぞう\n");
  const UserReadings none;
  EXPECT_EQ(client.DownRuby("葉蔵", Grade(), false, &readings), "OK");
  // An empty dictionary is treated like none and takes the plain route; otherwise the record would
  // show "readings 0".
  EXPECT_EQ(client.DownRuby("葉蔵", Grade(), false, &none), "OK");
  EXPECT_EQ(client.DownRuby("葉蔵", Grade(), false, nullptr), "OK");
  // The per-kanji sentence goes without it, whatever the lookup is given.
  EXPECT_EQ(client.DownRubyMonoKey("葉蔵", Grade(), &readings), "OK");
  EXPECT_EQ(http.calls, (std::vector<std::string>{"readings 1", "form", "form", "form"}));
}

TEST(FuriganaClientNoServerTest, FaultsBelowPassThroughCounted) {
  // A transfer that throws breaks its own contract: that is no status of the service, so it
  // reaches the front end's error handler instead of reading as an answer not walked.
  class ThrowingHttp : public HttpClient {
   public:
    std::string PostForm(const std::string&, const FormFields&,
                         std::chrono::milliseconds) override {
      throw std::runtime_error("transfer");
    }
  } http;
  ReadingTable table;
  int count = 0;
  FuriganaClient client(http, ServiceConfig(), table, [&count] { ++count; });
  EXPECT_THROW(client.DownRuby("字", Grade(), false, nullptr), std::runtime_error);
  EXPECT_THROW(client.DownRubyMonoKey("字", Grade(), nullptr), std::runtime_error);
  // Both calls count although neither finished, because the counter is raised before the transfer
  // starts.
  EXPECT_EQ(count, 2);
}

TEST(PerKanjiSentenceTest, SlashBeforeEachKanji) {
  EXPECT_EQ(PerKanjiSentence("漢字を読む"), "/漢/字/読");
  // 𠮟 is one character and gets one slash, so the text is taken by code point. Latin letters and
  // full-width digits are dropped along with the kana.
  EXPECT_EQ(PerKanjiSentence("𠮟るABC１２３"), "/𠮟");
  EXPECT_EQ(PerKanjiSentence(""), "");
  const std::u32string thousand(1000, U'字');
  // A thousand kanji give a thousand slashes as well, so nothing is cut off in a long text. The
  // length is taken after ToU32, because size() on UTF-8 would count bytes.
  EXPECT_EQ(ToU32(PerKanjiSentence(ToUtf8(thousand))).size(), 2000u);
}

}  // namespace
}  // namespace sorane

namespace sorane {
namespace {

// The V2 client against a loopback service with canned JSON-RPC answers: what it sends (the
// JSON body, the application ID in the User-Agent) and what the answers make of the table.
TEST(FuriganaClientV2Test, SendsJsonRpcAndFillsTheTableFromTheAnswer) {
  TestServer server;
  std::mutex mutex;
  std::string body, user_agent, content_type, answer;
  int answer_status = 200;
  server.server().Post(std::string(kFuriganaV2Path),
                       [&](const httplib::Request& req, httplib::Response& res) {
                         std::lock_guard lock(mutex);
                         body = req.body;
                         user_agent = req.get_header_value("User-Agent");
                         content_type = req.get_header_value("Content-Type");
                         res.status = answer_status;
                         res.set_content(answer, "application/json");
                       });
  server.Start();
  int count = 0;
  ReadingTable table;
  // Limits how large an answer may be. The last case pads its answer with 5000 spaces, which JSON
  // would allow, so only the size turns it into an error.
  CurlHttpClient http(4096);
  // The address includes the V2 path, which makes the client speak JSON-RPC; the V1 fixture passes
  // the bare base address.
  FuriganaClient client(
      http, *ServiceConfig::Make(server.BaseUrl() + std::string(kFuriganaV2Path), kAppid), table,
      [&] { ++count; });
  client.set_idle_timeout(std::chrono::milliseconds(1000));

  // 読む carries sub-words, so only 読 and む reach the table and よむ is not used. を has no furigana
  // and reads as itself.
  const std::string words = R"({"id": "sorane", "jsonrpc": "2.0", "result": {"word": [
      {"surface": "漢字", "furigana": "かんじ", "roman": "kanzi"}, {"surface": "を"},
      {"surface": "読む", "furigana": "よむ", "roman": "yomu", "subword": [
        {"surface": "読", "furigana": "よ", "roman": "yo"}, {"surface": "む"}]}]}})";
  // Unlike V1, an answer that does not parse is "error" here and leaves the table alone: the
  // broken JSON keeps the seeded pair, where broken XML would have emptied it.
  struct Case {
    const char* name;
    std::string answer;
    int http_status;
    std::string status;
    Pairs table;
  } cases[] = {
      {"words, sub-words, a word without reading",
       words,
       200,
       "OK",
       {{"漢字", "かんじ"}, {"を", "を"}, {"読", "よ"}, {"む", "む"}}},
      {"an error answer",
       R"({"id": "sorane", "jsonrpc": "2.0",
          "error": {"code": -32602, "message": "bad q"}})",
       400,
       "error",
       {{"前", "まえ"}}},
      {"HTTP 403",
       R"({"error": {"code": 403, "message": "limit"}})",
       403,
       "Forbidden",
       {{"前", "まえ"}}},
      {"bad JSON", "{\"result\": [", 200, "error", {{"前", "まえ"}}},
      {"oversize",
       R"({"result": {"word": [)" + std::string(5000, ' ') + "]}}",
       200,
       "error",
       {{"前", "まえ"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The block releases the lock before DownRuby runs. The handler takes the same mutex, so
      // holding it across the call would stall the request until the idle time-out.
      std::lock_guard lock(mutex);
      answer = c.answer;
      answer_status = c.http_status;
    }
    table.ClearReadings();
    table.SetKanjiAry(U"前", U"まえ", false);
    EXPECT_EQ(client.DownRuby("漢字を読む", *Grade::FromIndex(3), false, nullptr), c.status);
    EXPECT_EQ(Readings(table), c.table);
  }
  // One request for each of the five cases, the failed ones included.
  EXPECT_EQ(count, 5);
  std::lock_guard lock(mutex);
  EXPECT_EQ(user_agent, std::string("Yahoo AppID: ") + kAppid);
  EXPECT_EQ(content_type, "application/json");
  // The five calls send the same text and grade, so the last recorded request stands for them all.
  // Grade index 3 goes out as "3", and the application ID is not in the body.
  EXPECT_EQ(body, EncodeV2Request("sorane", "漢字を読む", "3"));
}

}  // namespace
}  // namespace sorane
