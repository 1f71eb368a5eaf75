// The four ruby instruction lists handed to the host application for one selection item.
#pragma once

#include <string>

#include "reading/reading_table.h"

namespace sorane {

// Each list is UTF-8, every item followed by ","; the k-th items of the four lists describe
// one ruby. Positions count characters of the item text from 1; ends are inclusive.
struct RubyLists {
  std::string start;    // "1,3,"
  std::string end;      // "2,3,"
  std::string reading;  // "とうきょう,た,"
  std::string kind;     // "g,m," (group or per-character ruby)
};

// Turns the reading table into ruby lists. Katakana entries (with `kana`) and letter entries
// (with `alpha`) get one ruby per character (a half-width katakana and its sound mark, ﾊﾟ, get
// one group ruby over both, and a bare sound mark none); other entries whose reading differs from
// the surface get one ruby over the surface, per-character when it is one character long and `mono`
// is on. Positions rest on the surfaces spelling the item text from its start.
RubyLists BuildRubyLists(const ReadingTable& table, bool kana, bool alpha, bool mono);

}  // namespace sorane
