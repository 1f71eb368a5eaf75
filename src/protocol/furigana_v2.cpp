/*
 * Translates between the V2 JSON-RPC documents and the values the program works with, and turns V1
 * XML answers into V2 ones. A request body passes through ReadV2Request, which yields either a
 * request or an error code, message and id that can go to RenderV2Error. The id travels as JSON
 * text, so a string keeps its quotes and a number stays a number. JSON is parsed with exceptions
 * off, and failure is seen by testing for a discarded value.
 */
#include "protocol/furigana_v2.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

namespace sorane {
namespace {

// Insertion order, as the provider writes its documents.
using Json = nlohmann::ordered_json;

std::string Dump(const Json& json) {
  // Text that is not UTF-8 is replaced rather than thrown over.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Parses the id text back into a value, so that "x-1" with its quotes is not quoted a second time.
// Text that is not JSON gives null.
Json IdFrom(std::string_view id_json) {
  Json id = Json::parse(id_json, nullptr, false);
  return id.is_discarded() ? Json(nullptr) : id;
}

// A V1 word or sub-word element as a V2 word.
Json WordFrom(const pugi::xml_node& word) {
  // Members are written in the order they are assigned, so reordering these statements changes the
  // document.
  Json out;
  out["surface"] = word.child_value("Surface");
  // Tests that the element exists, not that it has text. The roman form is written only together
  // with a furigana.
  if (const pugi::xml_node furigana = word.child("Furigana")) {
    out["furigana"] = furigana.child_value();
    out["roman"] = word.child_value("Roman");
  }
  if (const pugi::xml_node parts = word.child("SubWordList")) {
    Json subwords = Json::array();
    // A sub-word has the same child elements as a word, so the function calls itself; the depth
    // follows the nesting of the XML.
    for (const pugi::xml_node& part : parts.children("SubWord")) subwords.push_back(WordFrom(part));
    out["subword"] = std::move(subwords);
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
  // Returns a copy of read as filled so far: an id found earlier goes with the error, and request
  // stays empty.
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
  // Taken before the version and method are checked, so that their errors can already carry the
  // id. A missing or unusable id leaves "null" here and is refused further down.
  if (id != request.end() && (id->is_string() || id->is_number())) read.id_json = Dump(*id);
  const auto version = request.find("jsonrpc");
  // Comparing a value of another type with a string is simply unequal, so a numeric 2.0 is refused
  // without an exception.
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
  // get_ref throws on a value that is not a string, so the check above must come first. The
  // reference points into request, and the text is copied only when the result is built.
  const std::string& sentence = q->get_ref<const std::string&>();
  if (sentence.size() > max_sentence_bytes) {
    return fail(kJsonRpcInvalidParams,
                "params.q is longer than " + std::to_string(max_sentence_bytes) + " bytes");
  }
  Grade grade;
  if (const auto g = params->find("grade"); g != params->end()) {
    // The type is tested first, which refuses "1" and 1.5. The range must hold before the result
    // of FromIndex is dereferenced below.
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
  answer["id"] = IdFrom(id_json);
  answer["jsonrpc"] = "2.0";
  answer["error"]["code"] = code;
  answer["error"]["message"] = message;
  return Dump(answer);
}

std::optional<std::string> RenderV2AnswerFromV1(std::string_view id_json,
                                                std::string_view v1_answer) {
  pugi::xml_document document;
  // load_buffer takes a length, so the view needs no terminating null. Its result tests false when
  // parsing fails.
  if (!document.load_buffer(v1_answer.data(), v1_answer.size())) return std::nullopt;
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) == "Error") {
    // An error in the V1 answer is still an answer, so it is returned as a V2 document with the
    // code -32602; nullopt is kept for text that is no V1 answer.
    return RenderV2Error(id_json, kJsonRpcInvalidParams, root.child_value("Message"));
  }
  if (std::string_view(root.name()) != "ResultSet") return std::nullopt;
  Json words = Json::array();
  // A missing Result or WordList gives a null node, whose children are an empty range, so the
  // answer then has an empty word array.
  for (const pugi::xml_node& word : root.child("Result").child("WordList").children("Word")) {
    words.push_back(WordFrom(word));
  }
  Json answer;
  answer["id"] = IdFrom(id_json);
  answer["jsonrpc"] = "2.0";
  answer["result"]["word"] = std::move(words);
  return Dump(answer);
}

}  // namespace sorane
