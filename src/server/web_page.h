// The page sorane-server serves at "/": the window's controls as an HTML form that posts to
// /ruby, with the result drawn by the browser below it. It works as a plain form; its own
// script and stylesheet, served by the server from the binary, only add to it (progress, copy
// buttons, a download without leaving the page). Everything from the user is escaped.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "reading/grade.h"

namespace sorane {

// The page's own paths: the page, the form's target, and where its assets are served.
inline constexpr std::string_view kPagePath = "/";
inline constexpr std::string_view kRubyPath = "/ruby";
inline constexpr std::string_view kAssetsPath = "/assets/";

// The form as it was sent, shown again with the result so that it can be changed and sent
// again.
struct PageForm {
  std::string text;
  Grade grade;
  bool kana = false;
  bool alpha = false;
  bool overwrite = false;
  bool mono = false;
  bool first = false;
};

// A text document with its ruby, as the page shows it.
struct PageResult {
  // The document's paragraphs as HTML, <p> per line with <ruby> elements, already escaped.
  std::string paragraphs_html;
  // The document in the ruby notation, as text (escaped when the page is made).
  std::string aozora;
};

// Why a request was refused, in Japanese, and what it was about, for the user.
struct PageMessage {
  std::string text;
  std::string detail;  // may be empty
};

// Everything one page shows.
struct PageView {
  PageForm form;
  std::optional<PageResult> result;
  std::optional<PageMessage> message;
  // The largest document the form takes, said beside the file field.
  size_t max_upload_bytes = 0;
  // The document kinds a file may be, for the file field's hint and its accept list.
  std::string_view kinds_text;
  std::string_view accept;
};

// The page, whole.
std::string RenderWebPage(const PageView& view);

// The page's texts: the window's, so that both show the same controls with the same help.
struct PageTexts {
  const char* title;
  const char* grade_label;
  std::array<const char*, Grade::kCount> grade_items;
  std::array<const char*, Grade::kCount> grade_help;
  const char* grade_popup_help;
  const char* kana_label;
  const char* kana_help;
  const char* alpha_label;
  const char* alpha_help;
  const char* overwrite_label;
  const char* overwrite_help;
  const char* mono_label;
  const char* mono_help;
  const char* first_label;
  const char* first_help;
  const char* button;
  const char* button_help;
};
const PageTexts& WebPageTexts();

// "16 MiB", "512 KiB", "100 バイト": a size for the user.
std::string SizeText(size_t bytes);

}  // namespace sorane
