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

void AppendRoman(std::u32string_view reading, std::string& out) {
  // Romanisation of hiragana and ー is plain ASCII; other characters pass through it and are
  // escaped like any text.
  bool plain = true;
  for (char32_t c : reading) plain = plain && (IsHiragana(c) || c == U'ー');
  if (plain) {
    out += "<Roman>";
    AppendKunreiRoman(reading, out);
    out += "</Roman>";
  } else {
    AppendElement("Roman", ToU32(KunreiRoman(reading)), out);
  }
}

// Surface, and Furigana with Roman when there is a reading.
void AppendReadingElements(std::u32string_view surface, std::u32string_view reading,
                           std::string& out) {
  AppendElement("Surface", surface, out);
  if (reading.empty()) return;
  AppendElement("Furigana", reading, out);
  AppendRoman(reading, out);
}

}  // namespace

void AppendXmlText(std::u32string_view text, std::string& out) {
  for (char32_t c : text) {
    if (c < 0x80) {
      if (c > 0x20 && c != 0x7F && c != U'&' && c != U'<' && c != U'>') {
        out.push_back(static_cast<char>(c));
      } else if (c == U'&') {
        out += "&amp;";
      } else if (c == U'<') {
        out += "&lt;";
      } else if (c == U'>') {
        out += "&gt;";
      } else if (c == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD
      } else {
        AppendCharRef(c, out);
      }
    } else if (c <= 0x9F || c == 0xFFFE || c == 0xFFFF) {
      AppendCharRef(c, out);
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
}

void AppendXmlTextUtf8(std::string_view text, std::string& out) {
  size_t run = 0;  // start of the bytes not yet written
  auto flush = [&](size_t end) { out.append(text.data() + run, end - run); };
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      unsigned char b1 = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      if (b == 0xC2 && b1 <= 0x9F) {  // U+0080..U+009F
        flush(i);
        AppendCharRef(b1, out);
        i += 2;
        run = i;
      } else if (b == 0xEF && b1 == 0xBF && i + 2 < text.size() &&
                 (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {  // U+FFFE, U+FFFF
        flush(i);
        AppendCharRef(0xFFFE + (static_cast<unsigned char>(text[i + 2]) & 1), out);
        i += 3;
        run = i;
      } else {
        ++i;
      }
    } else if (b > 0x20 && b != 0x7F && b != '&' && b != '<' && b != '>') {
      ++i;
    } else {
      flush(i);
      char32_t c = b;
      AppendXmlText(std::u32string_view(&c, 1), out);
      run = ++i;
    }
  }
  flush(text.size());
}

AnswerWriter::AnswerWriter(size_t size_hint) {
  out_.reserve(128 + size_hint);
  out_ +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ResultSet xmlns=\"urn:yahoo:jp:jlp:FuriganaService\"><Result><WordList>";
}

void AnswerWriter::AddPlain(std::string_view surface) {
  out_ += "<Word><Surface>";
  AppendXmlTextUtf8(surface, out_);
  out_ += "</Surface></Word>";
}

void AppendReadingWord(std::string_view surface, std::u32string_view reading,
                       const std::vector<ReadingPart>& parts, std::string& out) {
  out += "<Word><Surface>";
  AppendXmlTextUtf8(surface, out);
  out += "</Surface>";
  AppendElement("Furigana", reading, out);
  AppendRoman(reading, out);
  if (!parts.empty()) {
    out += "<SubWordList>";
    for (const ReadingPart& p : parts) {
      out += "<SubWord>";
      AppendReadingElements(p.surface, p.reading, out);
      out += "</SubWord>";
    }
    out += "</SubWordList>";
  }
  out += "</Word>";
}

void AnswerWriter::AddReading(std::string_view surface, std::u32string_view reading,
                              const std::vector<ReadingPart>& parts) {
  AppendReadingWord(surface, reading, parts, out_);
}

std::string AnswerWriter::Finish() {
  out_ += "</WordList></Result></ResultSet>\n";
  return std::move(out_);
}

std::string RenderAnswer(const std::vector<AnswerWord>& words) {
  AnswerWriter writer(words.size() * 96);
  for (const AnswerWord& w : words) {
    if (w.reading.empty()) {
      writer.AddPlain(ToUtf8(w.surface));
    } else {
      writer.AddReading(ToUtf8(w.surface), w.reading, w.parts);
    }
  }
  return writer.Finish();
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
