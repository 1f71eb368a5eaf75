// The user's reading dictionary on arbitrary bytes: the file text, then NUL, then a text to
// match. Parsing never fails and keeps only sound entries; matches lie in order inside the
// text, spell their surfaces and are those that trying every surface at every position finds;
// the rewrite of an answer keeps its surfaces spelling the text.
#include <algorithm>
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
  // Nothing that a document could not take ruby over.
  Check(entry.surface.find_first_of(U"｜《》\n\v\f\r\u0085\u2028\u2029") == std::u32string::npos);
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

  sorane::UserReadingProblems problems;
  const sorane::UserReadings readings = sorane::UserReadings::Parse(file, &problems);
  for (const sorane::UserReading& entry : readings.entries()) CheckEntry(entry);
  size_t last_line = 0;
  for (const sorane::UserReadingProblem& problem : problems.named) {
    Check(problem.line > last_line);
    last_line = problem.line;
  }
  Check(problems.named.size() == std::min(problems.count, sorane::UserReadingProblems::kNamed));

  size_t end = 0;
  for (const sorane::UserReadingMatch& match : readings.Matches(text)) {
    Check(match.begin >= end && match.begin < match.end && match.end <= text.size());
    Check(text.substr(match.begin, match.end - match.begin) == match.entry->surface);
    // Leftmost: no surface starts between the last match and this one; longest: none longer
    // starts here.
    for (size_t at = end; at <= match.begin; ++at) {
      for (const sorane::UserReading& entry : readings.entries()) {
        if (text.compare(at, entry.surface.size(), entry.surface) != 0) continue;
        Check(at == match.begin && entry.surface.size() <= match.entry->surface.size());
      }
    }
    end = match.end;
  }
  for (size_t at = end; at < text.size(); ++at) {
    for (const sorane::UserReading& entry : readings.entries()) {
      Check(text.compare(at, entry.surface.size(), entry.surface) != 0);
    }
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
