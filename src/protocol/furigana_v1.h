// The V1 furigana protocol, the one home of what its client, its servers and their tests share:
// the endpoint's path, the form's field names, the form codec and the check a server applies
// to a request's form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "reading/grade.h"

namespace sorane {

// Form fields as name/value pairs, UTF-8, sent in this order.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// The endpoint's path, added to a service's base URL.
inline constexpr std::string_view kFuriganaV1Path = "/FuriganaService/V1/furigana";

// The form's fields: the application ID, the text to read, and the grade ("" or "1".."8").
inline constexpr std::string_view kAppidField = "appid";
inline constexpr std::string_view kSentenceField = "sentence";
inline constexpr std::string_view kGradeField = "grade";

// The per-kanji sentence of `text`, sent for the per-kanji keys of the mono-ruby split: "/"
// before each character that Delkana leaves of it (漢字を読む: "/漢/字/読").
std::string PerKanjiSentence(std::string_view text);

// The request's form, its three fields in the protocol's order.
FormFields FuriganaForm(std::string appid, std::string sentence, std::string grade);

// Encodes `fields` as application/x-www-form-urlencoded, in their order: every byte but the
// ASCII letters, digits and "-._~" is percent-encoded in upper-case hex (a space as %20).
std::string EncodeForm(const FormFields& fields);

// Decodes an application/x-www-form-urlencoded body, fields in their order: "+" is a space,
// %XX a byte; a broken % stays as it is; empty pairs ("a=1&&b=2") are skipped.
FormFields DecodeForm(std::string_view body);

// A reading request as its form gave it: the sentence and the grade, read once.
struct FuriganaRequest {
  std::string sentence;
  Grade grade;
};

// Reads the form of a reading request: a `sentence` field of at most `max_sentence_bytes`
// bytes and a `grade` of "" or "1".."8" (a missing grade reads as ""), the first field of each
// name; `appid` is accepted and not checked. A bad form fails with the message to answer.
Result<FuriganaRequest> ReadFuriganaForm(const FormFields& fields, size_t max_sentence_bytes);

}  // namespace sorane
