// The HTTP transfer to a remote furigana service, over libcurl.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "service/http_client.h"
#include "service/service_config.h"

namespace sorane {

// Posts forms with libcurl, http and https only, no redirects. One libcurl handle is kept
// across calls, so that its connections stay open between requests to the same service
// (keep-alive) and TLS sessions are resumed; nothing else carries over from one request to the
// next. A call made while another thread's call holds the handle gets a transfer of its own.
// The idle time-out is measured from the last byte sent or received; on top of it each request
// has a time limit for the whole of it, connecting included, so that a service trickling a byte
// now and then cannot hold the caller for ever. Connecting may take up to 30 s. Follows the
// usual proxy variables (http_proxy, no_proxy) as libcurl does.
class CurlHttpClient : public HttpClient {
 public:
  // Largest answer held in memory; a larger one counts as no answer.
  static constexpr size_t kDefaultMaxBody = size_t{16} << 20;
  // Longest wait for the connection to be made.
  static constexpr std::chrono::milliseconds kConnectTimeout{30000};

  // Longest time one request may take, from the start of connecting to the last byte.
  static constexpr std::chrono::milliseconds kDefaultTimeLimit = ServiceConfig::kDefaultTimeLimit;

  // `time_limit`: see kDefaultTimeLimit; a request that reaches it counts as no answer.
  explicit CurlHttpClient(size_t max_body = kDefaultMaxBody,
                          std::chrono::milliseconds time_limit = kDefaultTimeLimit);

  // See HttpClient::PostForm. Also empty text for a URL that is not http or https, and for a
  // request that reached the time limit.
  std::string PostForm(const std::string& url, const FormFields& fields,
                       std::chrono::milliseconds idle_timeout) override;

  // See HttpClient::PostJson; the same bounds as PostForm.
  HttpAnswer PostJson(const std::string& url, const std::string& json,
                      const std::string& user_agent,
                      std::chrono::milliseconds idle_timeout) override;

 private:
  HttpAnswer Post(const std::string& url, const std::string& body, const char* content_type,
                  const std::string& user_agent, std::chrono::milliseconds idle_timeout);

  // Frees a libcurl easy handle (a CURL*, kept as void* so that this header needs no libcurl).
  struct EasyCleanup {
    void operator()(void* handle) const;
  };

  size_t max_body_;
  std::chrono::milliseconds time_limit_;
  std::mutex kept_mutex_;                    // held for the whole transfer on kept_
  std::unique_ptr<void, EasyCleanup> kept_;  // made at the first call
};

}  // namespace sorane
