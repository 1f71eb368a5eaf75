// Words read by their context, and house readings: a short table of the commonest homographs
// that MeCab's best path reads wrong in ordinary prose, each with a rule over its neighbours,
// and of words with two standard readings where school material uses one. Every row is a
// general rule about the word, never about a sentence; a word no row names keeps the reading
// the dictionary gives it.
//
//   行っ  (行く or 行う in the form before た, て, たり) is いっ (行く) right after に, へ or まで
//         (a destination), and right after で when nothing earlier in the sentence is marked by
//         は, も, が or を (行う needs what it conducts; without one, で marks the means of going:
//         電車で行った); おこなっ (行う) right after を (an object).
//   何人  (one word, なにじん or なにびと) is なんにん before a verb, か or も (何人いた, 何人か).
//   私    わたし, not わたくし: both are standard, school material uses わたし.
//   日本  にほん, not にっぽん: both are standard, school material uses にほん. Inside a proper
//         noun the compound dictionary reads otherwise (日本銀行 にっぽんぎんこう) that reading
//         stands, since the compound replaces the short words.
#pragma once

#include <optional>
#include <string_view>

namespace sorane {

// The house reading of a dictionary word (`surface`, as written, with the dictionary's
// `reading` in hiragana), or nothing where the dictionary's stands.
std::optional<std::u32string_view> HouseReading(std::string_view surface,
                                                std::u32string_view reading);

// True for a surface that some row reads by its context: only such words need their
// neighbours looked at.
bool IsReadByContext(std::string_view surface);

// What the rules look at around a word.
struct Neighbours {
  std::string_view before;       // the word right before (as written); empty at the start
  std::string_view before_pos1;  // its part of speech (UniDic pos1, IPADIC's first field)
  std::string_view after;        // the word right after; empty at the end
  std::string_view after_pos1;
  // An earlier word of the same sentence is a particle は, も, が or を.
  bool marked_before = false;
};

// The reading the context gives the word `surface` (one of IsReadByContext), or nothing where
// no row decides.
std::optional<std::u32string_view> ContextReading(std::string_view surface,
                                                  const Neighbours& around);

}  // namespace sorane
