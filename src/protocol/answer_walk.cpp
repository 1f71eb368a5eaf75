#include "protocol/answer_walk.h"

#include <algorithm>
#include <cstddef>
#include <pugixml.hpp>

#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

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

// The value of the first child node of the first child element `name`, which must be text
// (plain or CDATA); nothing when it is not there.
const char* ElementText(pugi::xml_node entry, std::string_view name) {
  const pugi::xml_node text = ChildElement(entry, name).first_child();
  if (text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata) return nullptr;
  return text.value();
}

// Walks the word entries into pairs; false once a node, element or text node it needs is not
// there, the pairs passed so far kept.
class Walk {
 public:
  explicit Walk(std::vector<ReadingPair>& pairs) : pairs_(pairs) {}

  bool Word(pugi::xml_node word) {
    const size_t count = ChildCount(word);
    if (count == 3 || count == 1) return Entry(word, count);
    const pugi::xml_node sub_words = word.last_child();
    if (!sub_words) return false;
    size_t passed = 0;
    for (pugi::xml_node sub = sub_words.first_child(); sub; sub = sub.next_sibling()) {
      const size_t sub_count = ChildCount(sub);
      if (sub_count == 3 || sub_count == 1) {
        if (!Entry(sub, sub_count)) return false;
        ++passed;
      } else if (ChildElement(sub, "Surface")) {
        if (!Leftover(sub)) return false;
        ++passed;
      }
    }
    // A word such as Surface + Furigana alone has no sub-word list: its last child is read as
    // one and yields nothing. Without its own pair every later entry would sit one word to the
    // left of its characters.
    if (passed == 0 && ChildElement(word, "Surface")) return Leftover(word);
    return true;
  }

 private:
  // An entry of three children (Surface, Furigana, Roman) or of one (Surface, no reading).
  bool Entry(pugi::xml_node entry, size_t count) {
    const char* surface = ElementText(entry, "Surface");
    const char* reading = count == 3 ? ElementText(entry, "Furigana") : surface;
    if (!surface || !reading) return false;
    Pass(surface, reading);
    return true;
  }

  // An entry of another shape that the counts alone would drop, with a Surface element: it
  // still passes its surface, with its reading where it has one, so that the surfaces keep
  // spelling the text.
  bool Leftover(pugi::xml_node entry) {
    const char* surface = ElementText(entry, "Surface");
    const char* reading =
        ChildElement(entry, "Furigana") ? ElementText(entry, "Furigana") : surface;
    if (!surface || !reading) return false;
    Pass(surface, reading);
    return true;
  }

  void Pass(std::string_view surface, std::string_view reading) {
    pairs_.push_back({ToU32(surface), ToU32(reading)});
  }

  std::vector<ReadingPair>& pairs_;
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
  return message.text().get();
}

}  // namespace

std::string ErrorAnswerProblem(RequestStatus status, std::string_view message) {
  const std::string kind = status == RequestStatus::kForbidden ? "refused" : "error answer";
  const std::string quoted = QuotableServiceText(message);
  return quoted.empty() ? kind : kind + ": " + quoted;
}

const char* RequestStatusText(RequestStatus status) {
  switch (status) {
    case RequestStatus::kOK:
      return "OK";
    case RequestStatus::kError:
      return "error";
    case RequestStatus::kForbidden:
      return "Forbidden";
    case RequestStatus::kUnfinished:
      break;
  }
  return "";
}

WalkedAnswer WalkAnswer(std::string_view body) {
  WalkedAnswer answer;
  if (body.empty()) {
    answer.problem = kNoAnswer;
    return answer;
  }
  // Both searches are case-sensitive: the service spells its error element and its refusal
  // exactly so, and text inside a normal answer is escaped, so it never forms "<Error>".
  if (body.find("<Error>") != std::string_view::npos) {
    answer.status = body.find("Forbidden") != std::string_view::npos ? RequestStatus::kForbidden
                                                                     : RequestStatus::kError;
    answer.problem = ErrorAnswerProblem(answer.status, ErrorMessage(body));
    return answer;
  }
  answer.status = RequestStatus::kUnfinished;
  // The default parse keeps no whitespace-only text, so the counts below count elements (and
  // any text that is more than layout).
  pugi::xml_document doc;
  // A well-formed document of another kind (an HTML error page that happens to be XML) is no
  // answer, not an answer without words.
  if (!doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8) ||
      LocalName(doc.document_element().name()) != "ResultSet") {
    answer.problem = "the answer is not a word list";
    return answer;
  }
  Walk walk(answer.pairs);
  const pugi::xml_node result = doc.document_element().first_child();
  const pugi::xml_node words = result.first_child();
  for (pugi::xml_node word = words.first_child(); word; word = word.next_sibling()) {
    if (!walk.Word(word)) {
      answer.problem = kUnfinishedWordList;
      return answer;
    }
  }
  answer.status = RequestStatus::kOK;
  return answer;
}

namespace {

// True for what a reading may hold: kana, the long-vowel mark, the middle dot and the voicing
// marks, combining ones included.
bool IsReadingChar(char32_t c) { return IsKanaRunChar(c) || c == 0x3099 || c == 0x309A; }

}  // namespace

void CheckAnswerAgainst(std::string_view sentence, WalkedAnswer& answer) {
  if (answer.status != RequestStatus::kOK) return;
  // A service reads an invalid byte or a NUL of the sentence as U+FFFD.
  std::u32string text = ToU32(sentence);
  std::replace(text.begin(), text.end(), U'\0', U'\uFFFD');
  std::u32string_view rest(text);
  const char* problem = nullptr;
  for (const ReadingPair& pair : answer.pairs) {
    if (!rest.starts_with(pair.surface)) {
      problem = "the answer's words spell another text than the one sent";
      break;
    }
    rest.remove_prefix(pair.surface.size());
    if (pair.reading == pair.surface) continue;
    const bool kana = std::all_of(pair.reading.begin(), pair.reading.end(), [&](char32_t c) {
      return IsReadingChar(c) || (!IsKanjiLike(c) && pair.surface.find(c) != std::u32string::npos);
    });
    if (!kana) {
      problem = "a reading in the answer is not kana";
      break;
    }
  }
  if (!problem && !rest.empty()) problem = "the answer's words spell only part of the text sent";
  if (!problem) return;
  answer.status = RequestStatus::kUnfinished;
  answer.pairs.clear();
  answer.problem = problem;
}

}  // namespace sorane
