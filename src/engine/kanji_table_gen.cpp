// Build-time generator of the engine's kanji table (kanji_table.h) from KANJIDIC2.
//
// Source: KANJIDIC2 (kanjidic2.xml.gz, Debian package kanjidic-xml), by the Electronic
// Dictionary Research and Development Group (EDRDG), used under the Creative Commons
// Attribution-ShareAlike 4.0 licence. The generated file keeps only, per kanji, its <grade> and
// its ja_on and ja_kun readings in hiragana, without okurigana (the part after "."), each once,
// in KANJIDIC2's order, and the noun forms of its verb kun readings (ひ.く → ひき, see NounForm).
// Kun readings marked as suffixes ("-たち" of 達, "-り" of 人) are kept apart, as the readings
// the kanji takes as a word that follows another (子供達 こども + たち; 人 -り is that of 一人 and
// 二人 only, words read as a whole); the prefix mark of "た-" is dropped and the reading kept.
//
// Usage: sorane_kanji_table_gen KANJIDIC2.xml.gz OUTPUT.cpp

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "reading/generator_support.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace {

struct Entry {
  char32_t code;
  int grade;
  std::vector<std::u32string> on, kun, noun, suffix;
};

// Katakana to hiragana; drops the okurigana marker "." and what follows, and the affix marks "-".
std::u32string CleanReading(const std::u32string& r) {
  std::u32string out;
  for (char32_t c : sorane::ToHiragana(r)) {
    if (c == U'.') break;
    if (c == U'-') continue;
    out.push_back(c);
  }
  return out;
}

// The form a verb's kun reading takes as the first or last part of a compound noun, where the
// okurigana is left out of the writing (割引 わり + びき, 受付 うけ + つけ, 積立 つみ + たて): the
// stem with the okurigana in its continuative form. ひ.く → ひき, ほ.す → ほし, し.まる → しまり,
// た.てる → たて; a reading listed in that form already (と.り) stays as it is. Empty for a reading
// without okurigana and for adjectives (たか.い: the stem alone, たか, serves).
std::u32string NounForm(const std::u32string& r) {
  std::u32string stem, okurigana;
  bool after_dot = false;
  for (char32_t c : r) {
    if (c == U'.') {
      after_dot = true;
    } else if (c != U'-') {
      (after_dot ? okurigana : stem).push_back(c);
    }
  }
  if (stem.empty() || okurigana.empty()) return {};
  static constexpr std::u32string_view kURow = U"うくぐすつぬぶむる";
  static constexpr std::u32string_view kIRow = U"いきぎしちにびみり";
  static constexpr std::u32string_view kIOrERow =
      U"いきぎしじちぢにひびぴみりえけげせぜてでねへべぺめれ";
  const char32_t last = okurigana.back();
  if (last == U'い') return {};
  std::u32string word = stem + okurigana;
  if (last == U'る' && okurigana.size() >= 2 &&
      kIOrERow.find(okurigana[okurigana.size() - 2]) != std::u32string_view::npos) {
    word.pop_back();  // a verb of one row: た.てる → たて
    return word;
  }
  const size_t at = kURow.find(last);
  if (at != std::u32string_view::npos) {
    word.back() = kIRow[at];
    return word;
  }
  return kIOrERow.find(last) != std::u32string_view::npos ? word : std::u32string();
}

void AddOnce(std::vector<std::u32string>& list, std::u32string reading) {
  if (reading.empty() || std::find(list.begin(), list.end(), reading) != list.end()) return;
  list.push_back(std::move(reading));
}

// The readings of a list joined by the separator " ", as the table stores them.
std::u32string Joined(const std::vector<std::u32string>& list) {
  std::u32string out;
  for (const std::u32string& r : list) {
    if (!out.empty()) out += U' ';
    out += r;
  }
  return out;
}

}  // namespace

namespace gen = sorane::generator;

int main(int argc, char** argv) {
  if (!gen::HasArguments(argc, argv, 2, "KANJIDIC2.xml.gz OUTPUT.cpp")) return 2;
  pugi::xml_document doc;
  if (!gen::LoadXml(argv[0], argv[1], doc)) return 1;
  std::vector<Entry> entries;
  for (pugi::xml_node ch : doc.child("kanjidic2").children("character")) {
    std::u32string literal = sorane::ToU32(ch.child_value("literal"));
    if (literal.size() != 1) continue;
    Entry e{literal[0], std::atoi(ch.child("misc").child_value("grade")), {}, {}, {}, {}};
    for (pugi::xml_node rm : ch.child("reading_meaning").children("rmgroup")) {
      for (pugi::xml_node r : rm.children("reading")) {
        const std::string type = r.attribute("r_type").value();
        const std::u32string text = sorane::ToU32(r.child_value());
        if (type == "ja_on") AddOnce(e.on, CleanReading(text));
        if (type == "ja_kun" && !text.starts_with(U'-')) {
          AddOnce(e.kun, CleanReading(text));
          AddOnce(e.noun, NounForm(sorane::ToHiragana(text)));
        } else if (type == "ja_kun") {
          AddOnce(e.suffix, CleanReading(text));
        }
      }
    }
    // A noun form or a suffix reading that is also a plain reading adds nothing.
    auto plain = [&e](const std::u32string& r) {
      return std::find(e.kun.begin(), e.kun.end(), r) != e.kun.end() ||
             std::find(e.on.begin(), e.on.end(), r) != e.on.end();
    };
    std::erase_if(e.noun, plain);
    std::erase_if(e.suffix, [&](const std::u32string& r) {
      return plain(r) || std::find(e.noun.begin(), e.noun.end(), r) != e.noun.end();
    });
    if (e.grade == 0 && e.on.empty() && e.kun.empty()) continue;
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.code < b.code; });

  // Every row's on readings, its kun readings, its noun forms and its suffix readings, back to
  // back in one text; a row points at its part by offset and sizes.
  std::u32string text;
  std::vector<size_t> offsets;
  for (const Entry& e : entries) {
    offsets.push_back(text.size());
    text += Joined(e.on);
    text += Joined(e.kun);
    text += Joined(e.noun);
    text += Joined(e.suffix);
  }
  const bool written = gen::WriteGenerated(argv[0], argv[2], [&](std::FILE* f) {
    std::fputs(
        "// Generated by kanji_table_gen from KANJIDIC2 (EDRDG, CC BY-SA 4.0). Do not edit.\n"
        "#include \"engine/kanji_table_data.h\"\n\n"
        "namespace sorane::kanji_data {\n\n",
        f);
    gen::BeginRows(f, "KanjiRow", entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      std::fprintf(f, "  {0x%X, %d, %zu, %zu, %zu, %zu, %zu},\n", static_cast<unsigned>(e.code),
                   e.grade, offsets[i], Joined(e.on).size(), Joined(e.kun).size(),
                   Joined(e.noun).size(), Joined(e.suffix).size());
    }
    std::fputs("};\n\nextern const char32_t kReadingText[] =\n", f);
    for (size_t i = 0; i < entries.size(); ++i) {
      const size_t end = i + 1 < entries.size() ? offsets[i + 1] : text.size();
      std::fputs("  ", f);
      gen::WriteChar32Literal(f, text.substr(offsets[i], end - offsets[i]));
      std::fputs("\n", f);
    }
    std::fputs("  ;\n\n}  // namespace sorane::kanji_data\n", f);
  });
  return written ? 0 : 1;
}
