// What the book-sized benchmarks share: everyday Japanese prose (the same sentences fill an IDML
// package's stories, a Word document's pages and an EPUB's chapters, so that their figures
// compare), the ruby the command would hand over for it, and the process's peak memory.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "bridge/bridge.h"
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
  const int32_t count = std::stoi(bridge.getselectclass());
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

}  // namespace sorane
