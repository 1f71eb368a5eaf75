// The ruby of one hand-over as data: what the ruby lists are built as and what setruby takes,
// with no list strings made and read back on the way; and the host application's four lists,
// made from it for the scripts that take them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorane {

// How one ruby is set: one reading per character (mono ruby) or one over the whole base (group
// ruby). The lists' text writes them "m" and "g".
enum class RubyKind : uint8_t { kMono, kGroup };

// The letter of a kind in the lists' text: "m" or "g".
inline char RubyKindLetter(RubyKind kind) { return kind == RubyKind::kMono ? 'm' : 'g'; }

// The rubies of one hand-over in the order they were added: the k-th over the characters
// [begin(k), end(k)) of the item (counted from 0, the end excluded; the lists' text counts
// from 1 with the end included), with its reading (empty: it sets no ruby there) and its kind. The readings share one buffer, so a hand-over of a
// thousand rubies is three allocations, not a thousand. Nothing is checked here: the bridge
// that takes the spans checks them against its item.
class RubySpans {
 public:
  void Add(size_t begin, size_t end, std::u32string_view reading, RubyKind kind);
  // Adds each ruby of `other`, in its order.
  void Append(const RubySpans& other);
  void clear();

  size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  size_t begin(size_t k) const { return spans_[k].begin; }
  size_t end(size_t k) const { return spans_[k].end; }
  RubyKind kind(size_t k) const { return spans_[k].kind; }
  std::u32string_view reading(size_t k) const {
    return std::u32string_view(readings_).substr(spans_[k].reading_begin, spans_[k].reading_size);
  }

  bool operator==(const RubySpans& other) const;

 private:
  struct Span {
    size_t begin, end;
    size_t reading_begin, reading_size;
    RubyKind kind;
  };
  std::vector<Span> spans_;
  std::u32string readings_;
};

// The host application's four lists of a hand-over, UTF-8, every item followed by ",":
// start "1,3,", end "2,3,", reading "とうきょう,た,", kind "g,m," (positions from 1, the end
// included).
struct RubyListTexts {
  std::string start, end, reading, kind;
};

// The four lists of `spans`, positions in decimal. Pitfall: the lists have no escape, so a
// reading holding "," would shift the reading list against the others.
RubyListTexts FormatRubyLists(const RubySpans& spans);

}  // namespace sorane
