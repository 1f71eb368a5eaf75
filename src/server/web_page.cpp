#include "server/web_page.h"

#include "bridge/markup_escape.h"
#include "server/page_assets.h"
#include "window/help_texts.h"

namespace sorane {
namespace {

void Put(std::string& out, std::string_view text) { AppendMarkupEscaped(out, text); }

// A control's help: its tooltip, and what the script shows in the help line.
void Help(std::string& out, std::string_view help) {
  out += " title=\"";
  Put(out, help);
  out += "\" data-help=\"";
  Put(out, help);
  out += "\"";
}

// One check box of the options, its help as its hover text.
void CheckBox(std::string& out, const char* name, const char* label, const char* help,
              bool checked) {
  out += "<label";
  Help(out, help);
  out += "><input type=\"checkbox\" name=\"";
  out += name;
  out += "\" value=\"1\"";
  if (checked) out += " checked";
  out += "> ";
  Put(out, label);
  out += "</label>\n";
}

}  // namespace

const PageTexts& WebPageTexts() {
  // The window's own texts where it works on documents with the built-in engine, as the page
  // does.
  static const PageTexts texts = [] {
    const WindowTexts& window = WindowTextsFor(HostKind::kDocument, ServiceKind::kBuiltIn);
    return PageTexts{
        .title = kDocumentTitle,
        .grade_label = kST2Text,
        .grade_items = kGradeItems,
        .grade_help = window.grade_help,
        .grade_popup_help = window.st2_help,
        .kana_label = kCbkanaText,
        .kana_help = window.cbkana_help,
        .alpha_label = kCbalphaText,
        .alpha_help = window.cbalpha_help,
        .overwrite_label = kCbrubyText,
        .overwrite_help = window.cbruby_help,
        .mono_label = kCbmonoText,
        .mono_help = window.cbmono_help,
        .first_label = "初出のみルビ",
        .first_help = "同じ語の同じ読みには、最初に出てくるところだけにルビをふります。",
        .button = kRubyButtonText,
        .button_help = "テキストか、選んだファイルの漢字にふりがなをつけます。",
    };
  }();
  return texts;
}

std::string SizeText(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " バイト";
}

std::string RenderWebPage(const PageView& view) {
  const PageTexts& texts = WebPageTexts();
  const PageForm& form = view.form;
  std::string out;
  out.reserve(
      8192 + form.text.size() * 2 +
      (view.result ? view.result->paragraphs_html.size() * 2 + view.result->aozora.size() : 0));
  out +=
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  Put(out, texts.title);
  out += "</title>\n<link rel=\"stylesheet\" href=\"";
  out += PageStylesheet().path;
  out += "\">\n<script src=\"";
  out += PageScript().path;
  out += "\" defer></script>\n</head>\n<body>\n<header><h1>";
  Put(out, texts.title);
  out += "</h1></header>\n<main>\n";

  // The form: a plain one, which the page's script sends itself when it runs.
  out += "<form id=\"ruby-form\" method=\"post\" action=\"";
  out += kRubyPath;
  out += "\" enctype=\"multipart/form-data\" accept-charset=\"UTF-8\" data-max-upload=\"";
  out += std::to_string(view.max_upload_bytes);
  out += "\" data-too-large=\"";
  Put(out, "ファイルが大きすぎます。" + SizeText(view.max_upload_bytes) +
               "までのファイルにしてください。");
  out += "\">\n<input type=\"hidden\" name=\"format\" value=\"html\">\n";

  out +=
      "<div class=\"field\">\n<label for=\"text\">テキスト</label>\n"
      "<textarea id=\"text\" name=\"text\" rows=\"8\" spellcheck=\"false\" "
      "aria-describedby=\"text-hint\">\n";  // a first line end is dropped by the parser
  Put(out, form.text);
  out +=
      "</textarea>\n<p id=\"text-hint\" class=\"hint\">"
      "ルビ記法（｜漢字《かんじ》）のルビはそのまま読みます。Ctrl+Enter でもルビをふれます。</p>\n"
      "</div>\n";

  out += "<div class=\"field\">\n<label for=\"grade\">";
  Put(out, texts.grade_label);
  out += "</label>\n<select id=\"grade\" name=\"grade\"";
  Help(out, texts.grade_popup_help);
  out += " aria-describedby=\"grade-help\">\n";
  for (int level = 0; level < Grade::kCount; ++level) {
    out += "<option value=\"" + std::to_string(level) + "\" title=\"";
    Put(out, texts.grade_help[level]);
    out += "\"";
    if (level == form.grade.index()) out += " selected";
    out += ">";
    Put(out, texts.grade_items[level]);
    out += "</option>\n";
  }
  out += "</select>\n<p id=\"grade-help\" class=\"hint\">";
  Put(out, texts.grade_help[form.grade.index()]);
  out += "</p>\n</div>\n";

  out += "<fieldset>\n<legend>オプション</legend>\n<div class=\"choices\">\n";
  CheckBox(out, "kana", texts.kana_label, texts.kana_help, form.kana);
  CheckBox(out, "alpha", texts.alpha_label, texts.alpha_help, form.alpha);
  CheckBox(out, "overwrite", texts.overwrite_label, texts.overwrite_help, form.overwrite);
  CheckBox(out, "mono", texts.mono_label, texts.mono_help, form.mono);
  CheckBox(out, "first", texts.first_label, texts.first_help, form.first);
  out += "</div>\n</fieldset>\n";

  out +=
      "<div class=\"field\">\n<label for=\"file\">ファイル</label>\n"
      "<input type=\"file\" id=\"file\" name=\"file\" accept=\"";
  Put(out, view.accept);
  out += "\" aria-describedby=\"file-hint\">\n<p id=\"file-hint\" class=\"hint\">";
  Put(out,
      "ファイルを選ぶと、テキストの代わりにそのファイルにルビをふって、同じ名前でダウンロード"
      "します（");
  Put(out, view.kinds_text);
  Put(out, "、" + SizeText(view.max_upload_bytes) + "まで）。");
  out += "</p>\n</div>\n";

  out += "<div class=\"actions\">\n<button type=\"submit\" id=\"ruby\" class=\"primary\"";
  Help(out, texts.button_help);
  out += ">";
  Put(out, texts.button);
  out +=
      "</button>\n<p id=\"status\" role=\"status\" aria-live=\"polite\"></p>\n</div>\n"
      "<p id=\"help-line\" class=\"hint\" aria-hidden=\"true\"></p>\n</form>\n";

  out += "<div id=\"message\">";
  if (view.message) {
    out += "<div class=\"message\" role=\"alert\"><p>";
    Put(out, view.message->text);
    out += "</p>";
    if (!view.message->detail.empty()) {
      out += "<p class=\"detail\">";
      Put(out, view.message->detail);
      out += "</p>";
    }
    out += "</div>";
  }
  out += "</div>\n";

  out += "<section id=\"result\" aria-labelledby=\"result-title\"";
  if (!view.result) out += " hidden";
  out +=
      ">\n<h2 id=\"result-title\">結果</h2>\n"
      "<input type=\"checkbox\" id=\"vertical\"> "
      "<label for=\"vertical\" class=\"switch\">縦書きで見る</label>\n"
      "<div id=\"preview\" class=\"preview\" lang=\"ja\" tabindex=\"0\" "
      "aria-label=\"ルビをふった結果\">\n";
  if (view.result) out += view.result->paragraphs_html;
  out +=
      "</div>\n<div class=\"copy actions\">\n"
      "<button type=\"button\" id=\"copy-aozora\" hidden>ルビ記法でコピー</button>\n"
      "<button type=\"button\" id=\"copy-html\" hidden>HTMLでコピー</button>\n</div>\n"
      "<details>\n<summary>ルビ記法（｜漢字《かんじ》）</summary>\n"
      "<label for=\"aozora\" class=\"visually-hidden\">ルビ記法のテキスト</label>\n"
      "<textarea id=\"aozora\" readonly rows=\"6\">\n";
  if (view.result) Put(out, view.result->aozora);
  out +=
      "</textarea>\n</details>\n<details>\n<summary>HTML</summary>\n"
      "<label for=\"html\" class=\"visually-hidden\">HTMLのテキスト</label>\n"
      "<textarea id=\"html\" readonly rows=\"6\">\n";
  if (view.result) Put(out, view.result->paragraphs_html);
  out += "</textarea>\n</details>\n</section>\n</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace sorane
