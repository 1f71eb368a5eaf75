// Runs the sorane-ruby binary as a user would, against a canned reading service on 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "bridge/document_renderers.h"
#include "bridge/docx_bridge.h"
#include "bridge/docx_testing.h"
#include "bridge/epub_bridge.h"
#include "bridge/epub_testing.h"
#include "bridge/idml_bridge.h"
#include "bridge/idml_testing.h"
#include "bridge/odt_bridge.h"
#include "bridge/odt_testing.h"
#include "cmdline/version.h"
#include "command/ruby_command.h"
#include "protocol/furigana_v1.h"
#include "reading/text.h"
#include "store/full_disk_testing.h"

extern char** environ;

namespace sorane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkedAnswer =
    "<ResultSet xmlns=\"urn:yahoo:jp:jlp:FuriganaService\"><Result><WordList>"
    "<Word><Surface>東京</Surface><Furigana>とうきょう</Furigana><Roman>toukyou</Roman></Word>"
    "<Word><Surface>タワー</Surface><Furigana>たわー</Furigana><Roman>tawa-</Roman></Word>"
    "<Word><Surface>へ</Surface></Word>"
    "<Word><Surface>行く</Surface><Furigana>いく</Furigana><Roman>iku</Roman><SubWordList>"
    "<SubWord><Surface>行</Surface><Furigana>い</Furigana><Roman>i</Roman></SubWord>"
    "<SubWord><Surface>く</Surface><Furigana>く</Furigana><Roman>ku</Roman></SubWord>"
    "</SubWordList></Word>"
    "</WordList></Result></ResultSet>";

// 葉蔵は日本人: the service reads the name piece by piece and 日本人 as one word.
constexpr const char* kNameAnswer =
    "<ResultSet><Result><WordList>"
    "<Word><Surface>葉</Surface><Furigana>は</Furigana><Roman>ha</Roman></Word>"
    "<Word><Surface>蔵</Surface><Furigana>くら</Furigana><Roman>kura</Roman></Word>"
    "<Word><Surface>は</Surface></Word>"
    "<Word><Surface>日本人</Surface><Furigana>にっぽんじん</Furigana><Roman>r</Roman></Word>"
    "</WordList></Result></ResultSet>";

// 統一美術 as two words, 統一 and 美術.
constexpr const char* kArtAnswer =
    "<ResultSet><Result><WordList>"
    "<Word><Surface>統一</Surface><Furigana>とういつ</Furigana><Roman>r</Roman></Word>"
    "<Word><Surface>美術</Surface><Furigana>びじゅつ</Furigana><Roman>r</Roman></Word>"
    "</WordList></Result></ResultSet>";

constexpr const char* kKanaAnswer =
    "<ResultSet><Result><WordList><Word><Surface>かな</Surface></Word></WordList></Result>"
    "</ResultSet>";

// What sorane-ruby says when the day's requests are used up.
constexpr const char* kQuotaStop =
    "sorane-ruby: today's 100 requests to the reading service are used up (101 counted); the "
    "count starts again at midnight, and the built-in engine (--service local) has no daily "
    "limit; nothing was written\n";

// What sorane-ruby says of a lookup that got nothing.
constexpr const char* kNoAnswer =
    "no answer (no connection, a time limit passed, or an answer too large)";

constexpr const char* kKeysAnswer =
    "<ResultSet><Result><WordList><Word><Surface>/</Surface></Word>"
    "<Word><Surface>東</Surface><Furigana>とう</Furigana><Roman>tou</Roman></Word>"
    "<Word><Surface>/</Surface></Word>"
    "<Word><Surface>京</Surface><Furigana>きょう</Furigana><Roman>kyou</Roman></Word>"
    "<Word><Surface>/</Surface></Word>"
    "<Word><Surface>行</Surface><Furigana>い</Furigana><Roman>i</Roman></Word>"
    "</WordList></Result></ResultSet>";

constexpr const char* kNoWordsAnswer = "<ResultSet><Result><WordList/></Result></ResultSet>";

// A reading service that answers the worked sentence, kana, per-kanji sentences, a few
// sentences that break the service in chosen ways, and an error for anything else.
class CannedService {
 public:
  CannedService() {
    server_.Post(std::string(sorane::kFuriganaV1Path), [this](const httplib::Request& request,
                                                              httplib::Response& response) {
      const std::string sentence = request.get_param_value("sentence");
      {
        std::lock_guard<std::mutex> lock(mutex_);
        sentences_.push_back(sentence);
      }
      if (sentence == "東京タワーへ行く") {
        response.set_content(kWorkedAnswer, "text/xml; charset=utf-8");
      } else if (sentence == "葉蔵は日本人") {
        response.set_content(kNameAnswer, "text/xml; charset=utf-8");
      } else if (sentence == "統一美術") {
        response.set_content(kArtAnswer, "text/xml; charset=utf-8");
      } else if (sentence == "かな") {
        response.set_content(kKanaAnswer, "text/xml; charset=utf-8");
      } else if (sentence == "/東/京/行") {
        response.set_content(kKeysAnswer, "text/xml; charset=utf-8");
      } else if (sentence.empty() || (sentence[0] == '/' && sentence != "/壊/文")) {
        // Per-kanji sentences: the sentence as one word without a reading will do.
        response.set_content(sentence.empty()
                                 ? std::string(kNoWordsAnswer)
                                 : "<ResultSet><Result><WordList><Word><Surface>" + sentence +
                                       "</Surface></Word></WordList></Result>"
                                       "</ResultSet>",
                             "text/xml; charset=utf-8");
      } else if (sentence == "壊れた文" || sentence == "/壊/文") {
        // What a proxy or a failing host sends: an HTML error page.
        response.status = 500;
        response.set_content(
            "<html><head><title>500</title></head><body>Internal Server Error"
            "</body></html>",
            "text/html");
      } else if (sentence == "途切れた文") {
        response.set_content("<ResultSet><Result><WordList><Word><Surface>途切", "text/xml");
      } else if (sentence == "ゆっくり") {
        // A byte every 500 ms, for ever: only a time limit ends it.
        response.set_chunked_content_provider("text/xml", [](size_t, httplib::DataSink& sink) {
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          return sink.write("<", 1);
        });
      } else {
        response.set_content("<Error><Message>bad sentence</Message></Error>", "text/xml");
      }
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~CannedService() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> sentences() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sentences_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  std::mutex mutex_;
  std::vector<std::string> sentences_;
};

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFile(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

class SoraneRubyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sorane-ruby-test-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    prefs_ = folder_ / "prefs";
    fs::create_directory(prefs_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs sorane-ruby with `args`, `stdin_bytes` on its standard input, the preferences folder
  // of this test, and no service, application ID or proxy from the outer environment.
  RunResult Run(const std::vector<std::string>& args, const std::string& stdin_bytes = "",
                bool with_service_env = false) {
    const fs::path in_path = folder_ / "stdin";
    WriteFile(in_path, stdin_bytes);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name == "SORANE_SERVICE_URL" || name == "SORANE_APPID" || name == "SORANE_PREFS_DIR" ||
          name.find("proxy") != std::string::npos || name.find("PROXY") != std::string::npos) {
        continue;
      }
      env_strings.push_back(entry);
    }
    env_strings.push_back("SORANE_PREFS_DIR=" + prefs_.string());
    env_strings.push_back("no_proxy=127.0.0.1");
    if (with_service_env) env_strings.push_back("SORANE_SERVICE_URL=" + service_.url());
    for (const std::string& entry : extra_env_) env_strings.push_back(entry);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings = {SORANE_RUBY_BINARY};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    EXPECT_EQ(::pipe(out_pipe), 0);
    EXPECT_EQ(::pipe(err_pipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string stdin_path = stdin_from_.empty() ? in_path.string() : stdin_from_;
    posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    RunResult result;
    EXPECT_EQ(spawned, 0);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    char buffer[4096];
    while (spawned == 0 && open_count > 0 && ::poll(fds, 2, -1) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          sinks[i]->append(buffer, static_cast<size_t>(got));
        } else {
          fds[i].fd = -1;
          --open_count;
        }
      }
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    if (spawned == 0) ::waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  // A document file in the test's folder.
  fs::path Document(const std::string& name, const std::string& contents) {
    const fs::path path = folder_ / name;
    WriteFile(path, contents);
    return path;
  }

  void WriteCounterFile(const std::string& contents) {
    WriteFile(prefs_ / "devezazocounter.pref", contents);
  }
  std::string CounterFile() { return ReadFile(prefs_ / "devezazocounter.pref"); }

  CannedService service_;
  fs::path folder_;
  fs::path prefs_;
  // Standard input from this file instead of the bytes Run is given, when not empty.
  std::string stdin_from_;
  // More environment for the runs, NAME=value.
  std::vector<std::string> extra_env_;
};

TEST_F(SoraneRubyTest, WorkedTableComesOutAsTheListsLine) {
  const fs::path doc = Document("doc.txt", "東京タワーへ行く\n");
  const RunResult run =
      Run({"--kana", "--format", "lists", "--service", service_.url(), doc.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n");
  // A run that goes through says nothing.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(doc), "東京タワーへ行く\n");
  EXPECT_EQ(service_.sentences(), std::vector<std::string>{"東京タワーへ行く"});
  EXPECT_EQ(CounterFile(), "1\n");
}

TEST_F(SoraneRubyTest, AozoraAndHtml) {
  const std::string input = "東京タワーへ行く\r\n\r\nかな";
  const RunResult aozora = Run({}, input, /*with_service_env=*/true);
  EXPECT_EQ(aozora.exit_code, 0) << aozora.err;
  EXPECT_EQ(aozora.out, "｜東京《とうきょう》タワーへ｜行《い》く\r\n\r\nかな");

  const fs::path doc = Document("page & more.txt", input);
  const RunResult html =
      Run({"--format", "html", "--kana", doc.string()}, "", /*with_service_env=*/true);
  EXPECT_EQ(html.exit_code, 0) << html.err;
  const std::string head =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>page &amp; more.txt</title>\n<style>\n" +
      std::string(kHtmlStyle);
  const std::string body =
      "</style>\n</head>\n<body>\n"
      "<p><ruby>東京<rp>（</rp><rt>とうきょう</rt><rp>）</rp></ruby>"
      "<ruby>タ<rp>（</rp><rt>た</rt><rp>）</rp></ruby><ruby>ワ<rp>（</rp><rt>わ</rt><rp>）</rp></"
      "ruby>"
      "<ruby>ー<rp>（</rp><rt>ー</rt><rp>）</rp></ruby>へ<ruby>行<rp>（</rp><rt>い</rt><rp>）</"
      "rp></ruby>"
      "く</p>\n<p></p>\n<p>かな</p>\n</body>\n</html>\n";
  EXPECT_EQ(html.out, head + body);
  const RunResult vertical = Run({"--format", "html", "--kana", "--vertical", doc.string()}, "",
                                 /*with_service_env=*/true);
  EXPECT_EQ(vertical.exit_code, 0) << vertical.err;
  EXPECT_EQ(vertical.out, head + kHtmlVerticalStyle + body);
  EXPECT_EQ(CounterFile(), "6\n");  // two items a run
}

TEST_F(SoraneRubyTest, OverwriteKeepsOrReplacesExistingRuby) {
  const std::string input = "｜東京《ひがしきょう》タワーへ行く\n";
  const RunResult keep = Run({"--service", service_.url()}, input);
  EXPECT_EQ(keep.exit_code, 0) << keep.err;
  EXPECT_EQ(keep.out, "｜東京《ひがしきょう》タワーへ｜行《い》く\n");
  const RunResult replace = Run({"--overwrite", "--service", service_.url()}, input);
  EXPECT_EQ(replace.exit_code, 0) << replace.err;
  EXPECT_EQ(replace.out, "｜東京《とうきょう》タワーへ｜行《い》く\n");
  // The service saw the line without its notation.
  EXPECT_EQ(service_.sentences(),
            (std::vector<std::string>{"東京タワーへ行く", "東京タワーへ行く"}));
}

TEST_F(SoraneRubyTest, OutputFileMayBeTheInput) {
  const fs::path doc = Document("doc.txt", "東京タワーへ行く\n");
  const RunResult run = Run({"--service", service_.url(), "-o", doc.string(), doc.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(doc), "｜東京《とうきょう》タワーへ｜行《い》く\n");
}

TEST_F(SoraneRubyTest, QuotaGateLeavesTheInputUntouched) {
  WriteCounterFile("101\n");
  const fs::path doc = Document("doc.txt", "東京タワーへ行く\n");
  const RunResult run = Run({"--service", service_.url(), "-o", doc.string(), doc.string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kQuotaStop);
  EXPECT_EQ(ReadFile(doc), "東京タワーへ行く\n");
  EXPECT_TRUE(service_.sentences().empty());
  EXPECT_EQ(CounterFile(), "101\n");
}

TEST_F(SoraneRubyTest, CounterOfTodayIsCountedOn) {
  WriteCounterFile("100\n");
  const RunResult run = Run({"--service", service_.url()}, "東京タワーへ行く");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(CounterFile(), "101\n");
}

// A long selection does not run through the daily limit: the run stops at the first line
// whose request would begin over it, as the gate at the start does, saying so; the count shows
// no fewer than zero uses left; the built-in engine is not rationed.
TEST_F(SoraneRubyTest, QuotaHoldsWithinOneRun) {
  WriteCounterFile("90\n");
  std::string text;
  for (int i = 0; i < 400; ++i) text += "東京タワーへ行く\n";
  const fs::path doc = Document("doc.txt", text);
  const fs::path out = folder_ / "out.txt";
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    WriteCounterFile("90\n");
    const RunResult run =
        Run({"--service", service_.url(), "--jobs", jobs, "-o", out.string(), doc.string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, kQuotaStop);
    EXPECT_FALSE(fs::exists(out));
    // Lines 1 to 11 were asked for (90 to 100 before each); line 12 would begin at 101.
    EXPECT_EQ(CounterFile(), "101\n");
  }
  const RunResult local = Run({"-o", out.string(), doc.string()});
  if (local.err.find("cannot start") != std::string::npos) GTEST_SKIP() << local.err;
  EXPECT_EQ(local.exit_code, 0) << local.err;
  EXPECT_EQ(CounterFile(), "101\n");
}

TEST_F(SoraneRubyTest, FailuresWriteNothing) {
  struct Case {
    const char* name;
    std::string input;
    std::string err;
  };
  const Case cases[] = {
      {"error answer", "東京タワーへ行く\n知らない文\n",
       "sorane-ruby: item 2 (line 2): no ruby: error answer: bad sentence\n"
       "sorane-ruby: stopped at item 2 (line 2): its lookup failed, as said above; check "
       "that the service (--service) answers, and run again; nothing was written\n"},
      {"too long", "東京タワーへ行く\n" + std::string(1001, 'a') + "\n",
       "sorane-ruby: item 2 (line 2) has 1001 characters, more than the 1000 a remote reading "
       "service is sent at once: break it up, or use the built-in engine (--service local), "
       "which takes any length; nothing was written\n"},
      {"nothing to handle", "\n\n",
       "sorane-ruby: DOC has no text to ruby: every line is empty; nothing was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path doc = Document("doc.txt", c.input);
    const fs::path out = folder_ / "out.txt";
    const RunResult run = Run({"--service", service_.url(), "-o", out.string(), doc.string()});
    EXPECT_EQ(run.exit_code, 1);
    std::string err = c.err;
    if (const size_t at = err.find("DOC"); at != std::string::npos)
      err.replace(at, 3, doc.string());
    EXPECT_EQ(run.err, err);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(ReadFile(doc), c.input);
  }
  // The requests of a run are saved however it ends: two for the error answer (the first line
  // went through), one for the line before the one that is too long.
  EXPECT_EQ(CounterFile(), "3\n");
}

// A lookup that gets no usable answer in the middle of a run does not stop it, as in the
// window; but the run says which items got none, and why, writes nothing and exits 1.
TEST_F(SoraneRubyTest, ItemsWithoutAnAnswerAreNamedAndFailTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string input;
    std::string report;
  };
  const std::string not_written =
      "sorane-ruby: not every lookup answered OK; nothing was written\n";
  const Case cases[] = {
      {"an HTML error page",
       {},
       "東京タワーへ行く\n\n壊れた文\nかな\n",
       "sorane-ruby: item 2 (line 3): no ruby: the answer is not a word list\n" + not_written},
      {"an answer cut short",
       {},
       "途切れた文\n東京タワーへ行く\n",
       "sorane-ruby: item 1 (line 1): no ruby: the answer is not a word list\n" + not_written},
      {"the per-kanji lookup of an item, then its own lookup",
       {"--mono"},
       "東京タワーへ行く\n壊れた文\n",
       "sorane-ruby: item 2 (line 2): no per-kanji readings: the answer is not a word list\n"
       "sorane-ruby: item 2 (line 2): no ruby: the answer is not a word list\n" +
           not_written},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path doc = Document("doc.txt", c.input);
    const fs::path out = folder_ / "out.txt";
    std::vector<std::string> args = {"--service", service_.url(), "-o", out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(doc.string());
    const RunResult run = Run(args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, c.report);
    EXPECT_FALSE(fs::exists(out));
  }
  // Every line was looked up: a missing answer does not stop the run.
  EXPECT_EQ(CounterFile(), "9\n");
}

// The engine takes a sentence of at most 1 MiB; a longer line says so, and where it is.
TEST_F(SoraneRubyTest, LineOverTheEngineLimitIsNamed) {
  const std::string input = "東京\n\n" + std::string((1 << 20) + 1, 'a') + "\n";
  const RunResult run = Run({}, input);
  if (run.err.find("cannot start") != std::string::npos) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "sorane-ruby: item 2 (line 3): no ruby: error answer: the sentence is longer than "
            "1048576 bytes\n"
            "sorane-ruby: stopped at item 2 (line 3): its lookup failed, as said above; nothing "
            "was written\n");
}

TEST_F(SoraneRubyTest, InputIsReadUpToItsBound) {
  const fs::path out = folder_ / "out.txt";
  const RunResult file = Run({"--service", service_.url(), "-o", out.string(), "/dev/zero"});
  EXPECT_EQ(file.exit_code, 2);
  EXPECT_EQ(file.err, "sorane-ruby: cannot read /dev/zero: larger than 256 MiB\n");
  stdin_from_ = "/dev/zero";
  const RunResult standard_input = Run({"--service", service_.url(), "-o", out.string()});
  EXPECT_EQ(standard_input.exit_code, 2);
  EXPECT_EQ(standard_input.err, "sorane-ruby: cannot read standard input: larger than 256 MiB\n");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(service_.sentences().empty());
}

TEST_F(SoraneRubyTest, OutputIntoAPipeOrADevice) {
  const fs::path doc = Document("doc.txt", "東京タワーへ行く\n");
  // The test's end of standard output is a pipe, as in "sorane-ruby -o /dev/stdout | less".
  const fs::file_type stdout_type = fs::symlink_status("/dev/stdout").type();
  const RunResult to_stdout = Run({"--service", service_.url(), "-o", "/dev/stdout", doc.string()});
  EXPECT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, "｜東京《とうきょう》タワーへ｜行《い》く\n");
  EXPECT_EQ(fs::symlink_status("/dev/stdout").type(), stdout_type);
  const RunResult to_null = Run({"--service", service_.url(), "-o", "/dev/null", doc.string()});
  EXPECT_EQ(to_null.exit_code, 0) << to_null.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  const RunResult to_folder =
      Run({"--service", service_.url(), "-o", folder_.string(), doc.string()});
  EXPECT_EQ(to_folder.exit_code, 1);
  EXPECT_NE(to_folder.err.find("cannot write " + folder_.string() + ": Is a directory"),
            std::string::npos)
      << to_folder.err;
}

// Two runs at once against a remote service: each request is counted in the file, none lost.
TEST_F(SoraneRubyTest, SimultaneousRunsCountEveryRequest) {
  std::string input;
  for (int i = 0; i < 20; ++i) input += "東京タワーへ行く\n";
  const fs::path doc = Document("doc.txt", input);
  RunResult runs[2];
  std::thread first([&] { runs[0] = Run({"--service", service_.url(), doc.string()}); });
  std::thread second([&] { runs[1] = Run({"--service", service_.url(), doc.string()}); });
  first.join();
  second.join();
  for (const RunResult& run : runs) EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(CounterFile(), "40\n");
}

// A count that cannot be saved is said once; the ruby is still written and the run succeeds.
TEST_F(SoraneRubyTest, CountThatCannotBeSavedIsSaidAndTheOutputWritten) {
  fs::create_directories(prefs_ / "devezazocounter.pref");
  const fs::path doc = Document("doc.txt", "東京タワーへ行く\nかな\n");
  const fs::path out = folder_ / "out.txt";
  const RunResult run = Run({"--service", service_.url(), "-o", out.string(), doc.string()});
  EXPECT_EQ(run.exit_code, 0);
  const std::string counter = (prefs_ / "devezazocounter.pref").string();
  EXPECT_EQ(run.err, "sorane-ruby: cannot read " + counter +
                         ": not a regular file\n"
                         "sorane-ruby: cannot save the request count: cannot write " +
                         counter + ": Is a directory\n");
  EXPECT_EQ(ReadFile(out), "｜東京《とうきょう》タワーへ｜行《い》く\nかな\n");
}

// A service that trickles its answer is cut off at the time limit of a request.
TEST_F(SoraneRubyTest, TimeLimitEndsATricklingService) {
  const fs::path doc = Document("doc.txt", "ゆっくり\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {"--time-limit", {"--time-limit", "1"}, {}},
      {"SORANE_TIME_LIMIT", {}, {"SORANE_TIME_LIMIT=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extra_env_ = c.env;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--service", service_.url(), doc.string()});
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = Run(args);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "sorane-ruby: item 1 (line 1): no ruby: " + std::string(kNoAnswer) +
                           "\nsorane-ruby: stopped at item 1 (line 1): its lookup failed, as "
                           "said above; check that the service (--service) answers, and run "
                           "again; nothing was written\n");
  }
  extra_env_ = {};
  for (const char* bad : {"0", "abc", "-3", "1.5"}) {
    SCOPED_TRACE(bad);
    const RunResult run = Run({"--time-limit", bad, "--service", service_.url(), doc.string()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--time-limit"), std::string::npos) << run.err;
  }
}

TEST_F(SoraneRubyTest, OutputThatCannotBeWrittenIsAFailure) {
  struct Case {
    const char* name;
    fs::path output;
    const char* reason;
  };
  fs::create_directories(folder_ / "busy" / "inside");
  WriteFile(folder_ / "plain", "a file\n");
  const Case cases[] = {
      {"into a missing folder", folder_ / "missing" / "out.txt", "No such file or directory"},
      {"onto a folder", folder_ / "busy", "Is a directory"},
      {"under a file", folder_ / "plain" / "out.txt", "Not a directory"},
  };
  const std::string input = "東京タワーへ行く\n";
  const fs::path doc = Document("doc.txt", input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run({"--service", service_.url(), "-o", c.output.string(), doc.string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("sorane-ruby: cannot "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.output.string() + ": " + c.reason), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(doc), input);
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "busy" / "inside"));
  EXPECT_EQ(ReadFile(folder_ / "plain"), "a file\n");
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
  // Nothing half-written beside the files: the test folder holds only what the test made.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"busy", "doc.txt", "plain", "prefs", "stdin"}));
}

TEST_F(SoraneRubyTest, UsageErrorsAndUnreadableInput) {
  const fs::path out = folder_ / "out.txt";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    const char* message_part;
  };
  const std::string url = service_.url();
  const Case cases[] = {
      {"unknown option", {"--service", url, "--furigana", "-o", out.string()}, "", "--furigana"},
      {"bad grade", {"--service", url, "--grade", "9", "-o", out.string()}, "", "0..8"},
      {"bad format", {"--service", url, "--format", "pdf", "-o", out.string()}, "", "pdf"},
      {"missing file",
       {"--service", url, "-o", out.string(), "/nonexistent/doc.txt"},
       "",
       "/nonexistent/doc.txt"},
      {"a folder", {"--service", url, "-o", out.string(), folder_.string()}, "", "cannot read"},
      {"not UTF-8", {"--service", url, "-o", out.string()}, "東京\n\xff\xfe\n", "line 2"},
      {"bad service URL", {"--service", "ftp://127.0.0.1/", "-o", out.string()}, "東京", ""},
      {"review with a remote service",
       {"--service", url, "--review", (folder_ / "review.tsv").string(), "-o", out.string()},
       "東京",
       "--review needs the built-in engine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run(c.args, c.input);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_TRUE(service_.sentences().empty());
}

// The conventions of the three programs, as a user meets them: -h and --help on standard
// output, --version, "--opt=value", and a usage error in one line and a pointer to --help.
TEST_F(SoraneRubyTest, CommandLineConventions) {
  for (const char* help : {"-h", "--help"}) {
    const RunResult run = Run({help}, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out.rfind("Usage: sorane-ruby [options] [FILE]\n", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
  const RunResult version = Run({"--version"}, "");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("sorane-ruby ") + kSoraneVersion + "\n");
  EXPECT_EQ(version.err, "");

  const std::string url = service_.url();
  const RunResult glued =
      Run({"--service=" + url, "--format=lists", "--grade=3"}, "東京タワーへ行く\n");
  EXPECT_EQ(glued.exit_code, 0) << glued.err;
  EXPECT_EQ(glued.out.rfind("1\t", 0), 0u) << glued.out;

  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  const Case cases[] = {
      {{"--jobs", "4x"}, "--jobs takes a whole number 1..256, not \"4x\""},
      {{"--grade"}, "--grade needs a value"},
      {{"--kanji"}, "unknown option \"--kanji\""},
      {{"--time-limit", "30s"},
       "--time-limit: the time limit is a whole number of seconds from 1 to 86400, not \"30s\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const RunResult run = Run(c.args, "東京\n");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("sorane-ruby: ") + c.line +
                           "\nTry 'sorane-ruby --help' for more information.\n");
  }
  EXPECT_TRUE(service_.sentences().size() == 1);
}

// Without --service or SORANE_SERVICE_URL the built-in engine answers, and nothing rations it:
// a count over the limit does not stop it and no count is saved.
TEST_F(SoraneRubyTest, BuiltInEngineIsTheDefaultAndIsNotRationed) {
  WriteCounterFile("101\n");
  const RunResult run = Run({"--kana", "--format", "lists"}, "東京タワーへ行く\n");
  if (run.err.find("cannot start") != std::string::npos) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(CounterFile(), "101\n");
  EXPECT_TRUE(service_.sentences().empty());
}

// Text documents in cp932 and EUC-JP: read in their encoding, written back in it byte for byte
// where no ruby was added (line ends, a character in the second of its two cp932 forms); the
// HTML page is UTF-8. A document that is not UTF-8 says what it reads as; a reading the
// encoding cannot hold stops the run naming its line, nothing written.
TEST_F(SoraneRubyTest, TextDocumentsInCp932AndEucJp) {
  // 東京タワーへ行く CRLF 髙い (髙 in its NEC-selected form) CRLF CRLF と∵ (∵ in its NEC form).
  const std::string cp932 =
      "\x93\x8c\x8b\x9e\x83\x5e\x83\x8f\x81\x5b\x82\xd6\x8d\x73\x82\xad\r\n"
      "\xee\xe0\x82\xa2\r\n\r\n\x82\xc6\x87\x9a";
  const fs::path doc = Document("shift_jis.txt", cp932);
  const fs::path out = folder_ / "out.txt";
  const RunResult run = Run({"--encoding", "cp932", "-o", out.string(), doc.string()});
  if (run.err.find("cannot start") != std::string::npos) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(out),
            "\x81\x62\x93\x8c\x8b\x9e\x81\x73\x82\xc6\x82\xa4\x82\xab\x82\xe5\x82\xa4\x81\x74"
            "\x83\x5e\x83\x8f\x81\x5b\x82\xd6\x81\x62\x8d\x73\x81\x73\x82\xa2\x81\x74\x82\xad\r\n"
            "\x81\x62\xee\xe0\x81\x73\x82\xbd\x82\xa9\x81\x74\x82\xa2\r\n\r\n\x82\xc6\x87\x9a");

  const RunResult html = Run({"--encoding=cp932", "--format", "html", doc.string()});
  EXPECT_EQ(html.exit_code, 0) << html.err;
  EXPECT_NE(html.out.find("<ruby>髙<rp>（</rp><rt>たか</rt>"), std::string::npos) << html.out;

  const RunResult euc = Run({"--encoding", "euc-jp"}, "\xb4\xc1\xbb\xfa\n");
  EXPECT_EQ(euc.exit_code, 0) << euc.err;
  EXPECT_EQ(euc.out, "\xa1\xc3\xb4\xc1\xbb\xfa\xa1\xd4\xa4\xab\xa4\xf3\xa4\xb8\xa1\xd5\n");

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {"Shift_JIS read as UTF-8",
       {},
       cp932,
       2,
       "sorane-ruby: standard input: the document is not UTF-8 text (line 1); it reads as "
       "Shift_JIS text: try --encoding cp932\n"},
      {"EUC-JP read as UTF-8",
       {},
       "\xb4\xc1\xbb\xfa\n",
       2,
       "sorane-ruby: standard input: the document is not UTF-8 text (line 1); it reads as "
       "EUC-JP text: try --encoding euc-jp\n"},
      {"Shift_JIS read as EUC-JP",
       {"--encoding", "euc-jp"},
       cp932,
       2,
       "sorane-ruby: standard input: not euc-jp text (line 1)\n"},
      {"a reading cp932 cannot hold",
       {"--encoding", "cp932", "--kana", "-o", out.string()},
       "\x82\xa0\n\x83\x94\x83\x40\x83\x43\x83\x49\x83\x8a\x83\x93\n",
       1,
       "sorane-ruby: line 2: the reading \"ゔ\" cannot be written in cp932: it holds \"ゔ\" "
       "(U+3094), which a document in UTF-8 would take\n"},
      {"an unknown encoding",
       {"--encoding", "latin1"},
       "",
       2,
       "sorane-ruby: --encoding takes utf-8, cp932 or euc-jp, not \"latin1\"\n"
       "Try 'sorane-ruby --help' for more information.\n"},
  };
  fs::remove(out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult bad = Run(c.args, c.input);
    EXPECT_EQ(bad.exit_code, c.exit_code);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, c.err);
    EXPECT_FALSE(fs::exists(out));
  }
}

// Full-width letters take their names with --alpha as the ASCII ones do; a long-vowel mark of
// its own takes no ruby, with or without --kana.
TEST_F(SoraneRubyTest, FullWidthLettersAndLoneLongVowelMarksWithTheBuiltInEngine) {
  const std::string text = "Ｘ線とWeb\nｰ\n";
  const RunResult alpha = Run({"--alpha", "--kana"}, text);
  if (alpha.err.find("cannot start") != std::string::npos) GTEST_SKIP() << alpha.err;
  EXPECT_EQ(alpha.exit_code, 0) << alpha.err;
  EXPECT_EQ(alpha.out,
            "｜Ｘ《エックス》｜線《せん》と｜W《ダブリュー》｜e《イー》｜b《ビー》\nｰ\n");
  const RunResult plain = Run({}, text);
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out, "Ｘ｜線《せん》とWeb\nｰ\n");
}

// Half-width katakana through the built-in engine: ﾊﾟ takes one ruby, and no reading after it
// shifts; without --kana they take none.
TEST_F(SoraneRubyTest, HalfWidthKatakanaWithTheBuiltInEngine) {
  const std::string text = "ノートﾊﾟｿｺﾝで東京へ行く\nｱ\n";
  const RunResult kana = Run({"--kana"}, text);
  if (kana.err.find("cannot start") != std::string::npos) GTEST_SKIP() << kana.err;
  EXPECT_EQ(kana.exit_code, 0) << kana.err;
  EXPECT_EQ(
      kana.out,
      "｜ノ《の》｜ー《ー》｜ト《と》｜ﾊﾟ《ぱ》｜ｿ《そ》｜ｺ《こ》｜ﾝ《ん》で｜東京《とうきょう》へ"
      "｜行《い》く\n｜ｱ《あ》\n");
  const RunResult plain = Run({}, text);
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out, "ノートﾊﾟｿｺﾝで｜東京《とうきょう》へ｜行《い》く\nｱ\n");
}

// ---- IDML packages ----

std::string IdmlParagraph(const std::string& inside) {
  return "\t\t<ParagraphStyleRange AppliedParagraphStyle=\"ParagraphStyle/本文\">\n"
         "\t\t\t<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character "
         "style]\">\n\t\t\t\t<Properties>\n\t\t\t\t\t<AppliedFont type=\"string\">小塚明朝 Pr6N"
         "</AppliedFont>\n\t\t\t\t</Properties>\n" +
         inside + "\n\t\t\t</CharacterStyleRange>\n\t\t</ParagraphStyleRange>";
}

// Every entry of a package by name, uncompressed.
std::map<std::string, std::string> Entries(const std::string& bytes) {
  IdmlPackage package(bytes);
  std::map<std::string, std::string> out;
  for (const std::string& name : package.names()) out[name] = package.Read(name);
  return out;
}

// A story in each of two files, and a hyperlink over part of a word in the second.
std::string CannedPackage() {
  return MakeTestPackage(
      {{"u1", TestStoryXml("u1", IdmlParagraph("\t\t\t\t<Content>東京タワーへ行く</Content>\n"
                                               "\t\t\t\t<Br/>\n\t\t\t\t<Content>かな</Content>"))},
       {"u2", TestStoryXml("u2", IdmlParagraph("\t\t\t\t<Content>東</Content>"
                                               "<HyperlinkTextSource Self=\"h1\" Name=\"l\">"
                                               "<Content>京タワーへ行く</Content>"
                                               "</HyperlinkTextSource>"))}});
}

TEST_F(SoraneRubyTest, PackageGetsRubyRangesAndKeepsItsText) {
  const std::string original = CannedPackage();
  const fs::path in = Document("book.idml", original);
  const fs::path out = folder_ / "book-ruby.idml";
  const RunResult run =
      Run({"--kana", "--service", service_.url(), in.string(), "-o", out.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Items are looked up side by side: the requests come in any order.
  std::vector<std::string> sentences = service_.sentences();
  std::sort(sentences.begin(), sentences.end());
  EXPECT_EQ(sentences, (std::vector<std::string>{"かな", "東京タワーへ行く", "東京タワーへ行く"}));
  EXPECT_NE(run.err.find("sorane-ruby: item 3, characters 1-2 (東京): ruby not set: the base "
                         "crosses a hyperlink\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("5 rubies handed over were not set"), std::string::npos);
  EXPECT_EQ(ReadFile(in), original);

  const std::map<std::string, std::string> before = Entries(original);
  const std::map<std::string, std::string> after = Entries(ReadFile(out));
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, contents] : before) {
    SCOPED_TRACE(name);
    ASSERT_EQ(after.count(name), 1u);
    if (name.rfind("Stories/", 0) == 0) {
      EXPECT_EQ(ConcatenatedContent(after.at(name)), ConcatenatedContent(contents));
    } else {
      EXPECT_EQ(after.at(name), contents);
    }
  }
  const std::string& story = after.at("Stories/Story_u1.xml");
  for (const char* range :
       {"RubyFlag=\"1\" RubyType=\"GroupRuby\" RubyString=\"とうきょう\">\n\t\t\t\t<Properties>",
        "RubyFlag=\"1\" RubyType=\"PerCharacterRuby\" RubyString=\"た\">",
        "RubyFlag=\"1\" RubyType=\"PerCharacterRuby\" RubyString=\"ー\">",
        "RubyFlag=\"1\" RubyType=\"GroupRuby\" RubyString=\"い\">"}) {
    EXPECT_NE(story.find(range), std::string::npos) << range;
  }
  // In the second story every base ends inside the hyperlink: nothing there changes.
  EXPECT_EQ(after.at("Stories/Story_u2.xml"), before.at("Stories/Story_u2.xml"));

  // The lists of the same run, on standard output.
  const RunResult lists =
      Run({"--kana", "--format", "lists", "--service", service_.url(), in.string()});
  EXPECT_EQ(lists.exit_code, 0) << lists.err;
  EXPECT_EQ(lists.out,
            "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n"
            "3\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n");
}

TEST_F(SoraneRubyTest, PackageRefusals) {
  const fs::path in = Document("book.idml", CannedPackage());
  std::vector<ZipTestEntry> broken = TestPackageEntries({{"u1", "<Story><Content>字</Story>"}});
  const fs::path bad = Document("bad.idml", WriteTestZip(broken));
  const fs::path out = folder_ / "out.idml";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message_part;
  };
  const Case cases[] = {
      {"standard output", {in.string()}, "not written to standard output"},
      {"html", {"--format", "html", in.string(), "-o", out.string()}, "--format html is for text"},
      {"a story that is not well-formed",
       {bad.string(), "-o", out.string()},
       "Stories/Story_u1.xml is not well-formed XML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--service", service_.url()});
    const RunResult run = Run(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_TRUE(service_.sentences().empty());
}

// --first over a package: the ruby its paragraphs already carry counts as the first appearance,
// and a word that had its ruby earlier in the package stays bare.
TEST_F(SoraneRubyTest, PackageRubyOnFirstOccurrence) {
  const std::string had =
      "\t\t\t</CharacterStyleRange>\n\t\t\t<CharacterStyleRange RubyFlag=\"1\" "
      "RubyString=\"たわー\"><Content>タワー</Content></CharacterStyleRange>"
      "<CharacterStyleRange><Content>へ行く</Content>";
  const fs::path in = Document(
      "book.idml",
      MakeTestPackage({{"u1", TestStoryXml("u1", IdmlParagraph("<Content>東京</Content>" + had))},
                       {"u2", TestStoryXml("u2", IdmlParagraph("<Content>東京タワーへ行く</Content>"))}}));
  const RunResult run = Run({"--first", "--kana", "--format", "lists", "--service", service_.url(),
                             in.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Item 1 is handed all of its ruby (its own タワー stays, as without --first); in item 2
  // every word had its ruby already, so nothing is handed over.
  EXPECT_EQ(run.out, "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n");
}

// An exported-looking package of Japanese stories through the built-in engine, written over
// itself: ruby ranges with their three attributes, the text of every story as it was.
TEST_F(SoraneRubyTest, PackageThroughTheBuiltInEngine) {
  const std::string cell =
      "<Table Self=\"t1\" HeaderRowCount=\"0\" BodyRowCount=\"1\" ColumnCount=\"1\">"
      "<Row Self=\"t1Row0\" Name=\"0\"/><Column Self=\"t1Column0\" Name=\"0\"/>"
      "<Cell Self=\"t1i0i0\" Name=\"0:0\" RowSpan=\"1\" ColumnSpan=\"1\">" +
      IdmlParagraph("<Content>図書館の本</Content>") + "</Cell></Table>";
  const std::string footnote =
      "<Footnote>" + IdmlParagraph("<Content><?ACE 4?>注釈の文章</Content>") + "</Footnote>";
  const std::string original = MakeTestPackage({
      {"u1", TestStoryXml("u1", IdmlParagraph("\t\t\t\t<Content>朝の電車は混んでいる。</Content>\n"
                                              "\t\t\t\t<Br/>\n\t\t\t\t<Content>東京の空</Content>" +
                                              footnote + "<Content>は青い。</Content>"))},
      {"u2", TestStoryXml("u2", IdmlParagraph("<Content>表：</Content>" + cell + "<Br/>") + "\n" +
                                    IdmlParagraph("<Content>先生\tと&#x2028;学生</Content>"))},
  });
  const fs::path book = Document("book.idml", original);
  const RunResult run = Run({book.string(), "-o", book.string()});
  if (run.err.find("cannot start") != std::string::npos) GTEST_SKIP() << run.err;
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const std::string written = ReadFile(book);
  EXPECT_NE(written, original);
  const std::map<std::string, std::string> before = Entries(original);
  const std::map<std::string, std::string> after = Entries(written);
  size_t rubies = 0;
  for (const auto& [name, contents] : before) {
    if (name.rfind("Stories/", 0) != 0) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(ConcatenatedContent(after.at(name)), ConcatenatedContent(contents));
    for (size_t at = after.at(name).find("RubyFlag=\"1\""); at != std::string::npos;
         at = after.at(name).find("RubyFlag=\"1\"", at + 1)) {
      ++rubies;
      const std::string tag = after.at(name).substr(at, after.at(name).find('>', at) - at);
      EXPECT_NE(tag.find(" RubyType=\""), std::string::npos) << tag;
      EXPECT_NE(tag.find(" RubyString=\""), std::string::npos) << tag;
    }
  }
  EXPECT_GE(rubies, 8u);
  IdmlBridge reread;
  reread.Open(written);
  EXPECT_EQ(reread.getselectclass(), 6);
  EXPECT_EQ(reread.getselectcontents(3), "\uFFFC注釈の文章");
  const std::string& u1 = after.at("Stories/Story_u1.xml");
  EXPECT_NE(u1.find("RubyString=\"とうきょう\""), std::string::npos) << u1;
  EXPECT_NE(u1.find("RubyString=\"ちゅうしゃく\""), std::string::npos) << u1;
  EXPECT_NE(after.at("Stories/Story_u2.xml").find("RubyString=\"としょ\""), std::string::npos);
}

// ---- Word documents ----

std::string WordParagraph(const std::string& runs) {
  return "<w:p><w:pPr><w:pStyle w:val=\"a\"/></w:pPr>" + runs + "</w:p>";
}
std::string WordRun(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }

// The worked sentence in the body, in a footnote, and once more with a hyperlink cutting 東京;
// kana in a header.
std::string CannedWordDocument() {
  TestDocx docx;
  docx.body = WordParagraph(WordRun("東京タワーへ行く")) +
              WordParagraph(WordRun("東") + "<w:hyperlink r:id=\"rId9\">" +
                            WordRun("京タワーへ行く") + "</w:hyperlink>");
  docx.headers = {WordParagraph(WordRun("かな"))};
  docx.footnotes =
      "<w:footnote w:id=\"1\">" + WordParagraph(WordRun("東京タワーへ行く")) + "</w:footnote>";
  return MakeTestDocx(docx);
}

TEST_F(SoraneRubyTest, WordDocumentGetsRubyAndKeepsItsText) {
  const std::string original = CannedWordDocument();
  const fs::path in = Document("letter.docx", original);
  const fs::path out = folder_ / "letter-ruby.docx";
  const RunResult run =
      Run({"--kana", "--service", service_.url(), in.string(), "-o", out.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::vector<std::string> sentences = service_.sentences();
  std::sort(sentences.begin(), sentences.end());
  EXPECT_EQ(sentences, (std::vector<std::string>{"かな", "東京タワーへ行く", "東京タワーへ行く",
                                                 "東京タワーへ行く"}));
  EXPECT_NE(run.err.find("sorane-ruby: item 2, characters 1-2 (東京): ruby not set: the base "
                         "crosses a hyperlink's edge\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("1 ruby handed over was not set"), std::string::npos);
  EXPECT_EQ(ReadFile(in), original);

  const std::map<std::string, std::string> before = PackageEntries(original);
  const std::map<std::string, std::string> after = PackageEntries(ReadFile(out));
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, contents] : before) {
    SCOPED_TRACE(name);
    if (name == "word/document.xml" || name == "word/footnotes.xml") {
      EXPECT_EQ(WordText(after.at(name)), WordText(contents));
    } else {
      EXPECT_EQ(after.at(name), contents);
    }
  }
  const std::vector<std::string> worked = {"東京《とうきょう》", "タ《た》", "ワ《わ》", "ー《ー》",
                                           "行《い》"};
  std::vector<std::string> body = worked;
  body.insert(body.end(), worked.begin() + 1, worked.end());  // inside the hyperlink
  EXPECT_EQ(WordRubies(after.at("word/document.xml")), body);
  EXPECT_EQ(WordRubies(after.at("word/footnotes.xml")), worked);

  const RunResult lists =
      Run({"--kana", "--format", "lists", "--service", service_.url(), in.string()});
  EXPECT_EQ(lists.exit_code, 0) << lists.err;
  EXPECT_EQ(lists.out,
            "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n"
            "2\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n"
            "4\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n");
}

// --first over a Word document: a word that had its ruby earlier, in the body or the footnote
// after it, stays bare; ruby already there counts.
TEST_F(SoraneRubyTest, WordDocumentRubyOnFirstOccurrence) {
  TestDocx docx;
  docx.body = WordParagraph(
                  "<w:r><w:ruby><w:rubyPr><w:hps w:val=\"10\"/></w:rubyPr><w:rt><w:r><w:t>とうきょう"
                  "</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>東京</w:t></w:r></w:rubyBase></w:ruby>"
                  "</w:r>" +
                  WordRun("タワーへ行く")) +
              WordParagraph(WordRun("東京タワーへ行く"));
  const fs::path in = Document("letter.docx", MakeTestDocx(docx));
  const RunResult run = Run({"--first", "--kana", "--format", "lists", "--service", service_.url(),
                             in.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Item 1 is handed all its ruby (its own 東京 stays); item 2 had every word before.
  EXPECT_EQ(run.out, "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n");
}

TEST_F(SoraneRubyTest, WordDocumentRefusals) {
  const fs::path in = Document("letter.docx", CannedWordDocument());
  std::vector<ZipTestEntry> sheet = TestDocxEntries(TestDocx{});
  std::string& types = sheet[0].contents;
  const std::string main = "wordprocessingml.document.main+xml";
  types.replace(types.find(main), main.size(), "spreadsheetml.sheet.main+xml");
  const fs::path book = Document("book.xlsx", WriteTestZip(sheet));
  const fs::path out = folder_ / "out.docx";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message_part;
  };
  const Case cases[] = {
      {"standard output", {in.string()}, "a package is not written to standard output"},
      {"html", {"--format", "html", in.string(), "-o", out.string()}, "--format html is for text"},
      {"a spreadsheet", {book.string(), "-o", out.string()},
       "book.xlsx: not a Word document: its main part word/document.xml is of the type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--service", service_.url()});
    const RunResult run = Run(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_TRUE(service_.sentences().empty());
}

// ---- OpenDocument texts ----

// The worked sentence in the body, in a footnote's body, and once more inside a hyperlink that
// 東京 begins; kana in a page header. As a package, or as a flat document.
std::string CannedOpenDocument(bool flat) {
  const std::string body =
      "<text:p>東京タワーへ行く</text:p>"
      "<text:p><text:a xlink:href=\"https://example.org/\">東京タワーへ行く</text:a></text:p>"
      "<text:p><text:note text:id=\"n1\" text:note-class=\"footnote\"><text:note-citation>1"
      "</text:note-citation><text:note-body><text:p>東京タワーへ行く</text:p></text:note-body>"
      "</text:note></text:p>";
  const std::string header = "<style:header><text:p>かな</text:p></style:header>";
  return flat ? MakeTestFlatOdt(body, header) : MakeTestOdt(body, header);
}

// Each item's ruby, as base《reading》.
std::vector<std::vector<std::string>> OdtRubies(const std::string& document) {
  OdtBridge bridge;
  bridge.Open(document);
  std::vector<std::vector<std::string>> items;
  for (int32_t item = 1; item <= bridge.getselectclass(); ++item) {
    const NotatedLine line = bridge.ItemRuby(item);
    items.emplace_back();
    for (const NotatedRuby& ruby : line.rubies) {
      items.back().push_back(ToUtf8(line.text.substr(ruby.begin, ruby.end - ruby.begin)) + "《" +
                             ToUtf8(ruby.reading) + "》");
    }
  }
  return items;
}

TEST_F(SoraneRubyTest, OpenDocumentTextGetsRubyAndKeepsItsText) {
  for (const bool flat : {false, true}) {
    SCOPED_TRACE(flat ? "flat" : "package");
    const size_t asked_before = service_.sentences().size();
    const std::string original = CannedOpenDocument(flat);
    const fs::path in = Document(flat ? "letter.fodt" : "letter.odt", original);
    const fs::path out = folder_ / (flat ? "letter-ruby.fodt" : "letter-ruby.odt");
    const RunResult run =
        Run({"--kana", "--service", service_.url(), in.string(), "-o", out.string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::vector<std::string> sentences = service_.sentences();
    sentences.erase(sentences.begin(), sentences.begin() + static_cast<long>(asked_before));
    std::sort(sentences.begin(), sentences.end());
    EXPECT_EQ(sentences, (std::vector<std::string>{"かな", "東京タワーへ行く", "東京タワーへ行く",
                                                   "東京タワーへ行く"}));
    EXPECT_NE(run.err.find("sorane-ruby: item 2, characters 1-2 (東京): ruby not set: the base "
                           "begins or ends where a hyperlink does\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("1 ruby handed over was not set"), std::string::npos);
    EXPECT_EQ(ReadFile(in), original);

    const std::string written = ReadFile(out);
    const std::vector<std::string> worked = {"東京《とうきょう》", "タ《た》", "ワ《わ》",
                                             "ー《ー》", "行《い》"};
    std::vector<std::string> in_link(worked.begin() + 1, worked.end());
    EXPECT_EQ(OdtRubies(written),
              (std::vector<std::vector<std::string>>{worked, in_link, worked, {}}));
    if (!flat) {
      // Every entry but content.xml as it was: the header took no ruby.
      const std::vector<RawEntry> before = RawEntries(original);
      const std::vector<RawEntry> after = RawEntries(written);
      ASSERT_EQ(after.size(), before.size());
      for (size_t k = 0; k < before.size(); ++k) {
        SCOPED_TRACE(before[k].name);
        EXPECT_EQ(after[k] == before[k], before[k].name != "content.xml");
      }
    }

    const RunResult lists =
        Run({"--kana", "--format", "lists", "--service", service_.url(), in.string()});
    EXPECT_EQ(lists.exit_code, 0) << lists.err;
    EXPECT_EQ(lists.out,
              "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n"
              "2\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n"
              "3\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n");
  }
}

// --first over an OpenDocument text: the text:ruby a paragraph has counts as the first
// appearance, and a word that had its ruby earlier stays bare.
TEST_F(SoraneRubyTest, OpenDocumentTextRubyOnFirstOccurrence) {
  const fs::path in = Document(
      "letter.odt",
      MakeTestOdt(
          "<text:p>東京<text:ruby><text:ruby-base>タワー</text:ruby-base><text:ruby-text>"
          "たわー</text:ruby-text></text:ruby>へ行く</text:p><text:p>東京タワーへ行く</text:p>"));
  const RunResult run =
      Run({"--first", "--kana", "--format", "lists", "--service", service_.url(), in.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n");
}

TEST_F(SoraneRubyTest, OpenDocumentTextRefusals) {
  const fs::path in = Document("letter.odt", CannedOpenDocument(false));
  std::vector<ZipTestEntry> sheet = TestOdtEntries(TestContentXml(""), TestStylesXml());
  sheet[0].contents = "application/vnd.oasis.opendocument.spreadsheet";
  const fs::path book = Document("book.ods", WriteTestZip(sheet));
  const fs::path flat_sheet = Document(
      "book.fods", "<?xml version=\"1.0\"?>\n<office:document" + std::string(OdfNamespaces()) +
                       " office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"/>");
  const fs::path out = folder_ / "out.odt";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message_part;
  };
  const Case cases[] = {
      {"standard output", {in.string()}, "a package is not written to standard output"},
      {"html", {"--format", "html", in.string(), "-o", out.string()}, "--format html is for text"},
      {"a spreadsheet",
       {book.string(), "-o", out.string()},
       "book.ods: not a document package this tool reads: its \"mimetype\" says "
       "\"application/vnd.oasis.opendocument.spreadsheet\""},
      {"a flat spreadsheet",
       {flat_sheet.string(), "-o", out.string()},
       "book.fods: not a document this tool reads: its office:mimetype says "
       "\"application/vnd.oasis.opendocument.spreadsheet\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--service", service_.url()});
    const RunResult run = Run(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_TRUE(service_.sentences().empty());
}

// A document LibreOffice could have written, through the built-in engine, written over itself.
TEST_F(SoraneRubyTest, OpenDocumentTextThroughTheBuiltInEngine) {
  const fs::path book = Document(
      "book.odt", MakeTestOdt("<text:h text:outline-level=\"1\">図書館の本</text:h><text:p>朝の"
                              "<text:span text:style-name=\"T1\">電車</text:span>は混んでいる。"
                              "</text:p><table:table table:name=\"T\"><table:table-column/>"
                              "<table:table-row><table:table-cell><text:p>先生と学生</text:p>"
                              "</table:table-cell></table:table-row></table:table>",
                              "<style:footer><text:p>東京の空</text:p></style:footer>"));
  const RunResult run = Run({book.string(), "-o", book.string()});
  if (run.err.find("cannot start") != std::string::npos) GTEST_SKIP() << run.err;
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // What the engine reads: a word in a span whole in its ruby, a cell's words, the footer's.
  const std::vector<std::vector<std::string>> items = OdtRubies(ReadFile(book));
  ASSERT_EQ(items.size(), 4u);
  const auto has = [&](size_t item, const std::string& ruby) {
    return std::find(items[item].begin(), items[item].end(), ruby) != items[item].end();
  };
  EXPECT_TRUE(has(0, "本《ほん》"));
  EXPECT_TRUE(has(1, "電車《でんしゃ》"));
  EXPECT_TRUE(has(2, "先生《せんせい》"));
  EXPECT_TRUE(has(3, "東京《とうきょう》"));
}

// ---- EPUB publications ----

// The worked sentence with タワー in an <em>, kana, and in a note read out of the reading order
// (linear="no", under a Japanese name) the worked sentence once more with ruby of its own on
// 東京; a vertical publication, as Info-ZIP writes it.
std::string CannedPublication() {
  return MakeTestEpub({{"本文.xhtml", TestXhtml("本文", "<p>東京<em>タワー</em>へ行く</p><p>かな</p>")},
                       {"注/注記.xhtml",
                        TestXhtml("注", "<p><ruby>東京<rt>とうきょう</rt></ruby>タワーへ行く</p>",
                                  "../style.css"),
                        false}},
                      {.vertical = true});
}

TEST_F(SoraneRubyTest, PublicationGetsRubyAndKeepsEverythingElse) {
  const std::string original = CannedPublication();
  const fs::path in = Document("本.epub", original);
  const fs::path out = folder_ / "本-ruby.epub";
  const RunResult run =
      Run({"--kana", "--service", service_.url(), in.string(), "-o", out.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::vector<std::string> sentences = service_.sentences();
  std::sort(sentences.begin(), sentences.end());
  EXPECT_EQ(sentences, (std::vector<std::string>{"かな", "東京タワーへ行く", "東京タワーへ行く"}));
  EXPECT_EQ(ReadFile(in), original);

  const std::string written = ReadFile(out);
  const std::vector<StoredZipEntry> before = StoredZipEntries(original);
  const std::vector<StoredZipEntry> after = StoredZipEntries(written);
  ASSERT_EQ(after.size(), before.size());
  EpubPackage package(written);
  for (size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(before[k].name);
    EXPECT_EQ(after[k].name, before[k].name);
    if (before[k].name != "OEBPS/本文.xhtml" && before[k].name != "OEBPS/注/注記.xhtml") {
      EXPECT_EQ(after[k].compressed, before[k].compressed);
    }
  }
  const std::string body = package.Read("OEBPS/本文.xhtml");
  EXPECT_NE(body.find("<p><ruby>東京<rp>（</rp><rt>とうきょう</rt><rp>）</rp></ruby><em>"
                      "<ruby>タ<rp>（</rp><rt>た</rt><rp>）</rp></ruby>"),
            std::string::npos)
      << body;
  // The note's own ruby stays (no --overwrite); the rest of its sentence gets its ruby.
  const std::string note = package.Read("OEBPS/注/注記.xhtml");
  EXPECT_NE(note.find("<p><ruby>東京<rt>とうきょう</rt></ruby><ruby>タ<rp>"), std::string::npos)
      << note;

  const RunResult lists =
      Run({"--kana", "--format", "lists", "--service", service_.url(), in.string()});
  EXPECT_EQ(lists.exit_code, 0) << lists.err;
  EXPECT_EQ(lists.out,
            "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n"
            "3\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n");
}

// --first over a publication: the body comes first in the spine and gets all its ruby; in the
// note every word had its ruby already, in the body, but 東京, whose own ruby the note has,
// passes over it, so that the overwrite flag decides as for any ruby there.
TEST_F(SoraneRubyTest, PublicationRubyOnFirstOccurrence) {
  const fs::path in = Document("本.epub", CannedPublication());
  const RunResult run = Run({"--first", "--kana", "--format", "lists", "--service", service_.url(),
                             in.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n"
            "3\t1,\t2,\tとうきょう,\tg,\t0\n");
}

TEST_F(SoraneRubyTest, PublicationRefusals) {
  const fs::path in = Document("本.epub", CannedPublication());
  std::vector<TestChapter> broken = {{"a.xhtml", TestXhtml("a", "<p>&nbsp;</p>")}};
  const fs::path bad = Document("bad.epub", MakeTestEpub(broken));
  const fs::path out = folder_ / "out.epub";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message_part;
  };
  const Case cases[] = {
      {"standard output", {in.string()}, "a package is not written to standard output"},
      {"html", {"--format", "html", in.string(), "-o", out.string()}, "--format html is for text"},
      {"a content document that is not well-formed",
       {bad.string(), "-o", out.string()},
       "bad.epub: OEBPS/a.xhtml is not well-formed XML: it holds an unknown entity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--service", service_.url()});
    const RunResult run = Run(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_TRUE(service_.sentences().empty());
}

// The test book through the built-in engine, written over itself, with a review beside it:
// every item's text as it was, ruby in every chapter, the review naming items of the book.
TEST_F(SoraneRubyTest, PublicationThroughTheBuiltInEngine) {
  const std::string original = MakeTestEpub(TestBookChapters(), {.vertical = true});
  const fs::path book = Document("book.epub", original);
  const fs::path review = folder_ / "review.tsv";
  const RunResult run = Run({"--review", review.string(), book.string(), "-o", book.string()});
  if (run.err.find("cannot start") != std::string::npos) GTEST_SKIP() << run.err;
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(fs::exists(review));
  const std::string written = ReadFile(book);
  EpubBridge before, after;
  before.Open(original);
  after.Open(written);
  ASSERT_EQ(after.getselectclass(), before.getselectclass());
  size_t rubies_before = 0, rubies_after = 0;
  for (int32_t item = 1; item <= before.getselectclass(); ++item) {
    EXPECT_EQ(after.getselectcontents(item), before.getselectcontents(item));
    rubies_before += before.ItemRuby(item).rubies.size();
    rubies_after += after.ItemRuby(item).rubies.size();
  }
  EXPECT_GT(rubies_after, rubies_before + 10);
  EpubPackage package(written);
  EXPECT_NE(package.Read("OEBPS/テキスト/第二章.xhtml").find("<rt>ないよう</rt>"), std::string::npos);
}

// --review writes the readings worth a second look beside the document: a variant, a word
// read from its kanji; a word nothing makes doubtful is not there.
TEST_F(SoraneRubyTest, ReviewFileBesideTheOutput) {
  const fs::path review = folder_ / "review.tsv";
  const RunResult run = Run({"--review", review.string()}, "髙橋さん\n東京\n蕈\n");
  if (run.err.find("cannot start") != std::string::npos) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "｜髙橋《たかはし》さん\n｜東京《とうきょう》\n｜蕈《じん》\n");
  EXPECT_EQ(ReadFile(review), "1\t1\t2\t髙橋\tたかはし\tvariant\t\n3\t1\t1\t蕈\tじん\tunknown\t\n");

  // The review only adds its file: the document's ruby is the run's without it, mono ruby
  // and the user's words included.
  const fs::path readings = Document("readings.tsv", "富士山\tふじやま\n");
  const std::string text = "これを開く場合は上書きする\n富士山へ登る\n髙橋さん\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--mono"},
        std::vector<std::string>{"--mono", "--readings", readings.string()}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    const RunResult without = Run(options, text);
    std::vector<std::string> reviewed = options;
    reviewed.insert(reviewed.end(), {"--review", review.string()});
    const RunResult with = Run(reviewed, text);
    EXPECT_EQ(with.exit_code, 0) << with.err;
    EXPECT_EQ(with.out, without.out);
  }
}

// The review is of the analysis that made the ruby, the user's words included, and the same
// file whatever --jobs is: here 一美 かずみ cuts 統一美術, and the review says where.
TEST_F(SoraneRubyTest, ReviewOfTheRubyMadeWithAnyNumberOfJobs) {
  const fs::path readings = Document("readings.tsv", "一美\tかずみ\n");
  const fs::path review = folder_ / "review.tsv";
  const RunResult cut =
      Run({"--readings", readings.string(), "--review", review.string()}, "統一美術\n");
  if (cut.err.find("cannot start") != std::string::npos) GTEST_SKIP() << cut.err;
  EXPECT_EQ(cut.exit_code, 0) << cut.err;
  EXPECT_EQ(cut.out, "｜統《みつる》｜一美《かずみ》｜術《じゅつ》\n");
  const std::string lines = ReadFile(review);
  EXPECT_NE(lines.find("1\t1\t1\t統\tみつる\tambiguous\t統一美術《とういつびじゅつ》"),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("一美\tかずみ"), std::string::npos) << "the user's word is not listed";

  std::string text;
  for (int i = 0; i < 40; ++i) text += "髙橋さんと蕈を見た" + std::to_string(i) + "\n統一美術\n";
  std::string first;
  for (const char* jobs : {"1", "2", "8"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const RunResult run = Run(
        {"--jobs", jobs, "--readings", readings.string(), "--review", review.string(), "--mono"},
        text);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    if (first.empty()) {
      first = ReadFile(review);
      EXPECT_NE(first.find("80\t1\t1\t統\t"), std::string::npos) << first;
    }
    EXPECT_EQ(ReadFile(review), first);
  }
}

// Where the review cannot go is said before the run, and nothing is written: neither the
// output, nor the review, nor a temporary beside them.
TEST_F(SoraneRubyTest, ReviewTargetIsCheckedBeforeTheRun) {
  struct Case {
    const char* name;
    fs::path review;
    std::string message;
  };
  const std::string input = "髙橋さん\n";
  const fs::path doc = Document("doc.txt", input);
  const fs::path out = Document("out.txt", "old output\n");
  fs::create_directory(folder_ / "busy");
  fs::create_hard_link(doc, folder_ / "doc-link.txt");
  const std::string own = ": the review needs a file of its own";
  std::vector<Case> cases = {
      {"in a missing folder", folder_ / "missing" / "review.tsv",
       "cannot write " + (folder_ / "missing" / "review.tsv").string() +
           ": No such file or directory"},
      {"onto a folder", folder_ / "busy",
       "cannot write " + (folder_ / "busy").string() + ": Is a directory"},
      {"under a file", out / "review.tsv",
       "cannot write " + (out / "review.tsv").string() + ": Not a directory"},
      {"the input", doc, "--review " + doc.string() + " is the input file" + own},
      {"a link to the input", folder_ / "doc-link.txt",
       "--review " + (folder_ / "doc-link.txt").string() + " is the input file" + own},
      {"the output", out, "--review " + out.string() + " is the output file (-o)" + own},
      {"the output spelled otherwise", folder_ / "busy" / ".." / "out.txt",
       "--review " + (folder_ / "busy" / ".." / "out.txt").string() + " is the output file (-o)" +
           own},
      {"the reading dictionary", folder_ / "readings.tsv",
       "--review " + (folder_ / "readings.tsv").string() + " is the reading dictionary" + own},
  };
  if (::geteuid() != 0) {  // root writes into any folder
    fs::create_directory(folder_ / "locked");
    fs::permissions(folder_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back(
        {"in a folder the user may not write", folder_ / "locked" / "review.tsv",
         "cannot write " + (folder_ / "locked" / "review.tsv").string() + ": Permission denied"});
  }
  const auto listing = [this] {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_)) {
      names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  Document("stdin", "");  // made by each run: here before the listing to compare with
  Document("readings.tsv", "一美\tかずみ\n");
  const std::vector<std::string> before = listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run({"--review", c.review.string(), "-o", out.string(), "--readings",
                               (folder_ / "readings.tsv").string(), doc.string()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "sorane-ruby: " + c.message + "\n");
    EXPECT_EQ(ReadFile(doc), input);
    EXPECT_EQ(ReadFile(out), "old output\n");
    EXPECT_EQ(listing(), before);
  }
  // Neither output may be the dictionary, nor the review the file on standard input or on
  // standard output, however they are named; nor may two names for a file not made yet meet.
  struct Other {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string readings = (folder_ / "readings.tsv").string();
  const std::string relative = fs::relative(folder_ / "new.txt").string();
  const Other others[] = {
      {"-o onto the dictionary",
       {"--readings", readings, "-o", readings, doc.string()},
       "-o " + readings + " is the reading dictionary: the output needs a file of its own"},
      {"-o onto the dictionary spelled otherwise",
       {"--readings", readings, "-o", (folder_ / "busy" / ".." / "readings.tsv").string(),
        doc.string()},
       "-o " + (folder_ / "busy" / ".." / "readings.tsv").string() +
           " is the reading dictionary: the output needs a file of its own"},
      {"the review and the output, one file not made yet",
       {"--review", "./" + relative, "-o", (folder_ / "new.txt").string(), doc.string()},
       "--review ./" + relative + " is the output file (-o)" + own},
  };
  for (const Other& o : others) {
    SCOPED_TRACE(o.name);
    const RunResult run = Run(o.args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "sorane-ruby: " + o.message + "\n");
    EXPECT_EQ(ReadFile(folder_ / "readings.tsv"), "一美\tかずみ\n");
    EXPECT_EQ(listing(), before);
  }
  stdin_from_ = doc.string();
  const RunResult from_stdin = Run({"--review", doc.string()});
  stdin_from_.clear();
  EXPECT_EQ(from_stdin.exit_code, 2);
  EXPECT_EQ(from_stdin.err, "sorane-ruby: --review " + doc.string() +
                                " is the file on standard input" + own + "\n");
  EXPECT_EQ(ReadFile(doc), input);

  // Both on standard output would mix the document and the review.
  const RunResult both = Run({"--review", "-"}, input);
  EXPECT_EQ(both.exit_code, 2);
  EXPECT_EQ(both.out, "");
  EXPECT_NE(both.err.find("both go to standard output"), std::string::npos) << both.err;
  if (::geteuid() != 0) fs::permissions(folder_ / "locked", fs::perms::owner_all);
}

// A review that cannot be written after all, once the run is done (here a disk that takes no
// more bytes), fails the run before the output is written.
TEST_F(SoraneRubyTest, ReviewThatFailsLateLeavesTheOutputUnwritten) {
  const fs::path doc = Document("doc.txt", "髙橋さん\n");
  const fs::path review = folder_ / "review.tsv";
  RunResult run;
  {
    const testing::FullDisk full;
    run = Run({"--review", review.string(), doc.string()});
  }
  if (run.err.find("cannot start") != std::string::npos) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("cannot write " + review.string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the output was left as it was"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(review));
}

// ---- the user's reading dictionary and --first

TEST_F(SoraneRubyTest, ReadingDictionaryRewritesTheServicesAnswer) {
  // 葉蔵 stands on the answer's word boundaries and becomes one word; 日本 would cut 日本人, so
  // the service's word stays. The bad line is named and skipped.
  const fs::path readings =
      Document("readings.tsv", "# names\n葉蔵\tヨウゾウ\n日本\tにほん\nそら\tそら\n");
  const RunResult run =
      Run({"--service", service_.url(), "--readings", readings.string()}, "葉蔵は日本人\n");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "｜葉蔵《ようぞう》は｜日本人《にっぽんじん》\n");
  EXPECT_EQ(run.err, "sorane-ruby: " + readings.string() +
                         ":4: the surface has no kanji; the line is skipped\n");
}

TEST_F(SoraneRubyTest, BuiltInEngineCutsTheWordsAroundAUserWordAgain) {
  // The name 一美 lies across the words 統一 and 美術. A remote answer keeps them, since the
  // name would cut both; the built-in engine fixes the name in its analysis and cuts 統 and 術
  // around it.
  const fs::path readings = Document("readings.tsv", "一美\tかずみ\n");
  const RunResult remote =
      Run({"--service", service_.url(), "--readings", readings.string()}, "統一美術\n");
  EXPECT_EQ(remote.exit_code, 0) << remote.err;
  EXPECT_EQ(remote.out, "｜統一《とういつ》｜美術《びじゅつ》\n");

  const RunResult local = Run({"--readings", readings.string(), "--format", "lists"}, "統一美術\n");
  if (local.err.find("cannot start") != std::string::npos) GTEST_SKIP() << local.err;
  EXPECT_EQ(local.exit_code, 0) << local.err;
  // Three rubies: over 統, over 一美 read かずみ, over 術.
  std::vector<std::string> fields;
  std::istringstream line(local.out);
  for (std::string field; std::getline(line, field, '\t');) fields.push_back(field);
  ASSERT_EQ(fields.size(), 6u) << local.out;
  EXPECT_EQ(fields[1], "1,2,4,");
  EXPECT_EQ(fields[2], "1,3,4,");
  EXPECT_EQ(fields[3].substr(fields[3].find(',') + 1, std::string("かずみ,").size()), "かずみ,");
}

TEST_F(SoraneRubyTest, ReadingDictionaryOfThePreferencesFolderUnlessNone) {
  WriteFile(prefs_ / "sorane-readings.tsv", "葉蔵\tようぞう\n");
  const std::string input = "葉蔵は日本人\n";
  const RunResult with = Run({"--service", service_.url()}, input);
  EXPECT_EQ(with.exit_code, 0) << with.err;
  EXPECT_EQ(with.out, "｜葉蔵《ようぞう》は｜日本人《にっぽんじん》\n");
  const RunResult none = Run({"--service", service_.url(), "--readings", "none"}, input);
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_EQ(none.out, "｜葉《は》｜蔵《くら》は｜日本人《にっぽんじん》\n");

  // The preferences folder's file that cannot be read is named; the run goes on without it.
  // A FIFO there is not even opened, so the run never waits for a writer.
  const fs::path file = prefs_ / "sorane-readings.tsv";
  for (const char* kind : {"folder", "FIFO"}) {
    SCOPED_TRACE(kind);
    fs::remove(file);
    if (std::string(kind) == "folder") {
      fs::create_directory(file);
    } else {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    }
    // Should the run wait on the FIFO after all, a writer that comes late and closes at once
    // lets it end, and the test fails rather than hangs.
    std::promise<void> ended;
    std::thread rescue([&file, done = ended.get_future()] {
      if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return;
      const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
    const RunResult unreadable = Run({"--service", service_.url()}, input);
    ended.set_value();
    rescue.join();
    EXPECT_EQ(unreadable.exit_code, 0) << unreadable.err;
    EXPECT_EQ(unreadable.out, none.out);
    EXPECT_NE(unreadable.err.find("cannot read " + file.string()), std::string::npos)
        << unreadable.err;
  }
  fs::remove(file);

  // Named, a FIFO is the user's choice, and is read to its end.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  std::thread writer([&file] { std::ofstream(file, std::ios::binary) << "葉蔵\tようぞう\n"; });
  const RunResult named = Run({"--service", service_.url(), "--readings", file.string()}, input);
  writer.join();
  EXPECT_EQ(named.exit_code, 0) << named.err;
  EXPECT_EQ(named.out, with.out);
}

TEST_F(SoraneRubyTest, NamedReadingDictionaryMustBeThere) {
  const fs::path doc = Document("doc.txt", "東京タワーへ行く\n");
  for (const fs::path& readings : {folder_ / "missing.tsv", folder_}) {
    const RunResult run = Run({"--service", service_.url(), "--readings", readings.string(), "-o",
                               doc.string(), doc.string()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("cannot read " + readings.string()), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadFile(doc), "東京タワーへ行く\n");
  EXPECT_TRUE(service_.sentences().empty());
}

TEST_F(SoraneRubyTest, FirstKeepsRubyOnlyWhereAWordFirstAppears) {
  const std::string input =
      "｜東京《ひがしきょう》タワーへ行く\n東京タワーへ行く\n東京タワーへ行く\n";
  const RunResult run = Run({"--service", service_.url(), "--first"}, input);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Ruby the document has stays and counts; 東京 read とうきょう is another word than 東京 read
  // ひがしきょう, so it gets its ruby once too.
  EXPECT_EQ(run.out,
            "｜東京《ひがしきょう》タワーへ｜行《い》く\n｜東京《とうきょう》タワーへ行く\n"
            "東京タワーへ行く\n");
}

// Items looked up side by side write the same bytes, say the same and end the same as one at a
// time, with the built-in engine and with a remote service that fails or gates part-way.
TEST_F(SoraneRubyTest, JobsChangeNothingOfTheOutcome) {
  std::string text;
  const char* lines[] = {"東京タワーへ行く", "漢字を交じえて書いた文章を読む。", "かな",
                         "金曜日に富士山へ登る予定です", "一本の鉛筆と三百円"};
  for (int i = 0; i < 120; ++i) {
    text += std::string(lines[i % 5]) + std::to_string(i) + (i % 7 == 0 ? "\n\n" : "\n");
  }
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string input;
  };
  const std::string remote_lines = "東京タワーへ行く\n壊れた文\nかな\n東京タワーへ行く\n";
  const Case cases[] = {
      {"built-in engine, html", {"--format", "html"}, text},
      {"built-in engine, mono, lists", {"--mono", "--kana", "--format", "lists"}, text},
      {"built-in engine, the user's words, first occurrences",
       {"--readings", Document("readings.tsv", "富士山\tふじやま\n").string(), "--first"},
       text},
      {"built-in engine, a line over its limit",
       {},
       text + std::string((1 << 20) + 1, 'a') + "\n" + text},
      {"remote, an item without an answer", {"--service", service_.url()}, remote_lines},
      {"remote, an error answer",
       {"--service", service_.url()},
       remote_lines + "知らない文\n" + remote_lines},
      {"remote, too long",
       {"--service", service_.url()},
       remote_lines + std::string(1001, 'a') + "\n" + remote_lines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back("--jobs");
    args.push_back("1");
    WriteCounterFile("0\n");  // each run starts with the same count
    const RunResult one = Run(args, c.input);
    if (one.err.find("cannot start") != std::string::npos) GTEST_SKIP() << one.err;
    for (const char* jobs : {"2", "8"}) {
      SCOPED_TRACE(jobs);
      args.back() = jobs;
      WriteCounterFile("0\n");
      const RunResult side_by_side = Run(args, c.input);
      EXPECT_EQ(side_by_side.exit_code, one.exit_code);
      EXPECT_EQ(side_by_side.out, one.out);
      EXPECT_EQ(side_by_side.err, one.err);
    }
  }
}

TEST_F(SoraneRubyTest, HelpGoesToStandardOutput) {
  const RunResult run = Run({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("Usage: sorane-ruby"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace sorane
