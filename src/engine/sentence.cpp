#include "engine/sentence.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/sentence_text.h"
#include "reading/text.h"

namespace sorane {

Sentence::Sentence(std::string_view bytes) {
  if (bytes.size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a sentence of 4 GiB or more");
  // Room for one character a byte, filled in place and cut to size.
  chars_.resize(bytes.size());
  begins_.resize(bytes.size() + 1);
  char32_t* chars = chars_.data();
  std::uint32_t* begins = begins_.data();
  size_t count = 0;
  bool nul = false;
  const bool well_formed = ForEachCheckedCodePoint(bytes, [&](char32_t c, size_t begin) {
    chars[count] = c;
    begins[count] = static_cast<std::uint32_t>(begin);
    ++count;
    nul |= c == 0;
  });
  if (well_formed && !nul) {
    chars_.resize(count);
    begins_.resize(count + 1);
    begins_[count] = static_cast<std::uint32_t>(bytes.size());
    utf8_.assign(bytes);
    return;
  }
  chars_ = NormaliseSentence(bytes);
  Encode();
}

Sentence::Sentence(std::u32string chars) : chars_(std::move(chars)) {
  for (char32_t& c : chars_) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  }
  Encode();
}

size_t Sentence::IndexOfByte(size_t byte) const {
  return static_cast<size_t>(std::lower_bound(begins_.begin(), begins_.end(), byte) -
                             begins_.begin());
}

void Sentence::Encode() {
  utf8_.clear();
  begins_.clear();
  utf8_.reserve(chars_.size() * 3);
  begins_.reserve(chars_.size() + 1);
  for (char32_t c : chars_) {
    begins_.push_back(static_cast<std::uint32_t>(utf8_.size()));
    AppendUtf8(c, utf8_);
  }
  if (utf8_.size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a sentence of 4 GiB or more");
  begins_.push_back(static_cast<std::uint32_t>(utf8_.size()));
}

}  // namespace sorane
