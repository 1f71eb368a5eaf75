// Throughput of the built-in engine's Answer against a bare MeCab parse of the same text with
// the same dictionary, in the same run. Prints the engine's speed as a share of MeCab's.
//
// Usage: sorane_engine_bench [google benchmark flags, e.g. --benchmark_filter=none for the paired
// rounds alone] [--rounds N] (N paired rounds, default 301; a few under callgrind, whose
// instruction counts do not depend on the machine's load: `callgrind_annotate --inclusive=yes`
// then gives FuriganaEngine::Answer's share; under 11 rounds the sizes are left out)
// (dictionaries: $SORANE_MECAB_DICDIR and $SORANE_MECAB_COMPOUND_DICDIR, as the front ends read
// them)

#include <benchmark/benchmark.h>
#include <mecab.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/furigana_engine.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace {

// A page of ordinary prose with kanji, kana, katakana, digits, punctuation and line breaks,
// no paragraph twice (about 4 KB).
std::string SampleText() {
  return "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめし"
         "た"
         "所でニャーニャー泣いていた事だけは記憶している。\n"
         "東京タワーの高さは三百三十三メートルで、一九五八年に完成した。今日は大人も子供も、"
         "読み書きの練習をしてから図書館へ行く。\n"
         "彼は思い出すように言い分を述べ、渡り鳥が南へ渡る季節になったと言った。"
         "送り仮名の付け方は、正しく覚えておきたい。\n"
         "週末は朝早く起きて、駅前のパン屋で焼きたてのクロワッサンを買うのが楽しみです。\n"
         "会議の資料は金曜日までに共有フォルダへ保存し、担当者へメールで連絡してください。\n"
         "台風の接近に伴い、沿岸部では高潮や土砂災害への警戒が呼びかけられている。\n"
         "新しいスマートフォンは電池の持ちが良く、写真の画質も以前より格段に向上した。\n"
         "祖母の家の庭には柿の木があり、秋になると縁側で干し柿を作るのが毎年の行事だった。\n"
         "この薬は一日三回、食後に服用してください。眠気を催すことがありますので、"
         "車の運転は避けてください。\n"
         "図書委員会では、来月の読書週間に向けて推薦図書の一覧を作成しています。\n"
         "山頂からの眺めは素晴らしく、遠くに富士山の姿をはっきりと望むことができた。\n"
         "経済の先行きに対する不透明感から、株式市場では売り注文が優勢となった。\n"
         "子供たちは川原で石を拾い、平たいものを選んで水切りの回数を競い合っていた。\n"
         "留学生の交流会では、各国の料理が振る舞われ、和やかな雰囲気に包まれた。\n"
         "古い寺の境内は静まり返り、苔むした石灯籠が木漏れ日に照らされていた。\n"
         "プログラムの不具合を修正したところ、処理速度がおよそ二倍に改善された。\n";
}

const sorane::FuriganaEngine& Engine() {
  static std::unique_ptr<sorane::FuriganaEngine> engine = [] {
    auto e = sorane::FuriganaEngine::OpenFromEnvironment();
    if (!e) {
      std::fprintf(stderr, "sorane_engine_bench: %s\n", e.description().c_str());
      std::exit(1);
    }
    return std::move(*e);
  }();
  return *engine;
}

// A bare MeCab parse over the engine's dictionary, walking the best path and nothing more.
class BareMecab {
 public:
  BareMecab() {
    std::string arg0 = "bench", arg1 = "-d", arg2 = Engine().dictionary_dir();
    char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
    model_.reset(MeCab::createModel(3, argv));
    tagger_.reset(model_->createTagger());
    lattice_.reset(model_->createLattice());
  }
  void Parse(const std::string& text) {
    lattice_->set_sentence(text.data(), text.size());
    tagger_->parse(lattice_.get());
    size_t bytes = 0;
    for (const MeCab::Node* node = lattice_->bos_node(); node; node = node->next)
      bytes += node->length;
    benchmark::DoNotOptimize(bytes);
  }

 private:
  std::unique_ptr<MeCab::Model> model_;
  std::unique_ptr<MeCab::Tagger> tagger_;
  std::unique_ptr<MeCab::Lattice> lattice_;
};

void BM_MecabParse(benchmark::State& state) {
  const std::string text = SampleText();
  BareMecab mecab;
  for (auto _ : state) mecab.Parse(text);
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

// The same without the words the engine keeps worked out between answers: every word of every
// answer is worked out afresh (the first answer a worker ever gives).
void BM_EngineAnswerCold(benchmark::State& state) {
  const std::string text = SampleText();
  for (auto _ : state) {
    Engine().ForgetWords();
    std::string answer = Engine().Answer(text, "");
    benchmark::DoNotOptimize(answer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EngineAnswerCold)->Unit(benchmark::kMicrosecond);

// 64 KiB of text without a reading (one letter over and over, the worst case MeCab knows:
// it scans a run of one character class to its end from every place in it), and 64 KiB of the
// sample text, for the cost of text that needs no analysis against text that does.
std::string LatinRun() { return std::string(64 * 1024, 'a'); }
// 64 KiB of 〇, a numeral, which every word of the run may start.
std::string NumeralRun() {
  std::string text;
  while (text.size() < 64 * 1024) text += "〇";
  return text;
}
std::string SampleOf64KiB() {
  std::string text;
  while (text.size() < 64 * 1024) text += SampleText();
  return text;
}

void BM_EngineAnswerLatinRun(benchmark::State& state) {
  const std::string text = LatinRun();
  for (auto _ : state) benchmark::DoNotOptimize(Engine().Answer(text, "").size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EngineAnswerLatinRun)->Unit(benchmark::kMicrosecond);

void BM_EngineAnswerNumeralRun(benchmark::State& state) {
  const std::string text = NumeralRun();
  for (auto _ : state) benchmark::DoNotOptimize(Engine().Answer(text, "").size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EngineAnswerNumeralRun)->Unit(benchmark::kMillisecond);

// The median time of one answer of `text`, in milliseconds.
double MedianAnswerMs(const std::string& text, int rounds) {
  std::vector<double> ms;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Engine().Answer(text, "").size());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
  return ms[ms.size() / 2];
}

// Fixed readings for the sample text, one in each line: its first run of kanji, read as a word
// of its own (whatever it reads: the cost is the same), which the engine fixes in the lattice
// and analyses the words around it again. The cost of the re-analysis, as a user's reading
// dictionary brings it.
std::vector<sorane::FixedReading> FixedReadingInEachLine(const std::string& text) {
  std::vector<sorane::FixedReading> fixed;
  std::u32string chars = sorane::ToU32(text);
  bool line_done = false;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'\n') {
      line_done = false;
    } else if (!line_done && sorane::IsKanjiLike(chars[i])) {
      size_t end = i;
      while (end < chars.size() && sorane::IsKanjiLike(chars[end])) ++end;
      fixed.push_back({i, end, std::u32string(end - i, U'よ')});
      line_done = true;
      i = end - 1;
    }
  }
  return fixed;
}

// The engine's speed as a share of bare MeCab's, from paired rounds: each round times a bare
// parse, a warm answer and a cold answer of the same text back to back, so that the load of a
// shared machine falls on all three alike; the figure is the median of the rounds' ratios.
struct PairedRatios {
  double warm = 0, cold = 0, fixed = 0;
};

PairedRatios MeasurePaired(int rounds) {
  const std::string text = SampleText();
  BareMecab mecab;
  using Clock = std::chrono::steady_clock;
  // Each step runs once untimed first, so that each is timed with its own data in the caches,
  // as a long run of one kind of work has them.
  auto seconds = [](auto step) {
    step();
    auto start = Clock::now();
    step();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  auto parse = [&] { mecab.Parse(text); };
  auto answer = [&] { benchmark::DoNotOptimize(Engine().Answer(text, "").size()); };
  auto first_answer = [&] {
    Engine().ForgetWords();
    answer();
  };
  const std::vector<sorane::FixedReading> fixed = FixedReadingInEachLine(text);
  auto fixed_answer = [&] { benchmark::DoNotOptimize(Engine().Answer(text, "", fixed).size()); };
  std::vector<double> warm, cold, with_fixed;
  for (int round = 0; round < rounds; ++round) {
    double bare = seconds(parse);
    double engine = seconds(answer);
    double first = seconds(first_answer);
    double fixing = seconds(fixed_answer);
    warm.push_back(bare / engine);
    cold.push_back(bare / first);
    with_fixed.push_back(bare / fixing);
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  return {median(warm), median(cold), median(with_fixed)};
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int rounds = 301;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  benchmark::RunSpecifiedBenchmarks();
  PairedRatios ratios = MeasurePaired(rounds);
  const std::string& compounds = Engine().compound_dictionary_dir();
  std::printf("dictionary: %s, compounds: %s\n", Engine().dictionary_dir().c_str(),
              compounds.empty() ? "none" : compounds.c_str());
  std::printf("engine speed / bare MeCab speed, median of %d paired rounds (aim: 80%% or more):\n",
              rounds);
  std::printf("  warm (words met before, as in a running server): %.1f%%\n", 100.0 * ratios.warm);
  std::printf("  cold (every word worked out afresh): %.1f%%\n", 100.0 * ratios.cold);
  std::printf("  warm, with a fixed reading in each line (re-analysed around it): %.1f%%\n",
              100.0 * ratios.fixed);
  if (rounds >= 11) {
    std::printf("64 KiB of one letter: %.2f ms an answer (64 KiB of the sample text: %.2f ms)\n",
                MedianAnswerMs(LatinRun(), 11), MedianAnswerMs(SampleOf64KiB(), 11));
    std::printf("64 KiB of 〇: %.2f ms an answer\n", MedianAnswerMs(NumeralRun(), 11));
  }
  benchmark::Shutdown();
  return 0;
}
