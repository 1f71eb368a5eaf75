#include "server/furigana_server.h"

#include <thread>

#include "engine/answer_xml.h"

namespace sorane {
namespace {

constexpr const char* kXmlType = "text/xml; charset=UTF-8";

HttpResponse XmlError(int status, const std::string& message) {
  return {status, kXmlType, RenderError(message), {}};
}

size_t WorkerCount(int threads) {
  return threads > 0 ? static_cast<size_t>(threads)
                     : std::max<size_t>(16, 2 * std::thread::hardware_concurrency());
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
      http_([this](const HttpRequest& request) { return Handle(request); },
            [](int status, const std::string& message, const std::string&) {
              return XmlError(status, message);
            },
            WithBodyFor(limits, max_sentence_bytes), WorkerCount(threads)) {}

HttpResponse FuriganaServer::Handle(const HttpRequest& request) const {
  if (request.path != kFuriganaV1Path) {
    return XmlError(404, "no such endpoint; the service is at " + std::string(kFuriganaV1Path));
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

HttpResponse FuriganaServer::AnswerForm(const FormFields& fields) const {
  std::string sentence, grade;
  if (auto error = CheckFuriganaForm(fields, max_sentence_bytes_, &sentence, &grade)) {
    return XmlError(400, *error);
  }
  try {
    return {200, kXmlType, engine_->Answer(sentence, grade), {}};
  } catch (const std::exception&) {
    return XmlError(500, "the reading engine failed");
  }
}

int FuriganaServer::Bind(const ListenAddress& address) { return http_.Bind(address); }

bool FuriganaServer::Run() { return http_.Run(); }

void FuriganaServer::Stop(std::chrono::milliseconds drain) { http_.Stop(drain); }

bool FuriganaServer::IsRunning() const { return http_.IsRunning(); }

}  // namespace sorane
