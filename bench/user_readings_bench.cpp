// Cost of the user's reading dictionary on each run: reading the file (it is read afresh for
// every command and every click) and finding its surfaces in an item, for dictionaries of a
// few entries up to 100,000; and the two costs a hostile dictionary could drive up, matching
// many surfaces that share long beginnings, and a file of nothing but bad lines.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "reading/text.h"
#include "reading/user_readings.h"

namespace sorane {
namespace {

// A dictionary of `entries` words of two to four kanji, read with two kana a kanji, and a
// 1000-character item of the same kanji and hiragana; the same every run.
struct Fixture {
  std::string file;
  std::u32string item;
};

Fixture MakeFixture(size_t entries) {
  std::mt19937 random(1);
  auto kanji = [&] { return static_cast<char32_t>(0x4E00 + random() % 3000); };
  auto kana = [&] { return static_cast<char32_t>(0x3042 + random() % 80); };
  Fixture f;
  for (size_t i = 0; i < entries; ++i) {
    std::u32string surface, reading;
    const size_t length = 2 + random() % 3;
    for (size_t k = 0; k < length; ++k) {
      surface += kanji();
      reading += kana();
      reading += kana();
    }
    f.file += ToUtf8(surface) + "\t" + ToUtf8(reading) + "\n";
  }
  for (size_t k = 0; k < 1000; ++k) f.item += random() % 3 ? kanji() : kana();
  return f;
}

void BM_ParseDictionary(benchmark::State& state) {
  const Fixture f = MakeFixture(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(UserReadings::Parse(f.file));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseDictionary)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MatchItem(benchmark::State& state) {
  const Fixture f = MakeFixture(static_cast<size_t>(state.range(0)));
  const UserReadings readings = UserReadings::Parse(f.file);
  for (auto _ : state) benchmark::DoNotOptimize(readings.Matches(f.item));
}
BENCHMARK(BM_MatchItem)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// 250 surfaces 漢字, 漢漢字, … (249 漢 then 字), each a prefix of the item's text up to their
// last character, over an item of 100,000 漢: a match tried afresh at every position costs the
// surfaces' total length there; a linear one costs the same per character whatever they are.
void BM_MatchSharedBeginnings(benchmark::State& state) {
  std::string file;
  for (int k = 1; k <= 250; ++k) {
    std::string surface;
    for (int i = 0; i < k; ++i) surface += "漢";
    file += surface + "字\tかんじ\n";
  }
  const UserReadings readings = UserReadings::Parse(file);
  const std::u32string item(static_cast<size_t>(state.range(0)), U'漢');
  for (auto _ : state) benchmark::DoNotOptimize(readings.Matches(item));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MatchSharedBeginnings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The largest file read (16 MiB) made of bad lines only, one character each: every line is
// skipped, and only the first few are kept to be named.
void BM_ParseBadLines(benchmark::State& state) {
  std::string file;
  while (file.size() + 2 <= (size_t{16} << 20)) file += "x\n";
  for (auto _ : state) {
    UserReadingProblems problems;
    benchmark::DoNotOptimize(UserReadings::Parse(file, &problems));
    benchmark::DoNotOptimize(problems);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_ParseBadLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorane

BENCHMARK_MAIN();
