#include "engine/dictionary.h"

#include <cstring>
#include <filesystem>
#include <regex>

namespace sorane {

std::string FindDictionaryDir(std::string_view setting) {
  if (!setting.empty()) return std::string(setting);
  std::error_code ec;
  for (const char* dir : kDefaultDictionaryDirs) {
    // The error_code overload reports a missing or unreadable folder as false instead of throwing,
    // so the search goes on to the next place.
    if (std::filesystem::is_regular_file(std::filesystem::path(dir) / "dicrc", ec)) return dir;
  }
  return {};
}

std::string FindCompoundDictionaryDir(std::string_view setting, std::string_view main_name) {
  // This test has to precede the next one, or "none" would be returned as a folder path.
  if (setting == kNoCompoundDictionary) return {};
  if (!setting.empty()) return std::string(setting);
  if (main_name != "unidic") return {};
  std::error_code ec;
  for (const char* dir : kDefaultDictionaryDirs) {
    // IPADIC is recognised by its path alone, so the UniDic places are passed over without
    // touching the disk.
    if (std::string_view(dir).find("ipadic") != std::string_view::npos &&
        std::filesystem::is_regular_file(std::filesystem::path(dir) / "dicrc", ec))
      return dir;
  }
  return {};
}

std::optional<DictionaryLayout> ReadDictionaryLayout(std::string_view dicrc_text) {
  std::string text(dicrc_text);
  std::smatch m;
  static const std::regex kUnidicKana(R"(^;\s*f\[(\d+)\]:\s*kana\s*$)", std::regex::multiline);
  if (std::regex_search(text, m, kUnidicKana)) {
    DictionaryLayout layout;
    layout.name = "unidic";
    layout.reading_field = std::stoul(m[1]);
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
    static const std::regex kOrthBase(R"(^;\s*f\[(\d+)\]:\s*orthBase\s*$)", std::regex::multiline);
    static const std::regex kLemma(R"(^;\s*f\[(\d+)\]:\s*lemma\s*$)", std::regex::multiline);
    if (std::regex_search(text, m, kOrthBase)) layout.base_form_field = std::stoul(m[1]);
    if (std::regex_search(text, m, kLemma)) layout.lemma_field = std::stoul(m[1]);
    static const std::regex kCType(R"(^;\s*f\[(\d+)\]:\s*cType\s*$)", std::regex::multiline);
    static const std::regex kLForm(R"(^;\s*f\[(\d+)\]:\s*lForm\s*$)", std::regex::multiline);
    static const std::regex kFForm(R"(^;\s*f\[(\d+)\]:\s*fForm\s*$)", std::regex::multiline);
    static const std::regex kCForm(R"(^;\s*f\[(\d+)\]:\s*cForm\s*$)", std::regex::multiline);
    if (std::regex_search(text, m, kCType)) layout.conjugation_field = std::stoul(m[1]);
    if (std::regex_search(text, m, kCForm)) layout.conjugation_form_field = std::stoul(m[1]);
    if (std::regex_search(text, m, kLForm)) layout.lemma_reading_field = std::stoul(m[1]);
    if (std::regex_search(text, m, kFForm)) layout.final_form_field = std::stoul(m[1]);
    return layout;
  }
  static const std::regex kIpadicYomi(R"(^node-format-yomi\s*=\s*%pS%f\[(\d+)\]\s*$)",
                                      std::regex::multiline);
  if (std::regex_search(text, m, kIpadicYomi)) {
    DictionaryLayout layout;
    layout.name = "ipadic";
    layout.reading_field = std::stoul(m[1]);
    layout.base_form_field = 6;  // IPADIC's fields are fixed: the base form is the seventh
    return layout;
  }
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
  // At the top of each turn `i` is at the start of a field, possibly at the end of the text: an
  // empty string yields one empty field, and "a," yields "a" and "".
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
        // The scan above stops at a lone quote, so quotes in `raw` come in pairs. Copying the
        // first and skipping the second turns x""y into x"y.
        for (size_t k = 0; k < raw.size(); ++k) {
          unquote_buffer.push_back(raw[k]);
          if (raw[k] == '"') ++k;
        }
        fields.emplace_back(unquote_buffer.data() + at, unquote_buffer.size() - at);
      } else {
        fields.push_back(raw);
      }
      // An unterminated quote has already reached the end, so nothing is skipped. Text between the
      // closing quote and the comma is dropped: "ab"cd,e gives ab and e.
      if (i < feature.size()) ++i;  // closing quote
      while (i < feature.size() && feature[i] != ',') ++i;
    } else {
      size_t end = feature.find(',', i);
      if (end == std::string_view::npos) end = feature.size();
      fields.push_back(feature.substr(i, end - i));
      i = end;
    }
    // Only a comma leads to another field, so the end of the text must be tested before stepping
    // over it.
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
    // `i` is now past any quoted commas, on the closing quote, so the next comma found is the
    // separator.
    size_t comma = feature.find(',', i);
    if (comma == std::string_view::npos) return {};
    i = comma + 1;
  }
  // A comma in last place leaves `i` equal to the size, which substr accepts, giving an empty
  // field.
  std::vector<std::string_view> one = SplitFeatureFields(feature.substr(i), 1, buffer);
  return one.empty() ? std::string_view() : one[0];
}

std::string_view FeatureFieldOf(const char* feature, size_t index, std::string& buffer) {
  const char* p = feature;
  for (size_t field = 0; field < index; ++field) {
    // Looking at p[1] stays within the string, since *p is a quote and p[1] is at worst the NUL.
    if (*p == '"') {
      ++p;
      while (*p && !(*p == '"' && p[1] != '"')) p += (*p == '"') ? 2 : 1;
      if (*p) ++p;
    }
    while (*p && *p != ',') ++p;
    if (!*p) return {};
    ++p;
  }
  // Only the extent of a quoted field is measured here; FeatureField then removes the quotes. A
  // plain field is returned below without touching the buffer.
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

void FeatureFieldsOf(const char* feature, const size_t* indices, size_t count,
                     std::string_view* out, std::string& buffer) {
  buffer.clear();
  // One pass that stops after the last wanted field: the fields after it (UniDic has a third of
  // its string there) are never read.
  const char* p = feature;
  size_t k = 0;
  // `field` and `k` advance like a merge of two ascending lists, so an index must not repeat: with
  // {3, 3} the second 3 is never met again and its output ends up empty.
  for (size_t field = 0; k < count; ++field) {
    const bool wanted = field == indices[k];
    if (*p == '"') {
      const char* start = p + 1;
      const char* q = start;
      bool doubled = false;
      while (*q && !(*q == '"' && q[1] != '"')) {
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
          if (buffer.capacity() < std::strlen(feature)) buffer.reserve(std::strlen(feature));
          // Quoted fields are appended one after another, so each remembers its offset: for
          // "p""q","r""" the first takes bytes 0 to 2 and the second starts at 3.
          size_t at = buffer.size();
          for (const char* r = start; r < q; ++r) {
            buffer.push_back(*r);
            if (*r == '"') ++r;
          }
          out[k] = std::string_view(buffer.data() + at, buffer.size() - at);
        }
        ++k;
      }
      // At an unterminated quote `q` is on the NUL and must not move past it.
      p = *q ? q + 1 : q;
      while (*p && *p != ',') ++p;
    } else {
      const char* start = p;
      while (*p && *p != ',') ++p;
      if (wanted) out[k++] = std::string_view(start, static_cast<size_t>(p - start));
    }
    if (!*p) break;
    ++p;
  }
  for (; k < count; ++k) out[k] = {};
}

}  // namespace sorane
