// Where the furigana service is and the application ID the tool gives it, from the command
// line or the environment.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace sorane {

// The protocol a service speaks: V1 (a form answered with XML) or V2 (JSON-RPC).
enum class ServiceProtocol { kV1, kV2 };

// The service to ask, either the built-in engine ("local") or a remote host that speaks the
// same protocol, and the application ID. Pitfall: appid() is a secret of the user's; never
// write it to a log, a message or the screen (Describe() leaves it out).
class ServiceConfig {
 public:
  // The service value that names the built-in engine.
  static constexpr std::string_view kLocal = "local";
  // Longest time one request to a remote service may take, and the most it may be set to.
  static constexpr std::chrono::seconds kDefaultTimeLimit{120};
  static constexpr std::chrono::seconds kMaxTimeLimit{86400};

  // The built-in engine, no application ID.
  ServiceConfig() = default;

  // Checks `service` ("local", or a base URL: http or https, a host, an optional port, no path
  // but an optional "/", or the V2 endpoint's path, which chooses V2) and `appid` (ASCII
  // letters, digits, "_", "-", "."; may be empty). A failure's description names the fault and
  // never holds the application ID, so it may be shown as it is.
  static Result<ServiceConfig> Make(std::string_view service, std::string_view appid);

  // True for the built-in engine.
  bool IsLocal() const { return service_ == kLocal; }
  // "local", or the base URL with its scheme in lower case and without a trailing "/" or path.
  const std::string& service() const { return service_; }
  // V2 for a URL that ended in the V2 endpoint's path; else V1 (the built-in engine too).
  ServiceProtocol protocol() const { return protocol_; }
  // The application ID, sent as the form field appid; empty when none was given.
  const std::string& appid() const { return appid_; }
  // The URL requests are posted to: the base URL plus the protocol's path; for the built-in
  // engine kFuriganaV1Path alone.
  std::string Endpoint() const;
  // One line for messages and logs: the service and whether an application ID is set.
  std::string Describe() const;
  // How long one request to a remote service may take in all, connecting included.
  std::chrono::seconds time_limit() const { return time_limit_; }
  void set_time_limit(std::chrono::seconds limit) { time_limit_ = limit; }

 private:
  std::string service_{kLocal};
  std::string appid_;
  ServiceProtocol protocol_ = ServiceProtocol::kV1;
  std::chrono::seconds time_limit_ = kDefaultTimeLimit;
};

// The values given on a front end's command line (--service URL, --appid ID, --time-limit
// SECONDS); nullopt when the option was not given.
struct ServiceOptions {
  std::optional<std::string> service = std::nullopt;
  std::optional<std::string> appid = std::nullopt;
  std::optional<std::string> time_limit = std::nullopt;
};

// Reads one environment variable; nullopt when it is not set.
using EnvReader = std::function<std::optional<std::string>(const char* name)>;

// The process environment, through getenv.
std::optional<std::string> ReadEnvironment(const char* name);

// Environment variables read when the command line gives no value.
inline constexpr const char* kServiceUrlVariable = "SORANE_SERVICE_URL";
inline constexpr const char* kAppidVariable = "SORANE_APPID";
inline constexpr const char* kTimeLimitVariable = "SORANE_TIME_LIMIT";

// Resolves each value from the command line first, then the environment (an empty variable
// counts as not set), else the built-in engine, no application ID and kDefaultTimeLimit. A value
// that cannot be used is a failure whose description names its source (--service,
// SORANE_SERVICE_URL, ...) and the fault, as Make's does.
Result<ServiceConfig> ResolveServiceConfig(const ServiceOptions& command_line,
                                           const EnvReader& env = ReadEnvironment);

}  // namespace sorane
