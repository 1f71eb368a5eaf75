#include "protocol/furigana_v1.h"

#include <optional>

#include "reading/kana_removal.h"
#include "reading/text.h"

namespace sorane {
namespace {

// Returns 0 to 15, or -1 for a character that is no hex digit, which DecodeComponent uses to
// detect a broken escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void AppendEncoded(std::string_view s, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : s) {
    if (IsUnreserved(c)) {
      out += c;
    } else {
      // char may be signed, and a negative value shifted right would index outside kHex. As an
      // unsigned byte, 0xE6 gives 14 and 6, written %E6.
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

std::string DecodeComponent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      // Only a literal + becomes a space. An escaped one, %2B, takes the next branch: 2 * 16 + 11
      // = 43, which is +.
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      // Skips the two digits, so decoded text is not decoded again: %2541 gives %41, not A.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

FormFields FuriganaForm(std::string appid, std::string sentence, std::string grade) {
  FormFields fields;
  fields.emplace_back(kAppidField, std::move(appid));
  fields.emplace_back(kSentenceField, std::move(sentence));
  fields.emplace_back(kGradeField, std::move(grade));
  return fields;
}

std::string EncodeForm(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // A written pair contains at least its =, so an empty out means that this is the first pair.
    if (!out.empty()) out += '&';
    AppendEncoded(name, out);
    out += '=';
    AppendEncoded(value, out);
  }
  return out;
}

FormFields DecodeForm(std::string_view body) {
  FormFields fields;
  while (!body.empty()) {
    const size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    // The first = separates, so a=b=c is the name a with the value b=c. Without any =, the whole
    // pair is the name and the value is empty.
    const size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    fields.emplace_back(DecodeComponent(name), DecodeComponent(value));
  }
  return fields;
}

Result<FuriganaRequest> ReadFuriganaForm(const FormFields& fields, size_t max_sentence_bytes) {
  // These point into fields, which must outlive them; the sentence is copied into the result at
  // the end.
  const std::string* sentence = nullptr;
  const std::string* grade_field = nullptr;
  for (const auto& [name, value] : fields) {
    if (name == kSentenceField && !sentence) sentence = &value;
    if (name == kGradeField && !grade_field) grade_field = &value;
  }
  if (!sentence) return Failure{"the field sentence is missing"};
  // Counts bytes of the decoded UTF-8 text, so 漢字 counts as 6.
  if (sentence->size() > max_sentence_bytes)
    return Failure{"the sentence is longer than " + std::to_string(max_sentence_bytes) + " bytes"};
  const std::optional<Grade> grade = Grade::FromFormField(grade_field ? *grade_field : "");
  if (!grade) return Failure{kGradeFieldError};
  return FuriganaRequest{*sentence, *grade};
}

std::string PerKanjiSentence(std::string_view text) {
  std::u32string sentence;
  for (char32_t c : Delkana(ToU32(text))) {
    sentence += U'/';
    sentence += c;
  }
  return ToUtf8(sentence);
}

}  // namespace sorane
