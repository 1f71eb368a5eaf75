// A scanner for the XML of document packages (IDML stories and designmap, and the parts of
// other packages): it checks that the bytes are well-formed and hands out each piece
// (elements' tags, text, CDATA, comments, processing instructions) as a view of the bytes,
// never a copy, so that a bridge can change a few places and copy every other byte as it was.
// One pass, in time linear in the bytes, with bounds on nesting and on the number of elements.
//
// Parts, in the order a document meets them:
//   XmlScanner            the pieces of a document, one at a time, with where each lies
//   XmlAttributeReader    the attributes of a start tag the scanner has checked
//   DecodeXmlReference,   the characters of text and attribute values: references decoded,
//   ForEachXmlTextChar,   line ends read as XML reads them
//   DecodeXmlAttribute
//   XmlNamespaceScope     which namespace a prefix stands for where the scanner is
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reading/text.h"

namespace sorane {

// Bounds on what one document may hold.
struct XmlScanLimits {
  size_t max_depth = 1000;           // elements open inside each other
  size_t max_elements = 10'000'000;  // elements in all
  // Whether a document type declaration (<!DOCTYPE html>) is read; one with declarations of its
  // own ([...]) is refused either way, so that no entity this scanner does not know is defined.
  bool allow_doctype = false;
};

// What is wrong with a document, for the user: `message` reads after the document's name
// ("Stories/Story_u1.xml is not well-formed XML: it has an end tag that does not match its
// start tag (byte 212)").
struct XmlError {
  size_t offset = 0;
  std::string message;
};

enum class XmlPiece : uint8_t {
  kStartTag,  // "<name ...>" or "<name .../>": name(), empty_element(), attributes
  kEndTag,    // "</name>"; after an empty-element tag, an end with an empty span at its end
  kText,      // character data between markup, as written: references and CR undecoded
  kCdata,     // "<![CDATA[...]]>": content() is what lies between the brackets
  kComment,   // "<!--...-->": content() is what lies between the dashes
  kProcessingInstruction,  // "<?target data?>": name() is the target, content() the data
  kDoctype,                // "<!DOCTYPE ...>", only with XmlScanLimits::allow_doctype
  kEnd,                    // the document is complete
  kError,                  // the document is not well-formed (error()); nothing follows
};

// Reads a document piece by piece. The XML declaration and whitespace outside the root element
// are passed over; everything else comes as a piece. What is checked: UTF-8 throughout; names;
// quoted attribute values without "<", each attribute once; end tags matching their start
// tags; one root element, with only comments and processing instructions around it; no control
// characters (tabs and line ends apart), no U+FFFE or U+FFFF written as such in text or in
// attribute values; "&" only as a reference to a character XML defines (the five named ones,
// or a number); no "]]>" in text; a declaration only where it may be.
//
// Pitfall: the views point into the bytes given, which must outlive the scanner and its views.
class XmlScanner {
 public:
  explicit XmlScanner(std::string_view document, const XmlScanLimits& limits = {});

  // Moves to the next piece and says what it is. After kEnd or kError it stays there.
  XmlPiece Next();

  XmlPiece piece() const { return piece_; }
  // Where the piece lies: [begin(), end()) of the document.
  size_t begin() const { return begin_; }
  size_t end() const { return end_; }
  std::string_view span() const { return document_.substr(begin_, end_ - begin_); }
  // Tags: the element's name; a processing instruction: its target.
  std::string_view name() const { return name_; }
  // Text, CDATA, comments, processing instructions: what they hold.
  std::string_view content() const { return content_; }
  // A start tag written "<name/>", which the next piece closes.
  bool empty_element() const { return empty_element_; }
  // Elements open around the piece: 0 for the root's start and end tags.
  size_t depth() const { return depth_; }
  // Why the document is not well-formed, once Next() said kError.
  const XmlError& error() const { return error_; }
  std::string_view document() const { return document_; }

 private:
  // The piece [begin, end) holding `content`; the scanner goes on at `end`.
  XmlPiece Emit(XmlPiece piece, size_t begin, size_t end, std::string_view content = {});
  XmlPiece Fail(const std::string& what, size_t at);
  bool Ahead(std::string_view text) const;
  size_t NameEnd(size_t at) const;
  bool CheckChars(size_t from, size_t to, bool text);
  XmlPiece Outside();
  XmlPiece Inside();
  XmlPiece StartTag();
  XmlPiece EndTag();
  XmlPiece Text();
  XmlPiece Comment();
  XmlPiece Cdata();
  XmlPiece ProcessingInstruction(bool at_start);
  XmlPiece Doctype();

  std::string_view document_;
  XmlScanLimits limits_;
  size_t pos_ = 0;
  size_t start_ = 0;                    // past a byte-order mark
  std::vector<std::string_view> open_;  // names of the open elements
  size_t elements_ = 0;
  bool root_done_ = false;
  bool doctype_seen_ = false;
  bool close_empty_ = false;                       // the last piece was "<x/>": its end comes next
  std::vector<std::string_view> attribute_names_;  // reused by StartTag

  XmlPiece piece_ = XmlPiece::kStartTag;
  size_t begin_ = 0, end_ = 0;
  std::string_view name_, content_;
  bool empty_element_ = false;
  size_t depth_ = 0;
  XmlError error_;
};

// One attribute of a start tag: its name and its value as written between the quotes.
struct XmlAttribute {
  std::string_view name;
  std::string_view value;
  size_t value_offset = 0;  // where the value begins, from the start of the tag
};

// The attributes of one start tag, in order. Pitfall: the tag must be one the scanner accepted
// (XmlScanner::span() of a kStartTag); on other bytes the attributes read are unspecified.
class XmlAttributeReader {
 public:
  explicit XmlAttributeReader(std::string_view start_tag);
  // The next attribute; false after the last.
  bool Next(XmlAttribute& attribute);

 private:
  std::string_view tag_;
  size_t pos_;
};

// The character the reference at the start of `text` ("&amp;", "&#x4E00;") stands for, and its
// length in bytes; 0 when `text` begins with no reference XML defines.
size_t DecodeXmlReference(std::string_view text, char32_t& c);

// The character of text the scanner accepted that begins at `pos`, as ForEachXmlTextChar
// reads it; moves `pos` past it.
inline char32_t NextXmlTextChar(std::string_view text, bool references, size_t& pos) {
  char32_t c;
  if (references && text[pos] == '&') {
    pos += DecodeXmlReference(text.substr(pos), c);
  } else if (text[pos] == '\r') {
    c = U'\n';
    pos += pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
  } else {
    c = NextCodePoint(text, pos);
  }
  return c;
}

// Calls `fn(c, begin, end)` for each character of text the scanner accepted (a kText's
// content, a CDATA's, an attribute value), with the bytes [begin, end) of `text` it was read
// from. References are decoded when `references` is set (not in CDATA); CR LF and a lone CR
// read as one LF, as XML reads them. Decoding goes through reading/text.h.
template <class Fn>
void ForEachXmlTextChar(std::string_view text, bool references, Fn&& fn) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t from = pos;
    const char32_t c = NextXmlTextChar(text, references, pos);
    fn(c, from, pos);
  }
}

// An attribute value as XML reads it: references decoded, and every tab and line end written
// as such (CR LF once) a space.
std::u32string DecodeXmlAttribute(std::string_view value);

// The namespaces in scope while a document is scanned: give it each start tag and each end
// tag, in order, and ask which URI a prefix stands for. Each lookup takes constant time, however
// deep the elements and however many declarations are in scope.
class XmlNamespaceScope {
 public:
  // After a kStartTag: takes in the tag's xmlns declarations.
  void Enter(const XmlScanner& scanner);
  // After a kEndTag: drops what the element declared.
  void Leave(const XmlScanner& scanner);
  // The URI `prefix` stands for ("" the default namespace), as written; nothing when no
  // declaration in scope binds it.
  std::optional<std::string_view> Resolve(std::string_view prefix) const;

 private:
  struct Declared {
    std::string_view prefix;
    size_t depth;
  };
  std::unordered_map<std::string_view, std::vector<std::string_view>> bound_;
  std::vector<Declared> declared_;  // in the order declared, innermost last
};

}  // namespace sorane
