/*
 * Checks how ServiceConfig and ResolveServiceConfig treat addresses, application IDs and time
 * limits, through their public functions alone. Env replaces the process environment: a test
 * builds a map of variables and passes the reader made from it, so variables set on the machine
 * running the tests have no effect. The table-driven tests name the current row with SCOPED_TRACE,
 * so a failed expectation shows its case. Failure messages are compared as well as outcomes, so
 * rewording one in the config code can break a test here.
 */
#include "service/service_config.h"

#include <gtest/gtest.h>

#include <map>

namespace sorane {
namespace {

// Mixes letters, digits, "-", "_" and ".", so accepting it exercises each kind of character an ID
// may hold.
constexpr const char* kAppid = "dj00aiZpPUxxxxTestAppId0123456789-_.abcdefghijklmnopqrstuvwxyzAB";

// The lambda keeps its own copy of the map, so the reader stays valid after the argument is gone.
// A name not in the map reads as not set, while one mapped to "" reads as set but empty.
EnvReader Env(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ServiceConfigTest, DefaultIsTheBuiltInEngine) {
  const ServiceConfig config = *ResolveServiceConfig({}, Env({}));
  EXPECT_TRUE(config.IsLocal());
  EXPECT_EQ(config.appid(), "");
  // The path is spelled out rather than taken from kFuriganaV1Path, so a change to that constant
  // fails here.
  EXPECT_EQ(config.Endpoint(), "/FuriganaService/V1/furigana");
  EXPECT_TRUE(ServiceConfig().IsLocal());
}

// Service and ID are resolved separately, so one may come from the command line and the other from
// the environment, as in the third row. The last row shows that an empty option is a value of its
// own and hides "env-id".
TEST(ServiceConfigTest, CommandLineBeatsEnvironment) {
  const EnvReader env =
      Env({{"SORANE_SERVICE_URL", "http://env.example:81"}, {"SORANE_APPID", "env-id"}});
  struct Case {
    const char* name;
    ServiceOptions options;
    std::string service;
    std::string appid;
  };
  // The inner braces fill ServiceOptions in member order, service then appid; reordering its
  // members would swap the values without a compile error.
  const Case cases[] = {
      {"environment only", {}, "http://env.example:81", "env-id"},
      {"both from the command line",
       {"https://cli.example", "cli-id"},
       "https://cli.example",
       "cli-id"},
      {"service from the command line", {"local", std::nullopt}, "local", "env-id"},
      {"empty appid on the command line is kept", {std::nullopt, ""}, "http://env.example:81", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ServiceConfig> config = ResolveServiceConfig(c.options, env);
    ASSERT_TRUE(config) << config.description();
    EXPECT_EQ(config->service(), c.service);
    EXPECT_EQ(config->appid(), c.appid);
  }
  // An empty variable counts as not set.
  EXPECT_TRUE(
      ResolveServiceConfig({}, Env({{"SORANE_SERVICE_URL", ""}, {"SORANE_APPID", ""}}))->IsLocal());
}

// Covers the normalising done by Make: a trailing "/" is dropped, "HTTP" becomes "http", and a V2
// path is removed and then restored by Endpoint() without being doubled. Port 65535 is the highest
// accepted.
TEST(ServiceConfigTest, AcceptedUrlsAndTheirEndpoints) {
  struct Case {
    const char* url;
    const char* endpoint;
  };
  const Case cases[] = {
      {"http://example.com", "http://example.com/FuriganaService/V1/furigana"},
      {"https://example.com/", "https://example.com/FuriganaService/V1/furigana"},
      {"HTTP://127.0.0.1:8080", "http://127.0.0.1:8080/FuriganaService/V1/furigana"},
      {"http://[::1]:65535/", "http://[::1]:65535/FuriganaService/V1/furigana"},
      {"https://jlp.yahooapis.jp", "https://jlp.yahooapis.jp/FuriganaService/V1/furigana"},
      {"https://jlp.yahooapis.jp/FuriganaService/V2/furigana",
       "https://jlp.yahooapis.jp/FuriganaService/V2/furigana"},
      {"HTTP://127.0.0.1:8080/FuriganaService/V2/furigana",
       "http://127.0.0.1:8080/FuriganaService/V2/furigana"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const Result<ServiceConfig> config = ServiceConfig::Make(c.url, kAppid);
    ASSERT_TRUE(config) << config.description();
    EXPECT_FALSE(config->IsLocal());
    EXPECT_EQ(config->Endpoint(), c.endpoint);
    // The V2 endpoint's path chooses V2; a bare host is V1.
    const bool v2 = std::string_view(c.url).ends_with("/V2/furigana");
    EXPECT_EQ(config->protocol(), v2 ? ServiceProtocol::kV2 : ServiceProtocol::kV1);
  }
  EXPECT_EQ(ServiceConfig::Make("local", "")->protocol(), ServiceProtocol::kV1);
  // The V2 path must match exactly; the extra "/" makes it some other path, which is refused.
  EXPECT_FALSE(ServiceConfig::Make("http://example.com/FuriganaService/V2/furigana/", kAppid));
}

// Each row must produce its expected text and must not contain the ID. The query row and the row
// with the ID as the URL would leak it if the URL were quoted, so they expect the plain words "the
// service URL"; the user info row does the same for a password. The path row shows that even the
// V1 path is refused, since Endpoint() adds it.
TEST(ServiceConfigTest, RejectedValuesNameTheFaultAndNeverTheAppid) {
  struct Case {
    const char* name;
    ServiceOptions options;
    const char* message_part;
  };
  const std::string appid = kAppid;
  const Case cases[] = {
      {"empty URL", {"", appid}, "--service: service URL \"\": is empty"},
      {"other scheme", {"ftp://example.com", appid}, "must begin with http:// or https://"},
      {"no scheme", {"example.com", appid}, "must begin with http://"},
      {"path", {"http://example.com/FuriganaService/V1/furigana", appid}, "must not carry a path"},
      {"query",
       {"http://example.com/?appid=" + appid, appid},
       "the service URL: must not carry a query"},
      {"user info",
       {"http://user:pw@example.com", appid},
       "the service URL: must not carry a user"},
      {"appid pasted as the URL", {appid, appid}, "the service URL: must begin with"},
      {"no host", {"http://:80", appid}, "has no host"},
      {"port zero", {"http://example.com:0", appid}, "port"},
      {"port too large", {"http://example.com:65536", appid}, "port"},
      {"port not a number", {"http://example.com:8o", appid}, "port"},
      {"space", {"http://exa mple.com", appid}, "printable ASCII"},
      {"host with underscore", {"http://ex_ample.com", appid}, "host"},
      {"unclosed IPv6", {"http://[::1", appid}, "unclosed"},
      {"bad appid", {"local", appid + "!"}, "--appid: the application ID may hold only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ServiceConfig> config = ResolveServiceConfig(c.options, Env({}));
    EXPECT_FALSE(config) << "accepted";
    const std::string& message = config.description();
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    // In the bad ID row the rejected value is this ID plus "!", so the search would find it there
    // too if the message quoted it.
    EXPECT_EQ(message.find(appid), std::string::npos) << message;
  }
}

TEST(ServiceConfigTest, EnvironmentFaultsNameTheVariable) {
  const Result<ServiceConfig> config =
      ResolveServiceConfig({}, Env({{"SORANE_SERVICE_URL", "gopher://x"}}));
  EXPECT_FALSE(config) << "accepted";
  // rfind with position 0 can match only at the very start, so this tests that the message begins
  // with the variable's name.
  EXPECT_EQ(config.description().rfind("SORANE_SERVICE_URL: ", 0), 0u) << config.description();
}

// Accepted limits run from 1 to 86400 seconds, with 120 when none is given. An empty variable
// falls back to 120, but an empty option is an error, as the two tables show.
TEST(ServiceConfigTest, TimeLimitFromTheCommandLineOrTheEnvironment) {
  EXPECT_EQ(ResolveServiceConfig({}, Env({}))->time_limit(), std::chrono::seconds(120));
  EXPECT_EQ(ServiceConfig().time_limit(), std::chrono::seconds(120));
  struct Good {
    const char* name;
    std::optional<std::string> option;
    std::map<std::string, std::string> env;
    int seconds;
  };
  const Good good[] = {
      {"command line", "5", {}, 5},
      {"environment", std::nullopt, {{"SORANE_TIME_LIMIT", "7"}}, 7},
      {"command line first", "9", {{"SORANE_TIME_LIMIT", "7"}}, 9},
      {"empty variable", std::nullopt, {{"SORANE_TIME_LIMIT", ""}}, 120},
      {"a day", "86400", {}, 86400},
  };
  for (const Good& c : good) {
    SCOPED_TRACE(c.name);
    // Naming only time_limit leaves service and appid at nullopt, so the built-in engine is chosen
    // and nothing but the limit can fail.
    const Result<ServiceConfig> config = ResolveServiceConfig({.time_limit = c.option}, Env(c.env));
    ASSERT_TRUE(config) << config.description();
    EXPECT_EQ(config->time_limit(), std::chrono::seconds(c.seconds));
  }
  struct Bad {
    std::optional<std::string> option;
    std::map<std::string, std::string> env;
    std::string description;
  };
  // Holds the upper limit as text, so a change to kMaxTimeLimit must be made here as well.
  const std::string rule = "the time limit is a whole number of seconds from 1 to 86400";
  // Descriptions are compared whole. The twenty-digit value is refused by its length before any
  // arithmetic, yet is quoted because it is within 40 characters. The last row holds an escape
  // byte, so its message must end after the rule, without the value.
  const Bad bad[] = {
      {"0", {}, "--time-limit: " + rule + ", not \"0\""},
      {"1.5", {}, "--time-limit: " + rule + ", not \"1.5\""},
      {"-3", {}, "--time-limit: " + rule + ", not \"-3\""},
      {"86401", {}, "--time-limit: " + rule + ", not \"86401\""},
      {"99999999999999999999", {}, "--time-limit: " + rule + ", not \"99999999999999999999\""},
      {"", {}, "--time-limit: " + rule + ", not \"\""},
      {std::nullopt,
       {{"SORANE_TIME_LIMIT", "abc"}},
       "SORANE_TIME_LIMIT: " + rule + ", not \"abc\""},
      {"1\x1b[2J", {}, "--time-limit: " + rule},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.description);
    const Result<ServiceConfig> config = ResolveServiceConfig({.time_limit = c.option}, Env(c.env));
    EXPECT_FALSE(config);
    EXPECT_EQ(config.description(), c.description);
  }
}

// Whole-string comparison proves that only the presence of an ID is told, not its text.
TEST(ServiceConfigTest, DescribeLeavesTheAppidOut) {
  const ServiceConfig config = *ServiceConfig::Make("https://example.com", kAppid);
  EXPECT_EQ(config.Describe(), "https://example.com, application ID set");
  EXPECT_EQ(ServiceConfig().Describe(), "the built-in engine, no application ID");
}

}  // namespace
}  // namespace sorane
