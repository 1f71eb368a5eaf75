// What the book-sized benchmarks share: everyday Japanese prose (the same sentences fill an IDML
// package's stories, a Word document's pages and an EPUB's chapters, so that their figures
// compare), the ruby the command would hand over for it, and the process's peak memory.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/package_bridge.h"
#include "bridge/ruby_lists_testing.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {

// Sentences of everyday prose, cycled through to fill a book.
inline constexpr const char* kBookSentences[] = {
    "朝の電車はいつも混んでいるので、少し早く家を出ることにしている。",
    "図書館で借りた本を返す前に、気になった言葉を手帳に書き写した。",
    "雨上がりの空に大きな虹が出て、子どもたちは窓に駆け寄った。",
    "祖母は毎年、庭で育てた梅を漬けて親戚に配っている。",
    "新しい駅ができてから、商店街には若い人の姿が増えた。",
    "夏休みの宿題として、川に住む生き物の観察日記をつけた。",
    "会議の資料は前日までに印刷して、机の上に並べておくこと。",
    "山の頂上に着いたとき、遠くの海まで見渡すことができた。",
    "彼女は古い写真を整理しながら、学生時代の思い出を語った。",
    "冬の夜は温かい鍋を囲んで、家族で一日の出来事を話す。",
    "港町の市場では、朝早くから新鮮な魚が競りにかけられる。",
    "先生は黒板に大きな字で、今日の目標を三つ書き出した。",
};

inline constexpr size_t kBookSentenceCount = std::size(kBookSentences);

// One ruby over each run of kanji of every item, as the ruby command hands them over (group
// ruby, mono for one kanji), in the lists' form.
inline void SetRubyOverKanjiRuns(Bridge& bridge) {
  const int32_t count = bridge.getselectclass();
  for (int32_t item = 1; item <= count; ++item) {
    const std::u32string text = ToU32(bridge.getselectcontents(item));
    std::string start, end, reading, kind;
    for (size_t i = 0; i < text.size();) {
      if (!IsKanjiLike(text[i])) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < text.size() && IsKanjiLike(text[j])) ++j;
      start += std::to_string(i + 1) + ",";
      end += std::to_string(j) + ",";
      reading += "よみ,";
      kind += j - i == 1 ? "m," : "g,";
      i = j;
    }
    if (!start.empty()) SetRubyFromLists(bridge, item, start, end, reading, kind, "0");
  }
}

// The peak memory of this process so far, in KiB.
inline long PeakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Five rounds of the bridge alone on `package`: open it, read every item, set a ruby over each
// run of kanji, write it back. Each step's median, and the rubies not set, by reason.
struct BridgeRounds {
  double open = 0, read = 0, set = 0, write = 0;  // ms
  size_t items = 0, written_size = 0;
  std::map<std::string, size_t> skipped;
};

template <class PackageBridgeType>
BridgeRounds TimeBridgeRounds(const std::string& package) {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  BridgeRounds rounds;
  std::vector<double> open, read, set, write;
  for (int round = 0; round < 5; ++round) {
    PackageBridgeType bridge;
    const auto t0 = Clock::now();
    bridge.Open(package);
    const auto t1 = Clock::now();
    rounds.items = static_cast<size_t>(bridge.getselectclass());
    for (size_t i = 1; i <= rounds.items; ++i) {
      (void)bridge.getselectcontents(static_cast<int32_t>(i));
    }
    const auto t2 = Clock::now();
    SetRubyOverKanjiRuns(bridge);
    const auto t3 = Clock::now();
    rounds.written_size = bridge.Package().size();
    const auto t4 = Clock::now();
    rounds.skipped.clear();
    for (const SkippedRuby& skip : bridge.skipped()) ++rounds.skipped[skip.reason];
    open.push_back(ms(t1 - t0));
    read.push_back(ms(t2 - t1));
    set.push_back(ms(t3 - t2));
    write.push_back(ms(t4 - t3));
  }
  rounds.open = median(open);
  rounds.read = median(read);
  rounds.set = median(set);
  rounds.write = median(write);
  return rounds;
}

// The medians, the rubies not set and the peak memory, as the book benches print them.
inline void PrintBridgeRounds(const BridgeRounds& rounds) {
  std::printf(
      "median of 5 rounds: open %.1f ms, read every item %.1f ms, setruby on every item "
      "%.1f ms, write back %.1f ms; total %.1f ms\n",
      rounds.open, rounds.read, rounds.set, rounds.write,
      rounds.open + rounds.read + rounds.set + rounds.write);
  for (const auto& [reason, count] : rounds.skipped) {
    std::printf("not set: %zu, the base %s\n", count, reason.c_str());
  }
  std::printf("peak memory of the process: %.1f MiB\n", PeakKib() / 1024.0);
}

// For the hostile packages (the attack programs' --open): opens the package at `path` through
// OpenPackageBridge, reads every item, sets a ruby over each kanji (replacing ruby already
// there) and writes it back, printing what it did, the time and the peak memory. 1 when the
// package is refused, as it should be for most of them.
inline int OpenAndSetRubyEverywhere(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
  };
  const auto start = Clock::now();
  int status = 0;
  try {
    const std::unique_ptr<PackageBridge> bridge = OpenPackageBridge(std::move(bytes));
    const int32_t count = bridge->getselectclass();
    size_t text = 0;
    for (int32_t item = 1; item <= count; ++item) text += bridge->getselectcontents(item).size();
    std::printf("opened: %d items, %zu bytes of text, %.2f s\n", count, text, seconds(start));
    const auto ruby = Clock::now();
    size_t rubies = 0;
    for (int32_t item = 1; item <= count; ++item) {
      const std::u32string text = ToU32(bridge->getselectcontents(item));
      RubySpans spans;
      for (size_t i = 0; i < text.size(); ++i) {
        if (IsKanjiLike(text[i])) spans.Add(i, i + 1, U"よみ", RubyKind::kMono);
      }
      rubies += spans.size();
      if (!spans.empty()) bridge->setruby(item, spans, true);
    }
    const size_t written = bridge->Package().size();
    std::printf("%zu rubies handed over (%zu not set), written back: %zu bytes, %.2f s\n", rubies,
                bridge->skipped().size(), written, seconds(ruby));
  } catch (const BridgeError& error) {
    std::printf("refused: %s\n", error.what());
    status = 1;
  }
  std::printf("%.2f s, peak memory %.1f MiB\n", seconds(start), PeakKib() / 1024.0);
  return status;
}

}  // namespace sorane
