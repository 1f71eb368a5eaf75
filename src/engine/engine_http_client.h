// The service value "local": the reading service's form handed to the built-in engine in the
// process instead of over the network.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fixed_readings.h"
#include "engine/furigana_engine.h"
#include "protocol/furigana_v1.h"
#include "reading/user_readings.h"
#include "service/direct_answers.h"
#include "service/http_client.h"

namespace sorane {

// The largest sentence the engine takes in the process, in bytes of UTF-8.
inline constexpr size_t kLocalMaxSentenceBytes = 1 << 20;

// The user's reading dictionary as the fixed readings of one request: each of its surfaces found
// in `sentence` (leftmost-longest), by character of the sentence.
std::vector<FixedReading> FixedReadingsOf(const UserReadings& readings, const Sentence& sentence);
// The same for the bytes of a sentence, as the engine reads them.
std::vector<FixedReading> FixedReadingsOf(const UserReadings& readings, std::string_view sentence);

// The readings of `sentence` worth a second look (FuriganaEngine::Review), which the protocol
// has no place for, without those about the user's words in `readings` (null for none): the
// user settled them.
std::vector<ReviewNote> ReviewNotesOf(const FuriganaEngine& engine, std::string_view sentence,
                                      const ReviewSettings& settings, const UserReadings* readings);

class EngineHttpClient : public HttpClient {
 public:
  // `engine` answers every request; a null engine answers each with an error answer that
  // carries `open_error` (why the engine could not be opened).
  explicit EngineHttpClient(std::shared_ptr<const FuriganaEngine> engine,
                            std::string open_error = {});

  // Ignores `url` and `idle_timeout`; returns the engine's answer for the form's sentence and
  // grade, or an error answer (<Error><Message>…</Message></Error>) for a bad form.
  std::string PostForm(const std::string& url, const FormFields& fields,
                       std::chrono::milliseconds idle_timeout) override;

  // PostForm with the dictionary's words fixed in the analysis (FixedReadingsOf), so that the
  // words around them are cut in agreement.
  std::string PostFormWithReadings(const std::string& url, const FormFields& fields,
                                   std::chrono::milliseconds idle_timeout,
                                   const UserReadings& readings) override;

 private:
  std::string Answer(const FormFields& fields, const UserReadings* readings);

  std::shared_ptr<const FuriganaEngine> engine_;
  std::string open_error_;
};

// The same engine for a client in the same process: its words handed over as the pairs the walk
// of its answer document would give, with the same statuses (a null engine, a sentence over
// kLocalMaxSentenceBytes or no memory left: "error"), and no document made or read. The user's
// words are fixed in the analysis as PostFormWithReadings fixes them. Safe to share between
// threads; each client keeps its own memo.
class EngineAnswers : public DirectAnswers {
 public:
  explicit EngineAnswers(std::shared_ptr<const FuriganaEngine> engine)
      : engine_(std::move(engine)) {}

  DirectAnswer Answer(std::string_view sentence, Grade grade, const UserReadings* readings,
                      const DirectReceiver& receiver,
                      std::unique_ptr<DirectMemo>* memo = nullptr) override;

  // Each character's key is the piece its kanji has in the engine's words of `text` at `grade`
  // (sorane::PerKanjiKeys over them). A text whose words the engine cannot give within
  // kLocalMaxSentenceBytes is answered as its per-kanji sentence is, keyed by the kanji alone.
  DirectAnswer PerKanjiKeys(std::string_view text, Grade grade, const UserReadings* readings,
                            const DirectReceiver& receiver,
                            std::unique_ptr<DirectMemo>& memo) override;

 private:
  struct Memo;

  std::shared_ptr<const FuriganaEngine> engine_;
};

}  // namespace sorane
