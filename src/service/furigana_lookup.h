// The two lookups of the reading service as the ruby command uses them.
#pragma once

#include <string>

#include "reading/grade.h"
#include "reading/user_readings.h"

namespace sorane {

// Request statuses.
inline constexpr const char* kStatusOK = "OK";
inline constexpr const char* kStatusError = "error";
inline constexpr const char* kStatusForbidden = "Forbidden";

class FuriganaLookup {
 public:
  virtual ~FuriganaLookup() = default;

  // Looks up `text` (UTF-8) at `grade` and refills the reading table; with
  // `mono`, words are split by the key table where the readings allow (SetKanjiAry). The
  // user's words in `readings` (null for none) take the user's readings where the answer's
  // words allow (ApplyUserReadings).
  // Returns "OK", "error", "Forbidden" or "" (the answer could not be walked to its end).
  // Counts one request whatever happens. Throws nothing but what no status can stand for (no
  // memory left, a fault of the program), which RunRubyAction reports.
  virtual std::string DownRuby(const std::string& text, Grade grade, bool mono,
                               const UserReadings* readings) = 0;

  // Looks up the single kanji of `text` and refills the key table; statuses as DownRuby.
  // `readings` are the user's words DownRuby will take for the same text next: a source in the
  // process reads the text with them once for both lookups; a service is never sent them.
  virtual std::string DownRubyMonoKey(const std::string& text, Grade grade,
                                      const UserReadings* readings) = 0;

  // Why the last lookup did not answer "OK", one line for the user ("no answer", "error
  // answer: …"); empty after "OK", and from a lookup that cannot tell.
  virtual std::string last_problem() const { return {}; }
};

}  // namespace sorane
