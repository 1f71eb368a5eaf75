// What the review of readings and the analysis text cost: the engine's answer of a page of
// prose alone, with the review beside it (FuriganaEngine::Review, the n-best look), and the
// quick look at every sentence that decides whether it needs an analysis text at all.
//
// Usage: sorane_review_bench [google benchmark flags] (text: $SORANE_BENCH_TEXT, a UTF-8 file,
// else examples/sample.txt; dictionaries as the front ends read them)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/analysis_text.h"
#include "engine/furigana_engine.h"
#include "engine/review_notes.h"

namespace {

const std::string& Text() {
  static const std::string text = [] {
    const char* path = std::getenv("SORANE_BENCH_TEXT");
    std::ifstream in(path ? path : SORANE_SOURCE_DIR "/examples/sample.txt");
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (bytes.str().empty()) {
      std::fprintf(stderr, "sorane_review_bench: no text to read\n");
      std::exit(1);
    }
    return bytes.str();
  }();
  return text;
}

const sorane::FuriganaEngine& Engine() {
  static const std::unique_ptr<sorane::FuriganaEngine> engine = [] {
    auto e = sorane::FuriganaEngine::OpenFromEnvironment();
    if (!e) {
      std::fprintf(stderr, "sorane_review_bench: %s\n", e.description().c_str());
      std::exit(1);
    }
    return std::move(*e);
  }();
  return *engine;
}

void BM_Answer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Engine().Answer(Text(), ""));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_Answer)->Unit(benchmark::kMillisecond);

void BM_AnswerAndReview(benchmark::State& state) {
  const sorane::ReviewSettings settings;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Engine().Answer(Text(), ""));
    benchmark::DoNotOptimize(Engine().Review(Text(), settings));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_AnswerAndReview)->Unit(benchmark::kMillisecond);

void BM_ChangesOf(benchmark::State& state) {
  const sorane::Sentence sentence(Text());
  for (auto _ : state) benchmark::DoNotOptimize(sorane::ChangesOf(sentence));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_ChangesOf)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
