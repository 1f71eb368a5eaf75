#include "server/furigana_server.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>
#include <thread>

#include "cmdline/version.h"
#include "engine/sentence.h"
#include "local/engine_lookup.h"
#include "protocol/answer_xml.h"
#include "protocol/furigana_v2.h"
#include "reading/text.h"

namespace sorane {
namespace {

constexpr const char* kXmlType = "text/xml; charset=UTF-8";
constexpr const char* kJsonType = "application/json; charset=UTF-8";
constexpr const char* kTextType = "text/plain; charset=UTF-8";
// The sentence the health check has the engine read.
constexpr std::u32string_view kProbeSentence = U"漢字を読む";

HttpResponse XmlError(int status, const std::string& message) {
  return {status, kXmlType, RenderError(message), {}};
}

// `id_json` is JSON text, not a plain string: the default is the literal null, and a string id has
// to arrive with its quotes.
HttpResponse JsonError(int status, int code, const std::string& message,
                       const std::string& id_json = "null") {
  return {status, kJsonType, RenderV2Error(id_json, code, message), {}};
}

HttpResponse NotAllowed(const char* allow) {
  HttpResponse response{405, kTextType, std::string("allowed: ") + allow + "\n", {}};
  response.headers.emplace_back("Allow", allow);
  return response;
}

// The metrics' and the log's index of a path in ServerMetrics::kEndpoints: known endpoints
// only, so that nothing a client put in a path reaches them.
size_t EndpointOf(const std::string& path) {
  if (path == kFuriganaV1Path) return 0;
  if (path == kFuriganaV2Path) return 1;
  if (path == kHealthPath) return 2;
  if (path == kMetricsPath) return 3;
  return 4;
}

// A negative count is treated like 0. hardware_concurrency() may give 0 when the number is
// unknown, and the lower bound of 2 covers that too.
size_t WorkerCount(int threads) {
  return threads > 0 ? static_cast<size_t>(threads)
                     : std::max<size_t>(2, std::thread::hardware_concurrency());
}

// Replaces any body limit the caller set. For a sentence limit of 65536 bytes the result is 65536
// * 3 + 4096 = 200704 bytes.
HttpServerLimits WithBodyFor(HttpServerLimits limits, size_t max_sentence_bytes) {
  // A percent-encoded sentence takes up to three bytes for each of its bytes; the other fields
  // are short. Bodies beyond this are not read at all.
  limits.max_body_bytes = max_sentence_bytes * 3 + 4096;
  return limits;
}

// Only `text` is lowered, so `prefix` must be in lower case already: "Multipart/Form-Data" matches
// "multipart/". The cast is needed because std::tolower is undefined for negative char values.
bool StartsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// U+FFFE and U+FFFF are no characters of XML, not even as references: a V1 answer cannot
// carry a sentence that holds them.
bool HoldsXmlNonCharacter(std::string_view utf8) {
  for (size_t i = 0; i + 2 < utf8.size(); ++i) {
    if (utf8[i] == '\xEF' && utf8[i + 1] == '\xBF' && (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF'))
      return true;
  }
  return false;
}

// `text` cut to `bytes`, ending in "..." when it was longer.
std::string Cut(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  return std::string(text.substr(0, bytes)) + "...";
}

// The words of an engine answer as the protocols carry them.
std::vector<FuriganaWord> ProtocolWordsOf(std::vector<AnswerWord> words) {
  std::vector<FuriganaWord> out;
  out.reserve(words.size());
  for (AnswerWord& word : words) out.push_back(std::move(static_cast<FuriganaWord&>(word)));
  return out;
}

}  // namespace

const char* ServerVersion() { return kSoraneVersion; }

std::string LogTimestamp(std::chrono::system_clock::time_point time) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis % 1000));
  return text;
}

FuriganaServer::FuriganaServer(std::shared_ptr<const FuriganaEngine> engine,
                               size_t max_sentence_bytes, int threads, HttpServerLimits limits)
    : engine_(std::move(engine)),
      max_sentence_bytes_(max_sentence_bytes),
      threads_(WorkerCount(threads)),
      metrics_(threads_, {ServerVersion(), engine_->dictionary_dir(), engine_->layout().name,
                          engine_->compound_dictionary_dir()}),
      http_([this](const HttpRequest& request) { return Handle(request); },
            [](int status, const std::string& message, const std::string& path) {
              if (path == kFuriganaV2Path) {
                return JsonError(status, kJsonRpcInvalidRequest, message);
              }
              return XmlError(status, message);
            },
            WithBodyFor(limits, max_sentence_bytes), threads_) {
  http_.set_observer([this](const HttpExchange& exchange) {
    const size_t endpoint = EndpointOf(exchange.path);
    metrics_.Count(exchange.loop, endpoint, exchange.status, exchange.duration);
    if (!access_log_) return;
    // Each field is cut to its bound, never the line.
    char figures[64];
    std::snprintf(figures, sizeof figures, " %d %zu %.3fms", exchange.status,
                  exchange.response_bytes, exchange.duration.count() / 1000.0);
    access_log_(LogTimestamp(std::chrono::system_clock::now()) + " id=" + exchange.request_id +
                " " + (exchange.peer.empty() ? "-" : Cut(exchange.peer, 64)) + " " +
                (exchange.method.empty() ? "-" : Cut(exchange.method, kLoggedMethodBytes)) + " " +
                (endpoint == ServerMetrics::kEndpoints.size() - 1 ? "(other)" : exchange.path) +
                figures);
  });
}

void FuriganaServer::set_access_log(std::function<void(const std::string& line)> log) {
  access_log_ = std::move(log);
}

std::string FuriganaServer::EngineAnswer(const std::string& sentence, Grade grade) {
  ++engine_busy_;
  // The destructor lowers the count on return and also when the engine throws; otherwise one
  // failure would leave the busy gauge too high for good.
  struct Done {
    std::atomic<size_t>& busy;
    ~Done() { --busy; }
  } done{engine_busy_};
  if (!readings_) return engine_->Answer(sentence, grade);
  return engine_->Answer(sentence, grade, FixedReadingsOf(*readings_->Current(), sentence));
}

std::vector<AnswerWord> FuriganaServer::EngineWords(std::string_view sentence, Grade grade,
                                                    bool with_readings) {
  ++engine_busy_;
  struct Done {
    std::atomic<size_t>& busy;
    ~Done() { --busy; }
  } done{engine_busy_};
  const Sentence text(sentence);
  if (!readings_ || !with_readings) return engine_->Words(text, grade);
  return engine_->Words(text, grade, FixedReadingsOf(*readings_->Current(), text));
}

HttpResponse FuriganaServer::Health() {
  try {
    // The engine reads the probe when its words spell it and one of them has a reading.
    const std::vector<AnswerWord> words = EngineWords(ToUtf8(kProbeSentence), Grade(), false);
    std::u32string spelt;
    bool read = false;
    for (const AnswerWord& word : words) {
      spelt += word.surface;
      read = read || !word.reading.empty();
    }
    if (read && spelt == kProbeSentence) return {200, kTextType, "ok\n", {}};
  } catch (const std::exception&) {
  }
  return {503, kTextType, "the reading engine does not answer\n", {}};
}

HttpResponse FuriganaServer::AnswerV2(const std::string& body) {
  const V2RequestRead read = ReadV2Request(body, max_sentence_bytes_);
  if (!read.request) return JsonError(400, read.error_code, read.error_message, read.id_json);
  try {
    const std::vector<FuriganaWord> words =
        ProtocolWordsOf(EngineWords(read.request->sentence, read.request->grade));
    return {200, kJsonType, RenderV2Answer(read.id_json, words), {}};
  } catch (const std::bad_alloc&) {
    return JsonError(500, kJsonRpcInternalError, "out of memory", read.id_json);
  } catch (const std::exception&) {
    return JsonError(500, kJsonRpcInternalError, "the reading engine failed", read.id_json);
  }
}

HttpResponse FuriganaServer::Handle(const HttpRequest& request) {
  if (request.path == kHealthPath) {
    return request.method == "GET" ? Health() : NotAllowed("GET");
  }
  if (request.path == kMetricsPath) {
    if (request.method != "GET") return NotAllowed("GET");
    const ServerMetrics::Gauges gauges{
        http_.requests_in_flight(), http_.requests_queued(),    engine_busy_.load(),
        threads_,                   http_.open_connections(),   http_.request_bytes_held(),
        http_.answer_bytes_held()};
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
  if (HoldsXmlNonCharacter(request->sentence)) {
    return XmlError(400, "the sentence holds U+FFFE or U+FFFF, which an XML answer cannot carry");
  }
  try {
    return {200, kXmlType, EngineAnswer(request->sentence, request->grade), {}};
  } catch (const std::bad_alloc&) {
    return XmlError(500, "out of memory");
  } catch (const std::exception&) {
    return XmlError(500, "the reading engine failed");
  }
}

Result<int> FuriganaServer::Bind(const ListenAddress& address) { return http_.Bind(address); }

bool FuriganaServer::Run() { return http_.Run(); }

void FuriganaServer::Stop(std::chrono::milliseconds drain) { http_.Stop(drain); }

bool FuriganaServer::IsRunning() const { return http_.IsRunning(); }

}  // namespace sorane
