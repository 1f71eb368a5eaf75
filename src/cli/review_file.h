// The review file of sorane-ruby --review: one line per ruby whose reading deserves a second
// look, from the built-in engine's review notes of each item.
//   item<TAB>start<TAB>end<TAB>base<TAB>reading<TAB>why<TAB>alternatives
// Positions as in the ruby lists (characters of the item from 1, ends inclusive); why is
// "unknown", "variant", "ambiguous" or "homograph"; alternatives are comma-separated, a reading
// of the same base as it stands, one of other characters (beside a user's word that cuts across
// what the engine reads) as "base《reading》".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ruby_spans.h"
#include "reading/review_note.h"

namespace sorane {

// The review lines of item `item` (text `text`) for the rubies handed over for it: each ruby
// that a note overlaps, with the first reason among those notes (unknown before variant before
// ambiguous before homograph) and their alternatives that read otherwise than the ruby does; a
// ruby noted only as ambiguous or homograph whose alternatives all read as it does is left out,
// and so is a ruby that does not lie within the text.
std::string ReviewLines(int32_t item, std::u32string_view text, const RubySpans& rubies,
                        const std::vector<ReviewNote>& notes);

}  // namespace sorane
