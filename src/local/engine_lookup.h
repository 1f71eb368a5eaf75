// The built-in engine as a reading source in the process: one item's lookup answered from the
// engine's words, with the same result the walk of its answer documents would give, and no
// document made or read.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fixed_readings.h"
#include "engine/furigana_engine.h"
#include "engine/review_notes.h"
#include "engine/sentence.h"
#include "lookup/furigana_lookup.h"
#include "reading/user_readings.h"

namespace sorane {

// The largest sentence the engine takes in the process, in bytes of UTF-8.
inline constexpr size_t kLocalMaxSentenceBytes = 1 << 20;

// The user's reading dictionary as the fixed readings of one request: each of its surfaces found
// in `sentence` (leftmost-longest), by character of the sentence.
std::vector<FixedReading> FixedReadingsOf(const UserReadings& readings, const Sentence& sentence);
// The same for the bytes of a sentence, as the engine reads them.
std::vector<FixedReading> FixedReadingsOf(const UserReadings& readings, std::string_view sentence);

// Looks items up with the engine. The user's words are fixed in the analysis (FixedReadingsOf),
// so that the words around them are cut in agreement, and the review, when asked for, is of
// that same analysis. With mono, each character's key is the piece its kanji has in the
// engine's words of the item itself (PerKanjiKeys over them), from the one analysis that also
// gives the words. A null engine, a text over kLocalMaxSentenceBytes and no memory left are
// error answers, as a service would give them. Safe to share between threads.
class EngineLookup : public FuriganaLookup {
 public:
  // `count_request` (may be empty) counts each request, as a service's would be counted.
  explicit EngineLookup(std::shared_ptr<const FuriganaEngine> engine, ReviewSettings review = {},
                        std::function<void()> count_request = {});

  LookupResult Lookup(const LookupRequest& request) override;

 private:
  std::shared_ptr<const FuriganaEngine> engine_;
  ReviewSettings review_;
  std::function<void()> count_request_;
};

}  // namespace sorane
