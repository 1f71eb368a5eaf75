/*
 * Turns a service address, application ID and time limit, all given as text, into a checked
 * ServiceConfig or a failure that says what is wrong. ResolveServiceConfig picks a source for each
 * value, remembers its name for messages, and hands the address and ID to Make, which passes an
 * address other than "local" through CheckBaseUrl. That check reduces the URL to scheme and
 * authority and reports through a flag whether the V2 path was given; Endpoint later adds the
 * matching path again. The time limit is parsed last and set on the finished config.
 */
#include "service/service_config.h"

#include <cstdlib>

#include "protocol/furigana_v1.h"
#include "protocol/furigana_v2.h"

namespace sorane {
namespace {

// Compares ranges directly rather than asking the C locale, so a byte outside ASCII does not count
// as a letter under any locale.
bool IsAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Shared by Make and ResolveServiceConfig; it states the rule without quoting the rejected value,
// which is a secret.
constexpr const char* kBadAppid =
    "the application ID may hold only ASCII letters, digits, \"_\", \"-\" and \".\"";

// An empty ID passes, as the loop finds nothing to reject; it stands for no ID.
bool IsValidAppid(std::string_view appid) {
  for (char c : appid) {
    if (!IsAsciiAlnum(c) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

// A message about the URL names it only where that is safe to show: not when it could carry
// a password (user info), a query or a fragment, unprintable bytes, or the application ID.
Failure BadUrl(std::string_view url, std::string_view appid, std::string_view reason) {
  // The empty() test matters: searching for "" matches at position 0, so without it no URL would
  // be quoted when no ID is set.
  bool quotable = url.find_first_of("@?#") == std::string_view::npos &&
                  (appid.empty() || url.find(appid) == std::string_view::npos);
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      quotable = false;
    }
  }
  std::string message = quotable ? "service URL \"" + std::string(url) + "\"" : "the service URL";
  message += ": ";
  message += reason;
  return Failure{message};
}

// The length cap comes before the arithmetic, so value reaches at most 99999 and cannot overflow.
// "65536" and "0" pass the loop and fail the range test; "00080" is accepted as 80.
bool IsValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  int value = 0;
  for (char c : port) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

// Returns the base URL with its scheme in lower case and without a trailing "/" or the V2 path,
// and sets `v2` when the URL ended in the V2 path.
Result<std::string> CheckBaseUrl(std::string_view url, std::string_view appid, bool* v2) {
  if (url.empty()) return BadUrl(url, appid, "is empty; give \"local\" or an http or https URL");
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      return BadUrl(url, appid, "may hold only printable ASCII characters, no spaces");
    }
  }
  const size_t scheme_end = url.find("://");
  const std::string scheme =
      scheme_end == std::string_view::npos ? "" : Lower(url.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") {
    return BadUrl(url, appid, "must begin with http:// or https:// (or be \"local\")");
  }
  // The scheme test above has already turned away a URL without "://", so scheme_end is a real
  // position here.
  const std::string_view rest = url.substr(scheme_end + 3);
  const size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view tail =
      authority_end == std::string_view::npos ? "" : rest.substr(authority_end);
  if (tail.find_first_of("?#") != std::string_view::npos) {
    return BadUrl(url, appid, "must not carry a query or a fragment");
  }
  *v2 = tail == kFuriganaV2Path;
  if (!tail.empty() && tail != "/" && !*v2) {
    return BadUrl(url, appid,
                  "must not carry a path other than " + std::string(kFuriganaV2Path) +
                      " (V2): " + std::string(kFuriganaV1Path) + " is added to the host");
  }
  if (authority.find('@') != std::string_view::npos) {
    return BadUrl(url, appid, "must not carry a user name or password");
  }

  std::string_view host = authority;
  std::string_view port;
  // Tells "example.com:" (a colon with an empty port, rejected) from "example.com" (no port,
  // accepted); port is empty in both.
  bool has_port = false;
  if (!authority.empty() && authority.front() == '[') {
    // For "[::1]:65535" close is 4, so host is "::1" and after is ":65535". Brackets get a branch
    // of their own because the colons inside them would otherwise be taken for the start of a
    // port.
    const size_t close = authority.find(']');
    if (close == std::string_view::npos)
      return BadUrl(url, appid, "has an unclosed \"[\" in its host");
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return BadUrl(url, appid, "has text after its host");
      has_port = true;
      port = after.substr(1);
    }
    for (char c : host) {
      if (!IsHexDigit(c) && c != ':' && c != '.') {
        return BadUrl(url, appid,
                      "has an IPv6 host that holds more than hex digits, \":\" and \".\"");
      }
    }
  } else {
    // Splits at the first colon; with a second one, as in "a:1:2", the port becomes "1:2" and
    // fails the digit test.
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      has_port = true;
    }
    for (char c : host) {
      if (!IsAsciiAlnum(c) && c != '-' && c != '.') {
        return BadUrl(url, appid,
                      "has a host that holds more than ASCII letters, digits, \"-\" and \".\"");
      }
    }
  }
  if (host.empty()) return BadUrl(url, appid, "has no host");
  if (has_port && !IsValidPort(port))
    return BadUrl(url, appid, "has a port that is not 1 to 65535");

  return scheme + "://" + std::string(authority);
}

// A time limit in whole seconds, 1 to kMaxTimeLimit; nothing for any other text.
std::optional<std::chrono::seconds> ParseTimeLimit(std::string_view text) {
  // Five characters keep the sum small and are just enough for kMaxTimeLimit, 86400; a limit of
  // six digits would need this cap raised too.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int64_t seconds = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds < 1 || seconds > ServiceConfig::kMaxTimeLimit.count()) return std::nullopt;
  return std::chrono::seconds(seconds);
}

// The value is the user's own; it is quoted unless it holds what a terminal would act on.
Failure BadTimeLimit(const char* source, std::string_view text) {
  std::string message = std::string(source) + ": the time limit is a whole number of seconds " +
                        "from 1 to " + std::to_string(ServiceConfig::kMaxTimeLimit.count());
  // An empty value is still quoted, as "", and spaces are allowed; text over 40 characters is left
  // out of the message.
  bool quotable = text.size() <= 40;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      quotable = false;
    }
  }
  if (quotable) message += ", not \"" + std::string(text) + "\"";
  return Failure{message};
}

}  // namespace

Result<ServiceConfig> ServiceConfig::Make(std::string_view service, std::string_view appid) {
  if (!IsValidAppid(appid)) return Failure{kBadAppid};
  ServiceConfig config;
  // The comparison is exact, so "LOCAL" is checked as a URL and fails for want of a scheme. For
  // "local" the defaults of a new config already hold.
  if (service != kLocal) {
    bool v2 = false;
    Result<std::string> base = CheckBaseUrl(service, appid, &v2);
    if (!base) return Failure{base.description()};
    config.service_ = *std::move(base);
    config.protocol_ = v2 ? ServiceProtocol::kV2 : ServiceProtocol::kV1;
  }
  config.appid_ = appid;
  return config;
}

// No slash is added when joining: service_ ends without one and the paths begin with one.
std::string ServiceConfig::Endpoint() const {
  if (IsLocal()) return std::string(kFuriganaV1Path);
  return service_ +
         std::string(protocol_ == ServiceProtocol::kV2 ? kFuriganaV2Path : kFuriganaV1Path);
}

std::string ServiceConfig::Describe() const {
  std::string text = IsLocal() ? "the built-in engine" : service_;
  if (protocol_ == ServiceProtocol::kV2) text += " (V2)";
  text += appid_.empty() ? ", no application ID" : ", application ID set";
  return text;
}

std::optional<std::string> ReadEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied at once, because a later change to the environment may invalidate the pointer getenv
  // gave.
  return std::string(value);
}

Result<ServiceConfig> ResolveServiceConfig(const ServiceOptions& command_line,
                                           const EnvReader& env) {
  // Only variables go through this filter, so an empty option on the command line stays a given
  // value: an empty --appid overrides SORANE_APPID, and an empty --service fails instead of
  // falling back.
  auto from_env = [&env](const char* name) -> std::optional<std::string> {
    std::optional<std::string> value = env ? env(name) : std::nullopt;
    if (value && value->empty()) return std::nullopt;
    return value;
  };
  std::optional<std::string> appid = command_line.appid;
  // The source name changes together with the value, so that a failure below blames the place the
  // value came from.
  const char* appid_source = "--appid";
  if (!appid) {
    appid = from_env(kAppidVariable);
    appid_source = kAppidVariable;
  }
  std::optional<std::string> service = command_line.service;
  const char* service_source = "--service";
  if (!service) {
    service = from_env(kServiceUrlVariable);
    service_source = kServiceUrlVariable;
  }

  std::optional<std::string> time_limit = command_line.time_limit;
  const char* time_limit_source = "--time-limit";
  if (!time_limit) {
    time_limit = from_env(kTimeLimitVariable);
    time_limit_source = kTimeLimitVariable;
  }

  const std::string appid_value = appid.value_or("");
  // Make checks the ID again, but testing it here first lets the message name the ID's source. A
  // failure from Make can then only concern the service, which is why service_source is put before
  // it.
  if (!IsValidAppid(appid_value)) return Failure{std::string(appid_source) + ": " + kBadAppid};
  Result<ServiceConfig> config =
      ServiceConfig::Make(service.value_or(std::string(ServiceConfig::kLocal)), appid_value);
  if (!config) return Failure{std::string(service_source) + ": " + config.description()};
  // Without a value the config keeps kDefaultTimeLimit.
  if (time_limit) {
    const std::optional<std::chrono::seconds> limit = ParseTimeLimit(*time_limit);
    if (!limit) return BadTimeLimit(time_limit_source, *time_limit);
    config->set_time_limit(*limit);
  }
  return config;
}

}  // namespace sorane
