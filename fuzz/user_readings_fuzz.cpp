// The user's reading dictionary on arbitrary bytes: the file text, then NUL, then a text to
// match. Parsing never fails and keeps only sound entries; matches lie in order inside the
// text and spell their surfaces; the rewrite of an answer keeps its surfaces spelling the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "reading/kana.h"
#include "reading/text.h"
#include "reading/user_readings.h"

namespace {

using sorane::fuzz::Check;

void CheckEntry(const sorane::UserReading& entry) {
  Check(!entry.surface.empty() && !entry.reading.empty());
  bool kanji = false;
  for (const char32_t c : entry.surface) kanji = kanji || sorane::IsKanjiLike(c);
  Check(kanji);
  for (const char32_t c : entry.reading) {
    Check(sorane::IsHiragana(c) || c == U'ー' || (c >= U'ヷ' && c <= U'ヺ'));
  }
  if (!entry.pieces.empty()) {
    Check(entry.pieces.size() == entry.surface.size());
    std::u32string joined;
    for (const std::u32string& piece : entry.pieces) {
      Check(!piece.empty());
      joined += piece;
    }
    Check(joined == entry.reading);
  }
  std::u32string surface, reading;
  for (const sorane::ReadingPair& part : entry.parts) {
    surface += part.surface;
    reading += part.reading;
  }
  Check(surface == entry.surface);
  Check(reading == entry.reading);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view file = input.substr(0, nul);
  const std::u32string text =
      sorane::ToU32(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

  std::vector<sorane::UserReadingProblem> problems;
  const sorane::UserReadings readings = sorane::UserReadings::Parse(file, &problems);
  for (const sorane::UserReading& entry : readings.entries()) CheckEntry(entry);
  size_t last_line = 0;
  for (const sorane::UserReadingProblem& problem : problems) {
    Check(problem.line > last_line);
    last_line = problem.line;
  }

  size_t end = 0;
  for (const sorane::UserReadingMatch& match : readings.Matches(text)) {
    Check(match.begin >= end && match.begin < match.end && match.end <= text.size());
    Check(text.substr(match.begin, match.end - match.begin) == match.entry->surface);
    end = match.end;
  }

  // An answer of one word a character, each with a reading: the rewrite keeps the text.
  std::vector<sorane::ReadingPair> pairs;
  for (const char32_t c : text) pairs.push_back({std::u32string(1, c), U"よ"});
  for (const bool mono : {false, true}) {
    std::u32string spelled;
    for (const sorane::ReadingPair& pair : sorane::ApplyUserReadings(pairs, readings, mono)) {
      spelled += pair.surface;
    }
    Check(spelled == text);
  }
  return 0;
}
