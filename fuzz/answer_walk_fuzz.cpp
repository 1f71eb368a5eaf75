// The answer walk on arbitrary service answers, twice: into the reading table with the
// mono-ruby split on over a small key table, and into the key table. It never fails, gives
// one of the four statuses by the status rules, keeps both tables' lists of equal length and
// the key table free of "/", and the reading table's surfaces spell what the walk passed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "reading/reading_table.h"
#include "reading/text.h"
#include "service/answer_walk.h"

namespace {

using sorane::fuzz::Check;

std::u32string Joined(const std::vector<std::u32string>& parts) {
  std::u32string joined;
  for (const std::u32string& part : parts) joined += part;
  return joined;
}

void CheckStatus(std::string_view body, const std::string& status, bool cleared) {
  if (body.empty()) {
    Check(status == "error" && !cleared);
  } else if (body.find("<Error>") != std::string_view::npos) {
    Check(status == (body.find("Forbidden") != std::string_view::npos ? "Forbidden" : "error"));
    Check(!cleared);
  } else {
    Check(status == "OK" || status.empty());
    Check(cleared);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  {
    sorane::ReadingTable table;
    for (const auto& [surface, reading] :
         {std::pair{U"漢", U"かん"}, {U"字", U"じ"}, {U"東", U"とう"}, {U"京", U"きょう"}}) {
      table.SetKanjiKeyAry(surface, reading);
    }
    table.SetKanjiAry(U"前", U"まえ", false);
    bool cleared = false;
    std::u32string passed;
    sorane::AnswerReceiver receiver;
    receiver.clear = [&] {
      cleared = true;
      table.ClearReadings();
    };
    receiver.pair = [&](std::string_view surface, std::string_view reading) {
      passed += sorane::ToU32(surface);
      table.SetKanjiAry(sorane::ToU32(surface), sorane::ToU32(reading), true);
    };
    const std::string status = sorane::WalkAnswer(body, receiver);
    CheckStatus(body, status, cleared);
    Check(table.tKanji().size() == table.tFurigana().size());
    if (!cleared) {
      Check(table.tKanji().size() == 1 && table.tKanji()[0] == U"前");
    } else {
      const std::u32string joined = Joined(table.tKanji());
      Check(passed.compare(0, joined.size(), joined) == 0);
      if (status == "OK") Check(joined == passed);
    }
  }

  {
    sorane::ReadingTable table;
    table.SetKanjiKeyAry(U"本", U"ほん");
    bool cleared = false;
    sorane::AnswerReceiver receiver;
    receiver.clear = [&] {
      cleared = true;
      table.ClearKeys();
    };
    receiver.pair = [&](std::string_view surface, std::string_view reading) {
      table.SetKanjiKeyAry(sorane::ToU32(surface), sorane::ToU32(reading));
    };
    const std::string status = sorane::WalkAnswer(body, receiver);
    CheckStatus(body, status, cleared);
    Check(table.tKanjiKey().size() == table.tFuriganaKey().size());
    Check(table.tKeyNum() == 0);
    for (const std::u32string& key : table.tKanjiKey()) Check(key != U"/");
    if (!cleared) Check(table.tKanjiKey().size() == 1 && table.tKanjiKey()[0] == U"本");
  }
  return 0;
}
