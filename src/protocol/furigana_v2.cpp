#include "protocol/furigana_v2.h"

#include <nlohmann/json.hpp>

#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// Insertion order, as the provider writes its documents.
using Json = nlohmann::ordered_json;

std::string Dump(const Json& json) {
  // Text that is not UTF-8 is replaced rather than thrown over.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The id's JSON text if it is a string or a number, else "null".
std::string IdText(std::string_view id_json) {
  const Json id = Json::parse(id_json, nullptr, false);
  return !id.is_discarded() && (id.is_string() || id.is_number()) ? std::string(id_json) : "null";
}

// `answer`, whose first member is "id" (null), with the id written as `id_json` is: a number keeps
// the digits it was written with, which a double would round.
std::string WithId(const Json& answer, std::string_view id_json) {
  std::string out = Dump(answer);
  static constexpr std::string_view kNullId = "{\"id\":null";
  out.replace(0, kNullId.size(), "{\"id\":" + IdText(id_json));
  return out;
}

// The text of the top-level "id" member when its value is a number that is no integer of 64
// bits (the last such member, as the document reader keeps the last of a name); the reader
// gives such numbers as doubles.
class RawNumberId : public nlohmann::json_sax<Json> {
 public:
  const std::string& text() const { return text_; }

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t& text) override {
    if (depth_ == 1 && at_id_) text_ = text;
    return Value(false);
  }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(); }
  bool key(string_t& key) override {
    at_id_ = depth_ == 1 && key == "id";
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool Value(bool clear = true) {
    if (depth_ == 1 && at_id_ && clear) text_.clear();
    at_id_ = false;
    return true;
  }
  bool Open() {
    if (depth_ == 1 && at_id_) text_.clear();
    at_id_ = false;
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool at_id_ = false;
  std::string text_;
};

Json WordJson(std::u32string_view surface, std::u32string_view reading) {
  Json out;
  out["surface"] = ToUtf8(surface);
  if (!reading.empty()) {
    out["furigana"] = ToUtf8(reading);
    out["roman"] = KunreiRoman(reading);
  }
  return out;
}

}  // namespace

std::string V2UserAgent(std::string_view appid) { return "Yahoo AppID: " + std::string(appid); }

std::string EncodeV2Request(std::string_view id, std::string_view sentence,
                            std::string_view grade) {
  Json request;
  request["id"] = id;
  request["jsonrpc"] = "2.0";
  request["method"] = kFuriganaV2Method;
  request["params"]["q"] = sentence;
  // The digit is sent as a number: '3' - '0' is 3. Text other than a single digit from 1 to 8
  // leaves the member out.
  if (grade.size() == 1 && grade[0] >= '1' && grade[0] <= '8') {
    request["params"]["grade"] = grade[0] - '0';
  }
  return Dump(request);
}

V2RequestRead ReadV2Request(std::string_view body, size_t max_sentence_bytes) {
  V2RequestRead read;
  auto fail = [&read](int code, std::string message) {
    read.error_code = code;
    read.error_message = std::move(message);
    return read;
  };
  const Json request = Json::parse(body, nullptr, false);
  if (request.is_discarded()) return fail(kJsonRpcParseError, "the body is not JSON");
  if (!request.is_object()) {
    return fail(kJsonRpcInvalidRequest, "the request must be one JSON-RPC 2.0 object");
  }
  const auto id = request.find("id");
  if (id != request.end() && (id->is_string() || id->is_number())) read.id_json = Dump(*id);
  if (id != request.end() && id->is_number_float()) {
    RawNumberId raw;
    Json::sax_parse(body.begin(), body.end(), &raw);
    if (!raw.text().empty()) read.id_json = raw.text();
  }
  const auto version = request.find("jsonrpc");
  if (version == request.end() || *version != "2.0") {
    return fail(kJsonRpcInvalidRequest, "jsonrpc must be \"2.0\"");
  }
  if (id == request.end() || !(id->is_string() || id->is_number())) {
    return fail(kJsonRpcInvalidRequest, "the request needs an id, a string or a number");
  }
  const auto method = request.find("method");
  if (method == request.end() || !method->is_string()) {
    return fail(kJsonRpcInvalidRequest, "the request needs a method");
  }
  if (*method != kFuriganaV2Method) {
    return fail(kJsonRpcMethodNotFound, "the only method is " + std::string(kFuriganaV2Method));
  }
  const auto params = request.find("params");
  if (params == request.end() || !params->is_object()) {
    return fail(kJsonRpcInvalidParams, "params must be an object");
  }
  const auto q = params->find("q");
  if (q == params->end() || !q->is_string()) {
    return fail(kJsonRpcInvalidParams, "params.q, the sentence, must be a string");
  }
  const std::string& sentence = q->get_ref<const std::string&>();
  if (sentence.size() > max_sentence_bytes) {
    return fail(kJsonRpcInvalidParams,
                "params.q is longer than " + std::to_string(max_sentence_bytes) + " bytes");
  }
  Grade grade;
  if (const auto g = params->find("grade"); g != params->end()) {
    if (!g->is_number_integer() || *g < 1 || *g > 8) {
      return fail(kJsonRpcInvalidParams, "params.grade must be an integer from 1 to 8");
    }
    grade = *Grade::FromIndex(g->get<int>());
  }
  read.request = V2Request{read.id_json, sentence, grade};
  return read;
}

std::string RenderV2Error(std::string_view id_json, int code, std::string_view message) {
  Json answer;
  answer["id"] = nullptr;
  answer["jsonrpc"] = "2.0";
  answer["error"]["code"] = code;
  answer["error"]["message"] = message;
  return WithId(answer, id_json);
}

std::string RenderV2Answer(std::string_view id_json, std::span<const FuriganaWord> words) {
  Json list = Json::array();
  for (const FuriganaWord& word : words) {
    Json out = WordJson(word.surface, word.reading);
    if (!word.reading.empty() && !word.parts.empty()) {
      Json parts = Json::array();
      for (const ReadingPart& part : word.parts) parts.push_back(WordJson(part.surface, part.reading));
      out["subword"] = std::move(parts);
    }
    list.push_back(std::move(out));
  }
  Json answer;
  answer["id"] = nullptr;
  answer["jsonrpc"] = "2.0";
  answer["result"]["word"] = std::move(list);
  return WithId(answer, id_json);
}

}  // namespace sorane
