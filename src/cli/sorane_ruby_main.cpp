// sorane-ruby: the ruby command over a text document, without a window.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/document_bridge.h"
#include "bridge/idml_bridge.h"
#include "cli/cli_options.h"
#include "cli/first_ruby.h"
#include "cli/review_file.h"
#include "command/ruby_command.h"
#include "engine/engine_http_client.h"
#include "engine/furigana_engine.h"
#include "reading/reading_table.h"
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
constexpr int kExitUsage = 2;

// Items looked up side by side by default: with a remote service, a few requests at a time;
// with the built-in engine, one a core.
constexpr int kRemoteJobs = 4;
// The built-in engine takes a few microseconds a character: a worker takes items in runs of
// this much text, a few milliseconds of work, so that handing work over costs next to nothing.
constexpr size_t kLocalRunBytes = 4096;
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

// The help line: each text on its own line of standard error, as the window shows it.
class StderrHelpLine : public HelpLine {
 public:
  explicit StderrHelpLine(Progress& progress) : progress_(progress) {}
  void SetST1(const std::string& text, bool /*emphasis*/) override {
    progress_.Clear();
    std::cerr << text << "\n" << std::flush;
  }

 private:
  Progress& progress_;
};

// The day's request count in the preferences folder, for a remote service. Each request is
// saved as it is counted, so that a run that fails, is stopped or is killed keeps its count;
// Save_counter, at the end of a run that ends with "OK", shows what is left. A count that
// cannot be saved is said once and changes nothing else: the ruby is the user's all the same.
class FileQuota : public RequestQuota {
 public:
  explicit FileQuota(DailyQuota& quota) : quota_(quota) {}

  void Load() {
    std::error_code ignored;
    std::filesystem::create_directories(quota_.gMyCounter().parent_path(), ignored);
    std::string error;
    quota_.Load(&error);
    if (!error.empty()) Complain(error);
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
    std::cerr << quota_.LimitText() << "\n";
  }

 private:
  void Save() {
    std::string error;
    if (!quota_.Save(&error) && !complained_) {
      Complain("cannot save the request count: " + error);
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
  ProblemReport(const DocumentBridge* document, Progress& progress)
      : document_(document), progress_(progress) {}
  void operator()(const LookupProblem& problem) {
    progress_.Clear();
    std::string where = "item " + std::to_string(problem.item);
    if (document_) where += " (line " + std::to_string(document_->LineOfItem(problem.item)) + ")";
    Complain(where + ": " + (problem.per_kanji ? "no per-kanji readings: " : "no ruby: ") +
             (problem.problem.empty() ? "the lookup did not answer OK" : problem.problem));
    ++count_;
  }
  int count() const { return count_; }

 private:
  const DocumentBridge* document_;
  Progress& progress_;
  int count_ = 0;
};

// The document's bytes, up to kMaxDocumentBytes, from a file or from standard input ("-").
bool ReadInput(const std::string& input, std::string& bytes, std::string& error) {
  if (input == "-") {
    return ReadOpenFile(STDIN_FILENO, "standard input", bytes, kMaxDocumentBytes, &error);
  }
  return ReadWholeFile(input, bytes, kMaxDocumentBytes, &error);
}

// The title of the HTML page: the input's file name.
std::string HtmlTitle(const CliOptions& options) {
  return options.input == "-" ? std::string("sorane-ruby")
                              : std::filesystem::path(options.input).filename().string();
}

std::string Render(const DocumentBridge& document, const CliOptions& options) {
  switch (options.format) {
    case OutputFormat::kHtml:
      return document.Html(HtmlTitle(options));
    case OutputFormat::kLists:
      return document.ListsRecord();
    case OutputFormat::kAozora:
      break;
  }
  return document.Aozora();
}

// Why the options cannot apply to a package, or empty when they can.
std::string PackageRefusal(const CliOptions& options) {
  if (options.format == OutputFormat::kHtml) {
    return "--format html is for text documents; an IDML package is written as a package "
           "(-o FILE) or as --format lists";
  }
  if (options.first) return "--first is for text documents, not for an IDML package";
  if (options.format == OutputFormat::kAozora && options.output == "-") {
    return "an IDML package is not written to standard output: give -o FILE (it may be the "
           "package itself)";
  }
  return {};
}

// The package with its ruby, or the lists; each ruby the package's structure did not let the
// bridge set is said on standard error first.
Result<std::string> RenderPackage(const IdmlBridge& package, const CliOptions& options) {
  for (const IdmlSkippedRuby& skip : package.skipped()) Complain(DescribeSkippedRuby(skip));
  if (!package.skipped().empty()) {
    Complain(std::to_string(package.skipped().size()) +
             " of the rubies handed over were not set; the rest were");
  }
  if (options.format == OutputFormat::kLists) return package.ListsRecord();
  try {
    return package.Package();
  } catch (const BridgeError& error) {
    return Failure{error.what()};
  }
}

// Whether `a` and `b` name one file: the same file where both exist (links included), else the
// same path once made absolute, with its links and dot parts resolved as far as it exists.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
    return std::filesystem::equivalent(a, b, ec);
  }
  const auto normal = [](const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal() : resolved;
  };
  return normal(a) == normal(b);
}

// Why --review FILE cannot be written, or empty when it can. It is checked before the run, so
// that a long run does not end in a failure: FILE must be a file of its own, neither the input
// nor the output, and one the user may write. "-" is standard output, as for -o.
std::string ReviewRefusal(const CliOptions& options) {
  const std::string& review = *options.review;
  if (review == "-") {
    return options.output == "-"
               ? "--review - and the output both go to standard output: give one of them a FILE"
               : "";
  }
  if (options.input != "-" && SameFile(review, options.input)) {
    return "--review " + review + " is the input file: the review needs a file of its own";
  }
  if (options.output != "-" && SameFile(review, options.output)) {
    return "--review " + review + " is the output file (-o): the review needs a file of its own";
  }
  std::string error;
  if (!CanWriteFile(review, &error)) return error;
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
  for (const UserReadingProblem& problem : file->problems) {
    Complain(DescribeProblem(path, problem));
  }
  return std::move(file->readings);
}

bool WriteOutput(const std::string& output, const std::string& contents) {
  if (output == "-") {
    std::cout.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    std::cout.flush();
    if (!std::cout) Complain("cannot write to standard output");
    return static_cast<bool>(std::cout);
  }
  std::string error;
  if (!WriteFileAtomically(output, contents, &error)) {
    Complain(error);
    return false;
  }
  return true;
}

// Writes a text document's output piece by piece as it is made, so that a book is never held
// twice: to standard output, or into the temporary file that then replaces FILE at once.
bool WriteDocument(const DocumentBridge& document, const CliOptions& options) {
  if (options.format == OutputFormat::kLists) {
    return WriteOutput(options.output, Render(document, options));
  }
  const FileProducer produce = [&](const PieceSink& put) {
    if (options.format == OutputFormat::kHtml) {
      document.WriteHtml(HtmlTitle(options), put);
    } else {
      document.WriteAozora(put);
    }
  };
  if (options.output != "-") {
    std::string error;
    if (!WriteFileAtomically(options.output, produce, &error)) {
      Complain(error);
      return false;
    }
    return true;
  }
  produce([](std::string_view piece) {
    if (std::cout) std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  std::cout.flush();
  if (!std::cout) Complain("cannot write to standard output");
  return static_cast<bool>(std::cout);
}

int Run(const std::vector<std::string>& args) {
  const Result<CliOptions> parse = ParseCliArguments(args);
  if (!parse) {
    Complain(parse.description());
    std::cerr << UsageText();
    return kExitUsage;
  }
  const CliOptions& options = *parse;
  if (options.help) {
    std::cout << UsageText();
    return kExitDone;
  }

  const Result<ServiceConfig> resolved =
      ResolveServiceConfig({options.service, options.appid, options.time_limit});
  if (!resolved) {
    Complain(resolved.description());
    return kExitUsage;
  }
  const ServiceConfig& config = *resolved;
  if (options.review && !config.IsLocal()) {
    Complain(
        "--review needs the built-in engine (--service local): a remote service has no "
        "review of its readings");
    return kExitUsage;
  }
  if (const std::string refusal = options.review ? ReviewRefusal(options) : ""; !refusal.empty()) {
    Complain(refusal);
    return kExitUsage;
  }
  std::string bytes;
  std::string read_error;
  if (!ReadInput(options.input, bytes, read_error)) {
    Complain(read_error);
    return kExitUsage;
  }
  // A zip archive is read as an IDML package, anything else as a text document.
  const bool is_package = LooksLikePackage(bytes);
  if (const std::string refusal = is_package ? PackageRefusal(options) : ""; !refusal.empty()) {
    Complain(refusal);
    return kExitUsage;
  }
  DocumentBridge document;
  IdmlBridge package;
  // The record of hand-overs is the output of --format lists, and only kept for it.
  document.set_keep_lists_record(options.format == OutputFormat::kLists);
  package.set_keep_lists_record(options.format == OutputFormat::kLists);
  Bridge& host = is_package ? static_cast<Bridge&>(package) : document;
  try {
    if (is_package) {
      package.Open(std::move(bytes));
    } else {
      document.Open(bytes);
      std::string().swap(bytes);  // the document holds the text now; one copy is enough
    }
  } catch (const BridgeError& error) {
    Complain((options.input == "-" ? std::string("standard input") : options.input) + ": " +
             error.what());
    return kExitUsage;
  }

  // The files an earlier version kept straight in ~/.config move into the tool's own folder
  // before any of them is read; what could not be moved is said, and the run goes on.
  const Result<std::vector<std::string>> moved = MoveOldPreferences(SystemClock());
  if (!moved) Complain(moved.description());
  for (const std::string& note : moved ? *moved : std::vector<std::string>{}) Complain(note);

  const std::optional<UserReadings> readings = ReadReadings(options);
  if (!readings) return kExitUsage;
  RubyOptions ruby = options.ruby;
  ruby.readings = &*readings;

  // A remote service is rationed as in the window: the count is loaded before the first
  // request and gates the run. The built-in engine costs nothing and is not rationed.
  const SystemClock clock;
  DailyQuota quota(PreferencesFolder() / DailyQuota::kFileName, clock);
  FileQuota file_quota(quota);
  RubyGates gates{nullptr, false};
  std::shared_ptr<const FuriganaEngine> engine;
  std::unique_ptr<DirectAnswers> direct;  // the built-in engine, its words taken directly
  if (config.IsLocal()) {
    auto opened = FuriganaEngine::OpenFromEnvironment();
    if (!opened) {
      Complain("the built-in reading engine cannot start: " + opened.description());
      return kExitStopped;
    }
    engine = std::move(*opened);
    direct = std::make_unique<EngineAnswers>(engine);
  } else {
    file_quota.Load();
    gates = RubyGates{&file_quota, true};
  }

  // Each worker looks items up with its own reading table and client (and transfer, for a
  // remote service); the first is also the command's own, for a run one item at a time. The
  // reviewing bridge pairs each item's text with its hand-over, so --review looks items up one
  // at a time.
  const int jobs = options.review
                       ? 1
                       : options.jobs.value_or(config.IsLocal() ? DefaultLocalJobs() : kRemoteJobs);
  auto count_request = [&file_quota, rationed = !config.IsLocal()] {
    if (rationed) file_quota.CountRequest();
  };
  std::deque<ReadingTable> tables(static_cast<size_t>(jobs));
  std::vector<std::unique_ptr<HttpClient>> transfers;
  std::vector<std::unique_ptr<FuriganaClient>> clients;
  for (ReadingTable& table : tables) {
    if (direct) {
      clients.push_back(std::make_unique<FuriganaClient>(*direct, table, count_request));
      continue;
    }
    transfers.push_back(
        std::make_unique<CurlHttpClient>(CurlHttpClient::kDefaultMaxBody, config.time_limit()));
    clients.push_back(
        std::make_unique<FuriganaClient>(*transfers.back(), config, table, count_request));
  }
  std::vector<ItemLookup> workers;
  for (size_t w = 0; jobs > 1 && w < clients.size(); ++w)
    workers.push_back({*clients[w], tables[w]});

  Progress progress;
  StderrHelpLine help_line(progress);
  // A package's items are paragraphs, not lines: they are named by number alone.
  ProblemReport problems(is_package ? nullptr : &document, progress);
  // With --review the host is handed the ruby through a bridge that notes what to review; with
  // --first a bridge in front of that drops the ruby of words that had theirs already.
  ReviewSettings review;
  if (options.review_margin) review.margin = *options.review_margin;
  ReviewingBridge reviewing(host, [&](const std::string& text) {
    return ReviewNotesOf(*engine, text, review, ruby.readings);
  });
  Bridge& reviewed = options.review ? static_cast<Bridge&>(reviewing) : host;
  FirstRubyBridge first_only(document, reviewed);
  Bridge& bridge = options.first ? static_cast<Bridge&>(first_only) : reviewed;
  RubyCommand command(bridge, *clients[0], tables[0], help_line, gates);
  command.set_workers(std::move(workers), direct ? kLocalRunBytes : 0);
  command.set_progress([&](int32_t item, int32_t count) { progress.Show(item, count); });
  command.set_problem_report([&problems](const LookupProblem& problem) { problems(problem); });
  const Result<RubyOutcome> run = RunRubyAction(command, ruby);
  progress.Clear();
  if (!run) {
    Complain(run.description());
    return kExitStopped;
  }
  const RubyOutcome outcome = *run;
  // Items left without an answer fail the run as a whole, whichever lookup decided the help
  // line: what is written is always the ruby of every item.
  if ((outcome == RubyOutcome::kDone || outcome == RubyOutcome::kIncomplete) &&
      problems.count() > 0) {
    Complain("not every lookup answered OK; nothing was written");
    return kExitStopped;
  }
  if (outcome != RubyOutcome::kDone) return kExitStopped;
  std::string rendered_package;  // made whole before anything is written: it may still fail
  if (is_package) {
    Result<std::string> rendered = RenderPackage(package, options);
    if (!rendered) {
      Complain(rendered.description());
      return kExitStopped;
    }
    rendered_package = std::move(*rendered);
  }
  // The review is written first: should it fail after all (a full disk, its folder gone since
  // the check), the user's output stays as it was.
  if (options.review && !WriteOutput(*options.review, reviewing.lines())) {
    Complain("the review could not be written; the output was left as it was");
    return kExitStopped;
  }
  if (is_package) {
    if (!WriteOutput(options.output, rendered_package)) return kExitStopped;
  } else if (!WriteDocument(document, options)) {
    return kExitStopped;
  }
  return kExitDone;
}

}  // namespace
}  // namespace sorane

int main(int argc, char** argv) {
  return sorane::Run(std::vector<std::string>(argv + 1, argv + argc));
}
