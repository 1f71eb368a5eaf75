// Build-time generator of the engine's index of words by their kanji skeleton
// (okurigana_index.h): UniDic's verbs and common nouns whose spelling mixes two kanji or more
// with okurigana (呼び止める, 申し込み, 立ち止まる), by their kanji alone (呼止, 申込, 立止), so
// that text that leaves the okurigana out (呼止る, 申込, 立止った) can be read by the word it
// writes.
//
// Source: lex.csv of UniDic (Debian package unidic-mecab, /usr/share/mecab/dic/unidic/), the
// dictionary the engine reads; UniDic is distributed under the BSD, GPL and LGPL licences. Each
// entry's dictionary form as written (orthBase) and its reading (kanaBase) are taken, for the
// entries of verbs (動詞,一般 and 動詞,非自立可能) of the 五段 and 一段 conjugations and of common
// nouns (名詞,普通名詞) whose spelling holds nothing but kanji and hiragana; a noun's okurigana
// after its last kanji are two kana at most (a longer tail is a word of its own). The
// spelling is cut into kanji and kana runs with the reading split among them (the engine's own
// okurigana alignment); an entry whose reading does not align is left out. Of the entries of one
// spelling, reading and conjugation only the likeliest (the lowest word cost) is kept.
//
// Each row: the skeleton; the reading of the spelling up to its last kanji (kana between the
// kanji included: 申し込み もうしこ); how many kana stand between the kanji; the okurigana after
// the last kanji (み); the conjugation (noun, 五段 or 一段); the word cost.
//
// Usage: sorane_okurigana_index_gen lex.csv OUT.cpp

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "reading/generator_support.h"
#include "reading/kana.h"
#include "reading/okurigana.h"
#include "reading/text.h"

namespace {

namespace gen = sorane::generator;

// The columns of UniDic's lex.csv: the surface, three ids and costs, then the feature fields.
constexpr size_t kCost = 3, kPos1 = 4, kPos2 = 5, kConjugation = 8, kOrthBase = 14, kKanaBase = 25,
                 kColumns = 26;

enum Kind { kNoun = 0, kGodan = 1, kIchidan = 2 };

struct Row {
  std::u32string skeleton, stem_reading, okurigana;
  int inner_kana = 0;
  Kind kind = kNoun;
  long cost = 0;
};

bool IsKanji(char32_t c) { return sorane::IsKanjiLike(c) && c != U'々'; }

// The comma-separated fields of a lex.csv line; a field in double quotes may hold commas, and
// "" inside it stands for one quote.
std::vector<std::string> CsvFields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gen::HasArguments(argc, argv, 2, "lex.csv OUT.cpp")) return 2;
  const char* program = argv[0];
  std::string text;
  if (!gen::ReadInput(program, argv[1], text)) return 1;
  // By skeleton, spelling, reading and conjugation: the likeliest entry.
  std::map<std::tuple<std::u32string, std::u32string, std::u32string, int>, Row> rows;
  size_t entries = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    ++entries;
    const std::vector<std::string> f = CsvFields(line);
    if (f.size() < kColumns) continue;
    Kind kind;
    if (f[kPos1] == "名詞" && f[kPos2] == "普通名詞") {
      kind = kNoun;
    } else if (f[kPos1] != "動詞" || (f[kPos2] != "一般" && f[kPos2] != "非自立可能")) {
      continue;
    } else if (f[kConjugation].starts_with("五段")) {
      kind = kGodan;
    } else if (f[kConjugation].starts_with("上一段") || f[kConjugation].starts_with("下一段")) {
      kind = kIchidan;
    } else {
      continue;
    }
    const std::u32string spelling = sorane::ToU32(f[kOrthBase]);
    size_t kanji = 0, first = spelling.size(), last = 0;
    bool plain = !spelling.empty();
    for (size_t i = 0; i < spelling.size(); ++i) {
      if (IsKanji(spelling[i])) {
        ++kanji;
        first = std::min(first, i);
        last = i;
      } else {
        plain = plain && sorane::IsHiragana(spelling[i]);
      }
    }
    if (!plain || kanji < 2 || kanji == spelling.size()) continue;
    const std::u32string reading = sorane::ToHiragana(sorane::ToU32(f[kKanaBase]));
    std::optional<std::vector<sorane::ReadingPart>> parts =
        sorane::AlignOkurigana(spelling, reading);
    if (!parts) continue;
    // Particles between the kanji (日の出, 我が家, 松つ) are not left out as okurigana are.
    bool particle = false;
    for (size_t p = 1; p + 1 < parts->size(); ++p) {
      const std::u32string& kana = (*parts)[p].surface;
      particle = particle || kana == U"の" || kana == U"が" || kana == U"つ";
    }
    if (particle) continue;
    Row row;
    row.kind = kind;
    row.cost = std::stol(f[kCost]);
    size_t position = 0;
    for (const sorane::ReadingPart& part : *parts) {
      const bool after_last = position > last;
      for (char32_t c : part.surface) {
        if (IsKanji(c)) row.skeleton.push_back(c);
      }
      if (after_last) {
        row.okurigana += part.reading;
      } else {
        row.stem_reading += part.reading;
        if (!IsKanji(part.surface[0]) && position > first)
          row.inner_kana += static_cast<int>(part.surface.size());
      }
      position += part.surface.size();
    }
    // A verb needs its ending after the last kanji (呼び止める: める). Okurigana are a few kana: a
    // noun's longer tail is a word of its own.
    if (kind != kNoun && row.okurigana.empty()) continue;
    if (kind == kNoun && row.okurigana.size() > 2) continue;
    auto key = std::tuple(row.skeleton, spelling, reading, static_cast<int>(kind));
    auto [it, added] = rows.try_emplace(key, row);
    if (!added && row.cost < it->second.cost) it->second = row;
  }
  if (entries < 1000 || rows.empty())
    return gen::Fail(program, std::string(argv[1]) + " holds no UniDic lexicon");

  // The rows by skeleton, each skeleton's likeliest first; the texts in one array.
  std::vector<Row> sorted;
  for (auto& [key, row] : rows) sorted.push_back(row);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
    return std::tie(a.skeleton, a.cost) < std::tie(b.skeleton, b.cost);
  });
  std::u32string texts;
  auto place = [&](const std::u32string& s) {
    const size_t offset = texts.size();
    texts += s;
    return offset;
  };
  size_t skeleton = 0;  // the text of the last skeleton placed, which the rows after it share
  const bool written = gen::WriteGenerated(program, argv[2], [&](std::FILE* f) {
    std::fputs(
        "// Generated by okurigana_index_gen from UniDic's lex.csv. Do not edit.\n"
        "#include <cstddef>\n#include <cstdint>\n\nnamespace sorane::okurigana_index_data {\n\n"
        "struct IndexRow {\n"
        "  std::uint32_t skeleton, skeleton_size, stem, stem_size, okurigana, okurigana_size;\n"
        "  std::uint8_t inner_kana, kind;\n"
        "  std::int32_t cost;\n"
        "};\n\n",
        f);
    gen::BeginRows(f, "IndexRow", sorted.size());
    for (size_t r = 0; r < sorted.size(); ++r) {
      const Row& row = sorted[r];
      if (r == 0 || row.skeleton != sorted[r - 1].skeleton) skeleton = place(row.skeleton);
      const size_t stem = place(row.stem_reading), okurigana = place(row.okurigana);
      std::fprintf(f, "  {%zu, %zu, %zu, %zu, %zu, %zu, %d, %d, %ld},\n", skeleton,
                   row.skeleton.size(), stem, row.stem_reading.size(), okurigana,
                   row.okurigana.size(), row.inner_kana, static_cast<int>(row.kind), row.cost);
    }
    std::fputs("};\n\nextern const char32_t kIndexText[] = ", f);
    gen::WriteChar32Literal(f, texts);
    std::fputs(";\n\n}  // namespace sorane::okurigana_index_data\n", f);
  });
  if (!written) return 1;
  std::fprintf(stderr, "%s: %zu words by %zu lexicon entries\n", program, sorted.size(), entries);
  return 0;
}
