// The built-in engine on arbitrary sentences and grades. Its answer always walks to its end
// with the protocol's own answer walk ("OK"), every pair has a surface and a reading, the
// surfaces spell the sentence exactly (after the engine's one-for-one replacement of invalid
// UTF-8 and NUL by U+FFFD), and the answer passes the check a client makes of it. The first byte
// picks the grade ("" or "1".."8", and one bad value that must give an error answer); with its high
// bit set, the next byte gives how many fixed readings follow (1 to 4), each as two bytes (start
// and length in characters, taken modulo the sentence's length), so that MeCab's constrained
// analysis gets arbitrary spans; the rest is the sentence. The review notes of some sentences, with
// the same fixed readings, lie inside them.
//
// Needs a MeCab dictionary: $SORANE_MECAB_DICDIR, else UniDic, else IPADIC.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/furigana_engine.h"
#include "engine/sentence_text.h"
#include "fuzz_support.h"
#include "protocol/answer_walk.h"
#include "reading/text.h"

namespace {

using sorane::fuzz::Check;

const sorane::FuriganaEngine& Engine() {
  static std::unique_ptr<sorane::FuriganaEngine> engine = [] {
    auto e = sorane::FuriganaEngine::OpenFromEnvironment();
    if (!e) {
      std::fprintf(stderr, "engine_answer_fuzz: %s\n", e.description().c_str());
      std::abort();
    }
    return std::move(*e);
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 8192) return 0;
  static const char* const kGrades[] = {"", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  const char* grade = kGrades[(data[0] & 0x7F) % 10];
  size_t used = 1;
  std::vector<std::pair<uint8_t, uint8_t>> spans;
  if ((data[0] & 0x80) && size >= 2) {
    size_t count = data[1] % 4 + 1;
    used = 2;
    for (; count > 0 && used + 2 <= size; --count, used += 2)
      spans.push_back({data[used], data[used + 1]});
  }
  std::string_view sentence(reinterpret_cast<const char*>(data) + used, size - used);
  std::vector<sorane::FixedReading> fixed;
  const size_t chars = sorane::NormaliseSentence(sentence).size();
  for (auto [start, length] : spans) {
    if (chars == 0) break;
    size_t begin = start % chars;
    fixed.push_back({begin, begin + length % 8, std::u32string(length % 3 + 1, U'あ')});
  }
  std::string answer = Engine().Answer(sentence, grade, fixed);
  if (grade[0] == '9') {
    Check(answer.find("<Error>") != std::string::npos);
    return 0;
  }
  Check(answer.find("<Error>") == std::string::npos);

  sorane::WalkedAnswer walked = sorane::WalkAnswer(answer);
  Check(walked.status == sorane::RequestStatus::kOK);
  std::u32string joined;
  for (const sorane::ReadingPair& pair : walked.pairs) {
    joined += pair.surface;
    Check(!pair.surface.empty() && !pair.reading.empty());
  }
  Check(joined == sorane::NormaliseSentence(sentence));
  // What a client checks of a service's answer holds for the engine's: its surfaces spell the
  // sentence and its readings are kana.
  sorane::CheckAnswerAgainst(sentence, walked);
  Check(walked.status == sorane::RequestStatus::kOK);

  // The review of readings (on one input in eight, for its cost): every note and alternative
  // lies inside the sentence, in order, and is not empty.
  if (data[0] % 8 == 1) {
    const size_t length = sorane::NormaliseSentence(sentence).size();
    size_t last_end = 0;
    for (const sorane::ReviewNote& note : Engine().Review(sentence, {}, fixed)) {
      Check(note.begin < note.end && note.end <= length && note.begin >= last_end);
      last_end = note.end;
      for (const sorane::ReviewAlternative& alternative : note.alternatives)
        Check(alternative.begin < alternative.end && alternative.end <= length &&
              !alternative.reading.empty());
    }
  }
  return 0;
}
