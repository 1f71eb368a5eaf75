// The encodings a text document may come in, besides UTF-8: the two that Japanese page layout
// still uses, Shift_JIS as Windows has it (cp932) and EUC-JP. A document is read into UTF-8
// once, worked on as UTF-8, and written back in its own encoding, through the C library's
// iconv.
//
// Byte for byte: what did not change is written back as it was read. Where the encoding has two
// byte sequences for one character (cp932's NEC and IBM forms of 髙, ≒ or ∵), the one the
// document used is written again, not the encoder's choice. Pitfall: a document holding both
// forms of one character gets the first form it used for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"

namespace sorane {

enum class TextEncoding { kUtf8, kCp932, kEucJp };

// The names the command lines take, as one phrase for messages.
inline constexpr const char* kTextEncodingChoices = "utf-8, cp932 or euc-jp";

// "utf-8", "cp932", "euc-jp" (as the user writes them, in any case; "shift_jis" and "sjis" also
// name cp932); nothing for any other name.
std::optional<TextEncoding> ParseTextEncoding(std::string_view name);
// "utf-8", "cp932" or "euc-jp".
const char* TextEncodingName(TextEncoding encoding);

// Writes UTF-8 text in one encoding, with the byte sequences a document used where the
// encoding has two for one character.
class TextEncoder {
 public:
  // UTF-8 written as it is.
  TextEncoder() = default;
  explicit TextEncoder(TextEncoding encoding) : encoding_(encoding) {}

  TextEncoding encoding() const { return encoding_; }

  // The first character of `utf8` the encoding cannot hold, or nothing when it holds them all.
  // `utf8` must be well-formed.
  std::optional<char32_t> FirstUnwritable(std::string_view utf8) const;

  // Appends `utf8`, whole characters, in the encoding to `out`. A failure says which character
  // cannot be written; `out` then holds what was written before it. For UTF-8, a copy.
  Result<void> Encode(std::string_view utf8, std::string& out) const;
  // Encode's work: appends as much of `utf8` as the encoding holds, up to the first character it
  // cannot, and returns how many bytes of `utf8` that was (all of them when it holds every one).
  size_t EncodePrefix(std::string_view utf8, std::string& out) const;

 private:
  friend struct TextDecoding;
  TextEncoding encoding_ = TextEncoding::kUtf8;
  // The byte sequences the document used for characters the encoder would write otherwise.
  std::unordered_map<char32_t, std::string> kept_;
};

// A document read into UTF-8, and the encoder that writes it back.
struct DecodedText {
  std::string utf8;
  TextEncoder encoder;
};

// Reads `bytes` in `encoding` into UTF-8. A failure names the first line that holds bytes which
// are not text of the encoding: "not cp932 text (line 3)". UTF-8 is taken as it is (the
// document checks it itself). Line ends and every other byte of ASCII stay where they were.
Result<DecodedText> DecodeText(std::string_view bytes, TextEncoding encoding);

// The encoding that bytes which are not UTF-8 most likely are in, for a hint: cp932 or EUC-JP
// when they read as text of it with a character beyond ASCII; nothing when they read as
// neither. Bytes that read as both are EUC-JP when read as cp932 they would be mostly
// half-width katakana, which Japanese text seldom is.
std::optional<TextEncoding> LikelyEncoding(std::string_view bytes);

// For the message about a document that is not UTF-8: "it reads as Shift_JIS text: try
// --encoding cp932" (or EUC-JP), when it does; empty for UTF-8 and for bytes of neither.
std::string EncodingHint(std::string_view bytes);

// A sink that takes UTF-8 in pieces cut anywhere and hands them on in the encoding, line by
// line as they are written, so that a failure can name the line.
class EncodingSink {
 public:
  EncodingSink(const TextEncoder& encoder, std::function<void(std::string_view)> out)
      : encoder_(encoder), out_(std::move(out)) {}

  // Takes the next piece; after a failure, nothing more.
  void Put(std::string_view utf8);
  // Hands on what is left; false when a character could not be written (error() says which,
  // and on which line) or the text ended inside a character.
  bool Finish();
  const std::string& error() const { return error_; }

 private:
  void Flush(std::string_view whole);

  const TextEncoder& encoder_;
  std::function<void(std::string_view)> out_;
  std::string carry_;    // the start of a character cut at the end of a piece
  std::string encoded_;  // reused for each piece
  int64_t line_ = 1;     // the line the next piece begins on
  std::string error_;
};

}  // namespace sorane
