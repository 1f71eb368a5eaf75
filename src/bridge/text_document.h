// A UTF-8 plain-text document as the ruby command sees it: every non-empty line is one item,
// numbered from 1 in document order, and ruby is kept in its lines in the common notation
// (see ruby_notation.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ruby_notation.h"
#include "bridge/ruby_spans.h"

namespace sorane {

// Holds the document as its lines' bytes, once. The notation of a line is read when the line is
// asked for.
//
// Byte for byte, Text() is the opened document wherever no ruby was added: line ends (LF
// and CRLF, mixed as they come), empty lines, a last line without line end and a leading
// byte-order mark stay as they were; only lines that received ruby are written anew.
//
// SetRuby checks the whole hand-over before it changes anything and refuses a bad one with
// a BridgeError, the document unchanged: what CheckRubySpans refuses, a reading or base
// holding "｜", "《", "》" or a line break (they would break the notation), and a ruby the
// notation could not write so that the line reads back the same. A ruby with an empty
// reading sets nothing there. Overwrite removes every old ruby a new one shares a character
// with; without it the old ruby stays and the new one is dropped. The notation has one form for
// both kinds, so a mono ruby is written like a group ruby over its characters.
class TextDocument {
 public:
  enum class LineEnd : unsigned char { kNone, kLf, kCrLf };
  struct Line {
    std::string raw;  // the bytes of the line without its line end, well-formed UTF-8
    LineEnd end = LineEnd::kNone;
    // True when the line's only notation is ruby SetRuby wrote into a line without notation,
    // each ruby "｜base《reading》": the line reads as it is written, with no parse.
    bool plain_ruby = false;
    std::string_view end_bytes() const {
      return end == LineEnd::kCrLf ? "\r\n" : end == LineEnd::kLf ? "\n" : "";
    }
  };

  // An empty document: no lines, no items.
  TextDocument() = default;
  // Reads a document from its bytes. Throws BridgeError when they are not valid UTF-8; the
  // message names the first bad line.
  explicit TextDocument(std::string_view bytes);

  bool has_bom() const { return bom_; }
  const std::vector<Line>& lines() const { return lines_; }
  size_t item_count() const { return items_.size(); }

  // The text of item `item` without notation. Throws BridgeError outside 1..count.
  std::string ItemText(int32_t item) const;
  // The text and ruby of item `item` as they stand now. Throws BridgeError outside 1..count.
  NotatedLine ItemRuby(int32_t item) const;
  // The line number, from 1, of item `item`, for messages; 0 outside 1..count.
  int32_t LineOfItem(int32_t item) const;

  // Sets the rubies of a hand-over on item `item` (see above).
  void SetRuby(int32_t item, const RubySpans& rubies, bool overwrite);

  // The document with its ruby.
  std::string Text() const;
  // The bytes the document's lines hold, without line ends: for sizing what is written.
  size_t LineBytes() const;

 private:
  // The line of item `item`; BridgeError outside 1..count.
  size_t LineIndex(int32_t item) const;
  // SetRuby for a line that holds none of ｜《》 (so no ruby yet), straight into its bytes;
  // false, nothing done, for any other line.
  static bool SetRubyOnPlainLine(int32_t item, Line& line, const RubySpans& rubies);

  bool bom_ = false;
  std::vector<Line> lines_;
  std::vector<size_t> items_;  // indices into lines_ of the non-empty lines
};

}  // namespace sorane
