/*
 * Stateless lookups by exact spelling, where an empty result leaves the dictionary's reading in
 * place. HouseReading needs only the word itself; ContextReading also needs its neighbours, which
 * IsReadByContext tells a caller whether to gather.
 */
#include "engine/context_rules.h"

namespace sorane {
namespace {

struct HouseRow {
  std::string_view surface;
  std::u32string_view dictionary_reading;
  std::u32string_view reading;
};

// Both surface and dictionary reading must match, so 私 read し is left alone.
constexpr HouseRow kHouseReadings[] = {
    {"私", U"わたくし", U"わたし"},
    {"日本", U"にっぽん", U"にほん"},
};

bool IsParticle(std::string_view pos1) { return pos1 == "助詞"; }

}  // namespace

std::optional<std::u32string_view> HouseReading(std::string_view surface,
                                                std::u32string_view reading) {
  for (const HouseRow& row : kHouseReadings) {
    if (row.surface == surface && row.dictionary_reading == reading) return row.reading;
  }
  return std::nullopt;
}

// Keep in step with the branches of ContextReading: a surface missing here is reported as needing
// no context.
bool IsReadByContext(std::string_view surface) { return surface == "行っ" || surface == "何人"; }

std::optional<std::u32string_view> ContextReading(std::string_view surface,
                                                  const Neighbours& around) {
  if (surface == "行っ") {
    // The spelling alone is not enough: で can also be a form of the auxiliary verb だ.
    if (!IsParticle(around.before_pos1)) return std::nullopt;
    if (around.before == "を") return U"おこなっ";
    if (around.before == "に" || around.before == "へ" || around.before == "まで") return U"いっ";
    if (around.before == "で" && !around.marked_before) return U"いっ";
    return std::nullopt;
  }
  if (surface == "何人") {
    if (around.after_pos1 == "動詞" || around.after == "か" || around.after == "も")
      return U"なんにん";
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace sorane
