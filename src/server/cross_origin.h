// Browser applications on other origins that call the reading service (fetch with mode
// "cors"): the origins the operator lists (--allow-origin) get answers to their preflights and
// the headers that let their pages read the answers; every other origin, and every request
// without an Origin, is answered as if CORS did not exist.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "server/http_server.h"

namespace sorane {

// An --allow-origin value as browsers send an Origin: "scheme://host" or "scheme://host:port",
// the scheme http or https, scheme and host in lower case, a default port (80, 443) left out.
// A path, a query, user information, "*" and "null" are refused, saying why in words that
// follow the option's name ("takes scheme://host[:port], ...").
Result<std::string> ParseAllowedOrigin(std::string_view text);

class CrossOrigin {
 public:
  // The origins, each as ParseAllowedOrigin gives it; none: CORS is off.
  explicit CrossOrigin(std::vector<std::string> allowed = {}) : allowed_(std::move(allowed)) {}

  bool empty() const { return allowed_.empty(); }
  // Whether `origin`, as a browser sent it, is listed.
  bool Allows(std::string_view origin) const;

  // The answer to a preflight (OPTIONS naming Access-Control-Request-Method) from a listed
  // origin for an endpoint that takes `methods` ("GET, POST"): 204 with what may be sent;
  // nothing for any other request, which is answered as it always was.
  std::optional<HttpResponse> Preflight(const HttpRequest& request, std::string_view methods) const;

  // Adds to an answer of the endpoint the headers for its origin: Access-Control-Allow-Origin
  // for a listed one, and, whenever origins are listed, Vary: Origin, so that a cache never
  // hands one origin's answer to another.
  void AddTo(const HttpRequest& request, HttpResponse& response) const;

 private:
  std::vector<std::string> allowed_;
};

}  // namespace sorane
