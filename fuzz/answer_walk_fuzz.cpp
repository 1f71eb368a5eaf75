// The V1 answer walk on arbitrary service answers, and what the lookup makes of them: the walk
// never fails, gives one of the four statuses by the status rules and a problem exactly when it
// is not OK; the check against a sentence (here the answer's own surfaces, and the body itself)
// keeps or drops the pairs whole; and the pairs, into the key table and then the reading table
// with the mono-ruby split on, keep both tables' lists of equal length, the key table free of
// "/", and the reading table's surfaces a start of what the walk passed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "protocol/answer_walk.h"
#include "reading/reading_table.h"
#include "reading/text.h"

namespace {

using sorane::RequestStatus;
using sorane::fuzz::Check;

std::u32string Joined(const std::vector<std::u32string>& parts) {
  std::u32string joined;
  for (const std::u32string& part : parts) joined += part;
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const sorane::WalkedAnswer walked = sorane::WalkAnswer(body);
  if (body.empty()) {
    Check(walked.status == RequestStatus::kError);
  } else if (body.find("<Error>") != std::string_view::npos) {
    Check(walked.status == (body.find("Forbidden") != std::string_view::npos
                                ? RequestStatus::kForbidden
                                : RequestStatus::kError));
  } else {
    Check(walked.status == RequestStatus::kOK || walked.status == RequestStatus::kUnfinished);
  }
  Check(walked.problem.empty() == (walked.status == RequestStatus::kOK));
  if (walked.status != RequestStatus::kOK && walked.status != RequestStatus::kUnfinished) {
    Check(walked.pairs.empty());
  }

  std::u32string passed;
  for (const sorane::ReadingPair& pair : walked.pairs) passed += pair.surface;
  // Against the text its surfaces spell, an answer stands unless a reading is no kana; against
  // anything else it falls whole.
  for (const std::string& sentence : {sorane::ToUtf8(passed), std::string(body)}) {
    sorane::WalkedAnswer checked = walked;
    sorane::CheckAnswerAgainst(sentence, checked);
    Check(checked.status == walked.status || checked.status == RequestStatus::kUnfinished);
    Check(checked.pairs == walked.pairs || checked.pairs.empty());
    Check((checked.status == RequestStatus::kOK) == checked.problem.empty());
  }

  sorane::ReadingTable table;
  for (const auto& [surface, reading] :
       {std::pair{U"漢", U"かん"}, {U"字", U"じ"}, {U"東", U"とう"}, {U"京", U"きょう"}}) {
    table.SetKanjiKeyAry(surface, reading);
  }
  for (const sorane::ReadingPair& pair : walked.pairs)
    table.SetKanjiKeyAry(pair.surface, pair.reading);
  Check(table.tKanjiKey().size() == table.tFuriganaKey().size());
  for (const std::u32string& key : table.tKanjiKey()) Check(key != U"/");
  for (const sorane::ReadingPair& pair : walked.pairs) {
    table.SetKanjiAry(pair.surface, pair.reading, true);
  }
  Check(table.tKanji().size() == table.tFurigana().size());
  Check(Joined(table.tKanji()) == passed);
  return 0;
}
