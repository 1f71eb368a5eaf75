#include "server/ruby_endpoint.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "bridge/document_renderers.h"
#include "bridge/package_bridge.h"
#include "bridge/text_encoding.h"
#include "pipeline/document_run.h"
#include "pipeline/ruby_document.h"
#include "protocol/furigana_v1.h"
#include "reading/text.h"
#include "server/download_name.h"
#include "server/multipart_form.h"
#include "server/page_assets.h"
#include "window/help_texts.h"

namespace sorane {
namespace {

constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kTextType = "text/plain; charset=utf-8";
// Room in a form's body beside the upload: the other fields and the form's own lines.
constexpr size_t kFormRoomBytes = 64 * 1024;

// The kinds of document the form takes, for the page's hint: "テキスト（UTF-8）、IDML、Word、…".
const std::string& KindsText() {
  static const std::string text = [] {
    std::string out = "テキスト（UTF-8）";
    for (const PackageKind& kind : PackageKinds()) out += "、" + std::string(kind.label);
    return out;
  }();
  return text;
}

// What the file field offers to pick: the extensions and media types of those kinds.
const std::string& Accept() {
  static const std::string accept = [] {
    std::string out = ".txt,.text,text/plain";
    for (const PackageKind& kind : PackageKinds()) {
      out += "," + std::string(kind.extension) + "," + std::string(kind.media_type);
    }
    return out;
  }();
  return accept;
}

// A document's media type for the download, by the kind the pipeline names.
std::string MediaTypeOf(std::string_view kind) {
  if (kind == "text document") return kTextType;
  for (const PackageKind& known : PackageKinds()) {
    if (known.kind == kind) return std::string(known.media_type);
  }
  return "application/octet-stream";
}

// Why a request is refused: the HTTP status and the words for the user.
struct Refused {
  int status = 400;
  std::string message;
  std::string detail;
};

// The form of a POST /ruby, read.
struct RubyForm {
  PageForm page;
  bool aozora = false;  // format=aozora: the text in the notation, as text/plain
  bool has_file = false;
  std::string file_name;
  std::string file;  // the file's bytes
  bool too_large = false;
  std::optional<Refused> refusal;
};

const std::string* FirstOf(const FormFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Reads the fields (not the file) into `form`; sets the refusal of a bad one.
void ReadFields(const FormFields& fields, size_t max_text_bytes, RubyForm& form) {
  if (const std::string* text = FirstOf(fields, "text")) form.page.text = *text;
  PageForm& page = form.page;
  page.kana = FirstOf(fields, "kana") != nullptr;
  page.alpha = FirstOf(fields, "alpha") != nullptr;
  page.overwrite = FirstOf(fields, "overwrite") != nullptr;
  page.mono = FirstOf(fields, "mono") != nullptr;
  page.first = FirstOf(fields, "first") != nullptr;
  if (const std::string* format = FirstOf(fields, "format")) {
    if (*format == "aozora") {
      form.aozora = true;
    } else if (*format != "html") {
      form.refusal = Refused{400, "結果の形式（format）は html か aozora で指定してください。",
                             "format: " + std::string(ToU32(*format).size() > 40 ? "…" : *format)};
    }
  }
  if (const std::string* grade = FirstOf(fields, "grade")) {
    if (const std::optional<Grade> level = Grade::FromDigit(*grade)) {
      page.grade = *level;
    } else if (!form.refusal) {
      form.refusal = Refused{400,
                             "レベル（grade）の指定が正しくありません。0（全ルビ）から8（一般）の"
                             "数字で指定してください。",
                             ""};
    }
  }
  if (!form.refusal && page.text.size() > max_text_bytes) {
    form.refusal = Refused{
        413, "テキストが大きすぎます。" + SizeText(max_text_bytes) + "までにしてください。", ""};
  }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

RubyForm ReadRubyForm(const HttpRequest& request, size_t max_upload_bytes) {
  RubyForm form;
  FormFields fields;
  if (const std::optional<std::string> boundary = FormDataBoundary(request.content_type)) {
    const Result<std::vector<FormPart>> parts = ParseFormData(request.body, *boundary);
    if (!parts) {
      form.refusal = Refused{400, "フォームを読めませんでした。", parts.description()};
      return form;
    }
    bool file_seen = false;
    for (const FormPart& part : *parts) {
      if (part.is_file) {
        // The first file field; one sent with no file chosen has no name and no bytes.
        if (part.name != "file" || file_seen) continue;
        file_seen = true;
        if (part.filename.empty() && part.data.empty()) continue;
        form.has_file = true;
        form.file_name = part.filename;
        if (part.data.size() <= max_upload_bytes) form.file = std::string(part.data);
        form.too_large = part.data.size() > max_upload_bytes;
      } else {
        fields.emplace_back(part.name, std::string(part.data));
      }
    }
  } else if (request.content_type.empty() ||
             StartsWithNoCase(request.content_type, "application/x-www-form-urlencoded")) {
    fields = DecodeForm(request.body);
  } else {
    form.refusal = Refused{415,
                           "フォームの形式が違います。multipart/form-data か "
                           "application/x-www-form-urlencoded で送ってください。",
                           "Content-Type: " + request.content_type.substr(0, 80)};
    return form;
  }
  ReadFields(fields, max_upload_bytes, form);
  if (!form.refusal && form.too_large) {
    form.refusal = Refused{
        413,
        "ファイルが大きすぎます。" + SizeText(max_upload_bytes) + "までのファイルにしてください。",
        ""};
  }
  return form;
}

// Signatures of files people pick by mistake, which would otherwise be read as text.
bool LooksLikeOtherFile(std::string_view bytes) {
  for (const std::string_view magic :
       {std::string_view("%PDF-"), std::string_view("\x89PNG"), std::string_view("GIF8"),
        std::string_view("\xFF\xD8\xFF"), std::string_view("\xD0\xCF\x11\xE0"),
        std::string_view("{\\rtf")}) {
    if (bytes.substr(0, magic.size()) == magic) return true;
  }
  return bytes.substr(0, 8192).find('\0') != std::string_view::npos;
}

Refused NotADocument(std::string detail) {
  return {415, "このファイルにはルビをふれません。" + KindsText() + "のファイルを選んでください。",
          std::move(detail)};
}

// Bytes that are not UTF-8, with a hint of what they are when they read as the Japanese text
// of another encoding.
Refused NotUtf8(std::string_view bytes, std::string detail) {
  std::string message = "テキストがUTF-8ではありません。";
  if (const std::optional<TextEncoding> likely = LikelyEncoding(bytes)) {
    message += *likely == TextEncoding::kCp932 ? "Shift_JIS（cp932）" : "EUC-JP";
    message += "のようです。";
  }
  message += "UTF-8で保存し直してから、もう一度お試しください。";
  return {400, std::move(message), std::move(detail)};
}

// The paragraphs of a text document as HTML: what the page's preview shows.
std::string ParagraphsHtml(const TextDocument& document) {
  std::string html;
  WriteHtmlParagraphs(document, [&html](std::string_view piece) { html += piece; });
  return html;
}

// A text document in the notation.
std::string AozoraOf(const RubyDocument& document) {
  std::string text;
  document.WriteText(TextFormat::kAozora, "", false,
                     [&text](std::string_view piece) { text += piece; });
  return text;
}

// The help line that the command shows nowhere: the page says in its own words how it ended.
class NoHelpLine : public HelpLine {
 public:
  void SetST1(const std::string&, bool) override {}
};

// The engine as a reading source, counted among the busy workers while it reads.
class CountedLookup : public FuriganaLookup {
 public:
  CountedLookup(std::shared_ptr<const FuriganaEngine> engine, std::atomic<size_t>& busy)
      : lookup_(std::move(engine)), busy_(busy) {}
  LookupResult Lookup(const LookupRequest& request) override {
    ++busy_;
    struct Done {
      std::atomic<size_t>& busy;
      ~Done() { --busy; }
    } done{busy_};
    return lookup_.Lookup(request);
  }

 private:
  EngineLookup lookup_;
  std::atomic<size_t>& busy_;
};

HttpResponse NoStore(HttpResponse response) {
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

PageView ViewOf(const PageSettings& settings, PageForm form = {}) {
  PageView view;
  view.form = std::move(form);
  // A text that is not UTF-8 is refused, and not shown again.
  if (!IsWellFormedUtf8(view.form.text)) view.form.text.clear();
  view.max_upload_bytes = settings.max_upload_bytes;
  view.kinds_text = KindsText();
  view.accept = Accept();
  return view;
}

// The answer to a refused form: in the notation's text/plain for format=aozora, else the page
// with the form as it was sent and the message.
HttpResponse RefusalAnswer(const PageSettings& settings, const RubyForm& form, Refused refused) {
  if (form.aozora && !form.has_file) {
    std::string text = refused.message + "\n";
    if (!refused.detail.empty()) text += refused.detail + "\n";
    return NoStore({refused.status, kTextType, std::move(text), {}});
  }
  PageView view = ViewOf(settings, form.page);
  view.message = PageMessage{std::move(refused.message), std::move(refused.detail)};
  return NoStore({refused.status, kHtmlType, RenderWebPage(view), {}});
}

}  // namespace

size_t MaxRubyBodyBytes(const PageSettings& settings) {
  return settings.max_upload_bytes + kFormRoomBytes;
}

// One POST /ruby: its form, its document, and the run over it, a step at a time. It holds one
// of the endpoint's places for documents from its start to its end.
class RubyEndpoint::Job : public std::enable_shared_from_this<Job> {
 public:
  // Takes one of the endpoint's places, which it gives back at its end.
  Job(RubyEndpoint& endpoint, RubyForm form) : endpoint_(endpoint), form_(std::move(form)) {}
  ~Job() { --endpoint_.documents_; }

  // Opens the document and answers at once what is refused; else runs the first step.
  HttpResponse Start() {
    std::string bytes = form_.has_file ? std::move(form_.file) : form_.page.text;
    if (!form_.has_file && !IsWellFormedUtf8(bytes)) {
      return Answer(NotUtf8(bytes, "the text field is not UTF-8"));
    }
    if (form_.has_file && !LooksLikePackage(bytes) && LooksLikeOtherFile(bytes)) {
      return Answer(NotADocument(""));
    }
    if (form_.has_file && !LooksLikePackage(bytes) && !IsWellFormedUtf8(bytes)) {
      return Answer(NotUtf8(bytes, form_.file_name));
    }
    try {
      document_ = std::make_unique<RubyDocument>(std::move(bytes));
      run_ = std::make_unique<DocumentRun>(
          *document_, *endpoint_.lookup_, help_line_, RubyGates{nullptr, false},
          WindowTextsFor(HostKind::kDocument, ServiceKind::kBuiltIn).command,
          DocumentRunSettings{.first = form_.page.first});
    } catch (const BridgeError& error) {
      return Answer(NotADocument(error.what()));
    } catch (const std::bad_alloc&) {
      return Answer(
          {503, "サーバーのメモリが足りません。しばらくしてからもう一度お試しください。", ""});
    }
    readings_ = endpoint_.readings_ ? endpoint_.readings_() : nullptr;
    options_.grade = form_.page.grade;
    options_.kana = form_.page.kana;
    options_.alpha = form_.page.alpha;
    options_.overwrite = form_.page.overwrite;
    options_.mono = form_.page.mono;
    options_.readings = readings_ && !readings_->empty() ? readings_.get() : nullptr;
    return Step();
  }

  // One step of the run; the answer once it has ended, else an answer whose `next` is the
  // step after.
  HttpResponse Step() {
    const Result<std::optional<RubyOutcome>> step =
        run_->Step(options_, endpoint_.settings_.step_bytes);
    if (!step) return Answer({500, "ルビをふる途中で止まりました。", step.description()});
    if (!*step) {
      HttpResponse more;
      more.next = [self = shared_from_this()] { return self->Step(); };
      more.next_bytes = endpoint_.settings_.step_bytes;
      return more;
    }
    return Finish(**step);
  }

 private:
  HttpResponse Finish(RubyOutcome outcome) {
    if (outcome == RubyOutcome::kNoSelection) {
      return Answer({400,
                     form_.has_file ? "このファイルにはルビをふる文字がありません。"
                                    : "テキストを入力するか、ファイルを選んでください。",
                     ""});
    }
    if (!run_->problems().empty() || outcome != RubyOutcome::kDone) {
      std::string detail;
      if (!run_->problems().empty()) {
        const LookupProblem& problem = run_->problems().front();
        const int32_t line = document_->LineOfItem(problem.item);
        detail = (line > 0 ? std::to_string(line) + "行目: "
                           : std::to_string(problem.item) + "段落目: ") +
                 problem.failure.problem;
      }
      return Answer(
          {422, "読みを調べられなかったところがあるため、ルビをふれませんでした。", detail});
    }
    try {
      if (form_.has_file) return Download();
      const TextDocument& text = *document_->text();
      if (form_.aozora) return NoStore({200, kTextType, AozoraOf(*document_), {}});
      PageView view = ViewOf(endpoint_.settings_, form_.page);
      view.result = PageResult{ParagraphsHtml(text), AozoraOf(*document_)};
      return NoStore({200, kHtmlType, RenderWebPage(view), {}});
    } catch (const BridgeError& error) {
      return Answer({500, "ルビをふったファイルを作れませんでした。", error.what()});
    }
  }

  HttpResponse Download() {
    const std::string_view kind = document_->kind();
    std::string bytes = document_->is_package() ? document_->Package() : AozoraOf(*document_);
    HttpResponse response{200, MediaTypeOf(kind), std::move(bytes), {}};
    response.headers.emplace_back("Content-Disposition", AttachmentDisposition(SafeDownloadName(
                                                             form_.file_name, "document")));
    if (!document_->skipped().empty()) {
      response.headers.emplace_back("X-Ruby-Skipped", std::to_string(document_->skipped().size()));
    }
    return NoStore(std::move(response));
  }

  HttpResponse Answer(Refused refused) const {
    return RefusalAnswer(endpoint_.settings_, form_, std::move(refused));
  }

  RubyEndpoint& endpoint_;
  RubyForm form_;
  std::unique_ptr<RubyDocument> document_;
  NoHelpLine help_line_;
  std::unique_ptr<DocumentRun> run_;
  std::shared_ptr<const UserReadings> readings_;
  RubyOptions options_;
};

RubyEndpoint::RubyEndpoint(std::shared_ptr<const FuriganaEngine> engine, PageSettings settings,
                           std::function<std::shared_ptr<const UserReadings>()> readings,
                           std::atomic<size_t>& busy)
    : engine_(std::move(engine)),
      settings_(settings),
      readings_(std::move(readings)),
      busy_(busy),
      lookup_(std::make_unique<CountedLookup>(engine_, busy_)) {}

RubyEndpoint::~RubyEndpoint() = default;

HttpResponse RubyEndpoint::Page() const {
  HttpResponse response{200, kHtmlType, RenderWebPage(ViewOf(settings_)), {}};
  response.headers.emplace_back("Cache-Control", "no-cache");
  return response;
}

std::optional<HttpResponse> RubyEndpoint::Asset(std::string_view path) const {
  const PageAsset* asset = FindPageAsset(path);
  if (!asset) return std::nullopt;
  HttpResponse response{200, std::string(asset->content_type), std::string(asset->bytes), {}};
  // The path names the contents: it never changes under a browser that keeps it.
  response.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
  return response;
}

HttpResponse RubyEndpoint::Refusal(int status, const std::string& message) const {
  RubyForm form;
  if (status == 413) {
    return RefusalAnswer(settings_, form,
                         {413,
                          "送られたファイルかテキストが大きすぎます。" +
                              SizeText(settings_.max_upload_bytes) + "までにしてください。",
                          ""});
  }
  return RefusalAnswer(settings_, form, {status, "フォームを受け取れませんでした。", message});
}

HttpResponse RubyEndpoint::Ruby(const HttpRequest& request) {
  RubyForm form = ReadRubyForm(request, settings_.max_upload_bytes);
  if (form.refusal) return RefusalAnswer(settings_, form, *form.refusal);
  // A place among the documents worked on at once, or 503.
  size_t documents = documents_.load();
  do {
    if (documents >= settings_.max_documents) {
      HttpResponse busy = RefusalAnswer(
          settings_, form,
          {503, "ただいま混み合っています。しばらくしてから、もう一度お試しください。", ""});
      busy.headers.emplace_back("Retry-After", "5");
      return busy;
    }
  } while (!documents_.compare_exchange_weak(documents, documents + 1));
  return std::make_shared<Job>(*this, std::move(form))->Start();
}

}  // namespace sorane
