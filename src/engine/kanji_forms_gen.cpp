// Build-time generator of the engine's table of kanji forms (kanji_forms.h): the standard form
// a variant ideograph is read as, the kana a combining voicing mark makes with the kana before
// it, and each kanji's kun readings with their okurigana.
//
// Sources:
// - UnicodeData.txt and Unihan_Variants.txt (Debian package unicode-data), Unicode, Inc., used
//   under the Unicode License v3: the canonical decompositions of the CJK compatibility
//   ideographs and of the voiced kana, and the kZVariant and kSemanticVariant fields;
// - KANJIDIC2 (kanjidic2.xml.gz, Debian package kanjidic-xml), EDRDG, used under the Creative
//   Commons Attribution-ShareAlike 4.0 licence: which kanji are in JIS X 0208, their grades,
//   their variant fields, and their on and kun readings.
//
// Which variants are kept:
// - A character outside JIS X 0208 (the character set the MeCab dictionaries were made in, so
//   the one whose forms they know) is read as a variant of it inside JIS X 0208 that is a
//   jouyou or jinmeiyou kanji or a first-level JIS kanji. Candidates rank kZVariant (the same
//   character in another shape) first, then KANJIDIC2's variants, then kSemanticVariant marked
//   as a shape variant by its source (":Z"), then other semantic variants; within a rank a
//   jouyou kanji wins over a jinmeiyou one, then the first-level JIS kanji, then the lower code
//   point. A semantic variant must share an on reading with the character where both have on
//   readings in KANJIDIC2.
// - An old form inside JIS X 0208 (體, 國, 廣, 圖, 邊: the shapes of before the 1946 and 1949
//   reforms, which older text and many names keep) is read as its modern form, the jouyou kanji
//   that the reforms made of it. An old form is a kanji of JIS X 0208 that is neither jouyou nor
//   a jinmeiyou kanji in its own right (KANJIDIC2 grade 9); its modern form is a jouyou kanji
//   inside JIS X 0208 that KANJIDIC2 gives among its variants (by JIS or UCS code) and that
//   shares an on reading with it, voicing aside (號 ごう and 号 ごう, which KANJIDIC2 gives as
//   こう), where both have on readings. The jinmeiyou old forms (KANJIDIC2 grade 10: 國, 廣,
//   櫻) are the reforms' own pairs and need no shared reading. Among several candidates (體:
//   体, 躰, 軆; 辯: 弁, 辨, 瓣), the one Unihan also relates it to (any of its variant fields)
//   first, then the commoner (KANJIDIC2's frequency rank), then the lower code point. A modern
//   form outside JIS X 0208 (塡 of 填, 剝 of 剥) is never taken: the dictionaries know the old
//   one better.
//
// Usage: sorane_kanji_forms_gen UnicodeData.txt Unihan_Variants.txt.bz2 kanjidic2.xml.gz OUT.cpp

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "reading/generator_support.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace {

bool IsCompatibilityIdeograph(char32_t c) {
  return (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

struct Kanji {
  int grade = 0;
  int frequency = 0;  // KANJIDIC2's rank among the 2,500 commonest; 0 for others
  bool jis208 = false;
  bool first_level = false;  // JIS X 0208 rows 16 to 47
  std::vector<std::u32string> on;
  std::vector<std::u32string> kun_okurigana;  // "stem.okurigana" in hiragana
  std::vector<std::string> variant_codes;     // "jis208:1-38-33", "ucs:60EA"
};

// `reading` with its first kana unvoiced (ご → こ, ぱ → は), for comparing on readings voicing
// aside.
std::u32string FirstUnvoiced(std::u32string reading) {
  static constexpr std::u32string_view kVoiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼ";
  static constexpr std::u32string_view kHalfVoiced = U"ぱぴぷぺぽ";
  if (!reading.empty() && kVoiced.find(reading[0]) != std::u32string_view::npos) reading[0] -= 1;
  if (!reading.empty() && kHalfVoiced.find(reading[0]) != std::u32string_view::npos)
    reading[0] -= 2;
  return reading;
}

// True when the two kanji share an on reading, voicing aside.
bool ShareOnReading(const std::vector<std::u32string>& a, const std::vector<std::u32string>& b) {
  for (const std::u32string& x : a) {
    for (const std::u32string& y : b) {
      if (FirstUnvoiced(x) == FirstUnvoiced(y)) return true;
    }
  }
  return false;
}

struct Candidate {
  char32_t code;
  int rank;  // 0 kZVariant, 1 KANJIDIC2, 2 semantic shape variant, 3 other semantic variant
};

}  // namespace

namespace gen = sorane::generator;

int main(int argc, char** argv) {
  if (!gen::HasArguments(argc, argv, 4,
                         "UnicodeData.txt Unihan_Variants.txt.bz2 kanjidic2.xml.gz OUT.cpp"))
    return 2;
  const char* program = argv[0];
  // UnicodeData.txt: the singleton decompositions of compatibility ideographs, and the kana
  // that decompose into a kana and a combining voicing mark.
  std::map<char32_t, char32_t> canonical;
  std::vector<std::array<char32_t, 3>> kana;  // base, mark, composed
  {
    std::string text;
    if (!gen::ReadInput(program, argv[1], text)) return 1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::stringstream split(line);
      for (std::string field; std::getline(split, field, ';');) fields.push_back(field);
      if (fields.size() < 6 || fields[5].empty() || fields[5][0] == '<') continue;
      const char32_t code = std::stoul(fields[0], nullptr, 16);
      std::vector<char32_t> parts;
      std::stringstream decomposition(fields[5]);
      for (std::string hex; decomposition >> hex;) parts.push_back(std::stoul(hex, nullptr, 16));
      if (parts.size() == 1 && IsCompatibilityIdeograph(code)) canonical[code] = parts[0];
      if (parts.size() == 2 && (parts[1] == 0x3099 || parts[1] == 0x309A))
        kana.push_back({static_cast<char32_t>(parts[0]), static_cast<char32_t>(parts[1]), code});
    }
  }
  if (canonical.empty() || kana.empty())
    return gen::Fail(program, std::string(argv[1]) + " has no ideograph or kana decompositions");

  // KANJIDIC2.
  pugi::xml_document doc;
  if (!gen::LoadXml(program, argv[3], doc)) return 1;
  std::map<char32_t, Kanji> kanji;
  std::map<std::string, char32_t> by_code;  // "jis208:1-16-01" → character
  for (pugi::xml_node ch : doc.child("kanjidic2").children("character")) {
    const std::u32string literal = sorane::ToU32(ch.child_value("literal"));
    if (literal.size() != 1) continue;
    Kanji& k = kanji[literal[0]];
    for (pugi::xml_node cp : ch.child("codepoint").children("cp_value")) {
      const std::string type = cp.attribute("cp_type").value();
      std::string value = cp.child_value();
      if (type == "ucs") {
        for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      by_code[type + ":" + value] = literal[0];
      if (type == "jis208") {
        k.jis208 = true;
        const int row = std::atoi(value.c_str() + value.find('-') + 1);
        k.first_level = row >= 16 && row <= 47;
      }
    }
    k.grade = std::atoi(ch.child("misc").child_value("grade"));
    k.frequency = std::atoi(ch.child("misc").child_value("freq"));
    for (pugi::xml_node v : ch.child("misc").children("variant")) {
      std::string value = v.child_value();
      const std::string type = v.attribute("var_type").value();
      if (type == "ucs") {
        for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      k.variant_codes.push_back(type + ":" + value);
    }
    for (pugi::xml_node rm : ch.child("reading_meaning").children("rmgroup")) {
      for (pugi::xml_node r : rm.children("reading")) {
        const std::string type = r.attribute("r_type").value();
        std::u32string text = sorane::ToHiragana(sorane::ToU32(r.child_value()));
        std::erase(text, U'-');
        if (type == "ja_on" && !text.empty()) k.on.push_back(text);
        if (type == "ja_kun" && text.find(U'.') != std::u32string::npos &&
            std::find(k.kun_okurigana.begin(), k.kun_okurigana.end(), text) ==
                k.kun_okurigana.end())
          k.kun_okurigana.push_back(text);
      }
    }
  }
  auto known = [&](char32_t c) -> const Kanji* {
    auto it = kanji.find(c);
    return it == kanji.end() ? nullptr : &it->second;
  };

  // Candidates of each character outside JIS X 0208, and every pair Unihan relates.
  std::map<char32_t, std::vector<Candidate>> candidates;
  std::set<std::pair<char32_t, char32_t>> unihan_related;
  auto add = [&](char32_t from, char32_t to, int rank) {
    const Kanji* source = known(from);
    if (source && source->jis208) return;
    const Kanji* target = known(to);
    if (!target || !target->jis208) return;
    if (!(target->grade >= 1 && target->grade <= 10) && !target->first_level) return;
    if (rank >= 2 && source && !source->on.empty() && !target->on.empty()) {
      bool shared = false;
      for (const std::u32string& r : source->on)
        shared = shared || std::find(target->on.begin(), target->on.end(), r) != target->on.end();
      if (!shared) return;
    }
    candidates[from].push_back({to, rank});
  };
  {
    std::string text;
    if (!gen::ReadInput(program, argv[2], text)) return 1;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("U+", 0) != 0) continue;
      std::stringstream fields(line);
      std::string code, field;
      fields >> code >> field;
      const char32_t from = std::stoul(code.substr(2), nullptr, 16);
      if (field.rfind("k", 0) == 0 && field.ends_with("Variant")) {
        std::stringstream values(line.substr(line.find(field) + field.size()));
        for (std::string value; values >> value;) {
          if (value.rfind("U+", 0) != 0) continue;
          const char32_t to = std::stoul(value.substr(2, value.find('<') - 2), nullptr, 16);
          unihan_related.insert({std::min(from, to), std::max(from, to)});
        }
      }
      int rank;
      if (field == "kZVariant") {
        rank = 0;
      } else if (field == "kSemanticVariant") {
        rank = 3;
      } else {
        continue;
      }
      for (std::string value; fields >> value;) {
        if (value.rfind("U+", 0) != 0) continue;
        const size_t source = value.find('<');
        const char32_t to = std::stoul(value.substr(2, source - 2), nullptr, 16);
        const bool shape =
            source != std::string::npos && value.find(":Z", source) != std::string::npos;
        add(from, to, rank == 3 && shape ? 2 : rank);
      }
    }
  }
  for (const auto& [code, k] : kanji) {
    for (const std::string& variant : k.variant_codes) {
      auto it = by_code.find(variant);
      if (it != by_code.end()) add(code, it->second, 1);
    }
  }
  std::map<char32_t, char32_t> variants;
  // Old forms inside JIS X 0208 and their modern forms.
  size_t old_forms = 0;
  for (const auto& [code, k] : kanji) {
    if (!k.jis208 || (k.grade >= 1 && k.grade <= 9)) continue;
    std::vector<char32_t> modern;
    for (const std::string& variant : k.variant_codes) {
      auto it = by_code.find(variant);
      if (it == by_code.end() || it->second == code) continue;
      const Kanji* target = known(it->second);
      if (!target || !target->jis208 || target->grade < 1 || target->grade > 8) continue;
      if (k.grade != 10 && !k.on.empty() && !target->on.empty() &&
          !ShareOnReading(k.on, target->on))
        continue;
      modern.push_back(it->second);
    }
    if (modern.empty()) continue;
    const char32_t from = code;  // clang before 16 cannot capture a structured binding
    auto key = [&](char32_t to) {
      const bool related = unihan_related.count({std::min(from, to), std::max(from, to)}) > 0;
      const int frequency = known(to)->frequency;
      return std::tuple(!related, frequency == 0 ? 9999 : frequency, to);
    };
    std::sort(modern.begin(), modern.end(),
              [&](char32_t a, char32_t b) { return key(a) < key(b); });
    variants[code] = modern.front();
    ++old_forms;
  }
  for (auto& [from, list] : candidates) {
    if (canonical.count(from)) continue;
    auto key = [&](const Candidate& c) {
      const Kanji& k = *known(c.code);
      const int kind = k.grade >= 1 && k.grade <= 8 ? 0 : k.grade >= 9 ? 1 : 2;
      return std::tuple(c.rank, kind, c.code);
    };
    std::sort(list.begin(), list.end(),
              [&](const Candidate& a, const Candidate& b) { return key(a) < key(b); });
    variants[from] = list.front().code;
  }

  // Variants, with the compatibility ideographs' decompositions, sorted by code.
  std::map<char32_t, std::pair<char32_t, bool>> forms;
  for (const auto& [from, to] : variants) forms[from] = {to, false};
  for (const auto& [from, to] : canonical) forms[from] = {to, true};
  std::sort(kana.begin(), kana.end());
  // Kun readings with okurigana, "stem.okurigana" joined by " ", in one text.
  std::u32string kun_text;
  std::vector<std::tuple<char32_t, size_t, size_t>> kun;
  for (const auto& [code, k] : kanji) {
    if (k.kun_okurigana.empty()) continue;
    const size_t offset = kun_text.size();
    for (const std::u32string& r : k.kun_okurigana) {
      if (kun_text.size() > offset) kun_text += U' ';
      kun_text += r;
    }
    kun.emplace_back(code, offset, kun_text.size() - offset);
  }

  const bool written = gen::WriteGenerated(program, argv[4], [&](std::FILE* f) {
    std::fputs(
        "// Generated by kanji_forms_gen from UnicodeData.txt and Unihan_Variants.txt (Unicode\n"
        "// License v3) and KANJIDIC2 (EDRDG, CC BY-SA 4.0). Do not edit.\n"
        "#include <cstddef>\n#include <cstdint>\n\nnamespace sorane::kanji_forms_data {\n\n"
        "struct FormRow { char32_t code, standard; bool canonical; };\n"
        "struct KanaRow { char32_t base, mark, composed; };\n"
        "struct KunRow { char32_t code; std::uint32_t offset, size; };\n\n",
        f);
    gen::BeginRows(f, "FormRow", forms.size());
    for (const auto& [from, to] : forms)
      std::fprintf(f, "  {0x%X, 0x%X, %s},\n", static_cast<unsigned>(from),
                   static_cast<unsigned>(to.first), to.second ? "true" : "false");
    std::fputs("};\n\n", f);
    gen::BeginRows(f, "KanaRow", kana.size());
    for (const auto& [base, mark, composed] : kana)
      std::fprintf(f, "  {0x%X, 0x%X, 0x%X},\n", static_cast<unsigned>(base),
                   static_cast<unsigned>(mark), static_cast<unsigned>(composed));
    std::fputs("};\n\n", f);
    std::fputs("extern const char32_t kKunText[] = ", f);
    gen::WriteChar32Literal(f, kun_text);
    std::fputs(";\n", f);
    gen::BeginRows(f, "KunRow", kun.size());
    for (const auto& [code, offset, size] : kun)
      std::fprintf(f, "  {0x%X, %zu, %zu},\n", static_cast<unsigned>(code), offset, size);
    std::fputs("};\n\n}  // namespace sorane::kanji_forms_data\n", f);
  });
  if (!written) return 1;
  std::fprintf(stderr,
               "%s: %zu variants (%zu old forms inside JIS X 0208), %zu compatibility ideographs, "
               "%zu kanji with kun\n",
               program, variants.size(), old_forms, canonical.size(), kun.size());
  return 0;
}
