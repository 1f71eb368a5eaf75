// The bridge on every machine: a UTF-8 plain-text document on disk stands in for the host
// application. Every non-empty line is one selection item, numbered from 1 in document
// order; ruby is kept in the document in the common notation (see ruby_notation.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/item_ruby.h"
#include "bridge/ruby_hand_over.h"
#include "bridge/ruby_notation.h"

namespace sorane {

// Holds the document in memory as its lines' bytes, once; nothing touches the disk except
// OpenFile and Save. The notation of a line is read when the line is asked for.
//
// Byte for byte, Text() is the opened document wherever no ruby was added: line ends (LF
// and CRLF, mixed as they come), empty lines, a last line without line end and a leading
// byte-order mark stay as they were; only lines that received ruby are written anew.
//
// setruby checks the whole hand-over before it changes anything and refuses a bad one with
// a BridgeError, the document unchanged: what CheckRubySpans refuses, a reading or base
// holding "｜", "《", "》" or a line break (they would break the notation), and a ruby the
// notation could not write so that the line reads back the same. A ruby with an empty
// reading sets nothing there. Overwrite removes every old ruby a new one shares a character
// with; without it the old ruby stays and the new one is dropped. The notation has one form for
// both kinds, so a ruby of kind "m" is written like a group ruby over its characters (the lists
// give "m" for one character at a time).
class DocumentBridge : public Bridge, public ItemRubySource {
 public:
  // No document is open: the selection is empty and Activate answers false.
  DocumentBridge() = default;

  // Opens a document from its bytes. Throws BridgeError, keeping the document open before,
  // when the bytes are not valid UTF-8; the message names the first bad line.
  void Open(std::string_view bytes);
  // Reads and opens a file of at most kMaxDocumentBytes; BridgeError, saying why, when it
  // cannot be read, is larger or is not UTF-8.
  void OpenFile(const std::filesystem::path& path);
  bool is_open() const { return open_; }

  // Always kToolName: the document has no application of its own.
  std::string frontAppli() override;
  std::string getselectclass() override;
  // Throws BridgeError for an item number outside 1..count.
  std::string getselectcontents(int32_t item) override;
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when a document is open.
  bool Activate() override;

  // The line number, from 1, of selection item `item`, for messages; 0 for an item outside
  // 1..count.
  int32_t LineOfItem(int32_t item) const;

  // The document with its ruby, as Save writes it.
  std::string Text() const;
  // The bytes the document's lines hold, without line ends: for sizing what is written.
  size_t LineBytes() const;
  // Replaces `path` atomically with Text(); BridgeError (old file intact) on failure.
  void Save(const std::filesystem::path& path) const;

  // Where the streamed writers hand what they write, in pieces of a few dozen KiB, in order.
  using Sink = std::function<void(std::string_view piece)>;

  // The document with every ruby written "｜base《reading》".
  std::string Aozora() const;
  // The same, handed to `sink` piece by piece, so that it is never held whole.
  void WriteAozora(const Sink& sink) const;
  // A UTF-8 HTML page, one <p> per line, ruby as <ruby>base<rt>reading</rt></ruby>, every
  // text escaped. `title` is escaped too.
  std::string Html(std::string_view title) const;
  // The same, handed to `sink` piece by piece.
  void WriteHtml(std::string_view title, const Sink& sink) const;
  // The text and ruby of item `item` as they stand now, read from its line. Throws BridgeError
  // for an item number outside 1..count.
  NotatedLine ItemRuby(int32_t item) const override;
  // One line per accepted hand-over, in order: item, start, end, reading, kind lists and the
  // overwrite flag, tab-separated (AppendListsRecord); empty when the record is not kept.
  const std::string& ListsRecord() const { return lists_record_; }
  // Whether hand-overs go into ListsRecord (they do unless told otherwise).
  void set_keep_lists_record(bool keep) { keep_lists_record_ = keep; }

 private:
  enum class LineEnd : unsigned char { kNone, kLf, kCrLf };
  struct Line {
    std::string raw;  // the bytes of the line without its line end, well-formed UTF-8
    LineEnd end = LineEnd::kNone;
    // True when the line's only notation is ruby SetRubyOnPlainLine wrote, each ruby
    // "｜base《reading》": the line reads as it is written, with no parse.
    bool plain_ruby = false;
    std::string_view end_bytes() const {
      return end == LineEnd::kCrLf ? "\r\n" : end == LineEnd::kLf ? "\n" : "";
    }
  };

  Line& ItemLine(int32_t item);
  // setruby for a line that holds none of ｜《》 (so no ruby yet), straight into its bytes;
  // false, nothing done, for any other line.
  bool SetRubyOnPlainLine(int32_t item, Line& line, const RubySpans& rubies);
  const Line& ItemLine(int32_t item) const;

  bool open_ = false;
  bool bom_ = false;
  std::vector<Line> lines_;
  std::vector<size_t> items_;  // indices into lines_ of the non-empty lines
  std::string lists_record_;
  bool keep_lists_record_ = true;
};

}  // namespace sorane
