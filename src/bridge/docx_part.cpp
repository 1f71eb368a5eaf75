#include "bridge/docx_part.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "bridge/docx_part_model.h"
#include "bridge/docx_ruby_writer.h"
#include "bridge/xml_scanner.h"
#include "reading/text.h"

namespace sorane {

using docx::CharAt;
using docx::ChildKind;
using docx::ContainerKind;
using docx::kNone;
using docx::Lock;
using docx::Mark;
using docx::NodeKind;
using docx::PartModel;
using docx::PlacedRuby;

namespace {

const char* LockReason(Lock lock) {
  switch (lock) {
    case Lock::kSpecial:
      return "holds a tab, a line break or a special character";
    case Lock::kObject:
      return "holds a picture, a text box, a note's mark or a symbol";
    case Lock::kField:
      return "lies in a field";
    case Lock::kMarkup:
      return "holds markup inside its text";
    case Lock::kAlternate:
      return "lies in alternative content (mc:AlternateContent)";
    case Lock::kNoRun:
      return "holds an equation";
    case Lock::kNone:
      break;
  }
  return nullptr;
}

const char* MarkReason(Mark mark) {
  switch (mark) {
    case Mark::kBookmark:
      return "crosses a bookmark's edge";
    case Mark::kComment:
      return "crosses a comment's edge";
    case Mark::kField:
      return "crosses a field";
    case Mark::kChange:
      return "crosses a tracked change";
    case Mark::kPermission:
      return "crosses an editing permission's edge";
    case Mark::kOther:
      return "crosses markup that cannot be moved";
    case Mark::kMovable:
      break;
  }
  return nullptr;
}

// Why a base cannot cross from container `a` into container `b`: the edge it would cross.
const char* CrossReason(const PartModel& part, uint32_t a, uint32_t b) {
  std::vector<uint32_t> up_a, up_b;
  for (uint32_t c = a; c != kNone; c = part.containers[c].parent) up_a.push_back(c);
  for (uint32_t c = b; c != kNone; c = part.containers[c].parent) up_b.push_back(c);
  // Drop what the two share.
  while (!up_a.empty() && !up_b.empty() && up_a.back() == up_b.back()) {
    up_a.pop_back();
    up_b.pop_back();
  }
  static constexpr std::pair<ContainerKind, const char*> kOrder[] = {
      {ContainerKind::kHyperlink, "crosses a hyperlink's edge"},
      {ContainerKind::kChange, "crosses the edge of a tracked change"},
      {ContainerKind::kContentControl, "crosses a content control's edge"},
      {ContainerKind::kSmartTag, "crosses a smart tag's edge"},
      {ContainerKind::kField, "lies in a field"},
      {ContainerKind::kCustomXml, "crosses the edge of a custom XML element"},
      {ContainerKind::kDirection, "crosses the edge of a text direction"},
      {ContainerKind::kAlternate, "lies in alternative content (mc:AlternateContent)"},
  };
  for (const auto& [kind, reason] : kOrder) {
    for (const std::vector<uint32_t>* path : {&up_a, &up_b}) {
      for (const uint32_t c : *path) {
        if (part.containers[c].kind == kind) return reason;
      }
    }
  }
  return "crosses the edge of an element";
}

std::string ValueOf(const PartModel& part, uint32_t begin, uint32_t size) {
  return size == 0 ? std::string() : ToUtf8(DecodeXmlAttribute(part.View(begin, size)));
}

// A new ruby as a walk over its characters found it.
struct Base {
  const NewRuby* ruby = nullptr;
  const char* reason = nullptr;  // why it cannot be set; none while it can
  uint32_t first_node = 0, last_node = 0;
  uint32_t last_child = kNone;
  uint32_t byte_begin = 0, byte_end = 0;
  uint32_t run = kNone;        // the run its first character is in
  std::vector<uint32_t> olds;  // the old rubies it shares characters with
};

// An old ruby as the paragraph has it now, over its characters [begin, end).
struct OldSpan {
  uint32_t index = 0;
  size_t begin = 0, end = 0;
};

}  // namespace

struct DocxPart::State {
  PartModel model;
  std::vector<uint32_t> lengths;  // each item's, once counted; kNone before
  std::vector<bool> removed;      // by old ruby: taken apart
  using Edit = docx::ParagraphEdit;
  docx::PartEdits edits;

  // What SetRuby would do on one paragraph.
  struct Decision {
    std::vector<PlacedRuby> chosen;             // their readings not yet in the edit's
    std::vector<std::u32string_view> readings;  // of `chosen`, into the hand-over
    std::vector<bool> chose;                    // by the hand-over's ruby: it is among `chosen`
    std::vector<size_t> replaced;               // indices into Edit::rubies
    std::vector<uint32_t> removed;
    std::vector<DocxSkip> skips;
  };

  const Edit* EditOf(uint32_t paragraph) const {
    const auto found = edits.find(paragraph);
    return found == edits.end() ? nullptr : &found->second;
  }
  bool Removed(uint32_t old) const { return removed[old]; }

  // What ForEachChar reads of a paragraph, in UTF-8: a w:t's content as it is when it holds no
  // reference, markup or CR, as most do (its bytes are then its characters), else decoded.
  std::string Text(uint32_t paragraph) const {
    std::string text;
    const docx::Paragraph& record = model.paragraphs[paragraph];
    for (uint32_t n = record.first_node; n < record.first_node + record.node_count; ++n) {
      const docx::Node& node = model.nodes[n];
      if (node.kind == NodeKind::kObject) AppendUtf8(docx::kObjectChar, text);
      if (node.kind != NodeKind::kRun) continue;
      const docx::Run& run = model.runs[node.index];
      for (uint32_t k = run.first_child; k < run.first_child + run.child_count; ++k) {
        const docx::Child& child = model.children[k];
        if (child.kind == ChildKind::kChar) {
          AppendUtf8(child.c, text);
        } else if (child.kind == ChildKind::kText) {
          const std::string_view content =
              model.View(child.text_begin, child.text_end - child.text_begin);
          if (std::none_of(content.begin(), content.end(),
                           [](char c) { return c == '&' || c == '<' || c == '\r'; })) {
            text += content;
          } else {
            docx::ForEachContentChar(content,
                                     [&](char32_t c, size_t, size_t) { AppendUtf8(c, text); });
          }
        }
      }
    }
    return text;
  }

  // The old rubies of a paragraph still there, with their characters.
  std::vector<OldSpan> OldSpans(uint32_t paragraph) const {
    std::vector<OldSpan> spans;
    uint32_t previous = kNone;
    docx::ForEachChar(model, model.paragraphs[paragraph], [&](const CharAt& at) {
      const docx::Node& node = model.nodes[at.node];
      uint32_t old = node.kind == NodeKind::kRun ? model.runs[node.index].old_ruby : kNone;
      if (old != kNone && Removed(old)) old = kNone;
      if (old != kNone && old == previous) {
        spans.back().end = at.index + 1;
      } else if (old != kNone) {
        spans.push_back({old, at.index, at.index + 1});
      }
      previous = old;
    });
    return spans;
  }

  // Why nothing between two characters of one base, the one at (`from_node`, `from_child`) and
  // the next at (`to_node`, `to_child`), may lie inside the base; none when all of it may.
  const char* Between(uint32_t container, uint32_t from_node, uint32_t from_child, uint32_t to_node,
                      uint32_t to_child) const {
    const auto child_reason = [&](uint32_t k) -> const char* {
      const docx::Child& child = model.children[k];
      if (child.kind == ChildKind::kZero) return MarkReason(child.mark);
      if (child.kind == ChildKind::kText && child.lock == Lock::kMarkup) {
        return LockReason(Lock::kMarkup);
      }
      return nullptr;
    };
    const auto children_reason = [&](uint32_t from, uint32_t to) -> const char* {
      for (uint32_t k = from; k < to; ++k) {
        if (const char* reason = child_reason(k)) return reason;
      }
      return nullptr;
    };
    const auto run_of = [&](uint32_t node) -> const docx::Run& {
      return model.runs[model.nodes[node].index];
    };
    if (from_node == to_node) return children_reason(from_child + 1, to_child);
    const docx::Run& from_run = run_of(from_node);
    if (const char* reason =
            children_reason(from_child + 1, from_run.first_child + from_run.child_count)) {
      return reason;
    }
    const docx::Run& to_run = run_of(to_node);
    for (uint32_t n = from_node + 1; n < to_node; ++n) {
      const docx::Node& node = model.nodes[n];
      if (node.container != container) return CrossReason(model, container, node.container);
      switch (node.kind) {
        case NodeKind::kRun: {
          const docx::Run& run = model.runs[node.index];
          if (const char* reason =
                  children_reason(run.first_child, run.first_child + run.child_count)) {
            return reason;
          }
          break;
        }
        case NodeKind::kMark:
          if (node.mark != Mark::kMovable) return MarkReason(node.mark);
          break;
        case NodeKind::kRubyRun:
          // The old ruby whose base the next character is in goes; any other stays in the way.
          if (to_run.old_ruby != node.index && !Removed(node.index)) {
            return "crosses a ruby";
          }
          break;
        case NodeKind::kObject:
          return LockReason(Lock::kNoRun);
      }
    }
    return children_reason(to_run.first_child, to_child);
  }

  Decision Decide(uint32_t paragraph, const std::vector<const NewRuby*>& rubies, bool overwrite,
                  const DocxStyles& styles) const {
    const docx::Paragraph& record = model.paragraphs[paragraph];
    std::vector<Base> bases;
    bases.reserve(rubies.size());
    for (const NewRuby* ruby : rubies) {
      Base base;
      base.ruby = ruby;
      bases.push_back(std::move(base));
    }
    std::vector<OldSpan> olds;
    uint32_t previous_old = kNone;
    // Characters [at.index, at.index + count), in the node of `at`: the old ruby they are in.
    const auto track_old = [&](const CharAt& at, size_t count) {
      const docx::Node& node = model.nodes[at.node];
      uint32_t old = node.kind == NodeKind::kRun ? model.runs[node.index].old_ruby : kNone;
      if (old != kNone && Removed(old)) old = kNone;
      if (old != kNone && old == previous_old) {
        olds.back().end = at.index + count;
      } else if (old != kNone) {
        olds.push_back({old, at.index, at.index + count});
      }
      previous_old = old;
    };
    size_t next = 0;  // the first base that does not end before the character at hand
    // Text outside every base is only counted.
    const auto next_wanted = [&](size_t index) -> size_t {
      while (next < bases.size() && bases[next].ruby->end <= index) ++next;
      return next == bases.size() ? SIZE_MAX : std::max(index, bases[next].ruby->begin);
    };
    uint32_t prev_node = 0, prev_child = 0;
    const auto passed = [&](const CharAt& at, size_t count) {
      track_old(at, count);
      prev_node = at.node;
      prev_child = at.child;
    };
    docx::ForEachWantedChar(
        model, record, next_wanted,
        [&](const CharAt& at) {
          const docx::Node& node = model.nodes[at.node];
          const docx::Run* run = node.kind == NodeKind::kRun ? &model.runs[node.index] : nullptr;
          track_old(at, 1);
          const uint32_t old = previous_old;

          while (next < bases.size() && bases[next].ruby->end <= at.index) ++next;
          if (next < bases.size() && bases[next].ruby->begin <= at.index) {
            Base& base = bases[next];
            if (at.index == base.ruby->begin) {
              base.first_node = at.node;
              base.byte_begin = at.begin;
              base.run = run != nullptr ? node.index : kNone;
            } else if (base.reason == nullptr && base.run != kNone && run != nullptr) {
              base.reason =
                  Between(model.runs[base.run].container, prev_node, prev_child, at.node, at.child);
            }
            base.last_node = at.node;
            base.last_child = at.child;
            base.byte_end = at.end;
            if (old != kNone && (base.olds.empty() || base.olds.back() != old)) {
              base.olds.push_back(old);
            }
            if (base.reason == nullptr) {
              if (at.lock != Lock::kNone) {
                base.reason = LockReason(at.lock);
              } else if (run == nullptr || base.run == kNone) {
                base.reason = "is not in a run";
              } else {
                const docx::Run& first = model.runs[base.run];
                if (run != &first && run->container != first.container) {
                  base.reason = CrossReason(model, first.container, run->container);
                } else if (run != &first &&
                           model.RunProperties(*run) != model.RunProperties(first)) {
                  base.reason = "crosses runs with different properties";
                } else if ((run->flags & docx::kFormatChange) != 0) {
                  base.reason = "lies in a tracked change of formatting";
                } else if (run->prefix_size == 0) {
                  base.reason = "lies in a run written without a namespace prefix";
                }
              }
            }
          }
          prev_node = at.node;
          prev_child = at.child;
        },
        passed);

    Decision decision;
    decision.chose.assign(bases.size(), false);
    decision.chosen.reserve(bases.size());
    decision.readings.reserve(bases.size());
    const Edit* edit = EditOf(paragraph);
    // Runs of one paragraph share most of what sizes them: each run's base size is worked out
    // once.
    uint32_t sized_run = kNone, size = 0;
    std::optional<std::string> paragraph_style;
    const auto size_of = [&](uint32_t r) {
      if (r != sized_run) {
        const docx::Run& run = model.runs[r];
        if (!paragraph_style) {
          paragraph_style = ValueOf(model, record.style_begin, record.style_size);
        }
        size = styles.SizeOf(run.size, ValueOf(model, run.style_begin, run.style_size),
                             *paragraph_style);
        sized_run = r;
      }
      return size;
    };
    for (size_t b = 0; b < bases.size(); ++b) {
      Base& base = bases[b];
      const NewRuby& ruby = *base.ruby;
      if (base.reason != nullptr) {
        decision.skips.push_back({ruby.begin, ruby.end, base.reason});
        continue;
      }
      // The rubies set before are in text order and never overlap: those this one meets are
      // a run of them, [first_set, last_set).
      size_t first_set = 0, last_set = 0;
      if (edit != nullptr) {
        const auto& set = edit->rubies;
        first_set = static_cast<size_t>(
            std::partition_point(set.begin(), set.end(),
                                 [&](const PlacedRuby& r) { return r.end <= ruby.begin; }) -
            set.begin());
        for (last_set = first_set; last_set < set.size() && set[last_set].begin < ruby.end;) {
          ++last_set;
        }
      }
      const size_t hits = last_set - first_set + base.olds.size();
      bool same = false;
      if (hits == 1 && last_set > first_set) {
        const PlacedRuby& set = edit->rubies[first_set];
        same = set.begin == ruby.begin && set.end == ruby.end && edit->Reading(set) == ruby.reading;
      } else if (hits == 1) {
        const auto found = std::partition_point(
            olds.begin(), olds.end(), [&](const OldSpan& span) { return span.end <= ruby.begin; });
        same = found != olds.end() && found->index == base.olds[0] && found->begin == ruby.begin &&
               found->end == ruby.end &&
               model.Reading(model.old_rubies[found->index]) == ruby.reading;
      }
      if (same || (hits > 0 && !overwrite)) continue;
      if (std::any_of(base.olds.begin(), base.olds.end(),
                      [&](uint32_t old) { return !model.old_rubies[old].replaceable; })) {
        decision.skips.push_back(
            {ruby.begin, ruby.end, "would replace a ruby whose markup cannot be taken apart"});
        continue;
      }
      PlacedRuby placed;
      placed.begin = ruby.begin;
      placed.end = ruby.end;
      placed.kind = ruby.kind;
      placed.size = size_of(base.run);
      placed.first_node = base.first_node;
      placed.last_node = base.last_node;
      placed.byte_begin = base.byte_begin;
      placed.byte_end = base.byte_end;
      decision.chosen.push_back(placed);
      decision.readings.push_back(ruby.reading);
      decision.chose[b] = true;
      for (size_t k = first_set; k < last_set; ++k) decision.replaced.push_back(k);
      decision.removed.insert(decision.removed.end(), base.olds.begin(), base.olds.end());
    }
    return decision;
  }

  // Makes a decision: the paragraph's rubies and the old rubies taken apart. False when it
  // changes nothing. Time linear in the paragraph's rubies.
  bool Commit(uint32_t paragraph, Decision decision) {
    if (decision.chosen.empty() && decision.removed.empty()) return false;
    Edit& edit = edits[paragraph];
    std::vector<size_t>& replaced = decision.replaced;
    std::sort(replaced.begin(), replaced.end());
    replaced.erase(std::unique(replaced.begin(), replaced.end()), replaced.end());
    // The rubies kept and those chosen, merged in text order (they never overlap: a ruby that
    // met one set before replaced it or was dropped). With some replaced, the readings are
    // gathered anew, so that they hold only what is set.
    const bool gather = !replaced.empty();
    std::u32string readings = gather ? std::u32string() : std::move(edit.readings);
    const auto keep_reading = [&](PlacedRuby& ruby, std::u32string_view reading) {
      ruby.reading_begin = static_cast<uint32_t>(readings.size());
      ruby.reading_size = static_cast<uint32_t>(reading.size());
      readings += reading;
    };
    std::vector<PlacedRuby> rubies;
    rubies.reserve(edit.rubies.size() - replaced.size() + decision.chosen.size());
    size_t next_replaced = 0, next_chosen = 0;
    for (size_t k = 0; k <= edit.rubies.size(); ++k) {
      while (
          next_chosen < decision.chosen.size() &&
          (k == edit.rubies.size() || decision.chosen[next_chosen].begin < edit.rubies[k].begin)) {
        PlacedRuby& chosen = decision.chosen[next_chosen];
        keep_reading(chosen, decision.readings[next_chosen]);
        rubies.push_back(chosen);
        ++next_chosen;
      }
      if (k == edit.rubies.size()) break;
      if (next_replaced < replaced.size() && replaced[next_replaced] == k) {
        ++next_replaced;
        continue;
      }
      rubies.push_back(edit.rubies[k]);
      if (gather) keep_reading(rubies.back(), edit.Reading(edit.rubies[k]));
    }
    edit.rubies = std::move(rubies);
    edit.readings = std::move(readings);
    const size_t removed_before = edit.removed.size();
    for (const uint32_t old : decision.removed) {
      if (removed[old]) continue;
      removed[old] = true;
      edit.removed.push_back(old);
    }
    if (edit.removed.size() > removed_before) std::sort(edit.removed.begin(), edit.removed.end());
    return true;
  }
};

DocxPart::DocxPart(std::string bytes, const DocxPartLimits& limits)
    : state_(std::make_unique<State>()) {
  state_->model = docx::WalkPart(std::move(bytes), limits);
  state_->lengths.assign(state_->model.items.size(), kNone);
  state_->removed.assign(state_->model.old_rubies.size(), false);
}

DocxPart::~DocxPart() = default;
DocxPart::DocxPart(DocxPart&&) noexcept = default;
DocxPart& DocxPart::operator=(DocxPart&&) noexcept = default;

size_t DocxPart::item_count() const { return state_->model.items.size(); }

std::string DocxPart::Text(size_t item) const {
  std::string text = state_->Text(state_->model.items[item]);
  if (state_->lengths[item] == kNone)
    state_->lengths[item] = static_cast<uint32_t>(CodePointCount(text));
  return text;
}

size_t DocxPart::Length(size_t item) const {
  // Ruby never changes an item's text: its length is counted once.
  uint32_t& length = state_->lengths[item];
  if (length == kNone) {
    length = 0;
    const PartModel& model = state_->model;
    docx::ForEachWantedChar(
        model, model.paragraphs[model.items[item]], [](size_t) { return SIZE_MAX; },
        [&](const CharAt&) { ++length; },
        [&](const CharAt&, size_t count) { length += static_cast<uint32_t>(count); });
  }
  return length;
}

std::vector<DocxRuby> DocxPart::Rubies(size_t item) const {
  const uint32_t paragraph = state_->model.items[item];
  std::vector<DocxRuby> out;
  for (const OldSpan& span : state_->OldSpans(paragraph)) {
    out.push_back({span.begin, span.end,
                   std::u32string(state_->model.Reading(state_->model.old_rubies[span.index]))});
  }
  if (const State::Edit* edit = state_->EditOf(paragraph)) {
    for (const PlacedRuby& ruby : edit->rubies) {
      out.push_back({ruby.begin, ruby.end, std::u32string(edit->Reading(ruby))});
    }
  }
  std::sort(out.begin(), out.end(),
            [](const DocxRuby& a, const DocxRuby& b) { return a.begin < b.begin; });
  return out;
}

std::vector<DocxSkip> DocxPart::SetRuby(size_t item, const std::vector<NewRuby>& rubies,
                                        bool overwrite, const DocxStyles& styles) {
  State& s = *state_;
  const uint32_t paragraph = s.model.items[item];
  const docx::Paragraph& record = s.model.paragraphs[paragraph];
  std::vector<const NewRuby*> wanted;
  for (const NewRuby& ruby : rubies) {
    if (!ruby.reading.empty()) wanted.push_back(&ruby);
  }
  std::sort(wanted.begin(), wanted.end(),
            [](const NewRuby* a, const NewRuby* b) { return a->begin < b->begin; });
  std::vector<DocxSkip> skipped;
  const auto skip_all = [&](const std::string& reason) {
    for (const NewRuby* ruby : wanted) skipped.push_back({ruby->begin, ruby->end, reason});
    return skipped;
  };

  // A text box held in several choices takes the same ruby in each copy, or none.
  std::vector<uint32_t> copies(s.model.copies.begin() + record.first_copy,
                               s.model.copies.begin() + record.first_copy + record.copy_count);
  if ((record.flags & docx::kCopiesDiffer) != 0) {
    return skip_all("lies in a text box whose copies in the document differ");
  }
  if (!copies.empty()) {
    const std::string text = s.Text(paragraph);
    for (const uint32_t copy : copies) {
      if (s.Text(copy) != text)
        return skip_all("lies in a text box whose copies in the document differ");
    }
  }
  State::Decision decision;
  std::vector<State::Decision> copy_decisions;
  while (true) {
    decision = s.Decide(paragraph, wanted, overwrite, styles);
    copy_decisions.clear();
    for (const uint32_t copy : copies) {
      copy_decisions.push_back(s.Decide(copy, wanted, overwrite, styles));
    }
    // A ruby's fate in one copy does not depend on the others': once those that differ
    // between the copies are out, the next round agrees.
    std::vector<const NewRuby*> alike;
    for (size_t k = 0; k < wanted.size(); ++k) {
      const bool differ = std::any_of(
          copy_decisions.begin(), copy_decisions.end(),
          [&](const State::Decision& other) { return other.chose[k] != decision.chose[k]; });
      if (differ) {
        skipped.push_back({wanted[k]->begin, wanted[k]->end,
                           "cannot be set the same way in each copy of its text box"});
      } else {
        alike.push_back(wanted[k]);
      }
    }
    if (alike.size() == wanted.size()) break;
    wanted = std::move(alike);
  }
  skipped.insert(skipped.end(), decision.skips.begin(), decision.skips.end());
  bool changed = s.Commit(paragraph, std::move(decision));
  for (size_t k = 0; k < copies.size(); ++k) {
    changed = s.Commit(copies[k], std::move(copy_decisions[k])) || changed;
  }
  if (changed) ++version_;
  std::sort(skipped.begin(), skipped.end(),
            [](const DocxSkip& a, const DocxSkip& b) { return a.begin < b.begin; });
  return skipped;
}

std::string DocxPart::Render() const {
  if (state_->edits.empty()) return state_->model.bytes;
  std::string out;
  out.reserve(state_->model.bytes.size() + state_->model.bytes.size() / 4);
  docx::RenderPart(state_->model, state_->edits, [&](std::string_view piece) { out += piece; });
  return out;
}

std::vector<std::function<void(const DocxPart::Sink&)>> DocxPart::RenderPieces() const {
  if (state_->edits.empty()) {
    return {[this](const Sink& sink) { sink(state_->model.bytes); }};
  }
  return docx::PartPieces(state_->model, state_->edits);
}

const std::string& DocxPart::bytes() const { return state_->model.bytes; }

}  // namespace sorane
