// sorane-ruby: the ruby command over a text document, without a window.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/package_bridge.h"
#include "bridge/text_encoding.h"
#include "cli/cli_options.h"
#include "cli/review_file.h"
#include "cli/run_messages.h"
#include "cmdline/command_line.h"
#include "command/ruby_command.h"
#include "engine/furigana_engine.h"
#include "local/engine_lookup.h"
#include "pipeline/document_run.h"
#include "pipeline/ruby_document.h"
#include "reading/text.h"
#include "service/curl_http_client.h"
#include "service/furigana_client.h"
#include "service/service_config.h"
#include "store/atomic_file.h"
#include "store/daily_quota.h"
#include "store/prefs_folder.h"
#include "store/readings_file.h"

namespace sorane {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitStopped = 1;

// Items looked up side by side by default: with a remote service, a few requests at a time;
// with the built-in engine, one a core.
constexpr int kRemoteJobs = 4;
int DefaultLocalJobs() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxJobs);
}

void Complain(const std::string& message) { std::cerr << "sorane-ruby: " << message << "\n"; }

// Progress on standard error, only when it is a terminal; cleared before any other line.
class Progress {
 public:
  Progress() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  void Show(int32_t item, int32_t count) {
    if (!terminal_ || count < 2) return;
    std::cerr << "\r" << item << "/" << count << std::flush;
    shown_ = true;
  }
  void Clear() {
    if (shown_) std::cerr << "\r\033[K" << std::flush;
    shown_ = false;
  }

 private:
  bool terminal_;
  bool shown_ = false;
};

// The help line's texts are the window's: sorane-ruby says in its own words why a run stopped
// (StopMessage), and nothing when it went through.
class SilentHelpLine : public HelpLine {
 public:
  void SetST1(const std::string& /*text*/, bool /*emphasis*/) override {}
};

// The day's request count in the preferences folder, for a remote service. Each request is
// saved as it is counted, so that a run that fails, is stopped or is killed keeps its count;
// Save_counter, at the end of a run that ends with "OK", saves what is left to save. A count
// that cannot be saved is said once and changes nothing else: the ruby is the user's all the
// same.
class FileQuota : public RequestQuota {
 public:
  explicit FileQuota(DailyQuota& quota) : quota_(quota) {}

  void Load() {
    std::error_code ignored;
    std::filesystem::create_directories(quota_.gMyCounter().parent_path(), ignored);
    if (const Result<void> loaded = quota_.Load(); !loaded) Complain(loaded.description());
  }
  // Safe to call from many threads at once (the lookups of items side by side).
  void CountRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    quota_.CountRequest();
    Save();
  }

  int32_t gMyCounter_num() const override { return quota_.gMyCounter_num(); }
  int32_t gMyCounter_limit() const override { return quota_.gMyCounter_limit(); }
  void Save_counter() override {
    if (quota_.unsaved() > 0) Save();
  }

 private:
  void Save() {
    const Result<void> saved = quota_.Save();
    if (!saved && !complained_) {
      Complain("cannot save the request count: " + saved.description());
      complained_ = true;
    }
  }

  DailyQuota& quota_;
  bool complained_ = false;
  std::mutex mutex_;
};

// Names each lookup that did not answer "OK": the item, its line in the document and why.
class ProblemReport {
 public:
  // `document` gives each item's line; null for a document without lines (a package).
  ProblemReport(const TextDocument* document, Progress& progress)
      : document_(document), progress_(progress) {}
  void operator()(const LookupProblem& problem) {
    progress_.Clear();
    std::string where = "item " + std::to_string(problem.item);
    if (document_) where += " (line " + std::to_string(document_->LineOfItem(problem.item)) + ")";
    const LookupFailure& failure = problem.failure;
    Complain(where + ": " + (failure.per_kanji ? "no per-kanji readings: " : "no ruby: ") +
             (failure.problem.empty() ? "the lookup did not answer OK" : failure.problem));
    ++count_;
    last_item_ = problem.item;
  }
  int count() const { return count_; }
  // The item of the last problem named; 0 before any.
  int32_t last_item() const { return last_item_; }

 private:
  const TextDocument* document_;
  Progress& progress_;
  int count_ = 0;
  int32_t last_item_ = 0;
};

// The document's bytes, up to kMaxDocumentBytes, from a file or from standard input ("-").
Result<std::string> ReadInput(const std::string& input) {
  if (input == "-") return ReadOpenFile(STDIN_FILENO, "standard input", kMaxDocumentBytes);
  return ReadWholeFile(input, kMaxDocumentBytes);
}

// The title of the HTML page: the input's file name.
std::string HtmlTitle(const CliOptions& options) {
  return options.input == "-" ? std::string("sorane-ruby")
                              : std::filesystem::path(options.input).filename().string();
}

// Why the options cannot apply to a package, or empty when they can.
std::string PackageRefusal(const CliOptions& options) {
  if (options.format == OutputFormat::kHtml) {
    return "--format html is for text documents; a package is written as a package (-o FILE) "
           "or as --format lists";
  }
  if (options.encoding != TextEncoding::kUtf8) {
    return "--encoding is for text documents; a package is read as the UTF-8 XML it holds";
  }
  if (options.format == OutputFormat::kAozora && options.output == "-") {
    return "a package is not written to standard output: give -o FILE (it may be the package "
           "itself)";
  }
  return {};
}

// The package with its ruby, or the lists (`lists`); each ruby the package's structure did not
// let the bridge set is said on standard error first.
Result<std::string> RenderPackage(const PackageBridge& package, const CliOptions& options,
                                  const std::string& lists) {
  for (const SkippedRuby& skip : package.skipped()) Complain(DescribeSkippedRuby(skip));
  if (!package.skipped().empty()) {
    const size_t skipped = package.skipped().size();
    Complain(skipped == 1 ? std::string("1 ruby handed over was not set; the rest were")
                          : std::to_string(skipped) +
                                " rubies handed over were not set; the rest were");
  }
  if (options.format == OutputFormat::kLists) return lists;
  try {
    return package.Package();
  } catch (const BridgeError& error) {
    return Failure{error.what()};
  }
}

// `path` as it will be written: made absolute, a link at its end followed (to a file not made
// yet too), and its folder resolved as far as it exists.
std::filesystem::path ResolvedTarget(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::absolute(path, error).lexically_normal();
  for (int links = 0; links < 40 && std::filesystem::is_symlink(resolved, error); ++links) {
    const std::filesystem::path target = std::filesystem::read_symlink(resolved, error);
    if (error) break;
    resolved = (resolved.parent_path() / target).lexically_normal();
  }
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(resolved.parent_path(), error);
  return error ? resolved : folder / resolved.filename();
}

// Whether `a` and `b` name one file: the same file where both exist (links included), else the
// same resolved folder and name.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
    return std::filesystem::equivalent(a, b, ec);
  }
  return ResolvedTarget(a) == ResolvedTarget(b);
}

// Whether `path` is the file open as descriptor `fd` (standard input or output).
bool IsOpenFile(const std::filesystem::path& path, int fd) {
  struct stat open_file {
  }, named{};
  return ::fstat(fd, &open_file) == 0 && S_ISREG(open_file.st_mode) &&
         ::stat(path.c_str(), &named) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

// The reading dictionary the run will read: --readings FILE, else the preferences folder's
// when there is one; nothing for "none".
std::optional<std::filesystem::path> ReadingsPath(const CliOptions& options) {
  if (options.readings == "none") return std::nullopt;
  if (options.readings) return std::filesystem::path(*options.readings);
  return PreferencesFolder() / kUserReadingsFileName;
}

// Why `target`, which the run writes as `option` ("--review" or "-o"), would destroy what the
// run reads, or empty when it would not: the reading dictionary, however it is named; for the
// review, also the input (standard input's file included), the output and standard output's
// file. -o may be the input: the input is read whole before the output replaces it.
std::string OverwriteRefusal(const std::string& option, const std::string& target,
                             const CliOptions& options) {
  if (target == "-") return {};
  const std::string own = option == "-o" ? ": the output needs a file of its own"
                                         : ": the review needs a file of its own";
  const std::string named = option + " " + target;
  const std::optional<std::filesystem::path> readings = ReadingsPath(options);
  std::error_code ec;
  if (readings && (options.readings || std::filesystem::exists(*readings, ec)) &&
      SameFile(target, *readings)) {
    return named + " is the reading dictionary" + own;
  }
  if (option == "-o") return {};
  if (options.input != "-" && SameFile(target, options.input)) {
    return named + " is the input file" + own;
  }
  if (options.input == "-" && IsOpenFile(target, STDIN_FILENO)) {
    return named + " is the file on standard input" + own;
  }
  if (options.output != "-" && SameFile(target, options.output)) {
    return named + " is the output file (-o)" + own;
  }
  if (options.output == "-" && IsOpenFile(target, STDOUT_FILENO)) {
    return named + " is the file on standard output" + own;
  }
  return {};
}

// Why --review FILE cannot be written, or empty when it can. It is checked before the run, so
// that a long run does not end in a failure: FILE must be a file of its own and one the user
// may write. "-" is standard output, as for -o.
std::string ReviewRefusal(const CliOptions& options) {
  const std::string& review = *options.review;
  if (review == "-") {
    return options.output == "-"
               ? "--review - and the output both go to standard output: give one of them a FILE"
               : "";
  }
  if (std::string refusal = OverwriteRefusal("--review", review, options); !refusal.empty()) {
    return refusal;
  }
  if (const Result<void> writable = CanWriteFile(review); !writable) return writable.description();
  return {};
}

// The user's reading dictionary for this run, read afresh: --readings FILE ("none" for none),
// else sorane-readings.tsv in the preferences folder when there is one. Each bad line is named
// on standard error and skipped. Nothing when the run must stop: a FILE named on the command
// line that is not there or cannot be read. The preferences folder's file that cannot be read
// is named too, and the run goes on without it.
std::optional<UserReadings> ReadReadings(const CliOptions& options) {
  if (options.readings == "none") return UserReadings();
  const bool named = options.readings.has_value();
  const std::filesystem::path path = named ? std::filesystem::path(*options.readings)
                                           : PreferencesFolder() / kUserReadingsFileName;
  // The preferences folder's file is opened only when it is a regular file, so that a FIFO
  // there never holds the run; a FILE the user names may be one (`--readings <(...)`).
  Result<UserReadingsFile> file = ReadUserReadingsFile(
      path, named ? ReadingsFileOrigin::kNamed : ReadingsFileOrigin::kPreferences);
  if (!file) {
    Complain(file.description());
    if (named) return std::nullopt;
    return UserReadings();
  }
  if (named && !file->found) {
    Complain("cannot read " + path.string() + ": there is no such file");
    return std::nullopt;
  }
  for (const std::string& line : DescribeProblems(path, file->problems)) Complain(line);
  return std::move(file->readings);
}

bool WriteOutput(const std::string& output, const std::string& contents) {
  if (output == "-") {
    std::cout.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    std::cout.flush();
    if (!std::cout) Complain("cannot write to standard output");
    return static_cast<bool>(std::cout);
  }
  if (const Result<void> written = WriteFileAtomically(output, contents); !written) {
    Complain(written.description());
    return false;
  }
  return true;
}

// Writes a text document's output piece by piece as it is made, so that a book is never held
// twice: to standard output, or into the temporary file that then replaces FILE at once.
// The document itself is written back in its own encoding; an HTML page and the lists are
// UTF-8.
bool WriteDocument(const RubyDocument& document, const CliOptions& options,
                   const std::string& lists) {
  if (options.format == OutputFormat::kLists) return WriteOutput(options.output, lists);
  const FileProducer produce = [&](const PieceSink& put) {
    document.WriteText(
        options.format == OutputFormat::kHtml ? TextFormat::kHtml : TextFormat::kAozora,
        HtmlTitle(options), options.vertical, put);
  };
  try {
    if (options.output != "-") {
      if (const Result<void> written = WriteFileAtomically(options.output, produce); !written) {
        Complain(written.description());
        return false;
      }
      return true;
    }
    produce([](std::string_view piece) {
      if (std::cout) std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
  } catch (const BridgeError& error) {
    Complain(error.what() + std::string("; nothing was written"));
    return false;
  }
  std::cout.flush();
  if (!std::cout) Complain("cannot write to standard output");
  return static_cast<bool>(std::cout);
}

// One run of sorane-ruby over its checked command line, in four steps: Check, Wire, Go and
// Write. Each but the last gives an exit status when the run ends there.
class RubyRun {
 public:
  explicit RubyRun(CliOptions options) : options_(std::move(options)) {}

  // What is checked before anything is looked up: the service, where the review and the output
  // go, the input (read and opened), and the user's reading dictionary (read).
  std::optional<int> Check();
  // The reading sources, the quota, the bridges and the command, for the service Check found.
  std::optional<int> Wire();
  // The command over every item; its end, and the items left without an answer.
  std::optional<int> Go();
  // The review, then the document (the package made whole first, as it may still fail).
  int Write();

 private:
  // What StopMessage needs to say why the run ended with `outcome`.
  RunStop StopOf(RubyOutcome outcome);

  CliOptions options_;
  std::optional<ServiceConfig> config_;
  bool is_package_ = false;
  std::unique_ptr<RubyDocument> document_;
  UserReadings readings_;

  // The built-in engine, or a remote service's transfers and clients, one a job.
  std::shared_ptr<const FuriganaEngine> engine_;
  std::unique_ptr<EngineLookup> local_;
  std::vector<std::unique_ptr<HttpClient>> transfers_;
  std::vector<std::unique_ptr<FuriganaClient>> clients_;
  std::vector<FuriganaLookup*> lookups_;
  // A remote service is rationed as in the window: the count is loaded before the first
  // request and gates the run. The built-in engine costs nothing and is not rationed.
  SystemClock clock_;
  DailyQuota quota_{PreferencesFolder() / DailyQuota::kFileName, clock_};
  FileQuota file_quota_{quota_};

  Progress progress_;
  SilentHelpLine help_line_;
  std::unique_ptr<ProblemReport> problems_;
  std::unique_ptr<DocumentRun> run_;
  std::string review_lines_;
};

std::optional<int> RubyRun::Check() {
  Result<ServiceConfig> resolved =
      ResolveServiceConfig({options_.service, options_.appid, options_.time_limit});
  if (!resolved) return ReportUsageError(kCliProgram, resolved.description(), std::cerr);
  config_ = std::move(*resolved);
  if (options_.review && !config_->IsLocal()) {
    return ReportUsageError(kCliProgram,
                            "--review needs the built-in engine (--service local): a remote "
                            "service has no review of its readings",
                            std::cerr);
  }
  std::string refusal = options_.review ? ReviewRefusal(options_) : "";
  if (refusal.empty()) refusal = OverwriteRefusal("-o", options_.output, options_);
  if (!refusal.empty()) {
    Complain(refusal);
    return kExitUsage;
  }
  Result<std::string> input = ReadInput(options_.input);
  if (!input) {
    Complain(input.description());
    return kExitUsage;
  }
  std::string bytes = *std::move(input);
  // A zip archive is read as a package (the kind it holds), anything else as a text document.
  is_package_ = LooksLikePackage(bytes);
  if (refusal = is_package_ ? PackageRefusal(options_) : ""; !refusal.empty()) {
    return ReportUsageError(kCliProgram, refusal, std::cerr);
  }
  const std::string input_name =
      options_.input == "-" ? std::string("standard input") : options_.input;
  try {
    document_ = std::make_unique<RubyDocument>(std::move(bytes), options_.encoding);
  } catch (const BridgeError& error) {
    // The bytes are still there when they could not be opened.
    const std::string hint = options_.encoding == TextEncoding::kUtf8 ? EncodingHint(bytes) : "";
    Complain(input_name + ": " + error.what() + (hint.empty() ? "" : "; " + hint));
    return kExitUsage;
  }

  // The files an earlier version kept straight in ~/.config move into the tool's own folder
  // before any of them is read; what could not be moved is said, and the run goes on.
  const Result<std::vector<std::string>> moved = MoveOldPreferences(SystemClock());
  if (!moved) Complain(moved.description());
  for (const std::string& note : moved ? *moved : std::vector<std::string>{}) Complain(note);

  std::optional<UserReadings> readings = ReadReadings(options_);
  if (!readings) return kExitUsage;
  readings_ = std::move(*readings);
  return std::nullopt;
}

std::optional<int> RubyRun::Wire() {
  RubyGates gates{nullptr, false};
  const int jobs = options_.jobs.value_or(config_->IsLocal() ? DefaultLocalJobs() : kRemoteJobs);
  if (config_->IsLocal()) {
    auto opened = FuriganaEngine::OpenFromEnvironment();
    if (!opened) {
      Complain("the built-in reading engine cannot start: " + opened.description());
      return kExitStopped;
    }
    engine_ = std::move(*opened);
    ReviewSettings review;
    if (options_.review_margin) review.margin = *options_.review_margin;
    // One source for every job: the engine keeps what each thread needs.
    local_ = std::make_unique<EngineLookup>(engine_, review);
    lookups_.assign(static_cast<size_t>(jobs), local_.get());
  } else {
    file_quota_.Load();
    gates = RubyGates{&file_quota_, true};
    // Each job has its own client and transfer.
    for (int job = 0; job < jobs; ++job) {
      transfers_.push_back(
          std::make_unique<CurlHttpClient>(CurlHttpClient::kDefaultMaxBody, config_->time_limit()));
      clients_.push_back(std::make_unique<FuriganaClient>(*transfers_.back(), *config_,
                                                          [this] { file_quota_.CountRequest(); }));
      lookups_.push_back(clients_.back().get());
    }
  }

  // A package's items are paragraphs, not lines: they are named by number alone.
  problems_ = std::make_unique<ProblemReport>(document_->text(), progress_);
  // The record of what the document takes is the output of --format lists; with --first the
  // ruby of words that had theirs is dropped before the document.
  run_ = std::make_unique<DocumentRun>(
      *document_, *lookups_[0], help_line_, gates, kHostApplicationTexts,
      DocumentRunSettings{.first = options_.first,
                          .lists = options_.format == OutputFormat::kLists});
  if (jobs > 1) run_->set_workers(lookups_, config_->IsLocal() ? kEngineRunBytes : 0);
  run_->set_progress([this](int32_t item, int32_t count) { progress_.Show(item, count); });
  run_->set_problem_report([this](const LookupProblem& problem) { (*problems_)(problem); });
  if (options_.review) {
    run_->set_hand_over([this](const HandedOver& item) {
      // The review is of the ruby the document took: with --first, what is left of it.
      const RubySpans* first = run_->first_handed_over();
      review_lines_ +=
          ReviewLines(item.item, ToU32(item.text), first ? *first : item.rubies, item.review);
    });
  }
  return std::nullopt;
}

std::optional<int> RubyRun::Go() {
  RubyOptions ruby = options_.ruby;
  ruby.readings = &readings_;
  ruby.review = options_.review.has_value();
  const Result<RubyOutcome> run = run_->Run(ruby);
  progress_.Clear();
  if (!run) {
    Complain(run.description());
    return kExitStopped;
  }
  // Items left without an answer fail the run as a whole, whichever lookup decided its outcome:
  // what is written is always the ruby of every item.
  const RubyOutcome outcome =
      *run == RubyOutcome::kDone && problems_->count() > 0 ? RubyOutcome::kIncomplete : *run;
  if (outcome == RubyOutcome::kDone) return std::nullopt;
  Complain(StopMessage(StopOf(outcome)));
  return kExitStopped;
}

RunStop RubyRun::StopOf(RubyOutcome outcome) {
  RunStop stop;
  stop.outcome = outcome;
  stop.document = options_.input == "-" ? std::string("standard input") : options_.input;
  stop.package = is_package_;
  stop.remote = !config_->IsLocal();
  stop.count = quota_.gMyCounter_num();
  stop.limit = quota_.gMyCounter_limit();
  Bridge& host = document_->host();
  if (outcome == RubyOutcome::kTooLong) {
    // The length gate stops at the first item over the limit.
    const int32_t count = host.getselectclass();
    for (int32_t item = 1; item <= count && stop.item == 0; ++item) {
      const size_t length = ToU32(host.getselectcontents(item)).size();
      if (length > kMaxItemLength) {
        stop.item = item;
        stop.length = length;
      }
    }
  } else {
    stop.item = problems_->last_item();
  }
  if (stop.item > 0) stop.line = document_->LineOfItem(stop.item);
  return stop;
}

int RubyRun::Write() {
  std::string rendered_package;  // made whole before anything is written: it may still fail
  if (is_package_) {
    Result<std::string> rendered = RenderPackage(*document_->package(), options_, run_->lists());
    if (!rendered) {
      Complain(rendered.description());
      return kExitStopped;
    }
    rendered_package = std::move(*rendered);
  }
  // The review is written first: should it fail after all (a full disk, its folder gone since
  // the check), the user's output stays as it was.
  if (options_.review && !WriteOutput(*options_.review, review_lines_)) {
    Complain("the review could not be written; the output was left as it was");
    return kExitStopped;
  }
  if (is_package_) return WriteOutput(options_.output, rendered_package) ? kExitDone : kExitStopped;
  return WriteDocument(*document_, options_, run_->lists()) ? kExitDone : kExitStopped;
}

int Run(const std::vector<std::string>& args) {
  const Result<CliOptions> parse = ParseCliArguments(args);
  if (!parse) return ReportUsageError(kCliProgram, parse.description(), std::cerr);
  if (parse->help || parse->version) {
    std::cout << (parse->help ? UsageText() : VersionText() + "\n");
    return kExitDone;
  }
  RubyRun run(*parse);
  if (const std::optional<int> end = run.Check()) return *end;
  if (const std::optional<int> end = run.Wire()) return *end;
  if (const std::optional<int> end = run.Go()) return *end;
  return run.Write();
}

}  // namespace
}  // namespace sorane

int main(int argc, char** argv) {
  return sorane::Run(std::vector<std::string>(argv + 1, argv + argc));
}
