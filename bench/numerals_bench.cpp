// Cost of the numerals rules the engine runs at each number in a text: finding the counter
// after it, and reading the number with its counter or alone.
#include <benchmark/benchmark.h>

#include <string_view>

#include "engine/numerals.h"

namespace sorane {
namespace {

struct Counted {
  std::u32string_view numerals, counter;
};

// Numbers as prose has them: short ones with common counters, a few long ones, native forms.
constexpr Counted kCounted[] = {
    {U"三", U"本"},   {U"一", U"人"},       {U"十", U"回"},     {U"二十四", U"日"},
    {U"六百", U"人"}, {U"千四百万", U"人"}, {U"四", U"時"},     {U"何", U"階"},
    {U"一", U"か月"}, {U"八", U"週間"},     {U"三", U"軒目"},   {U"二〇二六", U"年"},
    {U"五", U"日間"}, {U"十", U"分"},       {U"一千万", U"円"}, {U"二", U"つ"},
};

void BM_ReadCounted(benchmark::State& state) {
  for (auto _ : state) {
    for (const Counted& c : kCounted) benchmark::DoNotOptimize(ReadCounted(c.numerals, c.counter));
  }
  state.SetItemsProcessed(state.iterations() * std::size(kCounted));
}
BENCHMARK(BM_ReadCounted);

void BM_ReadNumber(benchmark::State& state) {
  for (auto _ : state) {
    for (const Counted& c : kCounted) benchmark::DoNotOptimize(ReadNumber(c.numerals));
  }
  state.SetItemsProcessed(state.iterations() * std::size(kCounted));
}
BENCHMARK(BM_ReadNumber);

// The text after a number, as the engine hands it over: a counter, or an ordinary word.
void BM_CounterLength(benchmark::State& state) {
  constexpr std::u32string_view kAfter[] = {U"本を", U"時間目", U"ヶ月", U"メートル", U"の"};
  for (auto _ : state) {
    for (std::u32string_view t : kAfter) benchmark::DoNotOptimize(CounterLength(t));
  }
  state.SetItemsProcessed(state.iterations() * std::size(kAfter));
}
BENCHMARK(BM_CounterLength);

}  // namespace
}  // namespace sorane

BENCHMARK_MAIN();
