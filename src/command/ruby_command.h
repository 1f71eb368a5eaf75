// The ruby command: from a click on the button (or a run of the command line) to ruby set on
// every selection item, with its status in the help line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "bridge/bridge.h"
#include "lookup/furigana_lookup.h"
#include "reading/grade.h"
#include "reading/review_note.h"
#include "reading/user_readings.h"

namespace sorane {

// The window's controls as the command reads them.
struct RubyOptions {
  Grade grade;             // the grade popup's level
  bool kana = false;       // ruby on katakana too
  bool alpha = false;      // ruby on Latin letters too
  bool overwrite = false;  // replace ruby already there
  bool mono = false;       // look up single kanji first and prefer per-character ruby
  // The user's reading dictionary, read for this run; null for none. Must outlive the run.
  const UserReadings* readings = nullptr;
  // Ask for the readings worth a second look, handed on with each item's ruby (set_hand_over).
  bool review = false;
};

// The help line under the controls.
class HelpLine {
 public:
  virtual ~HelpLine() = default;
  // Shows `text`, in red when `emphasis`, else in black, at once.
  virtual void SetST1(const std::string& text, bool emphasis) = 0;
};

// The daily request quota as the command gates on it and saves it.
class RequestQuota {
 public:
  virtual ~RequestQuota() = default;
  virtual int32_t gMyCounter_num() const = 0;
  virtual int32_t gMyCounter_limit() const = 0;
  // Writes the count and refreshes the remaining-uses line.
  virtual void Save_counter() = 0;
};

// The texts the command shows in the help line, as the tool has always had them, for the host
// application and a remote service.
inline constexpr const char* kStartText =
    "InDesignのテキストを選択してボタンをクリックYahoo APIを使用しています。";
inline constexpr const char* kSelectTextMessage = "InDesignでテキストを選択して下さい。";
inline constexpr const char* kQuotaMessage =
    "ルビ作成のテキストフレーム数が1日の規定に達しました。また明日ご利用下さい。";
inline constexpr const char* kTooLongMessage = "YahooAPI負担軽減のため1000文字以内にしてください。";
inline constexpr const char* kDownloadErrorMessage = "ルビデータダウンロードエラーです。";
inline constexpr const char* kForbiddenMessage =
    "YahooAPI制限にかかりました。明日以降お使い下さい。";

// The texts the command shows in the help line, one set for the front end's configuration: the
// front end chooses them once (the window by its host and its reading service) and hands them
// to the command.
struct RubyTexts {
  const char* done;            // a run that went through: the help line's starting text
  const char* select_text;     // nothing selected
  const char* quota;           // today's requests over the limit
  const char* too_long;        // an item text longer than kMaxItemLength
  const char* download_error;  // a lookup answered "error"
  const char* forbidden;       // a lookup answered "Forbidden"
};

// The texts above: the host application's selection, a remote service.
inline constexpr RubyTexts kHostApplicationTexts = {
    .done = kStartText,
    .select_text = kSelectTextMessage,
    .quota = kQuotaMessage,
    .too_long = kTooLongMessage,
    .download_error = kDownloadErrorMessage,
    .forbidden = kForbiddenMessage,
};

// How much item text a worker takes at a time from the built-in engine (set_workers'
// `run_bytes`): the engine takes a few microseconds a character, so this is a few milliseconds
// of work, and handing work between threads costs next to nothing beside it.
inline constexpr size_t kEngineRunBytes = 4096;

// Longest item text, in characters, that the command sends to the service.
inline constexpr size_t kMaxItemLength = 1000;

// How a run of the command ended.
enum class RubyOutcome {
  kDone,         // every item handled, the last lookup answered "OK"; the count was saved
  kIncomplete,   // every item handled, but the last lookup did not answer "OK"
  kNoSelection,  // nothing selected
  kQuotaGate,    // today's requests are over the limit, at the start or before an item
  kTooLong,      // an item text is longer than kMaxItemLength
  kError,        // a lookup answered "error"
  kForbidden,    // a lookup answered "Forbidden"
  kStopped,      // stopped on request (set_stop) after the items handed over before
};

// A request of a lookup that did not answer "OK", as the command met it; sorane-ruby names
// these.
struct LookupProblem {
  int32_t item = 0;  // the selection item, from 1
  LookupFailure failure;
};

// One item's ruby as it was handed over, for what is written beside the document.
struct HandedOver {
  int32_t item = 0;
  std::string_view text;
  const RubySpans& rubies;
  // The readings worth a second look (with RubyOptions::review).
  const std::vector<ReviewNote>& review;
};

// Gates the command applies. The window applies both; the command line over the built-in
// engine, which costs nothing, applies neither.
struct RubyGates {
  // Null: no quota gate and nothing to save. Else a run stops at the first item whose requests
  // would begin over the limit: the count when the run started, plus the requests of the items
  // before it, greater than the limit (for the first item, the gate at the start).
  RequestQuota* quota = nullptr;
  bool length_gate = true;
};

// Runs the flow against the bridge and a reading source.
class RubyCommand {
 public:
  RubyCommand(Bridge& bridge, FuriganaLookup& lookup, HelpLine& help_line, RubyGates gates,
              const RubyTexts& texts)
      : bridge_(bridge), lookup_(lookup), help_line_(help_line), gates_(gates), texts_(texts) {}

  // Called before each item is fetched, with its number and the item count; for progress.
  void set_progress(std::function<void(int32_t item, int32_t count)> progress) {
    progress_ = std::move(progress);
  }

  // Asked before each item: true stops the run there (kStopped), the items before it handed
  // over, the help line left as it is. Called on the command's thread; for a run that goes on
  // while its front end stays free to ask for the stop.
  void set_stop(std::function<bool()> stop) { stop_ = std::move(stop); }

  // Called for every request that does not answer "OK", before the command acts on its
  // status; the flow itself stays as it is.
  void set_problem_report(std::function<void(const LookupProblem&)> report) {
    problem_report_ = std::move(report);
  }

  // Called for every item whose ruby was handed over (not for one that has none), right after
  // setruby, in item order.
  void set_hand_over(std::function<void(const HandedOver&)> report) {
    hand_over_ = std::move(report);
  }

  // Looks items up on these sources side by side, one thread each, instead of one item at a
  // time on the command's own (fewer than two: one at a time, as the window does). The bridge is
  // still called from the command's thread alone and ruby handed over in item order; the outcome,
  // the help line, the problems reported and the hand-overs are those of a run one item at a
  // time. Items go to a worker in runs of consecutive items holding at least `run_bytes` of
  // text (0: one item each), so that lookups that take little time each (the built-in engine)
  // are not outweighed by the handing of work between threads. Pitfall: lookups of items after
  // one that stops the run may have been made by then (and counted), though never past the
  // quota gate. Each source must outlive the runs.
  void set_workers(std::vector<FuriganaLookup*> workers, size_t run_bytes = 0) {
    workers_ = std::move(workers);
    run_bytes_ = run_bytes;
  }

  // One run of the command. A BridgeError from the bridge ends the run and passes to the
  // caller; everything else is reported in the help line and in the outcome.
  RubyOutcome ruby_Action(const RubyOptions& options);

 private:
  struct ItemRuby;

  // The two runs over `count` items, one item at a time and side by side; both look each item
  // up with LookUpItem and end it with HandOver.
  RubyOutcome RunInTurn(int32_t count, const RubyOptions& options);
  RubyOutcome RunSideBySide(int32_t count, const RubyOptions& options);
  // The lookup of one item and the ruby of its result.
  static ItemRuby LookUpItem(FuriganaLookup& lookup, const std::string& text,
                             const RubyOptions& options);
  // Takes one item's lookup in its turn: reports its problems, then ends the run on "error"
  // or "Forbidden" (the outcome, the help line set) or hands the ruby over (nothing).
  std::optional<RubyOutcome> HandOver(int32_t item, const ItemRuby& ruby,
                                      const RubyOptions& options);
  // What stops the run before item `item` is fetched: the quota gate; nothing when it goes on.
  std::optional<RubyOutcome> StopBefore(int32_t item, const RubyOptions& options) const;
  // What stops the run at `text`, once fetched: the length gate; nothing when it goes on.
  std::optional<RubyOutcome> StopAt(const std::string& text) const;
  // Shows the help line of a gate that stopped the run, and gives its outcome back.
  RubyOutcome Stopped(RubyOutcome gate);
  // The end of a run whose every item was handed over, the last lookup's status `status`.
  RubyOutcome Finish(RequestStatus status);

  Bridge& bridge_;
  FuriganaLookup& lookup_;
  HelpLine& help_line_;
  // True when set_stop's question says to stop.
  bool StopAsked() const { return stop_ && stop_(); }

  RubyGates gates_;
  RubyTexts texts_;
  std::function<bool()> stop_;
  std::function<void(int32_t, int32_t)> progress_;
  std::function<void(const LookupProblem&)> problem_report_;
  std::function<void(const HandedOver&)> hand_over_;
  std::vector<FuriganaLookup*> workers_;
  size_t run_bytes_ = 0;
  int32_t count_at_start_ = 0;  // the day's requests when the run began
};

// The ruby of one lookup's result: its per-kanji keys into the key table, its words, rewritten
// by the user's dictionary (ApplyUserReadings), into the reading table through SetKanjiAry,
// and the ruby lists of that table (BuildRubyLists).
RubySpans RubyOfResult(const LookupResult& result, const RubyOptions& options);

// The front ends' one error handler around ruby_Action: the outcome, or a failure whose
// description is what stopped the run, for the window's message box or sorane-ruby's standard
// error: a BridgeError (the host application cannot be reached or refuses a hand-over) as it
// says, std::bad_alloc as no memory left, and any other exception as an internal error naming
// it, which would otherwise end the tool.
Result<RubyOutcome> RunRubyAction(RubyCommand& command, const RubyOptions& options);

}  // namespace sorane
