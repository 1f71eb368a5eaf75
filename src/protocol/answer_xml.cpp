#include "protocol/answer_xml.h"

#include <algorithm>
#include <cassert>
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
    } else {
      AppendUtf8(c, out);  // surrogates and values past U+10FFFF as U+FFFD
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

// The most bytes PutXmlTextUtf8 writes for one byte of text: a control character becomes six
// (&#127;), & five (&amp;); U+0080..U+009F, two bytes, become at most six (&#159;), U+FFFE and
// U+FFFF, three, eight (&#65535;); NUL, one, the three of U+FFFD; other bytes stay one.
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
  for (char32_t c : text) w = PutUtf8(c, w);
  return w;
}

// The tags PutReading and PutReadingWord write, named once for the writing and the bounds.
constexpr std::string_view kWordOpen = "<Word><Surface>", kSurfaceClose = "</Surface>",
                           kWordClose = "</Word>", kListOpen = "<SubWordList>",
                           kListClose = "</SubWordList>", kPartOpen = "<SubWord><Surface>",
                           kPartClose = "</SubWord>", kFuriganaOpen = "<Furigana>",
                           kFuriganaToRoman = "</Furigana><Roman>", kRomanClose = "</Roman>";

// Furigana and Roman of a reading that IsRomanPlain holds for throughout.
char* PutReading(std::u32string_view reading, char* w) {
  w = Put(kFuriganaOpen, w);
  w = PutVerbatim(reading, w);
  w = Put(kFuriganaToRoman, w);
  w = PutKunreiRoman(reading, w);
  return Put(kRomanClose, w);
}

// The most bytes PutReading writes: its three tags, the reading itself (PutVerbatim, at most
// kMaxUtf8Bytes a character) and its romanisation (PutKunreiRoman, at most
// kKunreiRomanMaxBytesPerChar a character and one byte more).
size_t ReadingBound(std::u32string_view reading) {
  constexpr size_t kTags = kFuriganaOpen.size() + kFuriganaToRoman.size() + kRomanClose.size();
  return kTags + reading.size() * (kMaxUtf8Bytes + kKunreiRomanMaxBytesPerChar) + 1;
}

// For the usual word (kana and kanji, readings in hiragana): the most bytes PutReadingWord
// writes for it. Zero for any other word, which goes the general way. Term by term as
// PutReadingWord writes: the word's tags (with the sub-word list's, whether or not it has
// parts), the surface (PutXmlTextUtf8, at most kXmlTextMaxBytesPerByte a byte), its reading;
// then each part's tags, its surface (PutVerbatim) and its reading where it has one.
size_t VerbatimWordBound(std::string_view surface, std::u32string_view reading,
                         const std::vector<ReadingPart>& parts) {
  if (!AllOf(reading, IsRomanPlain)) return 0;
  constexpr size_t kWordTags = kWordOpen.size() + kSurfaceClose.size() + kWordClose.size() +
                               kListOpen.size() + kListClose.size();
  constexpr size_t kPartTags = kPartOpen.size() + kSurfaceClose.size() + kPartClose.size();
  size_t bound = kWordTags + kXmlTextMaxBytesPerByte * surface.size() + ReadingBound(reading);
  for (const ReadingPart& p : parts) {
    if (!AllOf(p.surface, IsVerbatim) || !AllOf(p.reading, IsRomanPlain)) return 0;
    bound += kPartTags + kMaxUtf8Bytes * p.surface.size() +
             (p.reading.empty() ? 0 : ReadingBound(p.reading));
  }
  return bound;
}

// Writes a word that VerbatimWordBound accepts, within that many bytes.
char* PutReadingWord(std::string_view surface, std::u32string_view reading,
                     const std::vector<ReadingPart>& parts, char* w) {
  w = Put(kWordOpen, w);
  w = PutXmlTextUtf8(surface, w);
  w = Put(kSurfaceClose, w);
  w = PutReading(reading, w);
  if (!parts.empty()) {
    w = Put(kListOpen, w);
    for (const ReadingPart& p : parts) {
      w = Put(kPartOpen, w);
      w = PutVerbatim(p.surface, w);
      w = Put(kSurfaceClose, w);
      if (!p.reading.empty()) w = PutReading(p.reading, w);
      w = Put(kPartClose, w);
    }
    w = Put(kListClose, w);
  }
  return Put(kWordClose, w);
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
  assert(static_cast<size_t>(end - (out.data() + old)) <= bound);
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
  char* room = Room(bound);
  char* end = PutReadingWord(surface, reading, parts, room);
  assert(static_cast<size_t>(end - room) <= bound);
  Wrote(end);
}

void AnswerWriter::AddRendered(std::string_view word_xml) { out_ += word_xml; }

std::string AnswerWriter::Finish() {
  out_ += kAnswerTail;
  return std::move(out_);
}

std::string RenderAnswer(std::span<const FuriganaWord> words) {
  AnswerWriter writer(words.size() * 96);
  for (const FuriganaWord& w : words) {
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
