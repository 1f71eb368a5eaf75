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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/furigana_word.h"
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
// out), and the request's id as JSON text, to be sent back as it was written (a number too
// large for a double's precision keeps its digits).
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

// An error answer with the request's id (JSON text of a string or a number as ReadV2Request
// gives it; "null" when unknown, and for anything else).
std::string RenderV2Error(std::string_view id_json, int code, std::string_view message);

// The answer carrying `words` with the request's id (as for RenderV2Error): each word with
// "surface", and where it has a reading "furigana" and "roman" (kunrei-style) and its parts as
// "subword", each part with "furigana" and "roman" where it has a reading.
std::string RenderV2Answer(std::string_view id_json, std::span<const FuriganaWord> words);

}  // namespace sorane
