#include "engine/answer_xml.h"

#include "engine/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

void AppendCharRef(char32_t c, std::string& out) {
  out += "&#";
  out += std::to_string(static_cast<unsigned>(c));
  out += ';';
}

void AppendElement(std::string_view name, std::u32string_view text, std::string& out) {
  out += '<';
  out += name;
  out += '>';
  AppendXmlText(text, out);
  out += "</";
  out += name;
  out += '>';
}

// Surface, and Furigana with Roman when there is a reading.
void AppendReadingElements(std::u32string_view surface, std::u32string_view reading,
                           std::string& out) {
  AppendElement("Surface", surface, out);
  if (reading.empty()) return;
  AppendElement("Furigana", reading, out);
  AppendElement("Roman", ToU32(KunreiRoman(reading)), out);
}

}  // namespace

void AppendXmlText(std::u32string_view text, std::string& out) {
  for (char32_t c : text) {
    switch (c) {
      case U'&':
        out += "&amp;";
        break;
      case U'<':
        out += "&lt;";
        break;
      case U'>':
        out += "&gt;";
        break;
      case 0:
        AppendUtf8(U"\uFFFD", out);
        break;
      default:
        if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) {
          AppendCharRef(c, out);
        } else {
          AppendUtf8(std::u32string_view(&c, 1), out);
        }
    }
  }
}

std::string RenderAnswer(const std::vector<AnswerWord>& words) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ResultSet xmlns=\"urn:yahoo:jp:jlp:FuriganaService\"><Result><WordList>";
  for (const AnswerWord& w : words) {
    out += "<Word>";
    AppendReadingElements(w.surface, w.reading, out);
    if (!w.reading.empty() && !w.parts.empty()) {
      out += "<SubWordList>";
      for (const ReadingPart& p : w.parts) {
        out += "<SubWord>";
        AppendReadingElements(p.surface, p.reading, out);
        out += "</SubWord>";
      }
      out += "</SubWordList>";
    }
    out += "</Word>";
  }
  out += "</WordList></Result></ResultSet>\n";
  return out;
}

std::string RenderError(std::string_view message) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Message>";
  for (char c : message) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') {
      out += c;
    }
  }
  out += "</Message></Error>\n";
  return out;
}

}  // namespace sorane
