// The four ruby instruction lists handed to the host application for one selection item.
#pragma once

#include <string>

#include "bridge/ruby_spans.h"
#include "reading/reading_table.h"

namespace sorane {

// Turns the reading table into the ruby of one hand-over, in list order (FormatRubyLists gives
// the host application's four lists of it: "1,3," "2,3," "とうきょう,た," "g,m,"). Katakana entries
// (with `kana`) and letter entries, ASCII or full-width (with `alpha`), get one ruby per character
// (a half-width katakana and its sound mark, ﾊﾟ, get one group ruby over both, and a bare sound
// mark none; a letter takes its katakana name); other entries whose reading differs from the
// surface get one ruby over the surface, per-character when it is one character long and `mono`
// is on, but for an entry of long-vowel marks alone (ー, ｰ), which gets none. Positions rest on
// the surfaces spelling the item text from its start.
RubySpans BuildRubyLists(const ReadingTable& table, bool kana, bool alpha, bool mono);

}  // namespace sorane
