#include "reading/split_check.h"

namespace sorane {
namespace {

constexpr std::u32string_view kVoiceless = U"かきくけこさしすせそたちつてとはひふへほ";
constexpr std::u32string_view kVoiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼ";
constexpr std::u32string_view kHaRow = U"はひふへほ";
constexpr std::u32string_view kPaRow = U"ぱぴぷぺぽ";

bool In(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// The same position in the other row: が for か in (kVoiceless, kVoiced).
bool Pairs(std::u32string_view from, std::u32string_view to, char32_t a, char32_t b) {
  const size_t at = from.find(a);
  return at != std::u32string_view::npos && to[at] == b;
}

bool StartsKOrP(char32_t c) { return In(U"かきくけこぱぴぷぺぽ", c); }
bool StartsKSTOrP(char32_t c) { return StartsKOrP(c) || In(U"さしすせそたちつてと", c); }

bool FirstKanaFits(char32_t key, char32_t piece, PieceContext context) {
  if (key == piece) return true;
  if (context.before == 0) return false;
  if (Pairs(kVoiceless, kVoiced, key, piece)) return true;
  // Today's spelling writes the voiced ち and つ of most words as じ and ず.
  if ((key == U'ち' && piece == U'じ') || (key == U'つ' && piece == U'ず')) return true;
  return (context.before == U'っ' || context.before == U'ん') && Pairs(kHaRow, kPaRow, key, piece);
}

bool LastKanaFits(char32_t key, char32_t piece, PieceContext context) {
  if (key == piece) return true;
  if (piece != U'っ' || context.after == 0) return false;
  if (key == U'つ' || key == U'ち') return StartsKSTOrP(context.after);
  if (key == U'く' || key == U'き') return StartsKOrP(context.after);
  return false;
}

}  // namespace

bool IsKeyOrSoundChange(std::u32string_view key, std::u32string_view piece, PieceContext context) {
  if (key.empty() || key.size() != piece.size()) return false;
  if (!FirstKanaFits(key.front(), piece.front(), context)) return false;
  const size_t last = key.size() - 1;
  if (last == 0) return true;
  if (key.substr(1, last - 1) != piece.substr(1, last - 1)) return false;
  return LastKanaFits(key.back(), piece.back(), context);
}

bool PiecesFitKeys(std::span<const std::u32string_view> keys,
                   std::span<const std::u32string_view> pieces, PieceContext outer) {
  if (keys.empty() || keys.size() != pieces.size()) return false;
  for (size_t i = 0; i < keys.size(); ++i) {
    PieceContext context{i == 0 ? outer.before : 0, i + 1 == keys.size() ? outer.after : 0};
    if (i > 0 && !pieces[i - 1].empty()) context.before = pieces[i - 1].back();
    if (i + 1 < pieces.size() && !pieces[i + 1].empty()) context.after = pieces[i + 1].front();
    if (!IsKeyOrSoundChange(keys[i], pieces[i], context)) return false;
  }
  return true;
}

}  // namespace sorane
