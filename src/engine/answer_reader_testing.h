// For tests, the fuzz target and the benchmarks: reads an answer back the way the reading
// service client walks it (pugixml default parse, elements by local name, a word with three
// children gives Surface and Furigana, one child Surface twice, any other count the sub-words
// of its last child). Header-only so that the engine library itself needs no XML reader.
#pragma once

#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

namespace sorane::testing {

using ReadPairs = std::vector<std::pair<std::string, std::string>>;

inline const char* LocalName(pugi::xml_node node) {
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

inline size_t ChildCount(pugi::xml_node node) {
  size_t n = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) ++n;
  return n;
}

// The text of the first child element named `name`; false when the walk would fail.
inline bool ElementText(pugi::xml_node entry, const char* name, std::string& out) {
  for (pugi::xml_node c = entry.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && std::strcmp(LocalName(c), name) == 0) {
      pugi::xml_node text = c.first_child();
      if (!text) return false;
      out = text.value();
      return true;
    }
  }
  return false;
}

// Pairs of one entry with 3 or 1 children; false on a walk failure, nothing added otherwise.
inline bool ReadEntry(pugi::xml_node entry, size_t count, ReadPairs& pairs) {
  std::string surface, furigana;
  if (count == 3) {
    if (!ElementText(entry, "Surface", surface) || !ElementText(entry, "Furigana", furigana))
      return false;
    pairs.emplace_back(surface, furigana);
  } else if (count == 1) {
    if (!ElementText(entry, "Surface", surface)) return false;
    pairs.emplace_back(surface, surface);
  }
  return true;
}

// The (surface, reading) pairs of an answer, or nothing when the walk fails.
inline std::optional<ReadPairs> ReadAnswerPairs(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
  ReadPairs pairs;
  pugi::xml_node root = doc.document_element();
  pugi::xml_node result = root.first_child();
  if (!result) return pairs;
  pugi::xml_node list = result.first_child();
  if (!list) return pairs;
  for (pugi::xml_node word = list.first_child(); word; word = word.next_sibling()) {
    size_t count = ChildCount(word);
    if (count == 3 || count == 1) {
      if (!ReadEntry(word, count, pairs)) return std::nullopt;
      continue;
    }
    pugi::xml_node sub_list = word.last_child();
    if (!sub_list) return std::nullopt;
    for (pugi::xml_node sub = sub_list.first_child(); sub; sub = sub.next_sibling()) {
      if (!ReadEntry(sub, ChildCount(sub), pairs)) return std::nullopt;
    }
  }
  return pairs;
}

// The surfaces of the pairs, joined.
inline std::string JoinSurfaces(const ReadPairs& pairs) {
  std::string out;
  for (const auto& p : pairs) out += p.first;
  return out;
}

}  // namespace sorane::testing
