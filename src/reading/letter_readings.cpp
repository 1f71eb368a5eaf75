#include "reading/letter_readings.h"

#include <array>

#include "reading/characters.h"

namespace sorane {
namespace {

constexpr std::array<std::u32string_view, 26> kLetterNames = {
    U"エー",   U"ビー",       U"シー",     U"ディー", U"イー",   U"エフ",   U"ジー",
    U"エイチ", U"アイ",       U"ジェイ",   U"ケー",   U"エル",   U"エム",   U"エヌ",
    U"オー",   U"ピー",       U"キュー",   U"アール", U"エス",   U"ティー", U"ユー",
    U"ブイ",   U"ダブリュー", U"エックス", U"ワイ",   U"ゼット",
};

}  // namespace

std::u32string_view LetterName(char32_t letter) {
  if (letter >= U'a' && letter <= U'z') return kLetterNames[letter - U'a'];
  if (letter >= U'A' && letter <= U'Z') return kLetterNames[letter - U'A'];
  if (letter >= U'ａ' && letter <= U'ｚ') return kLetterNames[letter - U'ａ'];
  if (letter >= U'Ａ' && letter <= U'Ｚ') return kLetterNames[letter - U'Ａ'];
  return {};
}

std::u32string Alpha2kana(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size() * 3);
  for (char32_t c : text) {
    if (IsLetterSetChar(c)) {
      out += LetterName(c);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace sorane
