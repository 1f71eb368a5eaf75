#include "engine/answer_xml.h"

#include <algorithm>
#include <cstring>

#include "reading/kana.h"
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

namespace {

char* Put(std::string_view text, char* w) {
  std::memcpy(w, text.data(), text.size());  // a few moves for the fixed tags
  return w + text.size();
}

char* PutCharRef(unsigned c, char* w) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + c % 10);
    c /= 10;
  } while (c != 0);
  *w++ = '&';
  *w++ = '#';
  while (n > 0) *w++ = digits[--n];
  *w++ = ';';
  return w;
}

// The most bytes PutXmlTextUtf8 writes for one byte of text (a control character as &#127;).
constexpr size_t kXmlTextMaxBytesPerByte = 6;

// AppendXmlTextUtf8 into a buffer with room for kXmlTextMaxBytesPerByte bytes a byte of text.
char* PutXmlTextUtf8(std::string_view text, char* w) {
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      unsigned char b1 = i + 1 < size ? static_cast<unsigned char>(text[i + 1]) : 0;
      if (b == 0xC2 && b1 <= 0x9F) {  // U+0080..U+009F
        w = PutCharRef(b1, w);
        i += 2;
      } else if (b == 0xEF && b1 == 0xBF && i + 2 < size &&
                 (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {  // U+FFFE, U+FFFF
        w = PutCharRef(0xFFFE + (static_cast<unsigned char>(text[i + 2]) & 1), w);
        i += 3;
      } else {
        *w++ = static_cast<char>(b);
        ++i;
      }
    } else if (b > 0x20 && b != 0x7F && b != '&' && b != '<' && b != '>') {
      *w++ = static_cast<char>(b);
      ++i;
    } else {
      if (b == '&') {
        w = Put("&amp;", w);
      } else if (b == '<') {
        w = Put("&lt;", w);
      } else if (b == '>') {
        w = Put("&gt;", w);
      } else if (b == 0) {
        w = Put("\xEF\xBF\xBD", w);  // U+FFFD
      } else {
        w = PutCharRef(b, w);
      }
      ++i;
    }
  }
  return w;
}

// Characters written as they are, each as its UTF-8: hiragana, katakana, kanji and the like
// (what the words with readings are made of); nothing that is escaped.
bool IsVerbatim(char32_t c) {
  return (c >= 0xA0 && c < 0xD800) || (c >= 0xE000 && c < 0xFFFE) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsRomanPlain(char32_t c) { return IsHiragana(c) || c == U'ー'; }

template <class Pred>
bool AllOf(std::u32string_view text, Pred pred) {
  for (char32_t c : text) {
    if (!pred(c)) return false;
  }
  return true;
}

char* PutVerbatim(std::u32string_view text, char* w) {
  for (char32_t c : text) {
    if (c < 0x800) {
      *w++ = static_cast<char>(0xC0 | (c >> 6));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *w++ = static_cast<char>(0xE0 | (c >> 12));
      *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *w++ = static_cast<char>(0xF0 | (c >> 18));
      *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return w;
}

// Furigana and Roman of a reading that IsRomanPlain holds for throughout.
char* PutReading(std::u32string_view reading, char* w) {
  w = Put("<Furigana>", w);
  w = PutVerbatim(reading, w);
  w = Put("</Furigana><Roman>", w);
  w = PutKunreiRoman(reading, w);
  return Put("</Roman>", w);
}

size_t ReadingBound(std::u32string_view reading) {
  return 40 + reading.size() * (4 + kKunreiRomanMaxBytesPerChar) + 1;
}

// For the usual word (kana and kanji, readings in hiragana): the most bytes PutReadingWord
// writes for it. Zero for any other word, which goes the general way.
size_t VerbatimWordBound(std::string_view surface, std::u32string_view reading,
                         const std::vector<ReadingPart>& parts) {
  if (!AllOf(reading, IsRomanPlain)) return 0;
  size_t bound = 48 + kXmlTextMaxBytesPerByte * surface.size() + ReadingBound(reading);
  for (const ReadingPart& p : parts) {
    if (!AllOf(p.surface, IsVerbatim) || !AllOf(p.reading, IsRomanPlain)) return 0;
    bound += 48 + 4 * p.surface.size() + (p.reading.empty() ? 0 : ReadingBound(p.reading));
  }
  return bound;
}

// Writes a word that VerbatimWordBound accepts, within that many bytes.
char* PutReadingWord(std::string_view surface, std::u32string_view reading,
                     const std::vector<ReadingPart>& parts, char* w) {
  w = Put("<Word><Surface>", w);
  w = PutXmlTextUtf8(surface, w);
  w = Put("</Surface>", w);
  w = PutReading(reading, w);
  if (!parts.empty()) {
    w = Put("<SubWordList>", w);
    for (const ReadingPart& p : parts) {
      w = Put("<SubWord><Surface>", w);
      w = PutVerbatim(p.surface, w);
      w = Put("</Surface>", w);
      if (!p.reading.empty()) w = PutReading(p.reading, w);
      w = Put("</SubWord>", w);
    }
    w = Put("</SubWordList>", w);
  }
  return Put("</Word>", w);
}

// Any word, through the escaping of AppendXmlText.
void AppendReadingWordInGeneral(std::string_view surface, std::u32string_view reading,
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

}  // namespace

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

void AppendReadingWord(std::string_view surface, std::u32string_view reading,
                       const std::vector<ReadingPart>& parts, std::string& out) {
  size_t bound = VerbatimWordBound(surface, reading, parts);
  if (bound == 0) return AppendReadingWordInGeneral(surface, reading, parts, out);
  size_t old = out.size();
  out.resize(old + bound);
  char* end = PutReadingWord(surface, reading, parts, out.data() + old);
  out.resize(static_cast<size_t>(end - out.data()));
}

namespace {

constexpr std::string_view kAnswerHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ResultSet xmlns=\"urn:yahoo:jp:jlp:FuriganaService\"><Result><WordList>";
constexpr std::string_view kAnswerTail = "</WordList></Result></ResultSet>\n";

}  // namespace

AnswerWriter::AnswerWriter(size_t size_hint) {
  out_.reserve(kAnswerHead.size() + 128 + size_hint);
  out_ += kAnswerHead;
}

char* AnswerWriter::Room(size_t bytes) {
  if (bytes <= sizeof(scratch_)) {
    room_ = scratch_;
  } else {
    large_.resize(bytes);
    room_ = large_.data();
  }
  return room_;
}

void AnswerWriter::Wrote(const char* end) { out_.append(room_, static_cast<size_t>(end - room_)); }

void AnswerWriter::AddPlain(std::string_view surface) {
  constexpr std::string_view kHead = "<Word><Surface>", kTail = "</Surface></Word>";
  out_ += kHead;
  AppendXmlTextUtf8(surface, out_);
  out_ += kTail;
}

void AnswerWriter::AddReading(std::string_view surface, std::u32string_view reading,
                              const std::vector<ReadingPart>& parts) {
  size_t bound = VerbatimWordBound(surface, reading, parts);
  if (bound == 0) {
    std::string word;
    AppendReadingWordInGeneral(surface, reading, parts, word);
    AddRendered(word);
    return;
  }
  Wrote(PutReadingWord(surface, reading, parts, Room(bound)));
}

void AnswerWriter::AddRendered(std::string_view word_xml) { out_ += word_xml; }

std::string AnswerWriter::Finish() {
  out_ += kAnswerTail;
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
