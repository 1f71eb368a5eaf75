// The review file of sorane-ruby --review: one line per ruby whose reading deserves a second
// look, from the built-in engine's review notes of each item.
//   item<TAB>start<TAB>end<TAB>base<TAB>reading<TAB>why<TAB>alternatives
// Positions as in the ruby lists (characters of the item from 1, ends inclusive); why is
// "unknown", "variant" or "ambiguous"; alternatives are comma-separated, a reading of the same
// base as it stands, one of other characters (where another analysis cuts the words otherwise)
// as "base《reading》".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "engine/review_notes.h"

namespace sorane {

// The review lines of item `item` (text `text`) for the ruby lists handed to setruby (`start`,
// `end`, `reading` as there): each ruby that a note overlaps, with the first reason among those
// notes (unknown before variant before ambiguous) and their alternatives that read otherwise
// than the ruby does; a ruby noted only as ambiguous whose alternatives all read as it does is
// left out. Lists that do not line up give no lines.
std::string ReviewLines(int32_t item, std::u32string_view text, std::string_view start,
                        std::string_view end, std::string_view reading,
                        const std::vector<ReviewNote>& notes);

// A bridge in front of the document that writes down the review lines of each item as its ruby
// is handed over, with the notes `notes` gives for that item's text (UTF-8, as the bridge gave
// it). Everything is passed on to `inner` unchanged. Each hand-over must follow the reading of
// its item's text, one item at a time.
class ReviewingBridge : public Bridge {
 public:
  using Notes = std::function<std::vector<ReviewNote>(const std::string& text)>;
  ReviewingBridge(Bridge& inner, Notes notes) : inner_(inner), notes_(std::move(notes)) {}

  std::string frontAppli() override { return inner_.frontAppli(); }
  std::string getselectclass() override { return inner_.getselectclass(); }
  std::string getselectcontents(int32_t item) override;
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  bool Activate() override { return inner_.Activate(); }

  // The review lines so far, in the order the items were handed over.
  const std::string& lines() const { return lines_; }

 private:
  Bridge& inner_;
  Notes notes_;
  int32_t item_ = 0;  // the item whose text was read last
  std::string text_;
  std::string lines_;
};

}  // namespace sorane
