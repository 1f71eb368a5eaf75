#include "server/furigana_server.h"

#include <cstdio>
#include <thread>

#include "protocol/answer_xml.h"
#include "local/engine_lookup.h"
#include "protocol/furigana_v2.h"

namespace sorane {
namespace {

constexpr const char* kXmlType = "text/xml; charset=UTF-8";
constexpr const char* kJsonType = "application/json; charset=UTF-8";
constexpr const char* kTextType = "text/plain; charset=UTF-8";
// The sentence the health check has the engine read.
constexpr const char* kProbeSentence = "漢字を読む";

HttpResponse XmlError(int status, const std::string& message) {
  return {status, kXmlType, RenderError(message), {}};
}

HttpResponse JsonError(int status, int code, const std::string& message,
                       const std::string& id_json = "null") {
  return {status, kJsonType, RenderV2Error(id_json, code, message), {}};
}

HttpResponse NotAllowed(const char* allow) {
  HttpResponse response{405, kTextType, std::string("allowed: ") + allow + "\n", {}};
  response.headers.emplace_back("Allow", allow);
  return response;
}

// The metrics' and the log's name for a path: known endpoints only, so that nothing a client
// put in a path reaches them.
const char* EndpointLabel(const std::string& path) {
  if (path == kFuriganaV1Path) return "v1";
  if (path == kFuriganaV2Path) return "v2";
  if (path == kHealthPath) return "healthz";
  if (path == kMetricsPath) return "metrics";
  return "other";
}

size_t WorkerCount(int threads) {
  return threads > 0 ? static_cast<size_t>(threads)
                     : std::max<size_t>(2, std::thread::hardware_concurrency());
}

HttpServerLimits WithBodyFor(HttpServerLimits limits, size_t max_sentence_bytes) {
  // A percent-encoded sentence takes up to three bytes for each of its bytes; the other fields
  // are short. Bodies beyond this are not read at all.
  limits.max_body_bytes = max_sentence_bytes * 3 + 4096;
  return limits;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

FuriganaServer::FuriganaServer(std::shared_ptr<const FuriganaEngine> engine,
                               size_t max_sentence_bytes, int threads, HttpServerLimits limits)
    : engine_(std::move(engine)),
      max_sentence_bytes_(max_sentence_bytes),
      threads_(WorkerCount(threads)),
      http_([this](const HttpRequest& request) { return Handle(request); },
            [](int status, const std::string& message, const std::string& path) {
              if (path == kFuriganaV2Path) {
                return JsonError(status, kJsonRpcInvalidRequest, message);
              }
              return XmlError(status, message);
            },
            WithBodyFor(limits, max_sentence_bytes), threads_) {
  http_.set_observer([this](const HttpExchange& exchange) {
    const char* endpoint = EndpointLabel(exchange.path);
    metrics_.Count(endpoint, exchange.status, exchange.duration);
    if (!access_log_) return;
    const bool known = std::string_view(endpoint) != "other";
    char line[512];
    std::snprintf(line, sizeof line, "%s %s %s %d %zu %.3fms",
                  exchange.peer.empty() ? "-" : exchange.peer.c_str(),
                  exchange.method.empty() ? "-" : exchange.method.c_str(),
                  known ? exchange.path.c_str() : "(other)", exchange.status,
                  exchange.response_bytes, exchange.duration.count() / 1000.0);
    access_log_(line);
  });
}

void FuriganaServer::set_access_log(std::function<void(const std::string& line)> log) {
  access_log_ = std::move(log);
}

std::string FuriganaServer::EngineAnswer(const std::string& sentence, Grade grade) {
  ++engine_busy_;
  struct Done {
    std::atomic<size_t>& busy;
    ~Done() { --busy; }
  } done{engine_busy_};
  if (!readings_) return engine_->Answer(sentence, grade);
  return engine_->Answer(sentence, grade, FixedReadingsOf(*readings_->Current(), sentence));
}

HttpResponse FuriganaServer::Health() {
  try {
    if (EngineAnswer(kProbeSentence, Grade()).find("<WordList>") != std::string::npos) {
      return {200, kTextType, "ok\n", {}};
    }
  } catch (const std::exception&) {
  }
  return {503, kTextType, "the reading engine does not answer\n", {}};
}

HttpResponse FuriganaServer::AnswerV2(const std::string& body) {
  const V2RequestRead read = ReadV2Request(body, max_sentence_bytes_);
  if (!read.request) return JsonError(400, read.error_code, read.error_message, read.id_json);
  try {
    const std::string xml = EngineAnswer(read.request->sentence, read.request->grade);
    if (auto answer = RenderV2AnswerFromV1(read.id_json, xml)) {
      const bool error = xml.find("<Error>") != std::string::npos;
      return {error ? 400 : 200, kJsonType, std::move(*answer), {}};
    }
  } catch (const std::exception&) {
  }
  return JsonError(500, kJsonRpcInternalError, "the reading engine failed", read.id_json);
}

HttpResponse FuriganaServer::Handle(const HttpRequest& request) {
  if (request.path == kHealthPath) {
    return request.method == "GET" ? Health() : NotAllowed("GET");
  }
  if (request.path == kMetricsPath) {
    if (request.method != "GET") return NotAllowed("GET");
    const ServerMetrics::Gauges gauges{http_.requests_in_flight(), engine_busy_.load(), threads_,
                                       http_.open_connections()};
    return {200, "text/plain; version=0.0.4; charset=utf-8", metrics_.Render(gauges), {}};
  }
  if (request.path == kFuriganaV2Path) {
    if (request.method != "POST") {
      HttpResponse response =
          JsonError(405, kJsonRpcInvalidRequest, "the V2 endpoint takes POST only");
      response.headers.emplace_back("Allow", "POST");
      return response;
    }
    return AnswerV2(request.body);
  }
  if (request.path != kFuriganaV1Path) {
    return XmlError(404, "no such endpoint; the service is at " + std::string(kFuriganaV1Path) +
                             " and " + std::string(kFuriganaV2Path));
  }
  if (request.method == "GET") return AnswerForm(DecodeForm(request.query));
  if (request.method != "POST") {
    HttpResponse response = XmlError(405, "the service takes POST or GET");
    response.headers.emplace_back("Allow", "GET, POST");
    return response;
  }
  if (StartsWith(request.content_type, "multipart/")) {
    return XmlError(400,
                    "multipart bodies are not taken: send the fields as "
                    "application/x-www-form-urlencoded");
  }
  FormFields fields = DecodeForm(request.body);
  FormFields query = DecodeForm(request.query);
  fields.insert(fields.end(), query.begin(), query.end());
  return AnswerForm(fields);
}

HttpResponse FuriganaServer::AnswerForm(const FormFields& fields) {
  const Result<FuriganaRequest> request = ReadFuriganaForm(fields, max_sentence_bytes_);
  if (!request) return XmlError(400, request.description());
  try {
    return {200, kXmlType, EngineAnswer(request->sentence, request->grade), {}};
  } catch (const std::exception&) {
    return XmlError(500, "the reading engine failed");
  }
}

Result<int> FuriganaServer::Bind(const ListenAddress& address) { return http_.Bind(address); }

bool FuriganaServer::Run() { return http_.Run(); }

void FuriganaServer::Stop(std::chrono::milliseconds drain) { http_.Stop(drain); }

bool FuriganaServer::IsRunning() const { return http_.IsRunning(); }

}  // namespace sorane
