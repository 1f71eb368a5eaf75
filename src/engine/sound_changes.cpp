#include "engine/sound_changes.h"

#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// True when the reading starts with a kana in one of the ranges `rows` (pairs of first, last).
bool StartsWithSoundOf(std::u32string_view reading, std::u32string_view rows) {
  if (reading.empty()) return false;
  char32_t c = reading[0];
  for (size_t i = 0; i < rows.size(); i += 2) {
    if (c >= rows[i] && c <= rows[i + 1]) return true;
  }
  return false;
}

}  // namespace

SokuonKind SokuonKindOf(std::string_view final_change) {
  if (final_change == "ク促") return SokuonKind::kBeforeK;
  if (final_change == "チ促" || final_change == "ツ促") return SokuonKind::kBeforeKstp;
  if (final_change == "十促") return SokuonKind::kJuu;
  return SokuonKind::kNone;
}

bool SokuonJoins(std::string_view next) {
  size_t pos = 0;
  if (next.empty() || !IsKanjiLike(NextCodePoint(next, pos))) return false;
  return pos == next.size();
}

std::optional<std::u32string> SokuonReading(std::u32string_view reading, SokuonKind kind,
                                            std::u32string_view next) {
  // Ranges of hiragana with a k sound, and with a k, s, t or p sound (unvoiced only).
  static constexpr std::u32string_view kK = U"かかききくくけけここ";
  static constexpr std::u32string_view kKstp =
      U"かかききくくけけここささししすすせせそそたたちちつつててととぱぱぴぴぷぷぺぺぽぽ";
  if (kind == SokuonKind::kBeforeK && reading.ends_with(U"く") && StartsWithSoundOf(next, kK))
    return std::u32string(reading.substr(0, reading.size() - 1)) + U"っ";
  if (kind == SokuonKind::kBeforeKstp && (reading.ends_with(U"ち") || reading.ends_with(U"つ")) &&
      StartsWithSoundOf(next, kKstp))
    return std::u32string(reading.substr(0, reading.size() - 1)) + U"っ";
  if (kind == SokuonKind::kJuu && reading.ends_with(U"じゅう") && StartsWithSoundOf(next, kKstp))
    return std::u32string(reading.substr(0, reading.size() - 2)) + U"っ";
  return std::nullopt;
}

std::optional<std::u32string> VoicedReading(std::u32string_view reading) {
  static constexpr std::u32string_view kVoiceless = U"かきくけこさしすせそたちつてとはひふへほ";
  if (reading.empty() || kVoiceless.find(reading[0]) == std::u32string_view::npos)
    return std::nullopt;
  std::u32string voiced(reading);
  voiced[0] += 1;  // が follows か, ば follows は, and so on
  return voiced;
}

std::optional<std::u32string> UnvoicedReading(std::u32string_view reading) {
  static constexpr std::u32string_view kVoiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼ";
  if (reading.empty() || kVoiced.find(reading[0]) == std::u32string_view::npos) return std::nullopt;
  std::u32string unvoiced(reading);
  unvoiced[0] -= 1;
  return unvoiced;
}

Rendaku RendakuOf(std::string_view initial_change, std::u32string_view reading) {
  if (reading.empty()) return Rendaku::kNever;
  const char32_t first = reading[0] + 0x60;  // its katakana
  if (initial_change == ToUtf8(std::u32string{first, U'濁'})) return Rendaku::kAfterNoun;
  if (initial_change == ToUtf8(std::u32string{first, U'混', U'合'})) return Rendaku::kAfterSinoNoun;
  return Rendaku::kNever;
}

}  // namespace sorane
