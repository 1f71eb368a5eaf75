// Throughput of the built-in engine's Answer against a bare MeCab parse of the same text with
// the same dictionary, in the same run. Prints the engine's speed as a share of MeCab's.
//
// Usage: sorane_engine_bench [google benchmark flags, e.g. --benchmark_repetitions=9] (dictionary:
// $SORANE_MECAB_DICDIR, else UniDic, else IPADIC)

#include <benchmark/benchmark.h>
#include <mecab.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/furigana_engine.h"

namespace {

// A page of ordinary prose with kanji, kana, katakana, digits, punctuation and line breaks.
std::string SampleText() {
  const char* paragraph =
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした"
      "所でニャーニャー泣いていた事だけは記憶している。\n"
      "東京タワーの高さは三百三十三メートルで、一九五八年に完成した。今日は大人も子供も、"
      "読み書きの練習をしてから図書館へ行く。\n"
      "彼は思い出すように言い分を述べ、渡り鳥が南へ渡る季節になったと言った。"
      "送り仮名の付け方は、正しく覚えておきたい。\n";
  std::string text;
  for (int i = 0; i < 8; ++i) text += paragraph;
  return text;
}

const sorane::FuriganaEngine& Engine() {
  static std::unique_ptr<sorane::FuriganaEngine> engine = [] {
    std::string error;
    const char* setting = std::getenv("SORANE_MECAB_DICDIR");
    auto e = sorane::FuriganaEngine::OpenFromSetting(setting ? setting : "", &error);
    if (!e) {
      std::fprintf(stderr, "sorane_engine_bench: %s\n", error.c_str());
      std::exit(1);
    }
    return e;
  }();
  return *engine;
}

void BM_MecabParse(benchmark::State& state) {
  const std::string text = SampleText();
  std::string arg0 = "bench", arg1 = "-d", arg2 = Engine().dictionary_dir();
  char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
  std::unique_ptr<MeCab::Model> model(MeCab::createModel(3, argv));
  std::unique_ptr<MeCab::Tagger> tagger(model->createTagger());
  std::unique_ptr<MeCab::Lattice> lattice(model->createLattice());
  for (auto _ : state) {
    lattice->set_sentence(text.data(), text.size());
    tagger->parse(lattice.get());
    size_t bytes = 0;
    for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next)
      bytes += node->length;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MecabParse)->Unit(benchmark::kMicrosecond);

void BM_EngineAnswer(benchmark::State& state) {
  const std::string text = SampleText();
  for (auto _ : state) {
    std::string answer = Engine().Answer(text, "");
    benchmark::DoNotOptimize(answer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EngineAnswer)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median of repetitions when there are some, else the one run.
    for (const Run& run : runs) {
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median ||
          (run.run_type == Run::RT_Iteration && !medians_.count(run.run_name.function_name)))
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      if (median) medians_.insert(run.run_name.function_name);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto mecab = reporter.times_.find("BM_MecabParse");
  auto engine = reporter.times_.find("BM_EngineAnswer");
  if (mecab != reporter.times_.end() && engine != reporter.times_.end() && engine->second > 0) {
    std::printf("dictionary: %s\nengine speed / bare MeCab speed: %.1f%% (aim: 90%% or more)\n",
                Engine().dictionary_dir().c_str(), 100.0 * mecab->second / engine->second);
  }
  benchmark::Shutdown();
  return 0;
}
