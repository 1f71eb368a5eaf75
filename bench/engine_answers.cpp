// Everything the built-in engine answers for each line of a file, written out in full, for the
// byte-identity check of bench/answer_identity.sh: two builds that must answer alike are run
// over the same lines and their outputs compared.
//
// For each line (the bytes between line breaks, taken as they are, invalid UTF-8 and NUL
// included): the answer document at every grade; the words at every grade with the readings of
// the user's dictionary fixed, with their per-kanji keys; and the readings worth a second look,
// with and without the dictionary's readings.
//
// Usage: sorane_engine_answers LINES READINGS.tsv [FIRST [STEP]]
//   writes to standard output; with FIRST and STEP only lines FIRST, FIRST+STEP, ... (from 0),
//   so that several processes can share a file. Dictionaries: $SORANE_MECAB_DICDIR and
//   $SORANE_MECAB_COMPOUND_DICDIR, as the front ends read them.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "engine/furigana_engine.h"
#include "engine/per_kanji_answer.h"
#include "engine/review_notes.h"
#include "engine/sentence.h"
#include "local/engine_lookup.h"
#include "reading/grade.h"
#include "reading/text.h"
#include "reading/user_readings.h"

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sorane_engine_answers: cannot read %s\n", path);
    std::exit(2);
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Put(std::string& out, std::u32string_view text) { sorane::AppendUtf8(text, out); }

void PutWords(std::string& out, const std::vector<sorane::AnswerWord>& words) {
  for (const sorane::AnswerWord& word : words) {
    out += "  ";
    Put(out, word.surface);
    out += '\t';
    Put(out, word.reading);
    out += '\t' + std::to_string(static_cast<int>(word.origin)) + '\t' +
           std::to_string(word.unit_starts);
    for (const sorane::ReadingPart& part : word.parts) {
      out += '\t';
      Put(out, part.surface);
      out += '/';
      Put(out, part.reading);
    }
    out += '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sorane_engine_answers LINES READINGS.tsv [FIRST [STEP]]\n");
    return 2;
  }
  const std::string text = ReadFile(argv[1]);
  const sorane::UserReadings readings = sorane::UserReadings::Parse(ReadFile(argv[2]));
  const size_t first = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 0;
  const size_t step = argc > 4 ? std::max<size_t>(std::strtoul(argv[4], nullptr, 10), 1) : 1;
  auto opened = sorane::FuriganaEngine::OpenFromEnvironment();
  if (!opened) {
    std::fprintf(stderr, "sorane_engine_answers: %s\n", opened.description().c_str());
    return 1;
  }
  const sorane::FuriganaEngine& engine = **opened;

  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  std::string out;
  for (size_t n = first; n < lines.size(); n += step) {
    const std::string_view line = lines[n];
    out = "== line " + std::to_string(n) + "\n";
    const sorane::Sentence sentence(line);
    const std::vector<sorane::FixedReading> fixed = sorane::FixedReadingsOf(readings, sentence);
    for (int g = 0; g < sorane::Grade::kCount; ++g) {
      const sorane::Grade grade = *sorane::Grade::FromIndex(g);
      out += "-- answer " + std::to_string(g) + "\n";
      out += engine.Answer(line, grade);
      out += "\n-- fixed answer " + std::to_string(g) + "\n";
      out += engine.Answer(line, grade, fixed);
      out += "\n-- words " + std::to_string(g) + "\n";
      const std::vector<sorane::AnswerWord> words = engine.Words(sentence, std::max(g, 1), fixed);
      PutWords(out, words);
      if (g == 0 || g == 5) {
        out += "-- keys " + std::to_string(g) + "\n ";
        for (const std::u32string& key : sorane::PerKanjiKeys(words)) {
          out += ' ';
          Put(out, key);
        }
        out += '\n';
      }
    }
    for (bool with_fixed : {false, true}) {
      out += with_fixed ? "-- fixed review\n" : "-- review\n";
      for (const sorane::ReviewNote& note :
           engine.Review(sentence, sorane::ReviewSettings{},
                         with_fixed ? std::span<const sorane::FixedReading>(fixed)
                                    : std::span<const sorane::FixedReading>())) {
        out += "  " + std::to_string(note.begin) + ' ' + std::to_string(note.end) + ' ' +
               sorane::ReviewReasonName(note.why);
        for (const sorane::ReviewAlternative& alternative : note.alternatives) {
          out +=
              ' ' + std::to_string(alternative.begin) + '-' + std::to_string(alternative.end) + ':';
          Put(out, alternative.reading);
        }
        out += '\n';
      }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  return 0;
}
