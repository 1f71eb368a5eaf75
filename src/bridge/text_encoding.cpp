#include "bridge/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

// iconv's name of each encoding.
const char* IconvName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kCp932:
      return "CP932";
    case TextEncoding::kEucJp:
      return "EUC-JP";
    case TextEncoding::kUtf8:
      break;
  }
  return "UTF-8";
}

// One iconv conversion, closed when it goes.
class Conversion {
 public:
  Conversion(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Conversion() {
    if (ok()) iconv_close(handle_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Appends `in` converted to `out`; returns how many bytes of `in` were converted, all of them
  // unless a sequence cannot be (it then stands at the returned offset).
  size_t Convert(std::string_view in, std::string& out) {
    char* in_at = const_cast<char*>(in.data());
    size_t in_left = in.size();
    // Room for the worst case of these encodings (one byte to three); grown if ever short.
    size_t room = in.size() * 3 + 16;
    while (in_left > 0) {
      const size_t start = out.size();
      out.resize(start + room);
      char* out_at = out.data() + start;
      size_t out_left = room;
      const size_t done = iconv(handle_, &in_at, &in_left, &out_at, &out_left);
      out.resize(out.size() - out_left);
      if (done != static_cast<size_t>(-1)) break;
      if (errno != E2BIG) return in.size() - in_left;
      room *= 2;
    }
    return in.size() - in_left;
  }

 private:
  iconv_t handle_;
};

// The length of the character that starts at bytes[at] in `encoding`, by its first byte.
size_t SequenceLength(TextEncoding encoding, std::string_view bytes, size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  size_t length = 1;
  if (encoding == TextEncoding::kCp932) {
    if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) length = 2;
  } else if (encoding == TextEncoding::kEucJp) {
    if (lead == 0x8F) {
      length = 3;
    } else if (lead == 0x8E || (lead >= 0xA1 && lead <= 0xFE)) {
      length = 2;
    }
  }
  return std::min(length, bytes.size() - at);
}

// The byte sequences of `encoding` that read as a character the encoder writes otherwise (cp932
// reads both 0xEEE0 and 0xFBFC as 髙 and writes 0xFBFC), each with its character.
using Sequences = std::unordered_map<std::string, char32_t>;

Sequences FindSecondForms(TextEncoding encoding) {
  std::vector<std::string> candidates;
  const auto add = [&](std::initializer_list<int> bytes) {
    std::string sequence;
    for (int b : bytes) sequence.push_back(static_cast<char>(b));
    candidates.push_back(std::move(sequence));
  };
  if (encoding == TextEncoding::kCp932) {
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (lead > 0x9F && lead < 0xE0) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail != 0x7F) add({lead, trail});
      }
    }
  } else if (encoding == TextEncoding::kEucJp) {
    for (int trail = 0xA1; trail <= 0xDF; ++trail) add({0x8E, trail});
    for (int row = 0xA1; row <= 0xFE; ++row) {
      for (int cell = 0xA1; cell <= 0xFE; ++cell) {
        add({row, cell});
        add({0x8F, row, cell});
      }
    }
  }
  Sequences second_forms;
  Conversion decode("UTF-8", IconvName(encoding));
  Conversion encode(IconvName(encoding), "UTF-8");
  if (!decode.ok() || !encode.ok()) return second_forms;
  std::string utf8, again;
  for (const std::string& sequence : candidates) {
    utf8.clear();
    again.clear();
    if (decode.Convert(sequence, utf8) != sequence.size() || utf8.empty()) continue;
    const std::u32string decoded = ToU32(utf8);
    if (decoded.size() != 1) continue;
    if (encode.Convert(utf8, again) == utf8.size() && again != sequence) {
      second_forms.emplace(sequence, decoded[0]);
    }
  }
  return second_forms;
}

const Sequences& SecondForms(TextEncoding encoding) {
  static const Sequences cp932 = FindSecondForms(TextEncoding::kCp932);
  static const Sequences euc_jp = FindSecondForms(TextEncoding::kEucJp);
  static const Sequences none;
  return encoding == TextEncoding::kCp932   ? cp932
         : encoding == TextEncoding::kEucJp ? euc_jp
                                            : none;
}

// The line, from 1, of bytes[at].
int64_t LineAt(std::string_view bytes, size_t at) {
  return 1 + std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n');
}

// How `c` is named in a message: the character itself and its code point.
std::string Named(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return "\"" + ToUtf8(std::u32string(1, c)) + "\" (" + code + ")";
}

// The length of the UTF-8 character that `lead` begins; 1 for a byte no character begins with.
size_t Utf8Length(unsigned char lead) {
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The character that starts at utf8[at].
char32_t CharAt(std::string_view utf8, size_t at) {
  const std::u32string c = ToU32(utf8.substr(at, Utf8Length(static_cast<unsigned char>(utf8[at]))));
  return c.empty() ? 0 : c[0];
}

}  // namespace

std::optional<TextEncoding> ParseTextEncoding(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (lower == "utf-8" || lower == "utf8") return TextEncoding::kUtf8;
  if (lower == "cp932" || lower == "shift_jis" || lower == "sjis") return TextEncoding::kCp932;
  if (lower == "euc-jp" || lower == "eucjp") return TextEncoding::kEucJp;
  return std::nullopt;
}

const char* TextEncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kCp932:
      return "cp932";
    case TextEncoding::kEucJp:
      return "euc-jp";
    case TextEncoding::kUtf8:
      break;
  }
  return "utf-8";
}

size_t TextEncoder::EncodePrefix(std::string_view utf8, std::string& out) const {
  if (encoding_ == TextEncoding::kUtf8) {
    out.append(utf8);
    return utf8.size();
  }
  Conversion encode(IconvName(encoding_), "UTF-8");
  if (!encode.ok()) return 0;
  if (kept_.empty()) return encode.Convert(utf8, out);
  size_t run = 0;  // where the run of characters iconv writes began
  for (size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const size_t length = Utf8Length(lead);
    if (lead >= 0x80) {
      const auto found = kept_.find(CharAt(utf8, at));
      if (found != kept_.end()) {
        const size_t done = encode.Convert(utf8.substr(run, at - run), out);
        if (done != at - run) return run + done;
        out += found->second;
        run = at + length;
      }
    }
    at += length;
  }
  return run + encode.Convert(utf8.substr(run), out);
}

std::optional<char32_t> TextEncoder::FirstUnwritable(std::string_view utf8) const {
  std::string scratch;
  const size_t done = EncodePrefix(utf8, scratch);
  if (done == utf8.size()) return std::nullopt;
  return CharAt(utf8, done);
}

Result<void> TextEncoder::Encode(std::string_view utf8, std::string& out) const {
  const size_t done = EncodePrefix(utf8, out);
  if (done == utf8.size()) return {};
  return Failure{Named(CharAt(utf8, done)) + " cannot be written in " +
                 TextEncodingName(encoding_)};
}

// Fills the encoder's kept sequences; a friend of TextEncoder.
struct TextDecoding {
  static void KeepSecondForms(std::string_view bytes, TextEncoder& encoder) {
    const Sequences& second_forms = SecondForms(encoder.encoding_);
    if (second_forms.empty()) return;
    for (size_t at = 0; at < bytes.size();) {
      const size_t length = SequenceLength(encoder.encoding_, bytes, at);
      if (length > 1) {
        const std::string sequence(bytes.substr(at, length));
        if (const auto found = second_forms.find(sequence); found != second_forms.end()) {
          encoder.kept_.emplace(found->second, sequence);
        }
      }
      at += length;
    }
  }
};

Result<DecodedText> DecodeText(std::string_view bytes, TextEncoding encoding) {
  DecodedText decoded{std::string(), TextEncoder(encoding)};
  if (encoding == TextEncoding::kUtf8) {
    decoded.utf8 = bytes;
    return decoded;
  }
  Conversion decode("UTF-8", IconvName(encoding));
  if (!decode.ok()) {
    return Failure{std::string("this system cannot read ") + TextEncodingName(encoding)};
  }
  decoded.utf8.reserve(bytes.size() + bytes.size() / 2);
  const size_t done = decode.Convert(bytes, decoded.utf8);
  if (done != bytes.size()) {
    return Failure{std::string("not ") + TextEncodingName(encoding) + " text (line " +
                   std::to_string(LineAt(bytes, done)) + ")"};
  }
  TextDecoding::KeepSecondForms(bytes, decoded.encoder);
  return decoded;
}

std::optional<TextEncoding> LikelyEncoding(std::string_view bytes) {
  if (std::none_of(bytes.begin(), bytes.end(),
                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return std::nullopt;
  }
  const Result<DecodedText> cp932 = DecodeText(bytes, TextEncoding::kCp932);
  const Result<DecodedText> euc_jp = DecodeText(bytes, TextEncoding::kEucJp);
  if (!cp932) return euc_jp ? std::optional(TextEncoding::kEucJp) : std::nullopt;
  if (!euc_jp) return TextEncoding::kCp932;
  size_t beyond_ascii = 0, half_width_kana = 0;
  for (char32_t c : ToU32(cp932->utf8)) {
    if (c < 0x80) continue;
    ++beyond_ascii;
    if (c >= 0xFF61 && c <= 0xFF9F) ++half_width_kana;
  }
  return half_width_kana * 2 > beyond_ascii ? TextEncoding::kEucJp : TextEncoding::kCp932;
}

std::string EncodingHint(std::string_view bytes) {
  if (IsWellFormedUtf8(bytes)) return {};
  const std::optional<TextEncoding> likely = LikelyEncoding(bytes);
  if (!likely) return {};
  const char* name = *likely == TextEncoding::kCp932 ? "Shift_JIS" : "EUC-JP";
  return std::string("it reads as ") + name + " text: try --encoding " + TextEncodingName(*likely);
}

void EncodingSink::Put(std::string_view utf8) {
  if (!error_.empty()) return;
  std::string_view text = utf8;
  if (!carry_.empty()) {
    carry_.append(utf8);
    text = carry_;
  }
  // Whole characters only: a character cut at the end waits for the next piece.
  size_t whole = text.size();
  for (size_t back = 1; back <= std::min<size_t>(3, text.size()); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if (c < 0x80) break;
    if (c >= 0xC0) {
      if (Utf8Length(c) > back) whole = text.size() - back;
      break;
    }
  }
  std::string rest(text.substr(whole));
  Flush(text.substr(0, whole));
  carry_ = std::move(rest);
}

bool EncodingSink::Finish() {
  if (error_.empty() && !carry_.empty()) {
    error_ = "line " + std::to_string(line_) + ": the text ends inside a character";
  }
  return error_.empty();
}

void EncodingSink::Flush(std::string_view whole) {
  if (whole.empty()) return;
  encoded_.clear();
  const size_t done = encoder_.EncodePrefix(whole, encoded_);
  if (done != whole.size()) {
    error_ = "line " + std::to_string(line_ + LineAt(whole, done) - 1) + ": " +
             Named(CharAt(whole, done)) + " cannot be written in " +
             TextEncodingName(encoder_.encoding());
  }
  if (!encoded_.empty()) out_(encoded_);
  line_ += std::count(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(done), '\n');
}

}  // namespace sorane
