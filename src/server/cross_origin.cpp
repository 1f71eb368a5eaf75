#include "server/cross_origin.h"

#include <algorithm>

namespace sorane {
namespace {

// The request headers a listed origin's page may send: the form or JSON type of its body, and
// the V2 protocol's application ID.
constexpr const char* kAllowedHeaders = "Content-Type, User-Agent";
// How long a browser may keep a preflight's answer, in seconds.
constexpr const char* kPreflightSeconds = "600";

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

Result<std::string> ParseAllowedOrigin(std::string_view text) {
  const std::string shown = "not \"" + std::string(text.substr(0, 100)) + "\"";
  if (text == "*" || text == "null") {
    return Failure{"names one origin, for example https://example.org, " + shown};
  }
  const size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) {
    return Failure{"takes scheme://host[:port], for example https://example.org, " + shown};
  }
  const std::string scheme = Lower(text.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") {
    return Failure{"takes an origin whose scheme is http or https, " + shown};
  }
  std::string_view rest = text.substr(scheme_end + 3);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.find_first_of("/?#@ \t") != std::string_view::npos) {
    return Failure{
        "takes an origin alone, scheme://host[:port] without a path, a query or a "
        "user, " +
        shown};
  }
  std::string host = Lower(rest);
  // The port is what follows the last colon outside an IPv6 address's brackets.
  const size_t bracket = host.rfind(']');
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    const std::string port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(port) > 65535) {
      return Failure{"takes a port from 0 to 65535, " + shown};
    }
    if ((scheme == "http" && std::stoi(port) == 80) ||
        (scheme == "https" && std::stoi(port) == 443)) {
      host.erase(colon);  // browsers leave the scheme's own port out
    }
  }
  if (host.empty() || host.front() == ':') return Failure{"takes an origin with a host, " + shown};
  return scheme + "://" + host;
}

bool CrossOrigin::Allows(std::string_view origin) const {
  return !origin.empty() && std::find(allowed_.begin(), allowed_.end(), origin) != allowed_.end();
}

std::optional<HttpResponse> CrossOrigin::Preflight(const HttpRequest& request,
                                                   std::string_view methods) const {
  if (request.method != "OPTIONS" || request.access_control_request_method.empty() ||
      !Allows(request.origin)) {
    return std::nullopt;
  }
  HttpResponse response{204, "", "", {}};
  response.headers = {
      {"Access-Control-Allow-Origin", request.origin},
      {"Access-Control-Allow-Methods", std::string(methods)},
      {"Access-Control-Allow-Headers", kAllowedHeaders},
      {"Access-Control-Max-Age", kPreflightSeconds},
      {"Vary", "Origin, Access-Control-Request-Method, Access-Control-Request-Headers"},
  };
  return response;
}

void CrossOrigin::AddTo(const HttpRequest& request, HttpResponse& response) const {
  if (allowed_.empty()) return;
  if (Allows(request.origin)) {
    response.headers.emplace_back("Access-Control-Allow-Origin", request.origin);
  }
  response.headers.emplace_back("Vary", "Origin");
}

}  // namespace sorane
