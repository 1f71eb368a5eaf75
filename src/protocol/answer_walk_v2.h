// The V2 answer walk: a V2 (JSON-RPC) answer read into the same request status, pairs and
// problem as the V1 walk gives, apart from any transfer.
#pragma once

#include <string_view>

#include "protocol/answer_walk.h"

namespace sorane {

// Reads a V2 answer that came with HTTP status `http_status` (0 when unknown): kForbidden for
// HTTP 403 or an error answer whose message holds "Forbidden"; kError for an empty body, any
// other error answer, or a body that is no JSON object with a result or an error; kUnfinished
// when a word of the result lacks its surface, the pairs before it kept. A word's sub-words,
// when it has them, give its pairs; else its surface and reading, or its surface twice when it
// has no reading. The problem never holds the application ID (no answer carries it). Throws
// only std::bad_alloc.
WalkedAnswer WalkV2Answer(int http_status, std::string_view body);

}  // namespace sorane
