// The V2 protocol's readers on arbitrary bodies: the client's answer walk and the server's
// request reader. Neither fails; the walk gives one of the four statuses, a problem exactly when
// it is not OK, and pairs only for an answer with a result; a request that reads has a sentence
// within the bound and a grade value, and its error answer is JSON the walk reads as "error".
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "protocol/answer_walk_v2.h"
#include "protocol/furigana_v2.h"

using sorane::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  using sorane::RequestStatus;
  const sorane::WalkedAnswer walked = sorane::WalkV2Answer(200, body);
  Check(walked.problem.empty() == (walked.status == RequestStatus::kOK));
  if (walked.status == RequestStatus::kError || walked.status == RequestStatus::kForbidden) {
    Check(walked.pairs.empty());
  }

  constexpr size_t kBound = 1000;
  const sorane::V2RequestRead read = sorane::ReadV2Request(body, kBound);
  if (read.request) {
    Check(read.request->sentence.size() <= kBound);
    // What the server read, sent again as the client sends it, reads the same.
    const sorane::V2RequestRead again = sorane::ReadV2Request(
        sorane::EncodeV2Request("x", read.request->sentence, read.request->grade.FormField()),
        kBound);
    Check(again.request && again.request->sentence == read.request->sentence &&
          again.request->grade == read.request->grade);
  } else {
    Check(read.error_code < 0 && !read.error_message.empty());
    const std::string error =
        sorane::RenderV2Error(read.id_json, read.error_code, read.error_message);
    Check(sorane::WalkV2Answer(400, error).status == RequestStatus::kError);
  }
  return 0;
}
