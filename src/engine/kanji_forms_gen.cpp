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
// Which variants are kept: a character outside JIS X 0208 (the character set the MeCab
// dictionaries were made in, so the one whose forms they know) is read as a variant of it
// inside JIS X 0208 that is a jouyou or jinmeiyou kanji or a first-level JIS kanji. Candidates
// rank kZVariant (the same character in another shape) first, then KANJIDIC2's variants, then
// kSemanticVariant marked as a shape variant by its source (":Z"), then other semantic
// variants; within a rank a jouyou kanji wins over a jinmeiyou one, then the first-level JIS
// kanji, then the lower code point. A semantic variant must share an on reading with the
// character where both have on readings in KANJIDIC2.
//
// Usage: sorane_kanji_forms_gen UnicodeData.txt Unihan_Variants.txt.bz2 kanjidic2.xml.gz OUT.cpp

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ReadGzip(const char* path, std::string& out) {
  gzFile file = gzopen(path, "rb");
  if (!file) return false;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  const bool ok = n == 0;
  gzclose(file);
  return ok;
}

bool ReadBzip2(const char* path, std::string& out) {
  BZFILE* file = BZ2_bzopen(path, "rb");
  if (!file) return false;
  char buffer[1 << 16];
  int n;
  while ((n = BZ2_bzread(file, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  BZ2_bzclose(file);
  return n == 0;
}

std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::u32string Hiragana(std::u32string r) {
  for (char32_t& c : r) {
    if (c >= 0x30A1 && c <= 0x30F6) c -= 0x60;
  }
  return r;
}

bool IsCompatibilityIdeograph(char32_t c) {
  return (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

struct Kanji {
  int grade = 0;
  bool jis208 = false;
  bool first_level = false;  // JIS X 0208 rows 16 to 47
  std::vector<std::u32string> on;
  std::vector<std::u32string> kun_okurigana;  // "stem.okurigana" in hiragana
  std::vector<std::string> variant_codes;     // "jis208:1-38-33", "ucs:60EA"
};

struct Candidate {
  char32_t code;
  int rank;  // 0 kZVariant, 1 KANJIDIC2, 2 semantic shape variant, 3 other semantic variant
};

void WriteChar32Literal(std::FILE* f, const std::u32string& s) {
  std::fputs("U\"", f);
  for (char32_t c : s) std::fprintf(f, "\\U%08X", static_cast<unsigned>(c));
  std::fputs("\"", f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: %s UnicodeData.txt Unihan_Variants.txt.bz2 kanjidic2.xml.gz OUT.cpp\n",
                 argv[0]);
    return 2;
  }
  // UnicodeData.txt: the singleton decompositions of compatibility ideographs, and the kana
  // that decompose into a kana and a combining voicing mark.
  std::map<char32_t, char32_t> canonical;
  std::vector<std::array<char32_t, 3>> kana;  // base, mark, composed
  {
    std::ifstream in(argv[1]);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
      return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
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
  if (canonical.empty() || kana.empty()) {
    std::fprintf(stderr, "%s: %s has no ideograph or kana decompositions\n", argv[0], argv[1]);
    return 1;
  }

  // KANJIDIC2.
  std::string xml;
  if (!ReadGzip(argv[3], xml)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[3]);
    return 1;
  }
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) {
    std::fprintf(stderr, "%s: %s is not well-formed XML\n", argv[0], argv[3]);
    return 1;
  }
  std::map<char32_t, Kanji> kanji;
  std::map<std::string, char32_t> by_code;  // "jis208:1-16-01" → character
  for (pugi::xml_node ch : doc.child("kanjidic2").children("character")) {
    const std::u32string literal = Decode(ch.child_value("literal"));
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
        std::u32string text = Hiragana(Decode(r.child_value()));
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

  // Candidates of each character outside JIS X 0208.
  std::map<char32_t, std::vector<Candidate>> candidates;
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
    if (!ReadBzip2(argv[2], text)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
      return 1;
    }
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("U+", 0) != 0) continue;
      std::stringstream fields(line);
      std::string code, field;
      fields >> code >> field;
      int rank;
      if (field == "kZVariant") {
        rank = 0;
      } else if (field == "kSemanticVariant") {
        rank = 3;
      } else {
        continue;
      }
      const char32_t from = std::stoul(code.substr(2), nullptr, 16);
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

  const std::string tmp = std::string(argv[4]) + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], tmp.c_str());
    return 1;
  }
  std::fputs(
      "// Generated by kanji_forms_gen from UnicodeData.txt and Unihan_Variants.txt (Unicode\n"
      "// License v3) and KANJIDIC2 (EDRDG, CC BY-SA 4.0). Do not edit.\n"
      "#include <cstddef>\n#include <cstdint>\n\nnamespace sorane::kanji_forms_data {\n\n"
      "struct FormRow { char32_t code, standard; bool canonical; };\n"
      "struct KanaRow { char32_t base, mark, composed; };\n"
      "struct KunRow { char32_t code; std::uint32_t offset, size; };\n\n",
      f);
  // Variants, with the compatibility ideographs' decompositions, sorted by code.
  std::map<char32_t, std::pair<char32_t, bool>> forms;
  for (const auto& [from, to] : variants) forms[from] = {to, false};
  for (const auto& [from, to] : canonical) forms[from] = {to, true};
  std::fprintf(f, "extern const std::size_t kFormRowCount = %zu;\n", forms.size());
  std::fputs("extern const FormRow kFormRows[] = {\n", f);
  for (const auto& [from, to] : forms)
    std::fprintf(f, "  {0x%X, 0x%X, %s},\n", static_cast<unsigned>(from),
                 static_cast<unsigned>(to.first), to.second ? "true" : "false");
  std::fputs("};\n\n", f);
  std::sort(kana.begin(), kana.end());
  std::fprintf(f, "extern const std::size_t kKanaRowCount = %zu;\n", kana.size());
  std::fputs("extern const KanaRow kKanaRows[] = {\n", f);
  for (const auto& [base, mark, composed] : kana)
    std::fprintf(f, "  {0x%X, 0x%X, 0x%X},\n", static_cast<unsigned>(base),
                 static_cast<unsigned>(mark), static_cast<unsigned>(composed));
  std::fputs("};\n\n", f);
  // Kun readings with okurigana, "stem.okurigana" joined by " ", in one text.
  std::u32string text;
  std::vector<std::tuple<char32_t, size_t, size_t>> kun;
  for (const auto& [code, k] : kanji) {
    if (k.kun_okurigana.empty()) continue;
    const size_t offset = text.size();
    for (const std::u32string& r : k.kun_okurigana) {
      if (text.size() > offset) text += U' ';
      text += r;
    }
    kun.emplace_back(code, offset, text.size() - offset);
  }
  std::fputs("extern const char32_t kKunText[] = ", f);
  WriteChar32Literal(f, text);
  std::fputs(";\n", f);
  std::fprintf(f, "extern const std::size_t kKunRowCount = %zu;\n", kun.size());
  std::fputs("extern const KunRow kKunRows[] = {\n", f);
  for (const auto& [code, offset, size] : kun)
    std::fprintf(f, "  {0x%X, %zu, %zu},\n", static_cast<unsigned>(code), offset, size);
  std::fputs("};\n\n}  // namespace sorane::kanji_forms_data\n", f);
  const bool ok = std::fclose(f) == 0;
  if (!ok || std::rename(tmp.c_str(), argv[4]) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[4]);
    return 1;
  }
  std::fprintf(stderr, "%s: %zu variants, %zu compatibility ideographs, %zu kanji with kun\n",
               argv[0], variants.size(), canonical.size(), kun.size());
  return 0;
}
