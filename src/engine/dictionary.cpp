#include "engine/dictionary.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>

namespace sorane {

std::string FindDictionaryDir(std::string_view setting) {
  if (!setting.empty()) return std::string(setting);
  std::error_code ec;
  for (const char* dir : kDefaultDictionaryDirs) {
    if (std::filesystem::is_regular_file(std::filesystem::path(dir) / "dicrc", ec)) return dir;
  }
  return {};
}

std::optional<DictionaryLayout> ReadDictionaryLayout(std::string_view dicrc_text) {
  std::string text(dicrc_text);
  std::smatch m;
  static const std::regex kUnidicKana(R"(^;\s*f\[(\d+)\]:\s*kana\s*$)", std::regex::multiline);
  if (std::regex_search(text, m, kUnidicKana)) {
    DictionaryLayout layout{"unidic", static_cast<size_t>(std::stoul(m[1])), {}, {}, {}, {}, {}};
    static const std::regex kGoshu(R"(^;\s*f\[(\d+)\]:\s*goshu\s*$)", std::regex::multiline);
    static const std::regex kFType(R"(^;\s*f\[(\d+)\]:\s*fType\s*$)", std::regex::multiline);
    static const std::regex kPos1(R"(^;\s*f\[(\d+)\]:\s*pos1\s*$)", std::regex::multiline);
    static const std::regex kIType(R"(^;\s*f\[(\d+)\]:\s*iType\s*$)", std::regex::multiline);
    static const std::regex kIForm(R"(^;\s*f\[(\d+)\]:\s*iForm\s*$)", std::regex::multiline);
    if (std::regex_search(text, m, kGoshu)) layout.goshu_field = std::stoul(m[1]);
    if (std::regex_search(text, m, kFType)) layout.final_change_field = std::stoul(m[1]);
    if (std::regex_search(text, m, kPos1)) layout.pos_field = std::stoul(m[1]);
    if (std::regex_search(text, m, kIType)) layout.initial_change_field = std::stoul(m[1]);
    if (std::regex_search(text, m, kIForm)) layout.initial_form_field = std::stoul(m[1]);
    return layout;
  }
  static const std::regex kIpadicYomi(R"(^node-format-yomi\s*=\s*%pS%f\[(\d+)\]\s*$)",
                                      std::regex::multiline);
  if (std::regex_search(text, m, kIpadicYomi))
    return DictionaryLayout{"ipadic", static_cast<size_t>(std::stoul(m[1])), {}, {}, {}, {}, {}};
  return std::nullopt;
}

std::vector<std::string_view> SplitFeatureFields(std::string_view feature, size_t max_fields,
                                                 std::string& unquote_buffer) {
  std::vector<std::string_view> fields;
  unquote_buffer.clear();
  // Unquoted fields point into `feature`; a quoted field with "" is copied into the buffer,
  // which is sized up front so that views into it stay valid.
  unquote_buffer.reserve(feature.size());
  size_t i = 0;
  while (fields.size() < max_fields) {
    if (i < feature.size() && feature[i] == '"') {
      size_t start = ++i;
      bool doubled = false;
      while (i < feature.size()) {
        if (feature[i] == '"') {
          if (i + 1 < feature.size() && feature[i + 1] == '"') {
            doubled = true;
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      std::string_view raw = feature.substr(start, i - start);
      if (doubled) {
        size_t at = unquote_buffer.size();
        for (size_t k = 0; k < raw.size(); ++k) {
          unquote_buffer.push_back(raw[k]);
          if (raw[k] == '"') ++k;
        }
        fields.emplace_back(unquote_buffer.data() + at, unquote_buffer.size() - at);
      } else {
        fields.push_back(raw);
      }
      if (i < feature.size()) ++i;  // closing quote
      while (i < feature.size() && feature[i] != ',') ++i;
    } else {
      size_t end = feature.find(',', i);
      if (end == std::string_view::npos) end = feature.size();
      fields.push_back(feature.substr(i, end - i));
      i = end;
    }
    if (i >= feature.size()) break;
    ++i;  // comma
  }
  return fields;
}

std::string_view FeatureField(std::string_view feature, size_t index, std::string& buffer) {
  size_t i = 0;
  // Skips whole fields quickly; a quoted field may hold commas.
  for (size_t field = 0; field < index; ++field) {
    if (i < feature.size() && feature[i] == '"') {
      ++i;
      while (i < feature.size()) {
        if (feature[i] == '"') {
          if (i + 1 < feature.size() && feature[i + 1] == '"') {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
    }
    size_t comma = feature.find(',', i);
    if (comma == std::string_view::npos) return {};
    i = comma + 1;
  }
  std::vector<std::string_view> one = SplitFeatureFields(feature.substr(i), 1, buffer);
  return one.empty() ? std::string_view() : one[0];
}

std::string_view FeatureFieldOf(const char* feature, size_t index, std::string& buffer) {
  const char* p = feature;
  for (size_t field = 0; field < index; ++field) {
    if (*p == '"') {
      ++p;
      while (*p && !(*p == '"' && p[1] != '"')) p += (*p == '"') ? 2 : 1;
      if (*p) ++p;
    }
    while (*p && *p != ',') ++p;
    if (!*p) return {};
    ++p;
  }
  if (*p == '"') {
    const char* end = p + 1;
    while (*end && !(*end == '"' && end[1] != '"')) end += (*end == '"') ? 2 : 1;
    while (*end && *end != ',') ++end;
    return FeatureField(std::string_view(p, static_cast<size_t>(end - p)), 0, buffer);
  }
  const char* end = p;
  while (*end && *end != ',') ++end;
  return std::string_view(p, static_cast<size_t>(end - p));
}

namespace {

// The first comma in [p, end), or end; eight bytes at a time (a byte equal to ',' is found as a
// zero byte of the word XOR ",,,,,,,,": the lowest flagged byte is always a true one).
const char* FindComma(const char* p, const char* end) {
  constexpr std::uint64_t kCommas = 0x2C2C2C2C2C2C2C2CULL, kOnes = 0x0101010101010101ULL,
                          kHighs = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    std::uint64_t x = word ^ kCommas;
    std::uint64_t zero = (x - kOnes) & ~x & kHighs;
    if (zero != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return p + (std::countr_zero(zero) >> 3);
      } else {
        return p + (std::countl_zero(zero) >> 3);
      }
    }
    p += 8;
  }
  while (p < end && *p != ',') ++p;
  return p;
}

// FeatureFieldsOf for a feature string without quotes, the usual kind: all commas found eight
// bytes at a time. False on a machine that is not little-endian, where it does nothing.
bool UnquotedFeatureFields(const char* feature, const char* end, const size_t* indices,
                           size_t count, std::string_view* out) {
  if constexpr (std::endian::native != std::endian::little) return false;
  constexpr std::uint64_t kCommas = 0x2C2C2C2C2C2C2C2CULL, kLows = 0x7F7F7F7F7F7F7F7FULL;
  size_t field = 0, k = 0;
  const char* start = feature;
  // Ends the current field at `comma`; true once every wanted field is found.
  auto close = [&](const char* comma) {
    if (field == indices[k]) {
      out[k++] = std::string_view(start, static_cast<size_t>(comma - start));
      if (k == count) return true;
    }
    ++field;
    start = comma + 1;
    return false;
  };
  const char* p = feature;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    std::uint64_t x = word ^ kCommas;
    // The high bit of each byte that is zero in x, exactly (no borrow between bytes).
    std::uint64_t commas = ~(((x & kLows) + kLows) | x | kLows);
    for (; commas != 0; commas &= commas - 1) {
      if (close(p + (std::countr_zero(commas) >> 3))) return true;
    }
  }
  for (; p < end; ++p) {
    if (*p == ',' && close(p)) return true;
  }
  if (close(end)) return true;
  for (; k < count; ++k) out[k] = {};
  return true;
}

}  // namespace

void FeatureFieldsOf(const char* feature, const size_t* indices, size_t count,
                     std::string_view* out, std::string& buffer) {
  buffer.clear();
  const char* const end = feature + std::char_traits<char>::length(feature);
  if (count == 0) return;
  if (!std::memchr(feature, '"', static_cast<size_t>(end - feature)) &&
      UnquotedFeatureFields(feature, end, indices, count, out))
    return;
  bool reserved = false;
  const char* p = feature;
  size_t k = 0;
  for (size_t field = 0; k < count; ++field) {
    const bool wanted = field == indices[k];
    if (p < end && *p == '"') {
      const char* start = p + 1;
      const char* q = start;
      bool doubled = false;
      while (q < end && !(*q == '"' && q[1] != '"')) {
        if (*q == '"') {
          doubled = true;
          q += 2;
        } else {
          ++q;
        }
      }
      if (wanted) {
        if (!doubled) {
          out[k] = std::string_view(start, static_cast<size_t>(q - start));
        } else {
          // Views into the buffer must stay valid: it is sized once, for the whole string.
          if (!reserved) {
            buffer.reserve(static_cast<size_t>(end - feature));
            reserved = true;
          }
          size_t at = buffer.size();
          for (const char* r = start; r < q; ++r) {
            buffer.push_back(*r);
            if (*r == '"') ++r;
          }
          out[k] = std::string_view(buffer.data() + at, buffer.size() - at);
        }
        ++k;
      }
      p = FindComma(q < end ? q + 1 : q, end);
    } else {
      const char* start = p;
      p = FindComma(p, end);
      if (wanted) out[k++] = std::string_view(start, static_cast<size_t>(p - start));
    }
    if (p >= end) break;
    ++p;
  }
  for (; k < count; ++k) out[k] = {};
}

}  // namespace sorane
