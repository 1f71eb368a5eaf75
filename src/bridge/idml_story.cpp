/*
 * Parses a story's XML into nodes that hold byte offsets, finds the paragraphs and their
 * characters, and puts ruby on spans of them by rewriting only the character ranges concerned. The
 * constructor runs Scanner, which fills the node list, and then Walker, which turns nodes into
 * paragraphs, ranges and one entry for each character or break in a range. SetRuby leaves the
 * source bytes alone and records a mode for each entry: 0 as read, 1 ruby off, 2 and up an index
 * into set_rubies_ plus 2. Render copies the source and splits each changed range into one element
 * per run of equal modes.
 */
#include "bridge/idml_story.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bridge/bridge.h"
#include "bridge/markup_escape.h"
#include "reading/text.h"

namespace sorane {
namespace {

// Deeper nesting than any layout document has; it bounds the walks below.
constexpr size_t kMaxDepth = 1000;

// The four characters XML counts as white space; std::isspace would take vertical tab and form
// feed as well.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up count as name characters without being decoded, so names outside ASCII pass,
// more loosely than XML defines them.
bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Leaves out the surrogates, U+FFFE, U+FFFF and the control characters other than tab, LF and CR.
// It judges the values of character references; raw bytes are checked in CheckText.
bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence of valid UTF-8 at `pos`; returns its length.
size_t DecodeUtf8(std::string_view bytes, size_t pos, char32_t& out) {
  // No bounds are checked here: the constructor has verified the UTF-8, so a lead byte is followed
  // by all its continuation bytes.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[pos + k]); };
  const unsigned char c = b(0);
  if (c < 0x80) {
    out = c;
    return 1;
  }
  if (c < 0xE0) {
    out = ((c & 0x1F) << 6) | (b(1) & 0x3F);
    return 2;
  }
  if (c < 0xF0) {
    // For example E4 B8 80 gives 0x4000 | 0xE00 | 0 = U+4E00.
    out = ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return 3;
  }
  out = ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  return 4;
}

// Reads the entity or character reference at `pos` ("&...;"). Returns its length, or 0
// when it is not one XML defines.
size_t DecodeReference(std::string_view bytes, size_t pos, char32_t& out) {
  const size_t semicolon = bytes.find(';', pos);
  // At most 11 bytes may stand between "&" and ";". The longest code point, as in "&#x10FFFF;",
  // needs 8, which leaves room for a few leading zeros.
  if (semicolon == std::string_view::npos || semicolon - pos > 12) return 0;
  const std::string_view name = bytes.substr(pos + 1, semicolon - pos - 1);
  static constexpr std::array<std::pair<std::string_view, char32_t>, 5> kNamed{
      {{"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}}};
  for (const auto& [entity, c] : kNamed) {
    if (name == entity) {
      out = c;
      return semicolon - pos + 1;
    }
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  // "&#x;" ends here, while "&#;" was already too short above.
  if (digits.empty()) return 0;
  uint32_t value = 0;
  for (const char d : digits) {
    uint32_t digit;
    if (d >= '0' && d <= '9') {
      digit = d - '0';
    } else if (hex && d >= 'a' && d <= 'f') {
      digit = d - 'a' + 10;
    } else if (hex && d >= 'A' && d <= 'F') {
      digit = d - 'A' + 10;
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + digit;
    // Checked after each digit so that the sum cannot overflow: the largest value that goes on,
    // 0x10FFFF, times 16 plus 15 still fits in 32 bits.
    if (value > 0x10FFFF) return 0;
  }
  if (!IsXmlChar(value)) return 0;
  out = value;
  // The length counts both "&" and ";": "&#x4E00;" gives 8.
  return semicolon - pos + 1;
}

// Calls `fn(character, begin, end)` for each character of XML text in bytes [from, to), with
// the bytes it was read from; the text was checked by the scanner. Line ends read as XML
// reads them: CR LF and a lone CR as one LF.
template <typename Fn>
void ForEachTextChar(std::string_view bytes, size_t from, size_t to, Fn fn) {
  size_t pos = from;
  while (pos < to) {
    char32_t c;
    size_t length;
    if (bytes[pos] == '&') {
      length = DecodeReference(bytes, pos, c);
    } else if (bytes[pos] == '\r') {
      c = U'\n';
      // The pair is handed over as one character with both its bytes, so no cut can later fall
      // between CR and LF.
      length = pos + 1 < to && bytes[pos + 1] == '\n' ? 2 : 1;
    } else {
      length = DecodeUtf8(bytes, pos, c);
    }
    fn(c, pos, pos + length);
    pos += length;
  }
}

// The attributes of a checked start tag: name and the bytes of the value between its quotes.
struct Attribute {
  std::string_view name;
  size_t value_begin = 0, value_end = 0;
};

// Works on a tag StartTag has accepted, from its "<" to just past its ">". That is why the inner
// loops look for the name's end and the quotes without testing for the end of the bytes. The
// closing "/" or ">" is no name start and ends the outer loop.
std::vector<Attribute> ReadAttributes(std::string_view bytes, size_t tag_begin, size_t tag_end) {
  std::vector<Attribute> out;
  size_t pos = tag_begin + 1;
  while (pos < tag_end && IsNameChar(bytes[pos])) ++pos;
  while (true) {
    while (pos < tag_end && IsSpace(bytes[pos])) ++pos;
    if (pos >= tag_end || !IsNameStart(bytes[pos])) break;
    const size_t name_begin = pos;
    while (IsNameChar(bytes[pos])) ++pos;
    const std::string_view name = bytes.substr(name_begin, pos - name_begin);
    while (bytes[pos] != '"' && bytes[pos] != '\'') ++pos;
    const char quote = bytes[pos];
    const size_t value_begin = pos + 1;
    // A value cannot hold its own quote character, so the next one closes it; the other kind of
    // quote may stand inside.
    const size_t value_end = bytes.find(quote, value_begin);
    out.push_back({name, value_begin, value_end});
    pos = value_end + 1;
  }
  return out;
}

std::u32string AttributeValue(std::string_view bytes, const Attribute& attribute) {
  std::u32string out;
  ForEachTextChar(
      bytes, attribute.value_begin, attribute.value_end,
      [&](char32_t c, size_t, size_t) { out.push_back(c == U'\t' || c == U'\n' ? U' ' : c); });
  return out;
}

// RubyFlag is an int in the format; "true" is read too.
bool IsRubyFlagOn(std::u32string_view value) {
  // The digits are only looked at, never converted, so a number of any length cannot overflow. "1"
  // and "+02" are on; "0", "-0", "", "-" and "1x" are off.
  if (value == U"true") return true;
  size_t pos = value.size() > 0 && (value[0] == U'-' || value[0] == U'+') ? 1 : 0;
  if (pos == value.size()) return false;
  bool non_zero = false;
  for (; pos < value.size(); ++pos) {
    if (value[pos] < U'0' || value[pos] > U'9') return false;
    non_zero = non_zero || value[pos] != U'0';
  }
  return non_zero;
}

// A kind other than 'm' is written as group ruby.
const char* RubyTypeName(char kind) { return kind == 'm' ? "PerCharacterRuby" : "GroupRuby"; }

}  // namespace

// ---- The scanner: checks well-formedness and records every node with its bytes. ----

class IdmlStory::Scanner {
 public:
  Scanner(std::string_view bytes, std::vector<Node>& nodes) : b_(bytes), nodes_(nodes) {}

  void Run() {
    // Nodes and entries keep offsets as 32-bit numbers, and the offset one past the last byte has
    // to fit too.
    if (b_.size() >= UINT32_MAX) Fail("is too large", 0);
    if (b_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    // An XML declaration may stand only at this position, after a byte order mark but before even
    // a space.
    const size_t start = pos_;
    bool root_done = false;
    while (true) {
      while (pos_ < b_.size() && IsSpace(b_[pos_])) ++pos_;
      if (pos_ >= b_.size()) break;
      if (Ahead("<?")) {
        Pi(kNone, pos_ == start);
      } else if (Ahead("<!--")) {
        Comment(kNone);
      } else if (Ahead("<!DOCTYPE")) {
        // With no document type there can be no entities of the document's own, so the five names
        // in DecodeReference are enough.
        Fail("declares a document type", pos_);
      } else if (b_[pos_] == '<' && !root_done) {
        Element();
        root_done = true;
      } else {
        Fail(root_done ? "has content after its root element" : "has text before its root element",
             pos_);
      }
    }
    if (!root_done) Fail("has no root element", pos_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what, size_t at) const {
    // The message starts with its verb and names no subject, as do the other errors thrown in this
    // file.
    throw BridgeError("is not well-formed XML: it " + what + " (byte " + std::to_string(at) + ")");
  }

  bool Ahead(std::string_view text) const { return b_.substr(pos_, text.size()) == text; }

  // Returns an index, not a reference, because the next push_back may move the nodes. Nodes are
  // added when they begin, so the list is in document order with parents before children. The
  // caller fills in `end`; for an element it stays 0 while the element is open.
  uint32_t Add(Node::Kind kind, uint32_t parent, size_t begin) {
    Node node;
    node.kind = kind;
    node.parent = parent;
    node.begin = static_cast<uint32_t>(begin);
    nodes_.push_back(std::move(node));
    const uint32_t index = static_cast<uint32_t>(nodes_.size() - 1);
    if (parent != kNone) {
      // The place among the siblings lets LeadingSpace find the node before this one without a
      // search.
      nodes_[index].position = static_cast<uint32_t>(nodes_[parent].children.size());
      nodes_[parent].children.push_back(index);
    }
    return index;
  }

  // Raw bytes must be XML characters; entities must be ones XML defines.
  void CheckText(size_t from, size_t to) const {
    for (size_t k = from; k < to; ++k) {
      const unsigned char c = b_[k];
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') Fail("holds a control character", k);
      if (c == '&') {
        char32_t ignored;
        if (DecodeReference(b_, k, ignored) == 0) Fail("holds an unknown entity", k);
      }
      // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8; the mask drops the last bit so that
      // one test catches both.
      if (c == 0xEF && k + 2 < to && static_cast<unsigned char>(b_[k + 1]) == 0xBF &&
          (static_cast<unsigned char>(b_[k + 2]) & 0xFE) == 0xBE) {
        Fail("holds a non-character", k);
      }
    }
  }

  // Returns the offset just past the name and leaves pos_ alone, so callers can still measure from
  // where the construct began.
  size_t Name(size_t at) {
    if (at >= b_.size() || !IsNameStart(b_[at])) Fail("has a missing or bad name", at);
    size_t end = at;
    while (end < b_.size() && IsNameChar(b_[end])) ++end;
    return end;
  }

  void Pi(uint32_t parent, bool declaration_allowed) {
    const size_t begin = pos_;
    const size_t name_end = Name(pos_ + 2);
    std::string target(b_.substr(pos_ + 2, name_end - pos_ - 2));
    std::transform(target.begin(), target.end(), target.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    // The target was lowercased, so "XML" and "Xml" are refused here as well: XML reserves the
    // name in any case.
    if (target == "xml" && !declaration_allowed) Fail("has a misplaced XML declaration", begin);
    if (name_end < b_.size() && !IsSpace(b_[name_end]) && !Ahead_at(name_end, "?>")) {
      Fail("has a bad processing instruction", begin);
    }
    const size_t close = b_.find("?>", name_end);
    if (close == std::string_view::npos) Fail("has an unclosed processing instruction", begin);
    CheckChars(name_end, close);
    pos_ = close + 2;
    if (parent != kNone || target != "xml") {
      const uint32_t node = Add(Node::Kind::kPi, parent, begin);
      nodes_[node].end = static_cast<uint32_t>(pos_);
      nodes_[node].name_begin = static_cast<uint32_t>(begin + 2);
      nodes_[node].name_size = static_cast<uint32_t>(name_end - begin - 2);
    }
  }

  bool Ahead_at(size_t at, std::string_view text) const {
    return b_.substr(at, text.size()) == text;
  }

  // Unlike CheckText this lets "&" through, because comments, CDATA sections and processing
  // instructions hold no references.
  void CheckChars(size_t from, size_t to) const {
    for (size_t k = from; k < to; ++k) {
      const unsigned char c = b_[k];
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') Fail("holds a control character", k);
    }
  }

  void Comment(uint32_t parent) {
    const size_t begin = pos_;
    // XML forbids "--" inside a comment, so the first one found has to be the start of "-->". Both
    // "<!-- a--b -->" and "<!-- a --->" fail.
    const size_t close = b_.find("--", pos_ + 4);
    if (close == std::string_view::npos || !Ahead_at(close, "-->")) {
      Fail("has a bad or unclosed comment", begin);
    }
    CheckChars(begin + 4, close);
    pos_ = close + 3;
    if (parent != kNone)
      nodes_[Add(Node::Kind::kComment, parent, begin)].end = static_cast<uint32_t>(pos_);
  }

  // The root element and everything in it, without recursion.
  void Element() {
    if (Ahead("</") || Ahead("<!") || Ahead("<?")) Fail("has no root element", pos_);
    // The elements begun and not yet ended, innermost last; it stands in for the call stack.
    std::vector<uint32_t> open;
    const uint32_t root = StartTag(kNone);
    // A root such as "<a/>" is complete already and has nothing to scan.
    if (nodes_[root].end != 0) return;
    open.push_back(root);
    do {
      if (pos_ >= b_.size()) Fail("ends inside an element", pos_);
      const uint32_t parent = open.empty() ? kNone : open.back();
      if (b_[pos_] != '<') {
        const size_t begin = pos_;
        const size_t next = b_.find('<', pos_);
        if (next == std::string_view::npos) Fail("ends inside an element", pos_);
        CheckText(begin, next);
        if (b_.substr(begin, next - begin).find("]]>") != std::string_view::npos) {
          Fail("has \"]]>\" in text", begin);
        }
        nodes_[Add(Node::Kind::kText, parent, begin)].end = static_cast<uint32_t>(next);
        pos_ = next;
      } else if (Ahead("</")) {
        const size_t begin = pos_;
        const size_t name_end = Name(pos_ + 2);
        // This reference stays valid because the end-tag branch adds no node.
        Node& node = nodes_[open.back()];
        if (b_.substr(pos_ + 2, name_end - pos_ - 2) !=
            b_.substr(node.name_begin, node.name_size)) {
          Fail("has an end tag that does not match its start tag", begin);
        }
        pos_ = name_end;
        while (pos_ < b_.size() && IsSpace(b_[pos_])) ++pos_;
        if (pos_ >= b_.size() || b_[pos_] != '>') Fail("has a bad end tag", begin);
        ++pos_;
        // An element's content is [open_end, close_begin) and its end tag [close_begin, end);
        // NewRange and AppendRange cut by these offsets.
        node.close_begin = static_cast<uint32_t>(begin);
        node.end = static_cast<uint32_t>(pos_);
        open.pop_back();
      } else if (Ahead("<!--")) {
        Comment(parent);
      } else if (Ahead("<![CDATA[")) {
        const size_t begin = pos_;
        const size_t close = b_.find("]]>", pos_);
        if (close == std::string_view::npos) Fail("has an unclosed CDATA section", begin);
        CheckChars(begin + 9, close);
        pos_ = close + 3;
        nodes_[Add(Node::Kind::kCdata, parent, begin)].end = static_cast<uint32_t>(pos_);
      } else if (Ahead("<?")) {
        Pi(parent, false);
      } else if (Ahead("<!")) {
        Fail("has a declaration inside an element", pos_);
      } else {
        const uint32_t node = StartTag(parent);
        if (nodes_[node].end == 0) {
          // Only elements that stay open count towards the depth; an empty-element tag is never
          // pushed. The limit matters because Walker::Visit does recurse.
          if (open.size() >= kMaxDepth) Fail("nests elements too deeply", pos_);
          open.push_back(node);
        }
      }
    } while (!open.empty());
  }

  // Reads a start tag; an empty-element tag is complete at once (its `end` set).
  uint32_t StartTag(uint32_t parent) {
    const size_t begin = pos_;
    const size_t name_end = Name(pos_ + 1);
    const uint32_t node = Add(Node::Kind::kElement, parent, begin);
    nodes_[node].name_begin = static_cast<uint32_t>(begin + 1);
    nodes_[node].name_size = static_cast<uint32_t>(name_end - begin - 1);
    pos_ = name_end;
    std::vector<std::string_view> names;
    while (true) {
      // If no space is skipped from here, the next attribute touches the name or value before it,
      // as in a="1"b="2".
      const size_t space = pos_;
      while (pos_ < b_.size() && IsSpace(b_[pos_])) ++pos_;
      if (pos_ >= b_.size()) Fail("ends inside a start tag", begin);
      if (Ahead("/>") || b_[pos_] == '>') break;
      if (space == pos_) Fail("has attributes without space between them", pos_);
      const size_t attribute_end = Name(pos_);
      names.push_back(b_.substr(pos_, attribute_end - pos_));
      pos_ = attribute_end;
      while (pos_ < b_.size() && IsSpace(b_[pos_])) ++pos_;
      if (pos_ >= b_.size() || b_[pos_] != '=') Fail("has an attribute without a value", pos_);
      ++pos_;
      while (pos_ < b_.size() && IsSpace(b_[pos_])) ++pos_;
      if (pos_ >= b_.size() || (b_[pos_] != '"' && b_[pos_] != '\'')) {
        Fail("has an attribute value without quotes", pos_);
      }
      const size_t close = b_.find(b_[pos_], pos_ + 1);
      if (close == std::string_view::npos) Fail("has an unclosed attribute value", pos_);
      const std::string_view value = b_.substr(pos_ + 1, close - pos_ - 1);
      // XML allows "<" in a value only as a reference.
      if (value.find('<') != std::string_view::npos) Fail("has \"<\" in an attribute value", pos_);
      CheckText(pos_ + 1, close);
      pos_ = close + 1;
    }
    // Sorting brings equal names together, so comparing neighbours finds a repeated attribute.
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
      Fail("has an attribute given twice", begin);
    }
    Node& n = nodes_[node];
    if (b_[pos_] == '/') {
      pos_ += 2;
      // An empty-element tag has no end tag, which NewRange recognizes by close_begin being equal
      // to end.
      n.open_end = n.close_begin = n.end = static_cast<uint32_t>(pos_);
    } else {
      pos_ += 1;
      n.open_end = static_cast<uint32_t>(pos_);
    }
    return node;
  }

  std::string_view b_;
  std::vector<Node>& nodes_;
  size_t pos_ = 0;
};

// ---- The walker: paragraphs, characters and character ranges. ----

class IdmlStory::Walker {
 public:
  explicit Walker(IdmlStory& story) : s_(story) {}

  void Run() {
    bool found = false;
    // An explicit stack, with children pushed in reverse so that they are popped in document
    // order. Once a Story is found, Visit handles everything inside it.
    std::vector<uint32_t> todo{0};
    while (!todo.empty()) {
      const uint32_t node = todo.back();
      todo.pop_back();
      if (s_.nodes_[node].kind != Node::Kind::kElement) continue;
      if (s_.Name(node) == "Story") {
        found = true;
        // Opens a text flow that has no paragraph yet; the first character in it will create one.
        open_.push_back(kNone);
        Visit(node, Context{});
        open_.pop_back();
        continue;
      }
      const std::vector<uint32_t>& children = s_.nodes_[node].children;
      todo.insert(todo.end(), children.rbegin(), children.rend());
    }
    if (!found) throw BridgeError("holds no Story element");
    // Paragraphs with no Content text, such as one holding only a table, are dropped. The entries
    // of their characters stay in the ranges, so the entry numbers of other characters and the
    // bytes covered by a range do not shift.
    std::vector<Paragraph> kept;
    for (size_t p = 0; p < s_.paragraphs_.size(); ++p) {
      if (has_text_[p]) kept.push_back(std::move(s_.paragraphs_[p]));
    }
    s_.paragraphs_ = std::move(kept);
  }

 private:
  struct Context {
    uint32_t range = kNone;  // the character range around, index into ranges_
    // CutReason compares this child: a cut between two children is possible, one inside a wrapping
    // child such as a hyperlink is not.
    uint32_t child = kNone;  // the range's child the walk is in
    // True only when the visited node is itself a child of the range; VisitContent lets a Content
    // be cut in two only then.
    bool range_child = false;
    bool change = false;  // inside a tracked change
  };

  void Visit(uint32_t n, const Context& context) {
    const Node& node = s_.nodes_[n];
    if (node.kind != Node::Kind::kElement) return;
    const std::string_view name = s_.Name(n);
    // Wrappers pass on the range and its child but not range_child, as what they hold lies at
    // least one level deeper.
    Context inner{context.range, context.child, false, context.change};
    if (name == "CharacterStyleRange") {
      const uint32_t range = NewRange(n);
      // A range nested in another takes its characters for itself, and the outer range gets no
      // entries for them.
      for (const uint32_t c : node.children) Visit(c, {range, c, true, context.change});
    } else if (name == "Content") {
      VisitContent(n, context);
    } else if (name == "Br") {
      Break(context, n, kNone);
    } else if (name == "Table") {
      // The table takes one character's place in the text around it. Each cell then has its own
      // flow, outside the surrounding range, so its paragraphs never join those around the table.
      AddObject(context, Lock::kObject, n, kNone);
      for (const uint32_t cell : node.children) {
        if (s_.nodes_[cell].kind != Node::Kind::kElement || s_.Name(cell) != "Cell") continue;
        open_.push_back(kNone);
        for (const uint32_t c : s_.nodes_[cell].children) {
          Visit(c, {kNone, kNone, false, context.change});
        }
        open_.pop_back();
      }
    } else if (name == "Footnote") {
      // Handled like a table: one character in the surrounding text, then a separate flow for the
      // footnote's own text.
      AddObject(context, Lock::kObject, n, kNone);
      open_.push_back(kNone);
      for (const uint32_t c : node.children) {
        Visit(c, {kNone, kNone, false, context.change});
      }
      open_.pop_back();
    } else if (name == "Note" || name == "HiddenText") {
      // Stands as one character only: the text inside is not walked and gives no paragraphs.
      AddObject(context, Lock::kObject, n, kNone);
    } else if (name == "Story" || name == "ParagraphStyleRange" || name == "XMLElement" ||
               name == "HyperlinkTextSource" || name == "CrossReferenceSource" ||
               name == "Change") {
      // None of these elements ends a paragraph; only a Br does. The change flag stays set for
      // everything below a Change.
      inner.change = context.change || name == "Change";
      for (const uint32_t c : node.children) Visit(c, inner);
    } else if (name == "Properties" || name == "XMLAttribute" || name == "XMLComment" ||
               name == "XMLInstruction" || name == "HyperlinkTextDestination" ||
               name == "ParagraphDestination" || name == "StoryPreference" ||
               name == "InCopyExportOption") {
      // Not text, and no place in it.
    } else if (context.range != kNone) {
      // An unknown element inside a range holds its place as a locked character, so no ruby can be
      // laid across it unnoticed. Outside a range it is passed over.
      AddObject(context, Lock::kObject, n, kNone);
    }
  }

  void VisitContent(uint32_t n, const Context& context) {
    // Entries name this Content only when it can be closed and opened again at a cut; with kNone
    // the cut is refused.
    const uint32_t direct = context.range_child ? n : kNone;
    for (const uint32_t c : s_.nodes_[n].children) {
      const Node& child = s_.nodes_[c];
      switch (child.kind) {
        case Node::Kind::kText:
          ForEachTextChar(
              s_.bytes_, child.begin, child.end, [&](char32_t ch, size_t begin, size_t end) {
                // C0 and C1 controls, DEL and the Unicode line and paragraph separators stay in
                // the text but cannot carry ruby.
                const bool special =
                    ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch == U'\u2028' || ch == U'\u2029';
                AddChar(context, ch, special ? Lock::kSpecial : Lock::kNone, direct, true, begin,
                        end);
              });
          break;
        case Node::Kind::kCdata:
          ForEachTextChar(s_.bytes_, child.begin + 9, child.end - 3,
                          [&](char32_t ch, size_t begin, size_t end) {
                            AddChar(context, ch, Lock::kSpecial, kNone, true, begin, end);
                          });
          break;
        case Node::Kind::kPi:
          AddObject(context, Lock::kSpecial, c, direct);
          break;
        case Node::Kind::kElement:
          if (s_.Name(c) == "Br") {
            Break(context, c, direct);
          } else {
            AddObject(context, Lock::kObject, c, direct);
          }
          break;
        case Node::Kind::kComment:
          // A comment gives no character and no entry. Its bytes still survive: a cut falls at the
          // start of the following entry, so the comment stays with the part before it.
          break;
      }
    }
  }

  uint32_t NewRange(uint32_t n) {
    const Node& node = s_.nodes_[n];
    const std::string_view bytes = s_.bytes_;
    Range range;
    range.node = n;
    for (const Attribute& attribute : ReadAttributes(bytes, node.begin, node.open_end)) {
      if (attribute.name == "RubyFlag") {
        range.ruby = IsRubyFlagOn(AttributeValue(bytes, attribute));
      } else if (attribute.name == "RubyString") {
        range.ruby_string = AttributeValue(bytes, attribute);
      } else if (attribute.name == "RubyType") {
        range.ruby_type = ToUtf8(AttributeValue(bytes, attribute));
      }
    }
    // A range written as an empty-element tag has no end tag to repeat and nothing to divide.
    range.splittable = node.close_begin != node.end;
    range.inner_begin = node.open_end;
    range.inner_end = node.close_begin;
    bool first_element = true;
    for (const uint32_t c : node.children) {
      const Node& child = s_.nodes_[c];
      if (child.kind != Node::Kind::kElement) continue;
      if (s_.Name(c) == "Properties") {
        if (first_element) {
          // Everything up to the end of a leading Properties is repeated in every piece of a split
          // range. A Properties after another element would end up in just one piece, so such a
          // range is not split.
          range.inner_begin = child.end;
        } else {
          range.splittable = false;
        }
      }
      first_element = false;
    }
    // White space before the end tag is kept out of the divisible part, and AppendRange repeats
    // it, so each piece's end tag is laid out as the first one was.
    if (!node.children.empty()) {
      const Node& last = s_.nodes_[node.children.back()];
      const std::string_view text = bytes.substr(last.begin, last.end - last.begin);
      if (last.kind == Node::Kind::kText && last.begin >= range.inner_begin &&
          std::all_of(text.begin(), text.end(), IsSpace)) {
        range.inner_end = last.begin;
      }
    }
    s_.ranges_.push_back(std::move(range));
    return static_cast<uint32_t>(s_.ranges_.size() - 1);
  }

  // A paragraph is made only when its first character comes, so two breaks in a row leave no empty
  // paragraph between them.
  uint32_t OpenParagraph() {
    uint32_t& paragraph = open_.back();
    if (paragraph == kNone) {
      paragraph = static_cast<uint32_t>(s_.paragraphs_.size());
      s_.paragraphs_.emplace_back();
      has_text_.push_back(false);
    }
    return paragraph;
  }

  // A node that stands in the text as one kIdmlObjectChar.
  void AddObject(const Context& context, Lock lock, uint32_t node, uint32_t content) {
    AddChar(context, kIdmlObjectChar, lock, content, false, s_.nodes_[node].begin,
            s_.nodes_[node].end);
  }

  // A character read from bytes [begin, end); `text` when it is Content text.
  void AddChar(const Context& context, char32_t c, Lock lock, uint32_t content, bool text,
               size_t begin, size_t end) {
    const uint32_t p = OpenParagraph();
    Char ch;
    // A tracked change or a missing range locks only characters that are free so far; a special or
    // object lock stays and gives the more exact reason in Settable.
    if (lock == Lock::kNone && context.change) lock = Lock::kChange;
    if (context.range == kNone) {
      if (lock == Lock::kNone) lock = Lock::kNoRange;
    } else {
      Range& range = s_.ranges_[context.range];
      ch.range = context.range;
      // The number is taken before the push, so it is the index of the entry added next.
      ch.entry = static_cast<uint32_t>(range.entries.size());
      range.entries.push_back(
          {context.child, content, static_cast<uint32_t>(begin), static_cast<uint32_t>(end)});
    }
    ch.lock = lock;
    s_.paragraphs_[p].chars.push_back(ch);
    s_.paragraphs_[p].text.push_back(c);
    if (text) has_text_[p] = true;
  }

  // A break adds an entry but no character, so entry numbers in a range can run ahead of its
  // characters. The entry is needed because pieces are cut by entries and the Br has to land in
  // one. The next character in this flow starts a new paragraph.
  void Break(const Context& context, uint32_t node, uint32_t content) {
    if (context.range != kNone) {
      s_.ranges_[context.range].entries.push_back(
          {context.child, content, s_.nodes_[node].begin, s_.nodes_[node].end});
    }
    open_.back() = kNone;
  }

  IdmlStory& s_;
  std::vector<uint32_t> open_;  // per open text flow (story, cell, footnote): its paragraph
  std::vector<bool> has_text_;  // per paragraph: holds Content text
};

// ---- The story. ----

struct IdmlStory::OldRuby {
  // Character positions in the paragraph, with `end` one past the last. All of them lie in the one
  // range named below.
  size_t begin = 0, end = 0;
  std::u32string reading;
  std::string type;  // RubyType as it is or would be written
  uint32_t range = kNone;
};

IdmlStory::IdmlStory(std::string bytes) : bytes_(std::move(bytes)) {
  // First of all, since DecodeUtf8 reads continuation bytes without looking for the end of the
  // text.
  if (!IsWellFormedUtf8(bytes_)) throw BridgeError("is not UTF-8 text");
  Scanner(bytes_, nodes_).Run();
  Walker(*this).Run();
}

std::string_view IdmlStory::Name(uint32_t node) const {
  return std::string_view(bytes_).substr(nodes_[node].name_begin, nodes_[node].name_size);
}

// Lists the rubies as they stand now, with those of earlier SetRuby calls counted in. Neighbouring
// characters form one ruby when they have equal keys, so two adjacent ranges with the same reading
// remain two rubies.
std::vector<IdmlStory::OldRuby> IdmlStory::OldRubies(size_t paragraph) const {
  std::vector<OldRuby> out;
  const Paragraph& par = paragraphs_[paragraph];
  uint64_t previous = UINT64_MAX;  // the ruby the last character was under
  for (size_t i = 0; i < par.chars.size(); ++i) {
    const Char& ch = par.chars[i];
    uint64_t key = UINT64_MAX;
    if (ch.range != kNone) {
      const Range& range = ranges_[ch.range];
      // Modes are allocated on the first change, so an empty list means that all entries are as
      // read.
      const uint32_t mode = range.modes.empty() ? 0 : range.modes[ch.entry];
      if (mode >= 2) {
        key = mode;
      } else if (mode == 0 && range.ruby) {
        // Bit 32 keeps these keys apart from modes, which have 32 bits: range 3 gives 0x100000003
        // and can never match mode 3. Mode 1 leaves the key unset, which means no ruby.
        key = (uint64_t{1} << 32) | ch.range;
      }
      if (key != UINT64_MAX && key == previous) {
        out.back().end = i + 1;
      } else if (key != UINT64_MAX) {
        OldRuby ruby{i, i + 1, {}, {}, ch.range};
        if (mode >= 2) {
          ruby.reading = set_rubies_[mode - 2].first;
          ruby.type = RubyTypeName(set_rubies_[mode - 2].second);
        } else {
          ruby.reading = range.ruby_string;
          ruby.type = range.ruby_type;
        }
        out.push_back(std::move(ruby));
      }
    }
    // Also set for characters without ruby, so a gap ends the run before it.
    previous = key;
  }
  return out;
}

std::vector<IdmlRuby> IdmlStory::Rubies(size_t paragraph) const {
  std::vector<IdmlRuby> out;
  for (OldRuby& ruby : OldRubies(paragraph)) {
    out.push_back({ruby.begin, ruby.end, std::move(ruby.reading)});
  }
  return out;
}

// Tells why the range cannot be divided just before `entry`; an empty string means it can. The
// range's own two ends need no cut. Between two children the cut is free, and within one it is
// possible only inside a Content directly in the range. What remains lies inside a wrapper, whose
// name picks the message.
std::string IdmlStory::CutReason(const Range& range, size_t entry) const {
  if (entry == 0 || entry >= range.entries.size()) return {};
  const Entry& before = range.entries[entry - 1];
  const Entry& after = range.entries[entry];
  if (before.child != after.child) return {};
  if (before.content != kNone && before.content == after.content) return {};
  const std::string_view name = Name(after.child);
  if (name == "HyperlinkTextSource") return "crosses a hyperlink";
  if (name == "XMLElement") return "crosses an XML element";
  if (name == "Change") return "crosses a tracked change";
  if (name == "CrossReferenceSource") return "crosses a cross-reference";
  return "crosses a " + std::string(name) + " element";
}

// Gives the byte where the part before `entry` ends and the next begins; CutReason must have
// allowed the cut. `content` is set only when the cut goes through a Content: in
// "<Content>ab</Content>" at byte 0, cutting before "b" gives 10 and that Content, which the
// caller has to close and reopen.
size_t IdmlStory::CutOffset(const Range& range, size_t entry, uint32_t* content) const {
  *content = kNone;
  if (entry == 0) return range.inner_begin;
  if (entry >= range.entries.size()) return range.inner_end;
  const Entry& before = range.entries[entry - 1];
  const Entry& after = range.entries[entry];
  // White space between the two children goes to the later part.
  if (before.child != after.child) return nodes_[before.child].end;
  *content = after.content;
  return after.begin;
}

// Returns an empty string when the span can carry a ruby. The span must hold at least one
// character, as both its first and last are read.
std::string IdmlStory::Settable(const Paragraph& paragraph, size_t begin, size_t end) const {
  const uint32_t range_index = paragraph.chars[begin].range;
  for (size_t i = begin; i < end; ++i) {
    const Char& ch = paragraph.chars[i];
    switch (ch.lock) {
      case Lock::kSpecial:
        return "holds a tab, a line break or a special character";
      case Lock::kObject:
        return "holds a table, footnote, note or anchored object";
      case Lock::kChange:
        return "lies in a tracked change";
      case Lock::kNoRange:
        return "is not in a character range";
      case Lock::kNone:
        break;
    }
    if (ch.range != range_index) return "crosses two character ranges";
  }
  // The index is valid here: AddChar locks each character outside a range, so the loop has already
  // returned for those.
  const Range& range = ranges_[range_index];
  if (!range.splittable) return "lies in a character range that cannot be split";
  std::string reason = CutReason(range, paragraph.chars[begin].entry);
  // Counts on from the last character's entry instead of taking the next character's, which may
  // belong to another range or come after a break.
  if (reason.empty()) reason = CutReason(range, paragraph.chars[end - 1].entry + 1);
  return reason;
}

std::vector<IdmlSkip> IdmlStory::SetRuby(size_t paragraph, const std::vector<NewRuby>& rubies,
                                         bool overwrite) {
  const Paragraph& par = paragraphs_[paragraph];
  const std::vector<OldRuby> old = OldRubies(paragraph);
  std::vector<IdmlSkip> skipped;
  std::vector<const NewRuby*> candidates;
  for (const NewRuby& ruby : rubies) {
    // A new ruby with an empty reading is ignored and not reported as skipped.
    if (ruby.reading.empty()) continue;
    std::string reason = Settable(par, ruby.begin, ruby.end);
    if (!reason.empty()) {
      skipped.push_back({ruby.begin, ruby.end, std::move(reason)});
    } else {
      candidates.push_back(&ruby);
    }
  }

  // Which new rubies go in and which old ones they replace. An old ruby that cannot be cut
  // out of its range (its ends lie inside a hyperlink, say) keeps the new ones out.
  std::vector<const NewRuby*> chosen;
  std::vector<bool> removed;
  bool settled = false;
  // Repeats the choice until every old ruby to be removed can be cut out. Dropping a candidate may
  // spare other old rubies it met, so the marks are rebuilt from nothing each round. A round that
  // fails shortens the candidate list, which brings the loop to an end.
  while (!settled) {
    chosen.clear();
    removed.assign(old.size(), false);
    for (const NewRuby* ruby : candidates) {
      // The old rubies are in text order and never overlap: those this one meets are a run.
      const size_t first = static_cast<size_t>(
          std::partition_point(old.begin(), old.end(),
                               [&](const OldRuby& o) { return o.end <= ruby->begin; }) -
          old.begin());
      // With old rubies [2,5) and [7,9) and a new one [4,8), first is 0 and last becomes 2, so
      // both are met.
      size_t last = first;
      while (last < old.size() && old[last].begin < ruby->end) ++last;
      const bool hit = last > first;
      const bool same = last == first + 1 && old[first].begin == ruby->begin &&
                        old[first].end == ruby->end && old[first].reading == ruby->reading &&
                        old[first].type == RubyTypeName(ruby->kind);
      // An identical ruby is left as it is, so its range is not rewritten. Neither case is
      // reported in `skipped`.
      if (same || (hit && !overwrite)) continue;
      chosen.push_back(ruby);
      for (size_t k = first; k < last; ++k) removed[k] = true;
    }
    settled = true;
    for (size_t k = 0; k < old.size() && settled; ++k) {
      if (!removed[k]) continue;
      const Range& range = ranges_[old[k].range];
      // Taking an old ruby out cuts the range at both its ends, so each end needs the same test as
      // a new ruby's.
      std::string reason = CutReason(range, par.chars[old[k].begin].entry);
      if (reason.empty()) reason = CutReason(range, par.chars[old[k].end - 1].entry + 1);
      if (reason.empty()) continue;
      settled = false;
      for (auto it = candidates.begin(); it != candidates.end();) {
        if (Overlaps(old[k].begin, old[k].end, (*it)->begin, (*it)->end)) {
          skipped.push_back(
              {(*it)->begin, (*it)->end, "would cut the ruby there, which " + reason});
          it = candidates.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  const auto set_modes = [&](size_t begin, size_t end, uint32_t mode, bool as_read_if_plain) {
    Range& range = ranges_[par.chars[begin].range];
    if (range.modes.empty()) range.modes.assign(range.entries.size(), 0);
    // When an earlier call put ruby on a range that had none, taking it off returns to mode 0, and
    // the range can be written as its original bytes again.
    if (as_read_if_plain && !range.ruby) mode = 0;
    // Fills by entry and not by character, so entries between the first and last character are
    // covered as well.
    std::fill(range.modes.begin() + par.chars[begin].entry,
              range.modes.begin() + par.chars[end - 1].entry + 1, mode);
  };
  // Clearing comes before setting, or it would wipe the new rubies. With an old ruby [0,4) and a
  // new one [1,3), characters 0 and 3 end up without ruby and only 1 and 2 get the new one.
  for (size_t k = 0; k < old.size(); ++k) {
    if (removed[k]) set_modes(old[k].begin, old[k].end, 1, true);
  }
  for (const NewRuby* ruby : chosen) {
    set_rubies_.emplace_back(ruby->reading, ruby->kind);
    // After the append the size is the index plus 1, so adding 1 gives index plus 2: the first
    // ruby gets mode 2 and is found at set_rubies_[0].
    set_modes(ruby->begin, ruby->end, static_cast<uint32_t>(set_rubies_.size() + 1), false);
  }
  std::sort(skipped.begin(), skipped.end(),
            [](const IdmlSkip& a, const IdmlSkip& b) { return a.begin < b.begin; });
  return skipped;
}

// Writes the range's start tag for one mode, changing ruby attributes in place and keeping the
// other attributes, their order and their spacing byte for byte.
std::string IdmlStory::StartTag(const Range& range, uint32_t mode) const {
  const Node& node = nodes_[range.node];
  const std::string_view tag =
      std::string_view(bytes_).substr(node.begin, node.open_end - node.begin);
  if (mode == 0) return std::string(tag);
  std::vector<std::pair<std::string_view, std::string>> values;
  if (mode == 1) {
    // Only the flag is turned off; a RubyType or RubyString already in the tag stays.
    values.emplace_back("RubyFlag", "0");
  } else {
    const auto& [reading, kind] = set_rubies_[mode - 2];
    std::string escaped;
    AppendMarkupEscaped(escaped, reading);
    values.emplace_back("RubyFlag", "1");
    values.emplace_back("RubyType", RubyTypeName(kind));
    values.emplace_back("RubyString", std::move(escaped));
  }
  std::string out;
  size_t cursor = node.begin;
  // Missing attributes go after the last one present, or right after the element name when there
  // is none.
  size_t insert_at = node.name_begin + node.name_size;
  std::vector<bool> written(values.size(), false);
  for (const Attribute& attribute : ReadAttributes(bytes_, node.begin, node.open_end)) {
    insert_at = attribute.value_end + 1;
    for (size_t k = 0; k < values.size(); ++k) {
      if (attribute.name != values[k].first) continue;
      // Copies up to and including the opening quote, then skips the old value, so the tag's own
      // quotes go around the new one.
      out.append(bytes_, cursor, attribute.value_begin - cursor);
      out += values[k].second;
      cursor = attribute.value_end;
      written[k] = true;
    }
  }
  out.append(bytes_, cursor, insert_at - cursor);
  for (size_t k = 0; k < values.size(); ++k) {
    // With mode 2, a tag holding only RubyFlag="0" gets the flag changed in place, then RubyType
    // and RubyString added before its ">".
    if (written[k]) continue;
    out += ' ';
    out += values[k].first;
    out += "=\"";
    out += values[k].second;
    out += '"';
  }
  out.append(bytes_, insert_at, node.open_end - insert_at);
  return out;
}

// A range whose modes all went back to 0 counts as unchanged, the same as one never touched.
bool IdmlStory::Changed(const Range& range) {
  return std::any_of(range.modes.begin(), range.modes.end(), [](uint32_t m) { return m != 0; });
}

bool IdmlStory::changed() const {
  return std::any_of(ranges_.begin(), ranges_.end(), [](const Range& r) { return Changed(r); });
}

// Copies source bytes [from, to), with the changed ranges that start there written anew. It and
// AppendRange call each other, one level deeper for each range nested in a changed one.
void IdmlStory::AppendRaw(std::string& out, size_t from, size_t to) const {
  size_t cursor = from;
  // Ranges are in document order; one that starts before the cursor lies inside a range
  // already written.
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), from,
                             [&](const Range& r, size_t at) { return nodes_[r.node].begin < at; });
  for (; it != ranges_.end(); ++it) {
    const Node& node = nodes_[it->node];
    if (node.begin >= to) break;
    // An unchanged range is not jumped over as a whole: the cursor stays, so a changed range
    // nested inside it is still found and written.
    if (node.begin < cursor || !Changed(*it)) continue;
    out.append(bytes_, cursor, node.begin - cursor);
    AppendRange(out, *it);
    cursor = node.end;
  }
  out.append(bytes_, cursor, to - cursor);
}

// The white space directly before a node, or nothing when other text, another node or no sibling
// stands there. Pieces of a split element repeat it to keep the layout.
std::string_view IdmlStory::LeadingSpace(uint32_t n) const {
  const Node& node = nodes_[n];
  if (node.parent == kNone) return {};
  if (node.position == 0) return {};
  const Node& previous = nodes_[nodes_[node.parent].children[node.position - 1]];
  const std::string_view text =
      std::string_view(bytes_).substr(previous.begin, previous.end - previous.begin);
  if (previous.kind != Node::Kind::kText || !std::all_of(text.begin(), text.end(), IsSpace)) {
    return {};
  }
  return text;
}

// Writes a changed range as one element for each run of equal modes: modes 0 2 2 0 give three
// elements. Two new rubies side by side have different modes and so stay apart. Called only for
// ranges that pass Changed, whose modes have one value per entry.
void IdmlStory::AppendRange(std::string& out, const Range& range) const {
  const Node& node = nodes_[range.node];
  const std::string_view separator = LeadingSpace(range.node);
  size_t piece_begin = 0;
  while (piece_begin < range.entries.size()) {
    const uint32_t mode = range.modes[piece_begin];
    size_t piece_end = piece_begin + 1;
    while (piece_end < range.entries.size() && range.modes[piece_end] == mode) ++piece_end;
    // The white space before the first piece has already been copied by AppendRaw.
    if (piece_begin > 0) out += separator;
    out += StartTag(range, mode);
    // Repeats the leading Properties, if there is one, in each piece.
    out.append(bytes_, node.open_end, range.inner_begin - node.open_end);
    uint32_t first_content, last_content;
    const size_t from = CutOffset(range, piece_begin, &first_content);
    const size_t to = CutOffset(range, piece_end, &last_content);
    if (first_content != kNone) {
      // A Content cut in two: its second part begins on a line of its own, as the first did.
      const Node& content = nodes_[first_content];
      out += LeadingSpace(first_content);
      out.append(bytes_, content.begin, content.open_end - content.begin);
    }
    // Goes through AppendRaw and not a plain copy, as this stretch may hold nested ranges that
    // have changed too.
    AppendRaw(out, from, to);
    // The cut at the end of this piece goes through a Content, so its end tag is written here; the
    // next piece opens it again.
    if (last_content != kNone) {
      const Node& content = nodes_[last_content];
      out.append(bytes_, content.close_begin, content.end - content.close_begin);
    }
    out.append(bytes_, range.inner_end, node.close_begin - range.inner_end);
    out.append(bytes_, node.close_begin, node.end - node.close_begin);
    piece_begin = piece_end;
  }
}

// With no change recorded the result is the source byte for byte, with any byte order mark and XML
// declaration. The extra eighth reserved is only an estimate for added tags; the string grows past
// it if needed.
std::string IdmlStory::Render() const {
  std::string out;
  out.reserve(bytes_.size() + bytes_.size() / 8);
  AppendRaw(out, 0, bytes_.size());
  return out;
}

}  // namespace sorane
