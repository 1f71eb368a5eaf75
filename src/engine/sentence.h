// The sentence as the engine reads it, decoded once and handed to each step of the engine: its
// UTF-8, its characters, and where each character begins in the UTF-8. Every position the
// engine takes or gives (fixed readings, review notes) counts these characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorane {

class Sentence {
 public:
  // The sentence of any bytes: each invalid UTF-8 sequence and each NUL becomes U+FFFD, one
  // character for one (NormaliseSentence), so that the surfaces of an answer spell exactly this
  // sentence. Well-formed text is checked and decoded in one pass. Pitfall: a sentence of 4 GiB
  // or more is refused with std::length_error.
  explicit Sentence(std::string_view bytes);

  // The sentence of `chars` (a text the engine makes, such as the characters of a per-kanji
  // sentence): NUL, surrogates and values above U+10FFFF become U+FFFD.
  explicit Sentence(std::u32string chars);

  // Well-formed UTF-8 without NUL.
  const std::string& utf8() const { return utf8_; }
  const std::u32string& chars() const { return chars_; }
  // The number of characters.
  size_t size() const { return chars_.size(); }
  bool empty() const { return chars_.empty(); }

  // Where character `index` begins in utf8(), for `index` from 0 to size() (the end).
  size_t ByteOf(size_t index) const { return begins_[index]; }
  // The UTF-8 of the characters [begin, end).
  std::string_view Utf8Of(size_t begin, size_t end) const {
    return std::string_view(utf8_).substr(begins_[begin], begins_[end] - begins_[begin]);
  }
  // The character that begins at byte `byte` of utf8() (a character's first byte, or the end).
  size_t IndexOfByte(size_t byte) const;
  // Where each character begins in utf8(), and then the end: size() + 1 offsets.
  const std::vector<std::uint32_t>& begins() const { return begins_; }

 private:
  // Makes utf8_ and begins_ from chars_, which hold no NUL and only valid code points.
  void Encode();

  std::string utf8_;
  std::u32string chars_;
  std::vector<std::uint32_t> begins_;
};

}  // namespace sorane
