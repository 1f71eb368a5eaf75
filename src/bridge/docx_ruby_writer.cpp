#include "bridge/docx_ruby_writer.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "bridge/markup_escape.h"

namespace sorane::docx {
namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True when text written in a w:t begins or ends with whitespace, which a reader drops unless
// the w:t says xml:space="preserve".
bool NeedsPreserve(std::string_view text) {
  return !text.empty() && (IsXmlSpace(text.front()) || IsXmlSpace(text.back()));
}

// A stretch of a paragraph's nodes, first_node..last_node, whose bytes [begin, end) are written
// anew: each ruby's runs, and each old ruby's taken apart, joined where they share a node.
struct Stretch {
  uint32_t begin = 0, end = 0;
  bool holds_others = false;  // another stretch begins inside it (a text box's paragraph)
  uint32_t first_node = 0, last_node = 0;
  const ParagraphEdit* edit = nullptr;
  size_t first_ruby = 0;  // the first of edit->rubies that begins inside it
  size_t ruby_count = 0;  // how many of them begin inside it
};

class Renderer;

// What a stretch's writer writes into: literal text, or bytes of the part, which are rendered
// with the stretches inside them (a text box's paragraph inside a run split).
class Output {
 public:
  Output(Renderer& renderer, const Stretch& self) : renderer_(renderer), self_(self) {}
  void Text(std::string_view text);
  void Range(uint32_t begin, uint32_t end);

 private:
  Renderer& renderer_;
  const Stretch& self_;
};

// The parts of a ruby's markup that are the same for every ruby of a prefix (and a kind and
// a size), made once for each and kept while they last.
class RubyMarkup {
 public:
  // From w:ruby to the start of the w:rt's run: w:rubyPr, with the ruby's sizes.
  std::string_view Head(std::string_view p, RubyKind kind, uint32_t size) {
    if (head_prefix_ != p || head_kind_ != kind || head_size_ != size) {
      head_prefix_ = std::string(p);
      head_kind_ = kind;
      head_size_ = size;
      head_.clear();
      const auto property = [&](std::string_view name, const std::string& value) {
        Append(head_, "<", p, name, " ", p, "val=\"", value, "\"/>");
      };
      Append(head_, "<", p, "ruby><", p, "rubyPr>");
      property("rubyAlign", kind == RubyKind::kMono ? "center" : "distributeSpace");
      property("hps", std::to_string(RubySize(size)));
      property("hpsRaise", std::to_string(RubyRaise(size)));
      property("hpsBaseText", std::to_string(size));
      property("lid", "ja-JP");
      Append(head_, "</", p, "rubyPr><", p, "rt><", p, "r>");
    }
    return head_;
  }
  // From the reading's end to the start of the base's run.
  std::string_view Middle(std::string_view p) {
    if (middle_prefix_ != p) {
      middle_prefix_ = std::string(p);
      middle_.clear();
      Append(middle_, "</", p, "t></", p, "r></", p, "rt><", p, "rubyBase><", p, "r>");
    }
    return middle_;
  }
  // From the base's end to the end of w:ruby.
  std::string_view Tail(std::string_view p) {
    if (tail_prefix_ != p) {
      tail_prefix_ = std::string(p);
      tail_.clear();
      Append(tail_, "</", p, "t></", p, "r></", p, "rubyBase></", p, "ruby>");
    }
    return tail_;
  }

 private:
  template <class... Pieces>
  static void Append(std::string& out, const Pieces&... pieces) {
    ((out += pieces), ...);
  }

  std::string head_, head_prefix_;
  RubyKind head_kind_ = RubyKind::kGroup;
  uint32_t head_size_ = 0;
  std::string middle_, middle_prefix_;
  std::string tail_, tail_prefix_;
};

// Something kept from inside a base, written after the ruby: a mark among the runs, or a run's
// child, which needs a run around it.
struct Deferred {
  uint32_t begin = 0, end = 0;
  bool in_run = false;
};

// Writes one stretch of a paragraph's nodes, [first, last], where rubies are set.
class UnitWriter {
 public:
  // `first_ruby`: the first of the edit's rubies that begins in the stretch.
  UnitWriter(const PartModel& part, const ParagraphEdit& edit, size_t first_ruby,
             RubyMarkup& markup, Output out)
      : p_(part),
        edit_(edit),
        rubies_(edit.rubies),
        removed_(edit.removed),
        out_(out),
        next_(first_ruby),
        markup_(markup) {}

  void Write(uint32_t first, uint32_t last, uint32_t begin, uint32_t end) {
    uint32_t pos = begin;
    const OldRuby* inside = nullptr;  // the old ruby taken apart whose base is being written
    for (uint32_t n = first; n <= last; ++n) {
      const Node& node = p_.nodes[n];
      if (inside != nullptr && node.begin >= inside->end) {
        pos = std::max(pos, inside->end);  // its wrapper's end tags go
        inside = nullptr;
      }
      if (node.begin < pos) continue;  // inside a node written already
      // Between nodes there is only whitespace; inside a ruby being built it goes.
      if (open_ == nullptr) out_.Range(pos, node.begin);
      pos = node.end;
      switch (node.kind) {
        case NodeKind::kRubyRun:
          if (!std::binary_search(removed_.begin(), removed_.end(), node.index)) {
            out_.Range(node.begin, node.end);  // a ruby kept, with its base
            break;
          }
          inside = &p_.old_rubies[node.index];
          pos = inside->base_begin;
          break;
        case NodeKind::kRun:
          WriteRun(p_.runs[node.index]);
          break;
        case NodeKind::kMark:
        case NodeKind::kObject:
          if (open_ != nullptr) {
            deferred_.push_back({node.begin, node.end, false});
          } else {
            out_.Range(node.begin, node.end);
          }
          break;
      }
    }
    if (inside != nullptr) pos = std::max(pos, inside->end);
    if (pos < end) out_.Range(pos, end);
  }

 private:
  std::string_view Bytes(uint32_t begin, uint32_t end) const {
    return std::string_view(p_.bytes).substr(begin, end - begin);
  }
  void OpenPlain(const Run& run) {
    if (plain_ == &run) return;
    ClosePlain();
    out_.Range(run.begin, run.open_end);
    if (run.rpr_begin != kNone) out_.Range(run.rpr_begin, run.rpr_end);
    plain_ = &run;
  }
  void ClosePlain() {
    if (plain_ == nullptr) return;
    out_.Range(plain_->close_begin, plain_->end);
    plain_ = nullptr;
  }

  // The part [from, to) of a w:t's content, in a w:t of its own in the plain run.
  void WritePlainText(const Run& run, const Child& child, uint32_t from, uint32_t to) {
    if (from >= to) return;
    OpenPlain(run);
    const std::string_view tag = Bytes(child.begin, child.text_begin);
    if (NeedsPreserve(Bytes(from, to)) && tag.find("xml:space") == std::string_view::npos) {
      out_.Text("<");
      out_.Text(Bytes(run.begin + 1, run.begin + 1 + run.prefix_size + 1));
      out_.Text("t xml:space=\"preserve\">");
    } else {
      out_.Range(child.begin, child.text_begin);
    }
    out_.Range(from, to);
    out_.Range(child.text_end, child.end);
  }

  // A ruby lies in the run: one is open, or the next begins in it (rubies are taken in the
  // order of the bytes, and each begins in the text of a run of the stretch).
  bool Touches(const Run& run) const {
    return open_ != nullptr || (next_ < rubies_.size() && rubies_[next_].byte_begin < run.end);
  }

  bool HasCharacters(const Run& run) const {
    for (uint32_t k = run.first_child; k < run.first_child + run.child_count; ++k) {
      const Child& child = p_.children[k];
      if (child.kind == ChildKind::kChar ||
          (child.kind == ChildKind::kText && child.text_end > child.text_begin)) {
        return true;
      }
    }
    return false;
  }

  void WriteRun(const Run& run) {
    if (!Touches(run)) {
      ClosePlain();
      out_.Range(run.begin, run.end);
      return;
    }
    if (open_ != nullptr && !HasCharacters(run)) {
      // A run without text inside a base: it goes after the ruby as it is.
      deferred_.push_back({run.begin, run.end, false});
      return;
    }
    for (uint32_t k = run.first_child; k < run.first_child + run.child_count; ++k) {
      const Child& child = p_.children[k];
      if (child.kind != ChildKind::kText ||
          (open_ != nullptr && child.text_end == child.text_begin)) {
        if (open_ != nullptr) {
          deferred_.push_back({child.begin, child.end, true});
        } else {
          OpenPlain(run);
          out_.Range(child.begin, child.end);
        }
        continue;
      }
      uint32_t cur = child.text_begin;
      const uint32_t end = child.text_end;
      if (open_ == nullptr && (next_ == rubies_.size() || rubies_[next_].byte_begin >= end)) {
        OpenPlain(run);
        out_.Range(child.begin, child.end);  // untouched: as it is
        continue;
      }
      while (cur < end) {
        if (open_ != nullptr) {
          const uint32_t to = std::min(end, open_->byte_end);
          base_ += Bytes(cur, to);
          cur = to;
          if (cur == open_->byte_end) CloseRuby(run);
        } else if (next_ < rubies_.size() && rubies_[next_].byte_begin < end) {
          WritePlainText(run, child, cur, rubies_[next_].byte_begin);
          cur = rubies_[next_].byte_begin;
          OpenRuby(run);
        } else {
          WritePlainText(run, child, cur, end);
          cur = end;
        }
      }
    }
    ClosePlain();
  }

  void OpenRuby(const Run& run) {
    ClosePlain();
    open_ = &rubies_[next_++];
    base_run_ = &run;
    base_.clear();
  }

  // Writes `<P:name P:val="value"/>`.
  void Property(std::string_view p, std::string_view name, std::string_view value) {
    out_.Text("<");
    out_.Text(p);
    out_.Text(name);
    out_.Text(" ");
    out_.Text(p);
    out_.Text("val=\"");
    out_.Text(value);
    out_.Text("\"/>");
  }
  void Property(std::string_view p, std::string_view name, uint32_t value) {
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    Property(p, name, std::string_view(digits, static_cast<size_t>(end - digits)));
  }
  // Writes `<P:name>`, or `</P:name>` when `close`.
  void Tag(std::string_view p, std::string_view name, bool close = false) {
    out_.Text(close ? "</" : "<");
    out_.Text(p);
    out_.Text(name);
    out_.Text(">");
  }

  // The base's w:rPr with the ruby's size: its w:sz replaced, or one put where it goes.
  void WriteRubyProperties(const Run& run, std::string_view p, uint32_t size) {
    if (run.rpr_begin == kNone || run.rpr_close == kNone) {
      Tag(p, "rPr");
      Property(p, "sz", size);
      Tag(p, "rPr", true);
      return;
    }
    out_.Range(run.rpr_begin, run.sz_begin);
    Property(p, "sz", size);
    out_.Range(run.sz_end, run.rpr_end);
  }

  void CloseRuby(const Run& last_run) {
    const PlacedRuby& ruby = *open_;
    const Run& run = *base_run_;
    // The prefix with its colon: only runs written with a prefix take ruby.
    const std::string_view p =
        std::string_view(p_.bytes).substr(run.begin + 1, run.prefix_size + 1);
    out_.Range(run.begin, run.open_end);
    if (run.rpr_begin != kNone) out_.Range(run.rpr_begin, run.rpr_end);
    out_.Text(markup_.Head(p, ruby.kind, ruby.size));
    WriteRubyProperties(run, p, RubySize(ruby.size));
    Tag(p, "t");
    escaped_.clear();
    AppendMarkupEscaped(escaped_, edit_.Reading(ruby));
    out_.Text(escaped_);
    out_.Text(markup_.Middle(p));
    if (run.rpr_begin != kNone) out_.Range(run.rpr_begin, run.rpr_end);
    Tag(p, NeedsPreserve(base_) ? "t xml:space=\"preserve\"" : "t");
    out_.Text(base_);
    out_.Text(markup_.Tail(p));
    out_.Range(run.close_begin, run.end);
    open_ = nullptr;
    base_run_ = nullptr;
    // What lay inside the base and may move comes right after it.
    for (const Deferred& d : deferred_) {
      if (d.in_run) {
        OpenPlain(last_run);
      } else {
        ClosePlain();
      }
      out_.Range(d.begin, d.end);
    }
    deferred_.clear();
  }

  const PartModel& p_;
  const ParagraphEdit& edit_;
  const std::vector<PlacedRuby>& rubies_;
  const std::vector<uint32_t>& removed_;
  Output out_;
  size_t next_ = 0;                   // the next ruby to open
  const PlacedRuby* open_ = nullptr;  // the ruby whose base is being read
  const Run* base_run_ = nullptr;     // the run its base begins in
  std::string base_;                  // its base's bytes so far
  std::string escaped_;               // its reading, as it is written
  RubyMarkup& markup_;
  const Run* plain_ = nullptr;  // the run whose plain part is open
  std::vector<Deferred> deferred_;
};

// Writes bytes [begin, end) of the part, with each stretch in them written anew in its place;
// no stretch may cross `begin` or `end`. What it writes is gathered into pieces of some
// kilobytes for the sink, and long runs of bytes as they are go to it straight.
class Renderer {
 public:
  // `stretches`: by where they begin, holds_others set.
  Renderer(const PartModel& part, const std::vector<Stretch>& stretches, const PartSink& sink)
      : p_(part), stretches_(stretches), sink_(sink) {}

  void Write(uint32_t begin, uint32_t end) {
    Emit(begin, end, nullptr);
    Flush();
  }

  void Text(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kPiece) Flush();
  }

  // [begin, end) of the bytes, with the stretches that begin inside it but `self`, the one whose
  // range it is.
  void Emit(uint32_t begin, uint32_t end, const Stretch* self) {
    uint32_t pos = begin;
    auto it = After(begin);
    while (it != stretches_.end() && it->begin < end) {
      if (&*it == self) {
        ++it;
        continue;
      }
      Copy(pos, it->begin);
      const Stretch& stretch = *it;
      UnitWriter writer(p_, *stretch.edit, stretch.first_ruby, markup_, Output(*this, stretch));
      writer.Write(stretch.first_node, stretch.last_node, stretch.begin, stretch.end);
      pos = stretch.end;
      it = After(pos);
    }
    Copy(pos, end);
  }

  // Bytes of the part as they are.
  void Copy(uint32_t begin, uint32_t end) {
    if (begin >= end) return;
    const std::string_view bytes = std::string_view(p_.bytes).substr(begin, end - begin);
    if (bytes.size() < kPiece) {
      Text(bytes);
      return;
    }
    Flush();
    sink_(bytes);
  }

 private:
  static constexpr size_t kPiece = 64 * 1024;

  std::vector<Stretch>::const_iterator After(uint32_t at) const {
    return std::lower_bound(stretches_.begin(), stretches_.end(), at,
                            [](const Stretch& s, uint32_t value) { return s.begin < value; });
  }
  void Flush() {
    if (buffer_.empty()) return;
    sink_(buffer_);
    buffer_.clear();
  }

  const PartModel& p_;
  const std::vector<Stretch>& stretches_;  // by where they begin
  const PartSink& sink_;
  std::string buffer_;
  RubyMarkup markup_;
};

void Output::Text(std::string_view text) { renderer_.Text(text); }
void Output::Range(uint32_t begin, uint32_t end) {
  if (self_.holds_others) {
    renderer_.Emit(begin, end, &self_);
  } else {
    renderer_.Copy(begin, end);
  }
}

// The stretches of one paragraph's edit, in order.
void AddStretches(const PartModel& part, const Paragraph& paragraph, const ParagraphEdit& edit,
                  std::vector<Stretch>& out) {
  std::vector<Stretch> stretches;
  for (const PlacedRuby& ruby : edit.rubies) {
    Stretch stretch;
    stretch.first_node = ruby.first_node;
    stretch.last_node = ruby.last_node;
    stretches.push_back(stretch);
  }
  const uint32_t paragraph_end = paragraph.first_node + paragraph.node_count;
  for (const uint32_t index : edit.removed) {
    const OldRuby& old = part.old_rubies[index];
    Stretch stretch;
    stretch.first_node = stretch.last_node = old.node;
    while (stretch.last_node + 1 < paragraph_end &&
           part.nodes[stretch.last_node + 1].begin < old.end) {
      ++stretch.last_node;
    }
    stretches.push_back(stretch);
  }
  std::sort(stretches.begin(), stretches.end(),
            [](const Stretch& a, const Stretch& b) { return a.first_node < b.first_node; });
  std::vector<Stretch> joined;
  for (const Stretch& stretch : stretches) {
    if (!joined.empty() && stretch.first_node <= joined.back().last_node) {
      joined.back().last_node = std::max(joined.back().last_node, stretch.last_node);
    } else {
      joined.push_back(stretch);
    }
  }
  size_t next = 0;
  for (Stretch& stretch : joined) {
    stretch.begin = part.nodes[stretch.first_node].begin;
    for (uint32_t n = stretch.first_node; n <= stretch.last_node; ++n) {
      stretch.end = std::max(stretch.end, part.nodes[n].end);
    }
    stretch.edit = &edit;
    while (next < edit.rubies.size() && edit.rubies[next].byte_begin < stretch.begin) ++next;
    stretch.first_ruby = next;
    while (next < edit.rubies.size() && edit.rubies[next].byte_begin < stretch.end) ++next;
    stretch.ruby_count = next - stretch.first_ruby;
    out.push_back(stretch);
  }
}

// About this much is written in one piece of a part: enough that a piece's deflate stream,
// which starts with no history, comes out hardly larger than inside one stream (by 1% on the
// markup of ruby), and few enough that the pieces of a book keep a few threads busy.
constexpr size_t kPieceBytes = size_t{1} << 20;
// About what a ruby adds to what is written: its markup and the run split around it.
constexpr size_t kRubyBytes = 512;

// The stretches of a part's edits and where it is cut into pieces.
struct Plan {
  std::vector<Stretch> stretches;  // by where they begin
  std::vector<uint32_t> cuts;      // piece k is bytes [cuts[k], cuts[k + 1])
};

// The plan of a part's edits; with `cut`, in pieces, else in one.
Plan MakePlan(const PartModel& part, const PartEdits& edits, bool cut) {
  Plan plan;
  for (const auto& [paragraph, edit] : edits) {
    AddStretches(part, part.paragraphs[paragraph], edit, plan.stretches);
  }
  std::sort(plan.stretches.begin(), plan.stretches.end(),
            [](const Stretch& a, const Stretch& b) { return a.begin < b.begin; });
  std::vector<Stretch>& stretches = plan.stretches;
  for (size_t k = 0; k + 1 < stretches.size(); ++k) {
    stretches[k].holds_others = stretches[k + 1].begin < stretches[k].end;
  }
  // A piece ends where a stretch begins that no stretch before it reaches into, once about
  // kPieceBytes are written since the last cut; where depends on the part and its edits alone.
  plan.cuts.push_back(0);
  uint32_t covered = 0;  // the end of the stretches so far
  size_t added = 0;      // what the rubies since the last cut add
  for (const Stretch& stretch : stretches) {
    if (!cut) break;
    if (stretch.begin >= covered && stretch.begin > plan.cuts.back() &&
        stretch.begin - plan.cuts.back() + added >= kPieceBytes) {
      plan.cuts.push_back(stretch.begin);
      added = 0;
    }
    added += stretch.ruby_count * kRubyBytes;
    covered = std::max(covered, stretch.end);
  }
  plan.cuts.push_back(static_cast<uint32_t>(part.bytes.size()));
  return plan;
}

}  // namespace

uint32_t RubySize(uint32_t base_size) { return std::max<uint32_t>(1, base_size / 2); }

uint32_t RubyRaise(uint32_t base_size) {
  return std::max<uint32_t>(RubySize(base_size), base_size > 2 ? base_size - 2 : base_size);
}

std::vector<PartPiece> PartPieces(const PartModel& part, const PartEdits& edits) {
  auto plan = std::make_shared<const Plan>(MakePlan(part, edits, true));
  std::vector<PartPiece> pieces;
  for (size_t k = 0; k + 1 < plan->cuts.size(); ++k) {
    pieces.push_back([&part, plan, k](const PartSink& sink) {
      Renderer(part, plan->stretches, sink).Write(plan->cuts[k], plan->cuts[k + 1]);
    });
  }
  return pieces;
}

void RenderPart(const PartModel& part, const PartEdits& edits, const PartSink& sink) {
  const Plan plan = MakePlan(part, edits, false);
  Renderer(part, plan.stretches, sink).Write(0, static_cast<uint32_t>(part.bytes.size()));
}

}  // namespace sorane::docx
