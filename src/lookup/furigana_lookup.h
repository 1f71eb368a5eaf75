// The one lookup the ruby command makes for an item, and the one result it gets back: what
// every reading source answers, a remote service (service/) or the built-in engine in the
// process (local/).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/answer_walk.h"
#include "reading/grade.h"
#include "reading/review_note.h"
#include "reading/user_readings.h"

namespace sorane {

// What the command asks of a source for one item.
struct LookupRequest {
  std::string_view text;  // the item text, UTF-8
  Grade grade;
  // The per-kanji keys first, a request of their own, for the mono-ruby split.
  bool mono = false;
  // The user's reading dictionary; null for none. A source in the process fixes its words in
  // the analysis; a remote service is never sent them.
  const UserReadings* readings = nullptr;
  // The readings worth a second look too; only the built-in engine has them.
  bool review = false;
};

// A request of a lookup that did not answer kOK.
struct LookupFailure {
  bool per_kanji = false;  // the per-kanji request rather than the readings'
  RequestStatus status = RequestStatus::kError;
  std::string problem;  // why, one line for the user
  bool operator==(const LookupFailure&) const = default;
};

// Everything one lookup gives.
struct LookupResult {
  // The last request's status: the readings', or the per-kanji request's when that one ended
  // the lookup (kError or kForbidden: the readings are not asked for then).
  RequestStatus status = RequestStatus::kOK;
  // The item's words as (surface, reading) pairs in text order, a word's sub-words where it has
  // them, a word without a reading with its surface for one: their surfaces spell the item
  // text. With kUnfinished, as far as the answer could be read.
  std::vector<ReadingPair> words;
  // With mono, the per-kanji keys, in order, as the key table takes them (SetKanjiKeyAry).
  std::vector<ReadingPair> keys;
  // Each request that did not answer kOK, in the order they were made.
  std::vector<LookupFailure> failures;
  // With review, the readings worth a second look, by code point of the item text.
  std::vector<ReviewNote> review;
};

class FuriganaLookup {
 public:
  virtual ~FuriganaLookup() = default;

  // Looks one item up. Counts each request it makes (one; two with mono) before anything is
  // sent, whatever happens after. Throws nothing but std::bad_alloc and what a fault of the
  // program throws, which RunRubyAction reports. Safe to call from one thread at a time.
  virtual LookupResult Lookup(const LookupRequest& request) = 0;
};

}  // namespace sorane
