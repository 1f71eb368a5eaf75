#include "service/answer_walk.h"

#include <cstddef>
#include <optional>
#include <pugixml.hpp>

#include "reading/reading_table.h"
#include "reading/text.h"
#include "service/furigana_lookup.h"

namespace sorane {
namespace {

// Ends the walk when a node, element or text node it needs is not there.
struct MissingNode {};

// Element names are matched by local name, so a namespace prefix does not matter; the service's
// default namespace on the root leaves the names bare anyway.
std::string_view LocalName(const char* name) {
  const std::string_view full(name);
  const size_t colon = full.rfind(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

size_t ChildCount(pugi::xml_node node) {
  size_t count = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) ++count;
  return count;
}

pugi::xml_node ChildElement(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && LocalName(child.name()) == name) return child;
  }
  return {};
}

// The value of the first child node of the first child element `name`; that first child must
// be text (plain or CDATA).
std::string_view ElementText(pugi::xml_node entry, std::string_view name) {
  const pugi::xml_node text = ChildElement(entry, name).first_child();
  if (text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata) throw MissingNode{};
  return text.value();
}

class Walk {
 public:
  explicit Walk(const AnswerReceiver& receiver) : receiver_(receiver) {}

  void Word(pugi::xml_node word) {
    const size_t count = ChildCount(word);
    if (count == 3 || count == 1) {
      Entry(word, count);
      return;
    }
    const pugi::xml_node sub_words = word.last_child();
    if (!sub_words) throw MissingNode{};
    size_t passed = 0;
    for (pugi::xml_node sub = sub_words.first_child(); sub; sub = sub.next_sibling()) {
      const size_t sub_count = ChildCount(sub);
      if (sub_count == 3 || sub_count == 1) {
        Entry(sub, sub_count);
        ++passed;
      } else if (Leftover(sub)) {
        ++passed;
      }
    }
    // A word such as Surface + Furigana alone has no sub-word list: its last child is read as
    // one and yields nothing. Without its own pair every later entry would sit one word to the
    // left of its characters.
    if (passed == 0) Leftover(word);
  }

 private:
  // An entry of three children (Surface, Furigana, Roman) or of one (Surface, no reading).
  void Entry(pugi::xml_node entry, size_t count) {
    const std::string_view surface = ElementText(entry, "Surface");
    Pass(surface, count == 3 ? ElementText(entry, "Furigana") : surface);
  }

  // An entry of another shape that the counts alone would drop: it still passes its surface,
  // with its reading where it has one, so that the surfaces keep spelling the text. Returns
  // false, passing nothing, when it has no Surface element: then it covers no text.
  bool Leftover(pugi::xml_node entry) {
    if (!ChildElement(entry, "Surface")) return false;
    const std::string_view surface = ElementText(entry, "Surface");
    Pass(surface, ChildElement(entry, "Furigana") ? ElementText(entry, "Furigana") : surface);
    return true;
  }

  void Pass(std::string_view surface, std::string_view reading) {
    if (receiver_.pair) receiver_.pair(surface, reading);
  }

  const AnswerReceiver& receiver_;
};

// Longest piece of a service's message that a problem quotes, in characters.
constexpr size_t kMaxQuoted = 200;

// Characters a terminal acts on rather than shows: C0 and C1 controls, and the marks that
// reorder text.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x200e && c <= 0x200f) ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string QuotableServiceText(std::string_view text) {
  std::u32string out;
  bool space = false;
  for (const char32_t c : ToU32(text)) {
    const bool white = c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
    if (!white && IsControl(c)) continue;
    if (white) {
      space = !out.empty();
      continue;
    }
    if (space) out += U' ';
    space = false;
    if (out.size() >= kMaxQuoted) {
      out += U'…';
      break;
    }
    out += c;
  }
  return ToUtf8(out);
}

namespace {

// The text of the first Message element of an error answer; empty when there is none.
std::string ErrorMessage(std::string_view body) {
  pugi::xml_document doc;
  if (!doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8)) {
    return "";
  }
  const pugi::xml_node message =
      doc.find_node([](pugi::xml_node node) { return LocalName(node.name()) == "Message"; });
  return QuotableServiceText(message.text().get());
}

}  // namespace

std::string AnswerProblem(std::string_view body, std::string_view status) {
  if (status == kStatusOK) return "";
  if (body.empty()) return kNoAnswer;
  if (status == kStatusError || status == kStatusForbidden) {
    const std::string message = ErrorMessage(body);
    const std::string kind = status == kStatusForbidden ? "refused" : "error answer";
    return message.empty() ? kind : kind + ": " + message;
  }
  pugi::xml_document doc;
  if (doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8) &&
      LocalName(doc.document_element().name()) == "ResultSet") {
    return kUnfinishedWordList;
  }
  return "the answer is not a word list";
}

std::string WalkAnswer(std::string_view body, const AnswerReceiver& receiver) {
  try {
    if (body.empty()) return kStatusError;
    // Both searches are case-sensitive: the service spells its error element and its refusal
    // exactly so, and text inside a normal answer is escaped, so it never forms "<Error>".
    if (body.find("<Error>") != std::string_view::npos) {
      return body.find("Forbidden") != std::string_view::npos ? kStatusForbidden : kStatusError;
    }
    if (receiver.clear) receiver.clear();

    // The default parse keeps no whitespace-only text, so the counts below count elements (and
    // any text that is more than layout).
    pugi::xml_document doc;
    if (!doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8)) {
      return "";
    }
    // A well-formed document of another kind (an HTML error page that happens to be XML) is no
    // answer, not an answer without words.
    if (LocalName(doc.document_element().name()) != "ResultSet") return "";
    Walk walk(receiver);
    const pugi::xml_node result = doc.document_element().first_child();
    const pugi::xml_node words = result.first_child();
    for (pugi::xml_node word = words.first_child(); word; word = word.next_sibling()) {
      walk.Word(word);
    }
    return kStatusOK;
  } catch (const MissingNode&) {
    // The pairs passed so far stay where the receiver put them.
    return "";
  } catch (const KeyTableOutOfRange&) {
    return "";
  }
}

}  // namespace sorane
