#include "cli/first_ruby.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

// The items of a list in which each item is followed by ","; nothing when it is not one.
std::optional<std::vector<std::string>> ListItems(const std::string& list) {
  std::vector<std::string> items;
  if (list.empty()) return items;
  if (list.back() != ',') return std::nullopt;
  size_t from = 0;
  while (from < list.size()) {
    const size_t comma = list.find(',', from);
    items.push_back(list.substr(from, comma - from));
    from = comma + 1;
  }
  return items;
}

std::optional<size_t> Position(const std::string& text) {
  size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

std::string JoinList(const std::vector<std::string>& items, const std::vector<size_t>& kept) {
  std::string list;
  for (const size_t k : kept) list += items[k] + ",";
  return list;
}

std::u32string Key(std::u32string_view base, std::u32string_view reading) {
  std::u32string key(base);
  key += U'\0';
  key += reading;
  return key;
}

// One word of the hand-over: the characters [begin, end) of the item, from its list items.
struct Word {
  size_t begin = 0;
  size_t end = 0;
  bool per_character = false;
  std::u32string reading;
  std::vector<size_t> items;
};

}  // namespace

void FirstRubyBridge::CountExistingUpTo(int32_t item) {
  for (; counted_ < item; ++counted_) {
    const NotatedLine& line = document_.ItemRuby(counted_ + 1);
    for (const NotatedRuby& ruby : line.rubies) {
      seen_.insert(Key(std::u32string_view(line.text).substr(ruby.begin, ruby.end - ruby.begin),
                       ruby.reading));
    }
  }
}

void FirstRubyBridge::setruby(int32_t item, const std::string& start, const std::string& end,
                              const std::string& reading, const std::string& kind,
                              const std::string& overwrite) {
  const auto pass = [&] { next_.setruby(item, start, end, reading, kind, overwrite); };
  const auto starts = ListItems(start);
  const auto ends = ListItems(end);
  const auto readings = ListItems(reading);
  const auto kinds = ListItems(kind);
  if (!starts || !ends || !readings || !kinds || ends->size() != starts->size() ||
      readings->size() != starts->size() || kinds->size() != starts->size()) {
    return pass();
  }
  CountExistingUpTo(item - 1);
  const NotatedLine& line = document_.ItemRuby(item);
  const std::u32string_view text = line.text;

  std::vector<Word> words;
  for (size_t k = 0; k < starts->size(); ++k) {
    const std::optional<size_t> first = Position((*starts)[k]);
    const std::optional<size_t> last = Position((*ends)[k]);
    if (!first || !last || *first > *last || *last > text.size()) return pass();
    // An empty reading sets no ruby: it belongs to no word and is handed over as it is.
    if ((*readings)[k].empty()) continue;
    const bool per_character = (*kinds)[k] == "m";
    if (per_character && !words.empty() && words.back().per_character &&
        words.back().end == *first - 1) {
      words.back().end = *last;
    } else {
      words.push_back({*first - 1, *last, per_character, {}, {}});
    }
    words.back().reading += ToU32((*readings)[k]);
    words.back().items.push_back(k);
  }
  std::stable_sort(words.begin(), words.end(),
                   [](const Word& a, const Word& b) { return a.begin < b.begin; });

  // The item's own ruby counts in text order with the new words, unless a hand-over to this
  // item came before and counted it already.
  const std::vector<NotatedRuby> existing =
      item > counted_ ? line.rubies : std::vector<NotatedRuby>{};
  std::vector<bool> dropped(starts->size(), false);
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
    const bool over_existing = std::any_of(
        line.rubies.begin(), line.rubies.end(),
        [&](const NotatedRuby& ruby) { return ruby.begin < word.end && word.begin < ruby.end; });
    // Without overwrite the document keeps its own ruby there and drops the new one, which
    // then never appears.
    if (over_existing && overwrite != "1") continue;
    const bool fresh =
        seen_.insert(Key(text.substr(word.begin, word.end - word.begin), word.reading)).second;
    if (!fresh && !over_existing) {
      for (const size_t k : word.items) dropped[k] = true;
    }
  }
  count_existing_before(text.size() + 1);
  counted_ = std::max(counted_, item);

  std::vector<size_t> kept;
  for (size_t k = 0; k < starts->size(); ++k) {
    if (!dropped[k]) kept.push_back(k);
  }
  if (kept.size() == starts->size()) return pass();
  if (kept.empty()) return;
  next_.setruby(item, JoinList(*starts, kept), JoinList(*ends, kept), JoinList(*readings, kept),
                JoinList(*kinds, kept), overwrite);
}

}  // namespace sorane
