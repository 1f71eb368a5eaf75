/*
 * Parses dictionary lines into entries, finds their surfaces in a text and puts the matched words
 * into a list of surface and reading pairs. Each accepted line is stored once per surface, and a
 * second pass records which surface lengths exist for each first character, so that matching tries
 * only those. Applying the dictionary joins the pairs' surfaces into one text, matches over that,
 * and maps each match back to pair boundaries before replacing anything.
 */
#include "reading/user_readings.h"

#include <algorithm>
#include <optional>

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

// A line of spaces and tabs only, or one whose first other character is "#".
bool IsBlankOrComment(std::string_view line) {
  // ToU32 repairs bad bytes instead of failing, so this can run before the UTF-8 check. A comment
  // with malformed bytes is therefore skipped without being reported.
  for (const char32_t c : ToU32(line)) {
    if (!IsBlank(c) && c != U'\t') return c == U'#';
  }
  return true;
}

// Reports the first rule the line breaks, so the order of the tests decides which fault is named.
// On a fault `entry` may be partly filled and must be dropped, as Parse does.
std::optional<UserReadingFault> ParseLine(std::string_view bytes, UserReading& entry) {
  // Must come before ToU32WellFormed, which does not check its input.
  if (!IsWellFormedUtf8(bytes)) return UserReadingFault::kNotUtf8;
  const std::u32string line = ToU32WellFormed(bytes);
  // Counts characters of the whole line, tabs and split included, and comes before the alignment
  // so that the aligner only ever sees short input.
  if (line.size() > kMaxUserReadingLine) return UserReadingFault::kTooLong;
  const std::vector<std::u32string_view> fields = Split(line, U'\t');
  if (fields.size() < 2) return UserReadingFault::kNoTab;
  if (fields.size() > 3) return UserReadingFault::kTooManyColumns;
  const std::u32string_view surface = Trim(fields[0]);
  if (surface.empty()) return UserReadingFault::kEmptySurface;
  if (std::none_of(surface.begin(), surface.end(), IsKanjiLike)) return UserReadingFault::kNoKanji;
  const std::optional<std::u32string> reading = KanaReading(Trim(fields[1]));
  if (!reading) return UserReadingFault::kReadingNotKana;
  // Copies the text out, since `surface` is a view into `line`, which ends with this call.
  entry.surface = surface;
  entry.reading = *reading;
  entry.pieces.clear();
  // A third column that is empty or blank counts as no split.
  const std::u32string_view split = fields.size() == 3 ? Trim(fields[2]) : std::u32string_view();
  if (!split.empty()) {
    std::u32string joined;
    for (const std::u32string_view field : Split(split, U'+')) {
      const std::optional<std::u32string> piece = KanaReading(Trim(field));
      if (!piece) return UserReadingFault::kSplitMismatch;
      joined += *piece;
      entry.pieces.push_back(*piece);
    }
    // Both tests are needed. にほん+じん for 日本人 spells the reading but has two pieces for three
    // characters; に+っぽん for 日本 has two pieces but spells にっぽん, not にほん.
    if (entry.pieces.size() != surface.size() || joined != entry.reading) {
      return UserReadingFault::kSplitMismatch;
    }
  }
  // Parts picks pieces by character position, so it may run only after the count has been checked.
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
      // The number repeats kMaxUserReadingLine; change the two together.
      return "the line is longer than 256 characters";
    case UserReadingFault::kNoTab:
      return "no tab between the surface and the reading";
    case UserReadingFault::kTooManyColumns:
      return "more than three columns (surface, reading, split)";
    case UserReadingFault::kEmptySurface:
      return "the surface is empty";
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

UserReadings UserReadings::Parse(std::string_view file_text,
                                 std::vector<UserReadingProblem>* problems) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // substr stops at the end of the text, so a file shorter than the mark simply compares unequal.
  if (file_text.substr(0, kBom.size()) == kBom) file_text.remove_prefix(kBom.size());

  UserReadings out;
  size_t number = 0;
  size_t from = 0;
  while (from < file_text.size()) {
    const size_t newline = file_text.find('\n', from);
    std::string_view line = file_text.substr(
        from, newline == std::string_view::npos ? std::string_view::npos : newline - from);
    // After a final line end this reaches the size and the loop stops, so no extra empty line is
    // counted.
    from = newline == std::string_view::npos ? file_text.size() : newline + 1;
    // Counted before any line is skipped, so that reported numbers agree with the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsBlankOrComment(line)) continue;

    UserReading entry;
    if (const std::optional<UserReadingFault> fault = ParseLine(line, entry)) {
      if (problems) problems->push_back({number, *fault});
      continue;
    }
    // The key is a copy of the surface, made before `entry` is moved from below. A surface seen
    // before keeps its index, and the later line overwrites that slot, so the entry keeps its
    // first position in the list.
    const auto [it, added] = out.index_.emplace(entry.surface, out.entries_.size());
    if (added) {
      out.entries_.push_back(std::move(entry));
    } else {
      out.entries_[it->second] = std::move(entry);
    }
  }

  for (size_t i = 0; i < out.entries_.size(); ++i) {
    const std::u32string& surface = out.entries_[i].surface;
    // front() is valid because ParseLine refuses an empty surface.
    out.lengths_[surface.front()].push_back(surface.size());
  }
  for (auto& [first, lengths] : out.lengths_) {
    // Sorting has to come first, as unique drops only neighbouring duplicates: 2, 3, 2 becomes 3,
    // 2, 2 and then 3, 2. Matches relies on the descending order.
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  }
  return out;
}

std::vector<UserReadingMatch> UserReadings::Matches(std::u32string_view text) const {
  std::vector<UserReadingMatch> matches;
  if (entries_.empty()) return matches;
  size_t at = 0;
  while (at < text.size()) {
    const auto lengths = lengths_.find(text[at]);
    const UserReading* best = nullptr;
    if (lengths != lengths_.end()) {
      // The first hit is the longest. A listed length only says that some surface with this first
      // character has it, so the lookup decides: with 日本 and 日本語 known, 日本人 misses at 3 and hits
      // at 2.
      for (const size_t length : lengths->second) {
        // `at` is below the size, so the subtraction cannot wrap. Without this test substr would
        // shorten the piece and look up fewer characters than `length`.
        if (length > text.size() - at) continue;
        const auto found = index_.find(text.substr(at, length));
        if (found != index_.end()) {
          best = &entries_[found->second];
          break;
        }
      }
    }
    if (!best) {
      ++at;
      continue;
    }
    matches.push_back({at, at + best->surface.size(), best});
    // No surface is empty, so this always moves forward.
    at += best->surface.size();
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
