#include "service/curl_http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace sorane {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// State shared with libcurl's callbacks during one transfer.
struct Transfer {
  std::string body;
  size_t max_body = 0;
  bool too_large = false;
  std::chrono::milliseconds idle_timeout{0};
  std::chrono::steady_clock::time_point last_progress;
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (bytes > transfer->max_body - transfer->body.size()) {
    transfer->too_large = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  // No exception may cross libcurl's C frames: running out of memory ends the transfer too.
  try {
    transfer->body.append(data, bytes);
  } catch (...) {
    transfer->too_large = true;
    return 0;
  }
  return bytes;
}

// libcurl's low-speed limit averages over its window and stops seconds late; this callback runs
// at least about once a second and ends the transfer once no byte has moved for the time-out.
int OnProgress(void* user, curl_off_t, curl_off_t down_now, curl_off_t, curl_off_t up_now) {
  auto* transfer = static_cast<Transfer*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (down_now != transfer->last_down || up_now != transfer->last_up) {
    transfer->last_down = down_now;
    transfer->last_up = up_now;
    transfer->last_progress = now;
    return 0;
  }
  return now - transfer->last_progress >= transfer->idle_timeout ? 1 : 0;
}

}  // namespace

void CurlHttpClient::EasyCleanup::operator()(void* handle) const { curl_easy_cleanup(handle); }

CurlHttpClient::CurlHttpClient(size_t max_body, std::chrono::milliseconds time_limit)
    : max_body_(max_body), time_limit_(time_limit) {
  InitCurlOnce();
}

std::string CurlHttpClient::PostForm(const std::string& url, const FormFields& fields,
                                     std::chrono::milliseconds idle_timeout) {
  return Post(url, EncodeForm(fields), "application/x-www-form-urlencoded", "", idle_timeout).body;
}

HttpAnswer CurlHttpClient::PostJson(const std::string& url, const std::string& json,
                                    const std::string& user_agent,
                                    std::chrono::milliseconds idle_timeout) {
  return Post(url, json, "application/json", user_agent, idle_timeout);
}

HttpAnswer CurlHttpClient::Post(const std::string& url, const std::string& body,
                                const char* content_type, const std::string& user_agent,
                                std::chrono::milliseconds idle_timeout) {
  try {
    // The kept handle, unless another thread's call holds it: then one for this call alone.
    std::unique_lock kept_lock(kept_mutex_, std::try_to_lock);
    std::unique_ptr<void, EasyCleanup> own;
    if (kept_lock && !kept_) kept_.reset(curl_easy_init());
    if (!kept_lock) own.reset(curl_easy_init());
    CURL* h = kept_lock ? kept_.get() : own.get();
    if (!h) return {};
    // Once the call is over every option goes back to its default, so that nothing of this
    // request (its body, its headers, its user agent) reaches the next, and the handle holds
    // no pointer into this call; its open connections, TLS sessions and resolved names stay.
    struct ResetAfter {
      CURL* h;
      ~ResetAfter() { curl_easy_reset(h); }
    } reset_after{h};

    Transfer transfer;
    transfer.max_body = max_body_;
    transfer.idle_timeout = idle_timeout;
    transfer.last_progress = std::chrono::steady_clock::now();

    // Without "Expect:" libcurl would hold a large body back for a 100 Continue that some
    // servers never send.
    const std::string type_header = std::string("Content-Type: ") + content_type;
    std::unique_ptr<curl_slist, SlistDeleter> headers(curl_slist_append(nullptr, "Expect:"));
    if (!headers || !curl_slist_append(headers.get(), type_header.c_str())) return {};

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (!user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit_.count()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    // Whatever else ended the transfer (the idle time-out, a dropped connection), what arrived
    // is the answer; a refused or failed connection leaves it empty. A request over its time
    // limit has no answer, however much of one came.
    const CURLcode result = curl_easy_perform(h);
    if (transfer.too_large || result == CURLE_OPERATION_TIMEDOUT) return {};
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return {static_cast<int>(status), std::move(transfer.body)};
  } catch (...) {
    return {};
  }
}

}  // namespace sorane
