// The V2 furigana protocol, JSON-RPC 2.0 over HTTP POST, the one home of what its client, the
// server's V2 endpoint and their tests share: the path, the method, the header that carries
// the application ID, and the request and answer documents.
//
// A request: {"id": ID, "jsonrpc": "2.0", "method": "jlp.furiganaservice.furigana",
// "params": {"q": SENTENCE, "grade": N}} (grade 1..8, left out for every kanji). An answer:
// {"id": ID, "jsonrpc": "2.0", "result": {"word": [{"surface": S, "furigana": F, "roman": R,
// "subword": [...]}, ...]}}, a word without a reading having "surface" alone; or
// {"id": ID, "jsonrpc": "2.0", "error": {"code": C, "message": M}}.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "reading/grade.h"

namespace sorane {

// The endpoint's path; a service URL ending in it is spoken to in V2.
inline constexpr std::string_view kFuriganaV2Path = "/FuriganaService/V2/furigana";
// The one method of the endpoint.
inline constexpr std::string_view kFuriganaV2Method = "jlp.furiganaservice.furigana";
// JSON-RPC 2.0 error codes the server answers with.
inline constexpr int kJsonRpcParseError = -32700;
inline constexpr int kJsonRpcInvalidRequest = -32600;
inline constexpr int kJsonRpcMethodNotFound = -32601;
inline constexpr int kJsonRpcInvalidParams = -32602;
inline constexpr int kJsonRpcInternalError = -32603;

// The User-Agent header that carries the application ID: "Yahoo AppID: ID". Pitfall: the
// header is a secret as the ID is; never log it.
std::string V2UserAgent(std::string_view appid);

// The request body for `sentence` at `grade` ("" leaves grade out; "1".."8" is sent as a
// number), with the request id `id`.
std::string EncodeV2Request(std::string_view id, std::string_view sentence, std::string_view grade);

// A request the server has read: the sentence, the grade (level 0 when the request leaves it
// out), and the request's id as JSON text, to be sent back unchanged.
struct V2Request {
  std::string id_json = "null";
  std::string sentence;
  Grade grade;
};

// What reading a request gave: the request, or the JSON-RPC error to answer with (and the id,
// when the request had a usable one).
struct V2RequestRead {
  std::optional<V2Request> request;
  int error_code = 0;
  std::string error_message;
  std::string id_json = "null";
};

// Reads a request body: a JSON object with jsonrpc "2.0", a string or number id, the method
// above, and params with a string q of at most `max_sentence_bytes` bytes and an optional
// integer grade 1..8. Never throws.
V2RequestRead ReadV2Request(std::string_view body, size_t max_sentence_bytes);

// An error answer with the request's id (JSON text, "null" when unknown).
std::string RenderV2Error(std::string_view id_json, int code, std::string_view message);

// The V2 answer carrying the words of a V1 answer document (the built-in engine's), word by
// word and sub-word by sub-word; a V1 error answer becomes an error with its message.
// Returns nothing when `v1_answer` is no V1 answer.
std::optional<std::string> RenderV2AnswerFromV1(std::string_view id_json,
                                                std::string_view v1_answer);

}  // namespace sorane
