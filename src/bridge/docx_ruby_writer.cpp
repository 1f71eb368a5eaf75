#include "bridge/docx_ruby_writer.h"

#include <algorithm>

#include "bridge/markup_escape.h"

namespace sorane::docx {
namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True when text written in a w:t begins or ends with whitespace, which a reader drops unless
// the w:t says xml:space="preserve".
bool NeedsPreserve(std::string_view text) {
  return !text.empty() && (IsXmlSpace(text.front()) || IsXmlSpace(text.back()));
}

// Builds one splice: literal text and ranges of the part, in order.
class SpliceBuilder {
 public:
  explicit SpliceBuilder(Splice& splice) : s_(splice) {}

  void Text(std::string_view text) {
    if (text.empty()) return;
    const uint32_t begin = static_cast<uint32_t>(s_.text.size());
    s_.text += text;
    if (!s_.segments.empty() && !s_.segments.back().range && s_.segments.back().end == begin) {
      s_.segments.back().end = static_cast<uint32_t>(s_.text.size());
    } else {
      s_.segments.push_back({false, begin, static_cast<uint32_t>(s_.text.size())});
    }
  }
  void Range(uint32_t begin, uint32_t end) {
    if (begin >= end) return;
    if (!s_.segments.empty() && s_.segments.back().range && s_.segments.back().end == begin) {
      s_.segments.back().end = end;
    } else {
      s_.segments.push_back({true, begin, end});
    }
  }

 private:
  Splice& s_;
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
  UnitWriter(const PartModel& part, const std::vector<PlacedRuby>& rubies,
             const std::vector<uint32_t>& removed, Splice& splice)
      : p_(part), rubies_(rubies), removed_(removed), out_(splice) {}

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
          if (std::find(removed_.begin(), removed_.end(), node.index) == removed_.end()) {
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
  std::string_view Prefix(const Run& run) const {
    return std::string_view(p_.bytes).substr(run.begin + 1, run.prefix_size);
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
      out_.Text(Prefix(run));
      out_.Text(run.prefix_size > 0 ? ":t xml:space=\"preserve\">" : "t xml:space=\"preserve\">");
    } else {
      out_.Range(child.begin, child.text_begin);
    }
    out_.Range(from, to);
    out_.Range(child.text_end, child.end);
  }

  bool Touches(const Run& run) const {
    if (open_ != nullptr) return true;
    const uint32_t first = run.first_child, last = run.first_child + run.child_count;
    for (size_t r = next_; r < rubies_.size(); ++r) {
      if (rubies_[r].byte_begin >= run.end) break;
      for (uint32_t k = first; k < last; ++k) {
        const Child& child = p_.children[k];
        if (child.kind == ChildKind::kText && rubies_[r].byte_begin >= child.text_begin &&
            rubies_[r].byte_begin < child.text_end) {
          return true;
        }
      }
    }
    return false;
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
      if (child.kind != ChildKind::kText || (open_ != nullptr && child.text_end == child.text_begin)) {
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
      if (open_ == nullptr &&
          (next_ == rubies_.size() || rubies_[next_].byte_begin >= end)) {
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

  // The base's w:rPr with the ruby's size: its w:sz replaced, or one put where it goes.
  void WriteRubyProperties(const Run& run, std::string_view prefix, uint32_t size) {
    std::string sz = "<";
    if (!prefix.empty()) (sz += prefix) += ':';
    sz += "sz ";
    if (!prefix.empty()) (sz += prefix) += ':';
    sz += "val=\"" + std::to_string(size) + "\"/>";
    if (run.rpr_begin == kNone || run.rpr_close == kNone) {
      const std::string p = prefix.empty() ? "" : std::string(prefix) + ":";
      out_.Text("<" + p + "rPr>" + sz + "</" + p + "rPr>");
      return;
    }
    out_.Range(run.rpr_begin, run.sz_begin);
    out_.Text(sz);
    out_.Range(run.sz_end, run.rpr_end);
  }

  void CloseRuby(const Run& last_run) {
    const PlacedRuby& ruby = *open_;
    const Run& run = *base_run_;
    const std::string_view prefix = Prefix(run);
    const std::string p = prefix.empty() ? "" : std::string(prefix) + ":";
    const auto element = [&](const char* name, const std::string& value) {
      return "<" + p + name + " " + p + "val=\"" + value + "\"/>";
    };
    out_.Range(run.begin, run.open_end);
    if (run.rpr_begin != kNone) out_.Range(run.rpr_begin, run.rpr_end);
    out_.Text("<" + p + "ruby><" + p + "rubyPr>" +
              element("rubyAlign", ruby.kind == RubyKind::kMono ? "center" : "distributeSpace") +
              element("hps", std::to_string(RubySize(ruby.size))) +
              element("hpsRaise", std::to_string(RubyRaise(ruby.size))) +
              element("hpsBaseText", std::to_string(ruby.size)) + element("lid", "ja-JP") + "</" +
              p + "rubyPr><" + p + "rt><" + p + "r>");
    WriteRubyProperties(run, prefix, RubySize(ruby.size));
    std::string reading = "<" + p + "t>";
    AppendMarkupEscaped(reading, ruby.reading);
    out_.Text(reading + "</" + p + "t></" + p + "r></" + p + "rt><" + p + "rubyBase><" + p + "r>");
    if (run.rpr_begin != kNone) out_.Range(run.rpr_begin, run.rpr_end);
    out_.Text("<" + p + (NeedsPreserve(base_) ? "t xml:space=\"preserve\">" : "t>"));
    out_.Text(base_);
    out_.Text("</" + p + "t></" + p + "r></" + p + "rubyBase></" + p + "ruby>");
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
  const std::vector<PlacedRuby>& rubies_;
  const std::vector<uint32_t>& removed_;
  SpliceBuilder out_;
  size_t next_ = 0;                   // the next ruby to open
  const PlacedRuby* open_ = nullptr;  // the ruby whose base is being read
  const Run* base_run_ = nullptr;     // the run its base begins in
  std::string base_;                  // its base's bytes so far
  const Run* plain_ = nullptr;        // the run whose plain part is open
  std::vector<Deferred> deferred_;

 public:
  // Moves on to the rubies of the next stretch.
  void SkipTo(size_t ruby) { next_ = ruby; }
};

// Renders [begin, end) of the bytes with the splices that start inside it, but `self`, the
// splice whose ranges these are (a text box's splices lie inside a range of the splice of the
// run that holds it).
void Emit(const PartModel& part, const Splices& splices, uint32_t begin, uint32_t end,
          const Splice* self, std::string& out) {
  uint32_t pos = begin;
  auto it = splices.lower_bound(begin);
  while (it != splices.end() && it->first < end) {
    const Splice& splice = it->second;
    if (&splice == self) {
      ++it;
      continue;
    }
    out.append(part.bytes, pos, it->first - pos);
    for (const Splice::Segment& segment : splice.segments) {
      if (segment.range) {
        Emit(part, splices, segment.begin, segment.end, &splice, out);
      } else {
        out.append(splice.text, segment.begin, segment.end - segment.begin);
      }
    }
    pos = splice.end;
    it = splices.lower_bound(pos);
  }
  if (pos < end) out.append(part.bytes, pos, end - pos);
}

}  // namespace

uint32_t RubySize(uint32_t base_size) { return std::max<uint32_t>(1, base_size / 2); }

uint32_t RubyRaise(uint32_t base_size) {
  return std::max<uint32_t>(RubySize(base_size), base_size > 2 ? base_size - 2 : base_size);
}

std::vector<std::pair<uint32_t, Splice>> WriteRubies(const PartModel& part,
                                                     const Paragraph& paragraph,
                                                     const std::vector<PlacedRuby>& rubies,
                                                     const std::vector<uint32_t>& removed) {
  // The stretches of nodes to write: each ruby's, and each old ruby's taken apart, joined where
  // they share a node.
  struct Stretch {
    uint32_t first, last;
  };
  std::vector<Stretch> stretches;
  for (const PlacedRuby& ruby : rubies) stretches.push_back({ruby.first_node, ruby.last_node});
  const uint32_t paragraph_end = paragraph.first_node + paragraph.node_count;
  for (const uint32_t index : removed) {
    const OldRuby& old = part.old_rubies[index];
    uint32_t last = old.node;
    while (last + 1 < paragraph_end && part.nodes[last + 1].begin < old.end) ++last;
    stretches.push_back({old.node, last});
  }
  std::sort(stretches.begin(), stretches.end(),
            [](const Stretch& a, const Stretch& b) { return a.first < b.first; });
  std::vector<Stretch> joined;
  for (const Stretch& stretch : stretches) {
    if (!joined.empty() && stretch.first <= joined.back().last) {
      joined.back().last = std::max(joined.back().last, stretch.last);
    } else {
      joined.push_back(stretch);
    }
  }
  std::vector<std::pair<uint32_t, Splice>> out;
  size_t next = 0;
  for (const Stretch& stretch : joined) {
    const uint32_t begin = part.nodes[stretch.first].begin;
    uint32_t end = 0;
    for (uint32_t n = stretch.first; n <= stretch.last; ++n) end = std::max(end, part.nodes[n].end);
    Splice splice;
    splice.end = end;
    UnitWriter writer(part, rubies, removed, splice);
    while (next < rubies.size() && rubies[next].byte_begin < begin) ++next;
    writer.SkipTo(next);
    writer.Write(stretch.first, stretch.last, begin, end);
    while (next < rubies.size() && rubies[next].byte_begin < end) ++next;
    out.emplace_back(begin, std::move(splice));
  }
  return out;
}

std::string RenderSplices(const PartModel& part, const Splices& splices) {
  if (splices.empty()) return part.bytes;
  std::string out;
  out.reserve(part.bytes.size() + part.bytes.size() / 8);
  Emit(part, splices, 0, static_cast<uint32_t>(part.bytes.size()), nullptr, out);
  return out;
}

}  // namespace sorane::docx
