// Finding the MeCab dictionary and where its entries keep the reading as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorane {

// The places searched when no dictionary is set: UniDic first, then IPADIC (UTF-8).
inline constexpr const char* kDefaultDictionaryDirs[] = {
    "/var/lib/mecab/dic/unidic",
    "/usr/lib/x86_64-linux-gnu/mecab/dic/unidic",
    "/usr/share/mecab/dic/unidic",
    "/var/lib/mecab/dic/ipadic-utf8",
    "/usr/lib/x86_64-linux-gnu/mecab/dic/ipadic-utf8",
    "/usr/share/mecab/dic/ipadic-utf8",
};

// The dictionary folder to use: `setting` (the value of SORANE_MECAB_DICDIR) when it is not
// empty, whether or not it exists, else the first of kDefaultDictionaryDirs holding a dicrc.
// Empty when none is found.
std::string FindDictionaryDir(std::string_view setting);

// The value of the compound dictionary setting that turns the compound dictionary off.
inline constexpr std::string_view kNoCompoundDictionary = "none";

// The compound dictionary to read beside a main dictionary named `main_name` ("unidic" or
// "ipadic"): none when `setting` (the value of SORANE_MECAB_COMPOUND_DICDIR) is "none";
// `setting` itself when it is another non-empty value; else, beside UniDic, the first IPADIC
// of kDefaultDictionaryDirs holding a dicrc. Empty for none.
std::string FindCompoundDictionaryDir(std::string_view setting, std::string_view main_name);

// Where a dictionary's entries keep what the engine reads.
struct DictionaryLayout {
  std::string name;          // "unidic" or "ipadic"
  size_t reading_field = 0;  // 0-based feature field of the reading as written
  // UniDic only: the word-origin field (goshu, 漢 for Sino-Japanese) and the final-change
  // field (fType, チ促 for 一 that becomes いっ before a voiceless consonant).
  std::optional<size_t> goshu_field;
  std::optional<size_t> final_change_field;
  // UniDic only: the first part-of-speech field (pos1; pos2 and pos3 follow it) and the
  // initial-change fields (iType, ト濁 for 通り that can start voiced, どおり, inside a
  // compound; iForm, 基本形 for an entry in its unvoiced form).
  std::optional<size_t> pos_field;
  std::optional<size_t> initial_change_field;
  std::optional<size_t> initial_form_field;
  // The word's dictionary form: as written (UniDic orthBase, 掛かる or かかる as the text has it;
  // IPADIC's base form) and, UniDic only, its lemma (掛かる whatever the text).
  std::optional<size_t> base_form_field;
  std::optional<size_t> lemma_field;
  // UniDic only: the conjugation type (cType, "*" for a word that does not inflect) and form
  // (cForm, 連用形-一般 for the stem of 書き in 書き初め), the lemma's reading (lForm, in
  // katakana) and the final-form field (fForm, 促音添加形 for 三 read ミッ before a counter).
  std::optional<size_t> conjugation_field;
  std::optional<size_t> conjugation_form_field;
  std::optional<size_t> lemma_reading_field;
  std::optional<size_t> final_form_field;
};

// Reads the layout from the dictionary's dicrc: UniDic lists its fields ("; f[20]: kana"), and
// the kana field is the reading as written (never "pron", the pronunciation); IPADIC names its
// reading field in its yomi output format ("%f[7]"). Nothing for other dictionaries.
std::optional<DictionaryLayout> ReadDictionaryLayout(std::string_view dicrc_text);

// Splits a MeCab feature string into its comma-separated fields; a field in double quotes may
// hold commas, and "" inside it stands for one quote. Stops after `max_fields` fields.
std::vector<std::string_view> SplitFeatureFields(std::string_view feature, size_t max_fields,
                                                 std::string& unquote_buffer);

// The field at `index` (0-based) of a MeCab feature string, read as SplitFeatureFields does,
// without splitting the rest; empty when the string has fewer fields. May point into `buffer`.
std::string_view FeatureField(std::string_view feature, size_t index, std::string& buffer);

// FeatureField for a NUL-terminated feature string (MeCab's), in one pass without strlen.
std::string_view FeatureFieldOf(const char* feature, size_t index, std::string& buffer);

// Several fields of a NUL-terminated feature string in one pass: out[k] becomes the field at
// indices[k], read as FeatureField does; `indices` must be ascending. Fields past the end are
// empty. The views may point into `buffer`, which is cleared first.
void FeatureFieldsOf(const char* feature, const size_t* indices, size_t count,
                     std::string_view* out, std::string& buffer);

// A word of a dictionary found by a lookup: where it lies in the text looked up and its entry.
struct DictionaryToken {
  const char* surface = nullptr;  // into the text looked up
  size_t length = 0;              // bytes
  long cost = 0;                  // the entry's word cost: the lower, the likelier
  const char* feature = nullptr;  // the entry's feature string, NUL-terminated
};

// Looks up the words of a dictionary at a place of a text (the compound dictionary, in the
// engine; a fake in tests).
class DictionaryLookup {
 public:
  virtual ~DictionaryLookup() = default;
  // Appends to `tokens` the dictionary's words that begin at `begin` and end at or before
  // `end`. [begin, end) lies in a text that goes on to a NUL.
  virtual void LookUp(const char* begin, const char* end, std::vector<DictionaryToken>& tokens) = 0;
};

}  // namespace sorane
