#include "cli/first_ruby.h"

#include <algorithm>
#include <vector>

#include "bridge/ruby_hand_over.h"
#include "reading/text.h"

namespace sorane {
namespace {

std::u32string Key(std::u32string_view base, std::u32string_view reading) {
  std::u32string key(base);
  key += U'\0';
  key += reading;
  return key;
}

// One word of the hand-over: the characters [begin, end) of the item, from its rubies.
struct Word {
  size_t begin = 0;
  size_t end = 0;
  bool per_character = false;
  std::u32string reading;
  std::vector<size_t> rubies;
};

}  // namespace

void FirstRubyBridge::CountExistingUpTo(int32_t item) {
  for (; counted_ < item; ++counted_) {
    const NotatedLine line = document_.ItemRuby(counted_ + 1);
    for (const NotatedRuby& ruby : line.rubies) {
      seen_.insert(Key(std::u32string_view(line.text).substr(ruby.begin, ruby.end - ruby.begin),
                       ruby.reading));
    }
  }
}

void FirstRubyBridge::setruby(int32_t item, const RubySpans& spans, bool overwrite) {
  const auto pass = [&] {
    handed_over_ = spans;
    next_.setruby(item, spans, overwrite);
  };
  CountExistingUpTo(item - 1);
  const NotatedLine line = document_.ItemRuby(item);
  const std::u32string_view text = line.text;
  std::vector<NewRuby> rubies;
  try {
    rubies = CheckRubySpans(item, text.size(), spans);
  } catch (const BridgeError&) {
    return pass();  // the document refuses it, saying why
  }

  std::vector<Word> words;
  for (size_t k = 0; k < rubies.size(); ++k) {
    const NewRuby& ruby = rubies[k];
    // An empty reading sets no ruby: it belongs to no word and is handed over as it is.
    if (ruby.reading.empty()) continue;
    const bool per_character = spans.kind(k) == RubyKind::kMono;
    if (per_character && !words.empty() && words.back().per_character &&
        words.back().end == ruby.begin) {
      words.back().end = ruby.end;
    } else {
      words.push_back({ruby.begin, ruby.end, per_character, {}, {}});
    }
    words.back().reading += ruby.reading;
    words.back().rubies.push_back(k);
  }
  std::stable_sort(words.begin(), words.end(),
                   [](const Word& a, const Word& b) { return a.begin < b.begin; });

  // The item's own ruby counts in text order with the new words, unless a hand-over to this
  // item came before and counted it already.
  const std::vector<NotatedRuby> existing =
      item > counted_ ? line.rubies : std::vector<NotatedRuby>{};
  std::vector<bool> dropped(rubies.size(), false);
  size_t next_existing = 0;
  auto count_existing_before = [&](size_t position) {
    for (; next_existing < existing.size() && existing[next_existing].begin < position;
         ++next_existing) {
      const NotatedRuby& ruby = existing[next_existing];
      seen_.insert(Key(text.substr(ruby.begin, ruby.end - ruby.begin), ruby.reading));
    }
  };
  for (const Word& word : words) {
    count_existing_before(word.begin + 1);
    const bool over_existing =
        std::any_of(line.rubies.begin(), line.rubies.end(), [&](const NotatedRuby& ruby) {
          return Overlaps(ruby.begin, ruby.end, word.begin, word.end);
        });
    // Without overwrite the document keeps its own ruby there and drops the new one, which
    // then never appears.
    if (over_existing && !overwrite) continue;
    const bool fresh =
        seen_.insert(Key(text.substr(word.begin, word.end - word.begin), word.reading)).second;
    if (!fresh && !over_existing) {
      for (const size_t k : word.rubies) dropped[k] = true;
    }
  }
  count_existing_before(text.size() + 1);
  counted_ = std::max(counted_, item);

  if (std::none_of(dropped.begin(), dropped.end(), [](bool d) { return d; })) return pass();
  handed_over_.clear();
  for (size_t k = 0; k < spans.size(); ++k) {
    if (!dropped[k])
      handed_over_.Add(spans.begin(k), spans.end(k), spans.reading(k), spans.kind(k));
  }
  if (handed_over_.empty()) return;
  next_.setruby(item, handed_over_, overwrite);
}

}  // namespace sorane
