#include "bridge/epub_xhtml.h"

#include <algorithm>
#include <stdexcept>

#include "bridge/bridge.h"
#include "bridge/epub_xhtml_model.h"
#include "bridge/markup_escape.h"
#include "reading/text.h"

namespace sorane {

using epub::CharAt;
using epub::Element;
using epub::kNone;
using epub::Model;
using epub::Run;
using epub::RunKind;

// A new ruby set on an item: where its tags go in the bytes read.
struct XhtmlDocument::SetRubyAt {
  uint32_t item = 0;
  uint32_t begin = 0, end = 0;                   // characters
  uint32_t reading_begin = 0, reading_size = 0;  // into State::readings
  uint32_t open_at = 0, close_at = 0;
  uint32_t parent = 0;  // the element the ruby goes in, whose prefix it takes
};

// A ruby of an item as it stands: the document's (old) or set by this bridge (set).
struct XhtmlDocument::Current {
  size_t begin = 0, end = 0;
  std::u32string_view reading;
  uint32_t old = kNone;   // the ruby the document has
  size_t set = SIZE_MAX;  // index into the item's set rubies
};

struct XhtmlDocument::State {
  std::vector<uint32_t> lengths;  // per item, in characters, once counted (kNone before)
  std::vector<bool> removed;      // per ruby the document has: replaced by new ruby
  std::vector<SetRubyAt> set;     // by item, each item's in text order
  std::u32string readings;        // of the rubies set, one after another

  // The rubies set on `item`: [first, second) of `set`.
  std::pair<size_t, size_t> Range(size_t item) const {
    const auto [from, to] =
        std::equal_range(set.begin(), set.end(), SetRubyAt{static_cast<uint32_t>(item)},
                         [](const SetRubyAt& a, const SetRubyAt& b) { return a.item < b.item; });
    return {static_cast<size_t>(from - set.begin()), static_cast<size_t>(to - set.begin())};
  }

  std::u32string_view Reading(const SetRubyAt& ruby) const {
    return std::u32string_view(readings).substr(ruby.reading_begin, ruby.reading_size);
  }
};

namespace {

using Current = XhtmlDocument::Current;

// What a walk over a new ruby's characters found.
struct Base {
  const NewRuby* ruby = nullptr;
  std::string reason;  // why it cannot be set; empty while it can
  CharAt first, last;
  uint32_t before = kNone;   // the innermost element of the character before it, if any
  uint32_t after = kNone;    // that of the character after it, if any
  std::vector<size_t> hits;  // the current rubies it shares characters with
  uint32_t open_at = 0, close_at = 0, parent = 0;
};

const char* LockReason(const Run& run) {
  if (run.kind == RunKind::kBreak) return "holds a line break";
  if (run.kind == RunKind::kGap) return "crosses a list, a table or a block";
  if (run.kind == RunKind::kObject) return "holds an image, a drawing or a formula";
  if (run.code) return "lies in code or preformatted text";
  return nullptr;
}

std::string_view ElementName(const Model& model, uint32_t element) {
  const Element& e = model.elements[element];
  size_t end = e.begin + 1;
  while (end < e.open_end && model.bytes[end] != '>' && model.bytes[end] != '/' &&
         model.bytes[end] != ' ' && model.bytes[end] != '\t' && model.bytes[end] != '\n' &&
         model.bytes[end] != '\r') {
    ++end;
  }
  return model.View(e.begin + 1, static_cast<uint32_t>(end));
}

// True when element `x` is `e` or lies inside it.
bool Inside(const Model& model, uint32_t x, uint32_t e) {
  const uint16_t depth = model.elements[e].depth;
  while (x != kNone && model.elements[x].depth > depth) x = model.elements[x].parent;
  return x == e;
}

}  // namespace

XhtmlDocument::XhtmlDocument(std::string bytes, const XhtmlLimits& limits)
    : model_(std::make_unique<Model>(epub::WalkXhtml(std::move(bytes), limits))),
      state_(std::make_unique<State>()) {
  state_->removed.assign(model_->old_rubies.size(), false);
  state_->lengths.assign(model_->items.size(), kNone);
}

XhtmlDocument::~XhtmlDocument() = default;
XhtmlDocument::XhtmlDocument(XhtmlDocument&&) noexcept = default;
XhtmlDocument& XhtmlDocument::operator=(XhtmlDocument&&) noexcept = default;

size_t XhtmlDocument::item_count() const { return model_->items.size(); }

const std::string& XhtmlDocument::bytes() const { return model_->bytes; }

std::string XhtmlDocument::Text(size_t item) const {
  std::string text;
  size_t length = 0;
  ForEachChar(
      *model_, model_->items[item],
      [&](const CharAt& at) {
        AppendUtf8(at.c, text);
        ++length;
      },
      [&](std::string_view bytes, size_t, size_t count) {
        text += bytes;
        length += count;
      });
  state_->lengths[item] = static_cast<uint32_t>(length);
  return text;
}

size_t XhtmlDocument::Length(size_t item) const {
  uint32_t& length = state_->lengths[item];
  if (length != kNone) return length;
  size_t count = 0;
  ForEachChar(
      *model_, model_->items[item], [&](const CharAt&) { ++count; },
      [&](std::string_view, size_t, size_t n) { count += n; });
  length = static_cast<uint32_t>(count);
  return count;
}

namespace {

// The item's rubies as they stand, in text order: those the document has that were not
// replaced, and `set` (those set, in text order). `bases`, sorted by where they begin, get what
// their characters are.
std::vector<Current> Walk(const Model& model, size_t item, const std::vector<bool>& removed,
                          std::vector<Current> set, std::vector<Base>* bases) {
  std::vector<Current> current;
  uint32_t previous_old = kNone;
  uint32_t previous_element = kNone;
  size_t next_base = 0;
  Base* open = nullptr;  // the base that the last character ended, waiting for what follows
  ForEachChar(model, model.items[item], [&](const CharAt& at) {
    const Run& run = model.runs[at.run];
    const uint32_t old = run.old_ruby;
    if (old != kNone && !removed[old]) {
      if (old == previous_old) {
        current.back().end = at.index + 1;
      } else {
        current.push_back({at.index, at.index + 1, model.Reading(model.old_rubies[old]), old});
      }
    }
    previous_old = old;

    if (bases == nullptr) return;
    if (open != nullptr) {
      open->after = run.element;
      open = nullptr;
    }
    while (next_base < bases->size() && (*bases)[next_base].ruby->end <= at.index) ++next_base;
    if (next_base < bases->size() && (*bases)[next_base].ruby->begin <= at.index) {
      Base& base = (*bases)[next_base];
      if (at.index == base.ruby->begin) {
        base.first = at;
        base.before = at.index == 0 ? kNone : previous_element;
      }
      base.last = at;
      if (base.reason.empty()) {
        if (const char* reason = LockReason(run)) base.reason = reason;
      }
      if (at.index + 1 == base.ruby->end) open = &base;
    }
    previous_element = run.element;
  });
  if (set.empty()) return current;
  std::vector<Current> merged(current.size() + set.size());
  std::merge(current.begin(), current.end(), set.begin(), set.end(), merged.begin(),
             [](const Current& a, const Current& b) { return a.begin < b.begin; });
  return merged;
}

// The rubies the document has that give way to a new ruby: those replaced before, and those the
// new one replaces itself.
struct GivingWay {
  const std::vector<bool>& removed;
  std::vector<uint32_t> replaced;  // by the new ruby, few
  bool operator()(uint32_t old) const {
    return removed[old] || std::find(replaced.begin(), replaced.end(), old) != replaced.end();
  }
};

// The element `element` stands for when the rubies in `gone` give way: the ruby and rb elements
// of those go, and what they hold is their parent's.
uint32_t Effective(const Model& model, uint32_t element, const GivingWay& gone) {
  while (element != kNone && model.elements[element].old_ruby != kNone &&
         gone(model.elements[element].old_ruby)) {
    element = model.elements[element].parent;
  }
  return element;
}

// Where the tags of a new ruby over `base` go, when the rubies in `gone` have given way; the
// reason it cannot go anywhere otherwise (left in base.reason).
void Place(const Model& model, const GivingWay& gone, Base& base) {
  const Run& first = model.runs[base.first.run];
  const Run& last = model.runs[base.last.run];
  uint32_t open_at = base.first.begin, close_at = base.last.end;
  // A CDATA section is kept whole: the ruby goes around it, never into it.
  if (first.kind == RunKind::kCdata) {
    if (base.first.begin != first.begin) {
      base.reason = "cuts a CDATA section";
      return;
    }
    open_at = first.begin - 9;  // "<![CDATA["
  }
  if (last.kind == RunKind::kCdata) {
    if (base.last.end != last.end) {
      base.reason = "cuts a CDATA section";
      return;
    }
    close_at = last.end + 3;  // "]]>"
  }
  uint32_t s = Effective(model, first.element, gone);
  uint32_t t = Effective(model, last.element, gone);
  // Climb out of the elements the base begins or ends in until both ends are in one element:
  // an element is taken into the ruby whole, so it may hold no other character.
  while (s != t) {
    if (s == kNone || t == kNone) {
      base.reason = "crosses the edge of its paragraph";
      return;
    }
    const uint16_t ds = model.elements[s].depth, dt = model.elements[t].depth;
    if (ds >= dt) {
      if (base.before != kNone && Inside(model, base.before, s)) {
        base.reason = "crosses the edge of <" + std::string(ElementName(model, s)) + ">";
        return;
      }
      open_at = model.elements[s].begin;
      s = Effective(model, model.elements[s].parent, gone);
    }
    if (dt >= ds) {
      if (base.after != kNone && Inside(model, base.after, t)) {
        base.reason = "crosses the edge of <" + std::string(ElementName(model, t)) + ">";
        return;
      }
      close_at = model.elements[t].end;
      t = Effective(model, model.elements[t].parent, gone);
    }
  }
  base.open_at = open_at;
  base.close_at = close_at;
  base.parent = s;
}

}  // namespace

std::vector<XhtmlDocument::Current> XhtmlDocument::SetHere(size_t item) const {
  std::vector<Current> set;
  const auto [from, to] = state_->Range(item);
  for (size_t k = from; k < to; ++k) {
    const SetRubyAt& ruby = state_->set[k];
    set.push_back({ruby.begin, ruby.end, state_->Reading(ruby), kNone, k});
  }
  return set;
}

std::vector<XhtmlRuby> XhtmlDocument::Rubies(size_t item) const {
  std::u32string text;
  ForEachChar(*model_, model_->items[item], [&](const CharAt& at) { text.push_back(at.c); });
  // Text() reads stretches whole, the rest character by character: both must count alike.
  if (text.size() != Length(item)) throw std::logic_error("an item's length is counted two ways");
  std::vector<XhtmlRuby> out;
  for (const Current& ruby : Walk(*model_, item, state_->removed, SetHere(item), nullptr)) {
    // White space at the edges of a ruby element is the text around it, as a reader sees it.
    size_t begin = ruby.begin, end = ruby.end;
    while (begin < end && text[begin] == U' ') ++begin;
    while (end > begin && text[end - 1] == U' ') --end;
    if (begin < end) out.push_back({begin, end, std::u32string(ruby.reading)});
  }
  return out;
}

std::vector<XhtmlSkip> XhtmlDocument::SetRuby(size_t item, const std::vector<NewRuby>& rubies,
                                              bool overwrite) {
  const Model& model = *model_;

  std::vector<Base> bases;
  for (const NewRuby& ruby : rubies) {
    if (ruby.reading.empty()) continue;
    Base base;
    base.ruby = &ruby;
    bases.push_back(std::move(base));
  }
  std::sort(bases.begin(), bases.end(),
            [](const Base& a, const Base& b) { return a.ruby->begin < b.ruby->begin; });
  const std::vector<Current> current = Walk(model, item, state_->removed, SetHere(item), &bases);

  std::vector<XhtmlSkip> skipped;
  std::vector<Base*> candidates;
  for (Base& base : bases) {
    if (!base.reason.empty()) {
      skipped.push_back({base.ruby->begin, base.ruby->end, base.reason});
      continue;
    }
    const NewRuby& ruby = *base.ruby;
    // The current rubies are in text order and never overlap: those this one meets are a run.
    const size_t first = static_cast<size_t>(
        std::partition_point(current.begin(), current.end(),
                             [&](const Current& c) { return c.end <= ruby.begin; }) -
        current.begin());
    size_t last = first;
    while (last < current.size() && current[last].begin < ruby.end) ++last;
    const bool same = last == first + 1 && current[first].begin == ruby.begin &&
                      current[first].end == ruby.end && current[first].reading == ruby.reading;
    if (same || (last > first && !overwrite)) continue;
    for (size_t k = first; k < last; ++k) base.hits.push_back(k);
    candidates.push_back(&base);
  }

  // Where a new ruby can go depends on which rubies give way, but only on those it replaces
  // itself: its characters and the elements around them lie in no other ruby. So each new ruby
  // is placed on its own, and one that cannot go anywhere is dropped without changing where the
  // others go.
  std::vector<Base*> placed;
  for (Base* base : candidates) {
    GivingWay gone{state_->removed, {}};
    for (const size_t k : base->hits) {
      if (current[k].old != kNone) gone.replaced.push_back(current[k].old);
    }
    Place(model, gone, *base);
    if (base->reason.empty()) {
      placed.push_back(base);
    } else {
      skipped.push_back({base->ruby->begin, base->ruby->end, base->reason});
    }
  }
  candidates = std::move(placed);
  std::vector<bool> replaced(current.size(), false);
  for (const Base* base : candidates) {
    for (const size_t k : base->hits) {
      replaced[k] = true;
      if (current[k].old != kNone) state_->removed[current[k].old] = true;
    }
  }

  if (!candidates.empty()) {
    ++version_;
    std::vector<SetRubyAt> kept;
    for (size_t k = 0; k < current.size(); ++k) {
      if (current[k].set != SIZE_MAX && !replaced[k]) kept.push_back(state_->set[current[k].set]);
    }
    for (const Base* base : candidates) {
      kept.push_back({static_cast<uint32_t>(item), static_cast<uint32_t>(base->ruby->begin),
                      static_cast<uint32_t>(base->ruby->end),
                      static_cast<uint32_t>(state_->readings.size()),
                      static_cast<uint32_t>(base->ruby->reading.size()), base->open_at,
                      base->close_at, base->parent});
      state_->readings += base->ruby->reading;
    }
    std::sort(kept.begin(), kept.end(),
              [](const SetRubyAt& a, const SetRubyAt& b) { return a.begin < b.begin; });
    // Hand-overs come in item order, so this is as a rule the end of `set`.
    const auto [from, to] = state_->Range(item);
    state_->set.erase(state_->set.begin() + static_cast<std::ptrdiff_t>(from),
                      state_->set.begin() + static_cast<std::ptrdiff_t>(to));
    state_->set.insert(state_->set.begin() + static_cast<std::ptrdiff_t>(from), kept.begin(),
                       kept.end());
  }
  std::sort(skipped.begin(), skipped.end(),
            [](const XhtmlSkip& a, const XhtmlSkip& b) { return a.begin < b.begin; });
  return skipped;
}

std::string XhtmlDocument::Render() const {
  const Model& model = *model_;
  const std::vector<SetRubyAt>& set = state_->set;
  // The rubies set, in the order of the bytes: they never overlap, so their ends come in that
  // order too. An item's text may go on after a list inside it, so item order is not enough.
  std::vector<uint32_t> by_place(set.size());
  for (size_t k = 0; k < set.size(); ++k) by_place[k] = static_cast<uint32_t>(k);
  std::sort(by_place.begin(), by_place.end(),
            [&](uint32_t a, uint32_t b) { return set[a].open_at < set[b].open_at; });
  std::string out;
  out.reserve(model.bytes.size() + set.size() * 96 + state_->readings.size() * 3);
  uint32_t at = 0;
  const auto copy_to = [&](uint32_t to) {
    if (to < at) throw BridgeError("the new ruby overlaps itself (a bug)");
    out.append(model.bytes, at, to - at);
    at = to;
  };
  // The tags of a new ruby, with the prefix the document writes its XHTML elements with there
  // (with its ":"); made again only when the prefix changes, which it seldom does.
  std::string_view prefix = "-";  // no prefix is this
  std::string open_tag, reading_tags, end_tags;
  const auto tags_for = [&](const SetRubyAt& ruby) {
    const Element& parent = model.elements[ruby.parent];
    const std::string_view here = model.View(
        parent.begin + 1, parent.begin + 1 + parent.prefix_size + (parent.prefix_size ? 1 : 0));
    if (here == prefix) return;
    prefix = here;
    const std::string p(here);
    open_tag = "<" + p + "ruby>";
    reading_tags = "<" + p + "rp>（</" + p + "rp><" + p + "rt>";
    end_tags = "</" + p + "rt><" + p + "rp>）</" + p + "rp></" + p + "ruby>";
  };
  // Three streams in the order of the bytes: the rubies' ends, the bytes that go (the tags and
  // readings of rubies replaced), the rubies' starts; at one place in that order.
  size_t next_open = 0, next_close = 0, old = 0;
  uint32_t cut = 0, cut_end = 0;  // the cuts of the replaced ruby `old - 1` left to make
  const auto next_cut = [&]() -> const epub::Cut* {
    while (cut == cut_end) {
      while (old < model.old_rubies.size() && !state_->removed[old]) ++old;
      if (old == model.old_rubies.size()) return nullptr;
      cut = model.old_rubies[old].first_cut;
      cut_end = cut + model.old_rubies[old].cut_count;
      ++old;
    }
    return &model.cuts[cut];
  };
  constexpr uint32_t kEnd = UINT32_MAX;
  while (true) {
    const epub::Cut* c = next_cut();
    const uint32_t close_at = next_close < set.size() ? set[by_place[next_close]].close_at : kEnd;
    const uint32_t cut_at = c != nullptr ? c->begin : kEnd;
    const uint32_t open_at = next_open < set.size() ? set[by_place[next_open]].open_at : kEnd;
    if (close_at == kEnd && cut_at == kEnd && open_at == kEnd) break;
    if (close_at <= cut_at && close_at <= open_at) {
      const SetRubyAt& ruby = set[by_place[next_close++]];
      copy_to(close_at);
      tags_for(ruby);
      out += reading_tags;
      AppendMarkupEscaped(out, state_->Reading(ruby));
      out += end_tags;
    } else if (cut_at <= open_at) {
      copy_to(cut_at);
      at = c->end;
      ++cut;
    } else {
      copy_to(open_at);
      tags_for(set[by_place[next_open++]]);
      out += open_tag;
    }
  }
  out.append(model.bytes, at, std::string::npos);
  return out;
}

}  // namespace sorane
