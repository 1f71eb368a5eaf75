// The V2 answer walk: turns a V2 (JSON-RPC) answer into a request status and the (surface,
// reading) pairs of its words, into the same receiver and with the same statuses as the V1
// walk, apart from any transfer.
#pragma once

#include <string>
#include <string_view>

#include "service/answer_walk.h"

namespace sorane {

// Reads a V2 answer that came with HTTP status `http_status` (0 when unknown) and returns "OK",
// "error", "Forbidden" or "": "Forbidden" for HTTP 403 or an error answer whose message holds
// "Forbidden"; "error" for an empty body, any other error answer, or a body that is no JSON
// object with a result or an error; "" when a word of the result lacks its surface (or a
// callback refuses a pair), the pairs passed so far kept. `receiver.clear` is called once the
// body is a result. A word's sub-words, when it has them, give its pairs; else its surface and
// reading, or its surface twice when it has no reading. Throws as WalkAnswer does: only what a
// callback throws otherwise, or std::bad_alloc.
std::string WalkV2Answer(int http_status, std::string_view body, const AnswerReceiver& receiver);

// What went wrong with a V2 answer that WalkV2Answer gave `status`, for a message naming the
// item; empty for "OK". The service's message is quoted as QuotableServiceText makes it. Never
// the application ID (no answer carries it).
std::string V2AnswerProblem(int http_status, std::string_view body, std::string_view status);

}  // namespace sorane
