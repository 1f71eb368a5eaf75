#include "bridge/xml_scanner.h"

#include <algorithm>
#include <array>

namespace sorane {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names as XML allows them, with every byte of a multi-byte character taken as a name
// character: the document is UTF-8, so only ASCII needs sorting out.
bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The longest reference XML defines, "&#x0010FFFF;" and the like with leading zeros aside.
constexpr size_t kMaxReference = 12;

}  // namespace

size_t DecodeXmlReference(std::string_view text, char32_t& c) {
  if (text.empty() || text[0] != '&') return 0;
  const size_t semicolon = text.substr(0, kMaxReference + 1).find(';');
  if (semicolon == std::string_view::npos) return 0;
  const std::string_view name = text.substr(1, semicolon - 1);
  static constexpr std::array<std::pair<std::string_view, char32_t>, 5> kNamed{
      {{"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}}};
  for (const auto& [entity, value] : kNamed) {
    if (name == entity) {
      c = value;
      return semicolon + 1;
    }
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  uint32_t value = 0;
  for (const char d : digits) {
    uint32_t digit;
    if (d >= '0' && d <= '9') {
      digit = static_cast<uint32_t>(d - '0');
    } else if (hex && d >= 'a' && d <= 'f') {
      digit = static_cast<uint32_t>(d - 'a' + 10);
    } else if (hex && d >= 'A' && d <= 'F') {
      digit = static_cast<uint32_t>(d - 'A' + 10);
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x10FFFF) return 0;
  }
  if (!IsXmlChar(value)) return 0;
  c = value;
  return semicolon + 1;
}

std::u32string DecodeXmlAttribute(std::string_view value) {
  std::u32string out;
  ForEachXmlTextChar(value, true, [&](char32_t c, size_t begin, size_t) {
    // A tab or line end written as a reference stays what it is.
    const bool literal = value[begin] != '&';
    out.push_back(literal && (c == U'\t' || c == U'\n') ? U' ' : c);
  });
  return out;
}

// ---- XmlScanner ----

XmlScanner::XmlScanner(std::string_view document, const XmlScanLimits& limits)
    : document_(document), limits_(limits) {
  if (document_.substr(0, 3) == "\xEF\xBB\xBF") start_ = pos_ = 3;
  if (!IsWellFormedUtf8(document_)) {
    piece_ = XmlPiece::kError;
    error_ = {0, "is not UTF-8 text"};
  }
}

XmlPiece XmlScanner::Emit(XmlPiece piece, size_t begin, size_t end, std::string_view content) {
  begin_ = begin;
  end_ = pos_ = end;
  content_ = content;
  return piece_ = piece;
}

XmlPiece XmlScanner::Fail(const std::string& what, size_t at) {
  error_ = {at, "is not well-formed XML: it " + what + " (byte " + std::to_string(at) + ")"};
  begin_ = end_ = at;
  return piece_ = XmlPiece::kError;
}

bool XmlScanner::Ahead(std::string_view text) const {
  return document_.substr(pos_, text.size()) == text;
}

// The end of the name at `at`, or `at` itself when there is none.
size_t XmlScanner::NameEnd(size_t at) const {
  if (at >= document_.size() || !IsNameStart(document_[at])) return at;
  size_t end = at + 1;
  while (end < document_.size() && IsNameChar(document_[end])) ++end;
  return end;
}

// Bytes [from, to) hold no control character but tabs and line ends; in text and attribute
// values (`text`), also no U+FFFE or U+FFFF and "&" only as a reference XML defines.
bool XmlScanner::CheckChars(size_t from, size_t to, bool text) {
  for (size_t k = from; k < to; ++k) {
    const auto c = static_cast<unsigned char>(document_[k]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      Fail("holds a control character", k);
      return false;
    }
    if (!text) continue;
    if (c == '&') {
      char32_t ignored;
      if (DecodeXmlReference(document_.substr(k, to - k), ignored) == 0) {
        Fail("holds an unknown entity", k);
        return false;
      }
    } else if (c == 0xEF && k + 2 < to && static_cast<unsigned char>(document_[k + 1]) == 0xBF &&
               (static_cast<unsigned char>(document_[k + 2]) & 0xFE) == 0xBE) {
      Fail("holds a non-character", k);
      return false;
    }
  }
  return true;
}

XmlPiece XmlScanner::Next() {
  if (piece_ == XmlPiece::kError || piece_ == XmlPiece::kEnd) return piece_;
  name_ = content_ = {};
  empty_element_ = false;
  if (close_empty_) {
    // The end of "<x/>": an empty span just past the tag.
    close_empty_ = false;
    begin_ = end_ = pos_;
    name_ = open_.back();
    open_.pop_back();
    depth_ = open_.size();
    return piece_ = XmlPiece::kEndTag;
  }
  return open_.empty() ? Outside() : Inside();
}

// Before and after the root element: declarations, comments, processing instructions.
XmlPiece XmlScanner::Outside() {
  while (true) {
    while (pos_ < document_.size() && IsSpace(document_[pos_])) ++pos_;
    if (pos_ >= document_.size()) {
      if (!root_done_) return Fail("has no root element", pos_);
      begin_ = end_ = pos_;
      return piece_ = XmlPiece::kEnd;
    }
    depth_ = 0;
    if (Ahead("<?")) {
      const XmlPiece piece = ProcessingInstruction(pos_ == start_);
      // The XML declaration is no piece of the document.
      if (piece == XmlPiece::kProcessingInstruction && name_ == "xml") {
        name_ = content_ = {};
        continue;
      }
      return piece;
    }
    if (Ahead("<!--")) return Comment();
    if (Ahead("<!DOCTYPE")) {
      if (!limits_.allow_doctype) return Fail("declares a document type", pos_);
      if (root_done_ || doctype_seen_) return Fail("has a misplaced document type", pos_);
      return Doctype();
    }
    if (document_[pos_] == '<' && !root_done_) {
      if (Ahead("</") || Ahead("<!")) return Fail("has no root element", pos_);
      return StartTag();
    }
    return Fail(
        root_done_ ? "has content after its root element" : "has text before its root element",
        pos_);
  }
}

XmlPiece XmlScanner::Inside() {
  depth_ = open_.size();
  if (pos_ >= document_.size()) return Fail("ends inside an element", pos_);
  if (document_[pos_] != '<') return Text();
  if (Ahead("</")) return EndTag();
  if (Ahead("<!--")) return Comment();
  if (Ahead("<![CDATA[")) return Cdata();
  if (Ahead("<?")) return ProcessingInstruction(false);
  if (Ahead("<!")) return Fail("has a declaration inside an element", pos_);
  return StartTag();
}

XmlPiece XmlScanner::Text() {
  const size_t begin = pos_;
  const size_t next = document_.find('<', pos_);
  if (next == std::string_view::npos) return Fail("ends inside an element", pos_);
  if (!CheckChars(begin, next, true)) return piece_;
  const std::string_view text = document_.substr(begin, next - begin);
  if (const size_t bad = text.find("]]>"); bad != std::string_view::npos) {
    return Fail("has \"]]>\" in text", begin + bad);
  }
  return Emit(XmlPiece::kText, begin, next, text);
}

XmlPiece XmlScanner::Comment() {
  const size_t begin = pos_;
  const size_t close = document_.find("--", pos_ + 4);
  if (close == std::string_view::npos || document_.substr(close, 3) != "-->") {
    return Fail("has a bad or unclosed comment", begin);
  }
  if (!CheckChars(begin + 4, close, false)) return piece_;
  return Emit(XmlPiece::kComment, begin, close + 3, document_.substr(begin + 4, close - begin - 4));
}

XmlPiece XmlScanner::Cdata() {
  const size_t begin = pos_;
  const size_t close = document_.find("]]>", pos_ + 9);
  if (close == std::string_view::npos) return Fail("has an unclosed CDATA section", begin);
  if (!CheckChars(begin + 9, close, false)) return piece_;
  return Emit(XmlPiece::kCdata, begin, close + 3, document_.substr(begin + 9, close - begin - 9));
}

XmlPiece XmlScanner::ProcessingInstruction(bool at_start) {
  const size_t begin = pos_;
  const size_t name_end = NameEnd(pos_ + 2);
  if (name_end == pos_ + 2) return Fail("has a missing or bad name", pos_ + 2);
  const std::string_view target = document_.substr(pos_ + 2, name_end - pos_ - 2);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  const bool declaration = target.size() == 3 && lower(target[0]) == 'x' &&
                           lower(target[1]) == 'm' && lower(target[2]) == 'l';
  if (declaration && (!at_start || target != "xml")) {
    return Fail("has a misplaced XML declaration", begin);
  }
  if (name_end < document_.size() && !IsSpace(document_[name_end]) &&
      document_.substr(name_end, 2) != "?>") {
    return Fail("has a bad processing instruction", begin);
  }
  const size_t close = document_.find("?>", name_end);
  if (close == std::string_view::npos) return Fail("has an unclosed processing instruction", begin);
  if (!CheckChars(name_end, close, false)) return piece_;
  size_t data = name_end;
  while (data < close && IsSpace(document_[data])) ++data;
  name_ = target;
  return Emit(XmlPiece::kProcessingInstruction, begin, close + 2,
              document_.substr(data, close - data));
}

// "<!DOCTYPE name" and an optional external identifier of quoted literals, then ">".
XmlPiece XmlScanner::Doctype() {
  const size_t begin = pos_;
  size_t at = pos_ + 9;
  while (at < document_.size() && document_[at] != '>') {
    const char c = document_[at];
    if (c == '[') return Fail("declares entities of its own", at);
    if (c == '"' || c == '\'') {
      const size_t close = document_.find(c, at + 1);
      if (close == std::string_view::npos) break;
      at = close;
    } else if (c == '<') {
      break;
    }
    ++at;
  }
  if (at >= document_.size() || document_[at] != '>') return Fail("has a bad document type", begin);
  if (!CheckChars(begin, at, false)) return piece_;
  doctype_seen_ = true;
  return Emit(XmlPiece::kDoctype, begin, at + 1, document_.substr(begin + 9, at - begin - 9));
}

XmlPiece XmlScanner::StartTag() {
  const size_t begin = pos_;
  const size_t name_end = NameEnd(pos_ + 1);
  if (name_end == pos_ + 1) return Fail("has a missing or bad name", pos_ + 1);
  const std::string_view name = document_.substr(begin + 1, name_end - begin - 1);
  if (++elements_ > limits_.max_elements) {
    return Fail("has more than " + std::to_string(limits_.max_elements) + " elements", begin);
  }
  pos_ = name_end;
  attribute_names_.clear();
  while (true) {
    const size_t space = pos_;
    while (pos_ < document_.size() && IsSpace(document_[pos_])) ++pos_;
    if (pos_ >= document_.size()) return Fail("ends inside a start tag", begin);
    if (Ahead("/>") || document_[pos_] == '>') break;
    if (space == pos_) return Fail("has attributes without space between them", pos_);
    const size_t attribute_end = NameEnd(pos_);
    if (attribute_end == pos_) return Fail("has a missing or bad name", pos_);
    attribute_names_.push_back(document_.substr(pos_, attribute_end - pos_));
    pos_ = attribute_end;
    while (pos_ < document_.size() && IsSpace(document_[pos_])) ++pos_;
    if (pos_ >= document_.size() || document_[pos_] != '=') {
      return Fail("has an attribute without a value", pos_);
    }
    ++pos_;
    while (pos_ < document_.size() && IsSpace(document_[pos_])) ++pos_;
    if (pos_ >= document_.size() || (document_[pos_] != '"' && document_[pos_] != '\'')) {
      return Fail("has an attribute value without quotes", pos_);
    }
    const size_t close = document_.find(document_[pos_], pos_ + 1);
    if (close == std::string_view::npos) return Fail("has an unclosed attribute value", pos_);
    const std::string_view value = document_.substr(pos_ + 1, close - pos_ - 1);
    if (value.find('<') != std::string_view::npos) {
      return Fail("has \"<\" in an attribute value", pos_);
    }
    if (!CheckChars(pos_ + 1, close, true)) return piece_;
    pos_ = close + 1;
  }
  std::sort(attribute_names_.begin(), attribute_names_.end());
  if (std::adjacent_find(attribute_names_.begin(), attribute_names_.end()) !=
      attribute_names_.end()) {
    return Fail("has an attribute given twice", begin);
  }
  empty_element_ = document_[pos_] == '/';
  pos_ += empty_element_ ? 2 : 1;
  depth_ = open_.size();
  if (!empty_element_ && open_.size() >= limits_.max_depth) {
    return Fail("nests elements too deeply", begin);
  }
  open_.push_back(name);
  close_empty_ = empty_element_;
  if (open_.size() == 1) root_done_ = true;
  name_ = name;
  return Emit(XmlPiece::kStartTag, begin, pos_);
}

XmlPiece XmlScanner::EndTag() {
  const size_t begin = pos_;
  const size_t name_end = NameEnd(pos_ + 2);
  if (name_end == pos_ + 2) return Fail("has a missing or bad name", pos_ + 2);
  if (document_.substr(pos_ + 2, name_end - pos_ - 2) != open_.back()) {
    return Fail("has an end tag that does not match its start tag", begin);
  }
  pos_ = name_end;
  while (pos_ < document_.size() && IsSpace(document_[pos_])) ++pos_;
  if (pos_ >= document_.size() || document_[pos_] != '>') return Fail("has a bad end tag", begin);
  ++pos_;
  name_ = open_.back();
  open_.pop_back();
  depth_ = open_.size();
  return Emit(XmlPiece::kEndTag, begin, pos_);
}

// ---- XmlAttributeReader ----

XmlAttributeReader::XmlAttributeReader(std::string_view start_tag) : tag_(start_tag), pos_(1) {
  while (pos_ < tag_.size() && IsNameChar(tag_[pos_])) ++pos_;
}

bool XmlAttributeReader::Next(XmlAttribute& attribute) {
  while (pos_ < tag_.size() && IsSpace(tag_[pos_])) ++pos_;
  if (pos_ >= tag_.size() || !IsNameStart(tag_[pos_])) return false;
  const size_t name_begin = pos_;
  while (pos_ < tag_.size() && IsNameChar(tag_[pos_])) ++pos_;
  attribute.name = tag_.substr(name_begin, pos_ - name_begin);
  while (pos_ < tag_.size() && tag_[pos_] != '"' && tag_[pos_] != '\'') ++pos_;
  if (pos_ >= tag_.size()) return false;
  const char quote = tag_[pos_];
  const size_t value_begin = pos_ + 1;
  size_t value_end = tag_.find(quote, value_begin);
  if (value_end == std::string_view::npos) value_end = tag_.size();
  attribute.value = tag_.substr(value_begin, value_end - value_begin);
  attribute.value_offset = value_begin;
  pos_ = value_end + 1;
  return true;
}

// ---- XmlNamespaceScope ----

void XmlNamespaceScope::Enter(const XmlScanner& scanner) {
  XmlAttributeReader reader(scanner.span());
  XmlAttribute attribute;
  while (reader.Next(attribute)) {
    std::string_view prefix;
    if (attribute.name == "xmlns") {
      prefix = {};
    } else if (attribute.name.substr(0, 6) == "xmlns:") {
      prefix = attribute.name.substr(6);
    } else {
      continue;
    }
    bound_[prefix].push_back(attribute.value);
    declared_.push_back({prefix, scanner.depth()});
  }
}

void XmlNamespaceScope::Leave(const XmlScanner& scanner) {
  while (!declared_.empty() && declared_.back().depth >= scanner.depth()) {
    auto found = bound_.find(declared_.back().prefix);
    found->second.pop_back();
    if (found->second.empty()) bound_.erase(found);
    declared_.pop_back();
  }
}

std::optional<std::string_view> XmlNamespaceScope::Resolve(std::string_view prefix) const {
  const auto found = bound_.find(prefix);
  if (found == bound_.end()) return std::nullopt;
  return found->second.back();
}

}  // namespace sorane
