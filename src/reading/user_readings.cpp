#include "reading/user_readings.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "reading/kana.h"
#include "reading/okurigana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// The characters of a kana run of a surface. "・" is not one: it takes no part of a reading,
// so a surface that holds it stays one word.
bool IsKanaChar(char32_t c) { return IsKanaRunChar(c) && c != U'・'; }

// A reading made of kana only, as hiragana; nothing for an empty one or one with other text.
std::optional<std::u32string> KanaReading(std::u32string_view text) {
  // Converting first lets one hiragana test serve both scripts: ニホン is checked and stored as にほん.
  std::u32string reading = ToHiragana(text);
  const bool kana = std::all_of(reading.begin(), reading.end(), [](char32_t c) {
    // ヷ..ヺ have no hiragana and stay as they are.
    return IsHiragana(c) || c == U'ー' || (c >= U'ヷ' && c <= U'ヺ');
  });
  // all_of holds for an empty string, so emptiness needs its own test.
  if (reading.empty() || !kana) return std::nullopt;
  return reading;
}

// The tab is left out because it separates the columns; trimming must not treat it as padding.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\u3000'; }

// What no document can take ruby over: the notation's marks ｜《》 (a base holding one would
// not read back), and line breaks, which end a line or paragraph.
bool IsNotationOrBreak(char32_t c) {
  switch (c) {
    case U'｜':
    case U'《':
    case U'》':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U'\u0085':
    case U'\u2028':
    case U'\u2029':
      return true;
    default:
      return false;
  }
}

std::u32string_view Trim(std::u32string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The fields are views into `text`, which must outlive them. Empty fields are kept, so n
// separators give n + 1 fields and an empty text gives one empty field. にほん+ thus yields a second,
// empty piece, which ParseLine refuses.
std::vector<std::u32string_view> Split(std::u32string_view text, char32_t separator) {
  std::vector<std::u32string_view> fields;
  size_t from = 0;
  while (true) {
    const size_t at = text.find(separator, from);
    fields.push_back(text.substr(from, at == std::u32string_view::npos ? at : at - from));
    if (at == std::u32string_view::npos) return fields;
    from = at + 1;
  }
}

// Runs of a surface: maximal stretches of kanji, or of kana.
struct Run {
  std::u32string_view text;
  bool kana;
};

// The runs are views into `surface`, in order and covering it without gaps: 取り扱い gives 取, り, 扱 and
// い.
std::vector<Run> Runs(std::u32string_view surface) {
  std::vector<Run> runs;
  size_t from = 0;
  for (size_t i = 1; i <= surface.size(); ++i) {
    // `i` goes one past the last character so that the end closes the last run. The size test must
    // come first, because surface[i] does not exist there.
    if (i == surface.size() || IsKanaChar(surface[i]) != IsKanaChar(surface[from])) {
      runs.push_back({surface.substr(from, i - from), IsKanaChar(surface[from])});
      from = i;
    }
  }
  return runs;
}

// The parts of an entry without mono ruby (see UserReading::parts); nothing when the surface
// mixes kanji and kana and the reading cannot be aligned with it.
std::optional<std::vector<ReadingPair>> Parts(const UserReading& entry) {
  const std::u32string& surface = entry.surface;
  const bool other = std::any_of(surface.begin(), surface.end(),
                                 [](char32_t c) { return !IsKanjiLike(c) && !IsKanaChar(c); });
  const std::vector<Run> runs = Runs(surface);
  // With a single run there is no inner boundary to align, and with other characters none is
  // sought, so the whole word keeps the whole reading. This holds even when the line has a split;
  // the pieces then serve mono ruby only.
  if (other || runs.size() == 1) return std::vector<ReadingPair>{{surface, entry.reading}};
  if (entry.pieces.empty()) {
    // A reading that cannot be aligned ends as kKanaMismatch in ParseLine.
    std::optional<std::vector<ReadingPart>> aligned = AlignOkurigana(surface, entry.reading);
    if (!aligned) return std::nullopt;
    std::vector<ReadingPair> parts;
    for (ReadingPart& part : *aligned)
      parts.push_back({std::move(part.surface), std::move(part.reading)});
    return parts;
  }
  // The split says where each character's reading lies: a run takes its characters' pieces.
  std::vector<ReadingPair> parts;
  // Runs on across the runs and is never reset. ParseLine has already required one piece per
  // character, and the runs cover the surface exactly once, so it stays within `pieces`. For
  // と+り+あつか+い the run 扱 takes pieces[2], あつか.
  size_t character = 0;
  for (const Run& run : runs) {
    ReadingPair part{std::u32string(run.text), {}};
    for (size_t i = 0; i < run.text.size(); ++i) part.reading += entry.pieces[character++];
    parts.push_back(std::move(part));
  }
  return parts;
}

// A line of spaces and tabs only, or one whose first other character is "#". Read on the
// bytes, as it is asked of every line.
bool IsBlankOrComment(std::string_view line) {
  constexpr std::string_view kIdeographicSpace = "\u3000";
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ' || line[at] == '\t') {
      ++at;
    } else if (line.substr(at, kIdeographicSpace.size()) == kIdeographicSpace) {
      at += kIdeographicSpace.size();
    } else {
      return line[at] == '#';
    }
  }
  return true;
}

std::optional<UserReadingFault> ParseLine(std::string_view bytes, UserReading& entry) {
  if (!IsWellFormedUtf8(bytes)) return UserReadingFault::kNotUtf8;
  const std::u32string line = ToU32WellFormed(bytes);
  if (line.size() > kMaxUserReadingLine) return UserReadingFault::kTooLong;
  const std::vector<std::u32string_view> fields = Split(line, U'\t');
  if (fields.size() < 2) return UserReadingFault::kNoTab;
  if (fields.size() > 3) return UserReadingFault::kTooManyColumns;
  const std::u32string_view surface = Trim(fields[0]);
  if (surface.empty()) return UserReadingFault::kEmptySurface;
  if (std::any_of(surface.begin(), surface.end(), IsNotationOrBreak)) {
    return UserReadingFault::kNotationInSurface;
  }
  if (std::none_of(surface.begin(), surface.end(), IsKanjiLike)) return UserReadingFault::kNoKanji;
  const std::optional<std::u32string> reading = KanaReading(Trim(fields[1]));
  if (!reading) return UserReadingFault::kReadingNotKana;
  entry.surface = surface;
  entry.reading = *reading;
  entry.pieces.clear();
  const std::u32string_view split = fields.size() == 3 ? Trim(fields[2]) : std::u32string_view();
  if (!split.empty()) {
    std::u32string joined;
    for (const std::u32string_view field : Split(split, U'+')) {
      const std::optional<std::u32string> piece = KanaReading(Trim(field));
      if (!piece) return UserReadingFault::kSplitMismatch;
      joined += *piece;
      entry.pieces.push_back(*piece);
    }
    if (entry.pieces.size() != surface.size() || joined != entry.reading) {
      return UserReadingFault::kSplitMismatch;
    }
  }
  std::optional<std::vector<ReadingPair>> parts = Parts(entry);
  if (!parts) return UserReadingFault::kKanaMismatch;
  entry.parts = std::move(*parts);
  return std::nullopt;
}

// The pairs that stand for `entry` in the reading table.
void AppendUserWord(const UserReading& entry, bool mono, std::vector<ReadingPair>& out) {
  // Pieces, when present, match the surface in number, so one index serves both. Without a split,
  // mono falls back to the same parts as ordinary ruby.
  if (mono && !entry.pieces.empty()) {
    for (size_t i = 0; i < entry.surface.size(); ++i) {
      out.push_back({std::u32string(1, entry.surface[i]), entry.pieces[i]});
    }
    return;
  }
  out.insert(out.end(), entry.parts.begin(), entry.parts.end());
}

}  // namespace

const char* UserReadingFaultText(UserReadingFault fault) {
  switch (fault) {
    case UserReadingFault::kNotUtf8:
      return "the line is not UTF-8 text";
    case UserReadingFault::kTooLong:
      return "the line is longer than 256 characters";
    case UserReadingFault::kNoTab:
      return "no tab between the surface and the reading";
    case UserReadingFault::kTooManyColumns:
      return "more than three columns (surface, reading, split)";
    case UserReadingFault::kEmptySurface:
      return "the surface is empty";
    case UserReadingFault::kNotationInSurface:
      return "the surface holds one of ｜《》 or a line break";
    case UserReadingFault::kNoKanji:
      return "the surface has no kanji";
    case UserReadingFault::kReadingNotKana:
      return "the reading is not hiragana or katakana";
    case UserReadingFault::kSplitMismatch:
      return "the split does not spell the reading with one piece per character";
    case UserReadingFault::kKanaMismatch:
      return "the reading does not fit the kana of the surface";
  }
  return "bad line";
}

UserReadings UserReadings::Parse(std::string_view file_text, UserReadingProblems* problems) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (file_text.substr(0, kBom.size()) == kBom) file_text.remove_prefix(kBom.size());

  UserReadings out;
  std::unordered_map<std::u32string, size_t> index;  // entry by surface
  size_t number = 0;
  size_t from = 0;
  while (from < file_text.size()) {
    const size_t newline = file_text.find('\n', from);
    std::string_view line = file_text.substr(
        from, newline == std::string_view::npos ? std::string_view::npos : newline - from);
    from = newline == std::string_view::npos ? file_text.size() : newline + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsBlankOrComment(line)) continue;

    UserReading entry;
    if (const std::optional<UserReadingFault> fault = ParseLine(line, entry)) {
      if (problems) problems->Add({number, *fault});
      continue;
    }
    const auto [it, added] = index.emplace(entry.surface, out.entries_.size());
    if (added) {
      out.entries_.push_back(std::move(entry));
    } else {
      out.entries_[it->second] = std::move(entry);
    }
  }
  out.BuildMatcher();
  return out;
}

uint32_t UserReadings::Next(uint32_t state, char32_t c) const {
  if (c > 0x10FFFF) return kNoState;  // no surface holds it, and it would not fit the key
  const auto move = moves_.find(uint64_t{state} << 21 | c);
  return move == moves_.end() ? kNoState : move->second;
}

void UserReadings::BuildMatcher() {
  // The trie of the surfaces written backwards, with each state's parent, the character that
  // leads to it and its depth, which the failure links are made from.
  size_t characters = 0;
  for (const UserReading& entry : entries_) characters += entry.surface.size();
  states_.reserve(characters + 1);
  moves_.reserve(characters);
  std::vector<uint32_t> parent{0};
  std::vector<char32_t> via{0};
  std::vector<uint32_t> depth{0};
  parent.reserve(characters + 1);
  via.reserve(characters + 1);
  depth.reserve(characters + 1);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const std::u32string& surface = entries_[i].surface;
    uint32_t state = 0;
    for (auto c = surface.rbegin(); c != surface.rend(); ++c) {
      uint32_t next = Next(state, *c);
      if (next == kNoState) {
        next = static_cast<uint32_t>(states_.size());
        states_.push_back(State{});
        parent.push_back(state);
        via.push_back(*c);
        depth.push_back(depth[state] + 1);
        moves_.emplace(uint64_t{state} << 21 | *c, next);
      }
      state = next;
    }
    states_[state].entry = static_cast<int32_t>(i);
  }

  // States by depth (a counting sort: surfaces are short): a state's failure is shallower than
  // itself, so it is linked before.
  std::vector<uint32_t> first_of_depth(*std::max_element(depth.begin(), depth.end()) + 2, 0);
  for (uint32_t s = 1; s < states_.size(); ++s) ++first_of_depth[depth[s] + 1];
  for (size_t d = 1; d < first_of_depth.size(); ++d) first_of_depth[d] += first_of_depth[d - 1];
  std::vector<uint32_t> order(states_.size() - 1);
  for (uint32_t s = 1; s < states_.size(); ++s) order[first_of_depth[depth[s]]++] = s;
  for (const uint32_t s : order) {
    State& state = states_[s];
    if (parent[s] != 0) {
      // The longest shorter piece that the automaton knows: from the parent's failure on,
      // the first state that moves on this state's character.
      uint32_t shorter = states_[parent[s]].failure;
      for (;;) {
        const uint32_t next = Next(shorter, via[s]);
        if (next != kNoState) {
          state.failure = next;
          break;
        }
        if (shorter == 0) break;
        shorter = states_[shorter].failure;
      }
    }
    state.longest = state.entry >= 0 ? state.entry : states_[state.failure].longest;
  }
}

std::vector<UserReadingMatch> UserReadings::Matches(std::u32string_view text) const {
  std::vector<UserReadingMatch> matches;
  if (entries_.empty()) return matches;
  // One pass from the end: the longest surface that starts at each position.
  std::vector<int32_t> longest(text.size(), -1);
  uint32_t state = 0;
  for (size_t at = text.size(); at-- > 0;) {
    for (;;) {
      const uint32_t next = Next(state, text[at]);
      if (next != kNoState) {
        state = next;
        break;
      }
      if (state == 0) break;
      state = states_[state].failure;
    }
    longest[at] = states_[state].longest;
  }
  // Then from the start, the longest at the first position where any starts, and on after it.
  for (size_t at = 0; at < text.size();) {
    if (longest[at] < 0) {
      ++at;
      continue;
    }
    const UserReading& entry = entries_[static_cast<size_t>(longest[at])];
    matches.push_back({at, at + entry.surface.size(), &entry});
    at += entry.surface.size();
  }
  return matches;
}

std::vector<ReadingPair> ApplyUserReadings(const std::vector<ReadingPair>& pairs,
                                           const UserReadings& readings, bool mono) {
  if (readings.empty()) return pairs;
  std::u32string text;
  std::vector<size_t> starts;  // where each pair begins in `text`, then where the last ends
  for (const ReadingPair& pair : pairs) {
    starts.push_back(text.size());
    text += pair.surface;
  }
  // With this extra element pair i covers starts[i] to starts[i + 1], and a match ending at the
  // end of the text finds its boundary too. The surfaces 葉, 蔵, は give 0, 1, 2, 3.
  starts.push_back(text.size());

  std::vector<ReadingPair> out;
  out.reserve(pairs.size());
  size_t next = 0;  // the first pair not yet copied
  for (const UserReadingMatch& match : readings.Matches(text)) {
    // Pairs may be empty, so a position can start several of them: the match takes the
    // first pair that starts at its beginning and ends after the last that ends at its end.
    const auto first = std::lower_bound(starts.begin() + next, starts.end(), match.begin);
    // Skipping leaves `next` alone, so the pairs under a refused match are copied later as they
    // were.
    if (first == starts.end() || *first != match.begin) continue;
    const auto last = std::upper_bound(first, starts.end(), match.end);
    // last - 1 is the last boundary not after the match's end. With starts 0, 1, 2, 3 and a match
    // 0-2 it is 2, so pairs 0 and 1 are replaced. For 日本人 as one pair the starts are 0, 3; the
    // boundary found is 0, not 2, and the match is refused.
    if (*(last - 1) != match.end) continue;
    const size_t from = first - starts.begin();
    const size_t to = (last - 1) - starts.begin();
    const bool read = std::any_of(pairs.begin() + from, pairs.begin() + to,
                                  [](const ReadingPair& p) { return p.reading != p.surface; });
    // A reading equal to its surface means no ruby. One covered pair with a real reading is enough
    // for the entry to apply.
    if (!read) continue;
    // Copies what lies between the last replaced word and this one, before the user's word is
    // added.
    out.insert(out.end(), pairs.begin() + next, pairs.begin() + from);
    AppendUserWord(*match.entry, mono, out);
    next = to;
  }
  out.insert(out.end(), pairs.begin() + next, pairs.end());
  return out;
}

// Each line starts with "#", so a new file parses to no entries. The examples hold real tabs, so
// they become valid lines once the leading mark is removed.
std::string UserReadingsFileHeader() {
  return "# sorane の読みの辞書（UTF-8）\n"
         "# 1行に1語：表記<タブ>読み[<タブ>漢字ごとの読みを「+」で区切ったもの]\n"
         "# 読みはひらがなかカタカナ。3列目はモノルビのときに使います。\n"
         "# 「#」で始まる行と空行は読み飛ばします。例（行頭の「# 」を消すと使えます）：\n"
         "# 葉蔵\tようぞう\n"
         "# 日本\tにほん\tに+ほん\n";
}

}  // namespace sorane
