// The user's reading dictionary: readings a publisher or teacher fixes for their own words
// (names, place names, house readings, technical terms), one entry a line of a UTF-8 text file,
// and the rewrite that puts them into the walked answer of a reading service. Pure: the file
// is read elsewhere and handed in as text.
//
// File format, one entry a line:
//   surface<TAB>reading[<TAB>split]
// The reading is hiragana or katakana (stored as hiragana); the optional split gives one piece
// of the reading per character of the surface, joined with "+" (日本<TAB>にほん<TAB>に+ほん),
// and is what mono ruby puts over each character. Lines whose first non-blank character is
// "#" are comments; blank lines are ignored; a byte-order mark and CRLF line ends are
// accepted; spaces around a field are dropped. A bad line is skipped and reported; the rest
// still applies. When two lines give the same surface, the later one applies. A surface may
// not hold the ruby notation's marks ｜《》 or a line break: no document could take ruby over
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorane {

// File name of the dictionary in the preferences folder.
inline constexpr const char* kUserReadingsFileName = "sorane-readings.tsv";

// The longest line taken, in characters; no word needs more, and the reading's alignment with
// the surface's kana stays quick.
inline constexpr size_t kMaxUserReadingLine = 256;

// What makes a line of the dictionary unusable.
enum class UserReadingFault {
  kNotUtf8,            // the line is not UTF-8 text
  kTooLong,            // longer than kMaxUserReadingLine characters
  kNoTab,              // no tab between the surface and the reading
  kTooManyColumns,     // more than surface, reading and split
  kEmptySurface,       // nothing before the tab
  kNotationInSurface,  // the surface holds one of ｜《》 or a line break
  kNoKanji,            // the surface holds no kanji, so ruby never needs it
  kReadingNotKana,     // the reading is empty or holds something other than kana
  kSplitMismatch,      // the split is not one kana piece per character spelling the reading
  kKanaMismatch,  // the surface's own kana do not stand in the reading (取り扱い read とりあ)
};

// The fault as a short English phrase for messages on standard error.
const char* UserReadingFaultText(UserReadingFault fault);

// A skipped line: its number (from 1) and why.
struct UserReadingProblem {
  size_t line = 0;
  UserReadingFault fault = UserReadingFault::kNoTab;
  bool operator==(const UserReadingProblem&) const = default;
};

// The skipped lines of a dictionary: the first kNamed of them, each to be named, and how many
// there are in all, so that a file of millions of bad lines costs a few messages, not millions.
struct UserReadingProblems {
  static constexpr size_t kNamed = 20;
  // The first kNamed skipped lines, in line order.
  std::vector<UserReadingProblem> named;
  // Every skipped line.
  size_t count = 0;

  bool empty() const { return count == 0; }
  void Add(const UserReadingProblem& problem) {
    if (named.size() < kNamed) named.push_back(problem);
    ++count;
  }
};

// One (surface, reading) pair as the reading table takes it, UTF-32.
struct ReadingPair {
  std::u32string surface;
  std::u32string reading;
  bool operator==(const ReadingPair&) const = default;
};

// One entry of the dictionary.
struct UserReading {
  std::u32string surface;
  std::u32string reading;  // hiragana
  // One piece of the reading per character of the surface (hiragana), from the split column;
  // empty when the line has none.
  std::vector<std::u32string> pieces;
  // The entry as the reading table takes it without mono ruby: the whole word when its
  // surface is kanji only (or holds characters other than kanji and kana), else its kanji runs
  // and kana runs, each with its part of the reading (取り扱い: 取/と り/り 扱/あつか い/い).
  std::vector<ReadingPair> parts;
};

// A surface found in a text: the characters [begin, end) and the entry.
struct UserReadingMatch {
  size_t begin = 0;
  size_t end = 0;
  const UserReading* entry = nullptr;
};

class UserReadings {
 public:
  // Reads the text of a dictionary file; each bad line is skipped and, when `problems` is
  // given, added to it.
  static UserReadings Parse(std::string_view file_text, UserReadingProblems* problems = nullptr);

  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  const std::vector<UserReading>& entries() const { return entries_; }

  // The surfaces in `text`, leftmost-longest: from the start, the longest surface that begins
  // at the first position where any does, then on after its end. In text order, never
  // overlapping. Time linear in the text, whatever the surfaces. Pitfall: the entries point
  // into this dictionary, which must outlive them.
  std::vector<UserReadingMatch> Matches(std::u32string_view text) const;

 private:
  // A state of the matcher: an automaton (Aho-Corasick) over the surfaces written backwards.
  // Run from a text's end to its start, its state at a position is the longest piece of text
  // from there on that begins some surface backwards; `longest` is then the longest surface
  // that starts at that position, found through the failure links once, when it is built.
  struct State {
    uint32_t failure = 0;  // the state of the longest shorter piece
    int32_t entry = -1;    // the entry whose surface this state spells, or -1
    int32_t longest = -1;  // the entry of the longest surface that starts here, or -1
  };

  // The state after `state` on character `c`; kNoState when there is none.
  uint32_t Next(uint32_t state, char32_t c) const;
  // Builds the automaton over the entries' surfaces, once they are all read.
  void BuildMatcher();

  static constexpr uint32_t kNoState = UINT32_MAX;

  std::vector<UserReading> entries_;
  // State 0 is the start, the empty piece.
  std::vector<State> states_{State{}};
  // The moves of the automaton, by (state << 21 | character).
  std::unordered_map<uint64_t, uint32_t> moves_;
};

// Rewrites the (surface, reading) pairs of a walked answer, whose surfaces spell one text,
// with the dictionary: where a surface of the dictionary matches (leftmost-longest) and the
// match starts and ends on boundaries of the pairs, the pairs it covers become the user's
// word: its parts, or with `mono` and a split column, one pair per character with its piece.
// A match that cuts a pair leaves the pairs as the service read them. A match whose pairs all
// stand without a reading (the service left them bare at this grade) stays as it is, so that
// the user's word gets ruby under the grade rules like any other. Surfaces are unchanged.
std::vector<ReadingPair> ApplyUserReadings(const std::vector<ReadingPair>& pairs,
                                           const UserReadings& readings, bool mono);

// The commented header a new dictionary file starts with (UTF-8, lines ending in LF).
std::string UserReadingsFileHeader();

}  // namespace sorane
