// Cost of the reading rules for one selection item of the longest length the command sends:
// filling the reading table with the mono-ruby split on, then building the four ruby lists.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "command/ruby_lists.h"
#include "reading/reading_table.h"

namespace sorane {
namespace {

struct Pair {
  std::u32string surface, reading;
};

// A 1000-character item as an answer would cut it: two-kanji words that split, katakana,
// particles, letters, and words whose lengths keep them whole.
std::vector<Pair> Words(std::vector<Pair>& keys) {
  const std::vector<Pair> pattern = {
      {U"東京", U"とうきょう"}, {U"タワー", U"たわー"}, {U"へ", U"へ"}, {U"行", U"い"},
      {U"く", U"く"},           {U"大人", U"おとな"},   {U"の", U"の"}, {U"PC", U"ぴーしー"},
      {U"学校", U"がっこう"},   {U"。", U"。"}};
  const std::vector<Pair> pattern_keys = {{U"東", U"とう"}, {U"京", U"きょう"}, {U"行", U"い"},
                                          {U"大", U"だい"}, {U"人", U"じん"},   {U"学", U"がっ"},
                                          {U"校", U"こう"}};
  std::vector<Pair> words;
  size_t length = 0;
  while (length < 1000) {
    for (const Pair& p : pattern) {
      words.push_back(p);
      length += p.surface.size();
    }
    keys.insert(keys.end(), pattern_keys.begin(), pattern_keys.end());
  }
  return words;
}

void BM_FillTableAndBuildLists(benchmark::State& state) {
  std::vector<Pair> keys;
  const std::vector<Pair> words = Words(keys);
  for (auto _ : state) {
    ReadingTable table;
    for (const Pair& k : keys) table.SetKanjiKeyAry(k.surface, k.reading);
    for (const Pair& w : words) {
      table.SetKanjiAry(w.surface, w.reading, /*mono=*/true);
    }
    RubySpans lists = BuildRubyLists(table, true, true, true);
    benchmark::DoNotOptimize(lists);
  }
  state.SetLabel("one 1000-character item, mono on");
}
BENCHMARK(BM_FillTableAndBuildLists)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sorane

BENCHMARK_MAIN();
