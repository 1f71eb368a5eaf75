#include "bridge/odt_part_splicer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bridge/markup_escape.h"
#include "bridge/odt_names.h"

namespace sorane::odt {
namespace {

// What happens at a byte of the part; at one byte, in the order of the kinds.
enum class EventKind : uint8_t {
  kRubyEnd,    // a new ruby ends
  kClose,      // a span cut by a new ruby ends, as it was read
  kRubyStart,  // a new ruby begins
  kSkip,       // the bytes [at, end) are left out: the frame of an old ruby taken out
  kStyle,      // the ruby style goes here
};

struct Event {
  uint32_t at = 0;
  EventKind kind = EventKind::kRubyEnd;
  uint32_t end = 0;                     // kSkip
  uint32_t container = kNone;           // kClose
  const NewRubyPlace* place = nullptr;  // kRubyStart, kRubyEnd
  uint32_t paragraph = 0;               // kRubyStart, kRubyEnd
};

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         u == '_' || u == ':' || u == '-' || u == '.';
}

class Splicer {
 public:
  Splicer(const PartModel& part, std::string_view style_name, const PartSink& sink)
      : s_(part), style_name_(style_name), sink_(sink) {
    AppendMarkupEscaped(style_attribute_, style_name);
  }

  void Render() {
    std::vector<Event> events;
    std::vector<uint32_t> cut;
    bool any = false;
    for (uint32_t paragraph = 0; paragraph < s_.placed.size(); ++paragraph) {
      for (const NewRubyPlace& place : s_.placed[paragraph]) {
        any = true;
        events.push_back({place.at_begin, EventKind::kRubyStart, 0, kNone, &place, paragraph});
        events.push_back({place.at_end, EventKind::kRubyEnd, 0, kNone, &place, paragraph});
        for (const uint32_t c : s_.CutsAtBegin(place)) cut.push_back(c);
        for (const uint32_t c : s_.CutsAtEnd(place)) cut.push_back(c);
      }
    }
    std::sort(cut.begin(), cut.end());
    cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
    for (const uint32_t c : cut) {
      events.push_back({s_.containers[c].close_begin, EventKind::kClose, 0, c, nullptr, 0});
    }
    for (size_t k = 0; k < s_.old_rubies.size(); ++k) {
      if (!s_.removed[k]) continue;
      const Container& ruby = s_.containers[s_.old_rubies[k].ruby];
      const Container& base = s_.containers[s_.old_rubies[k].base];
      events.push_back({ruby.begin, EventKind::kSkip, base.open_end, kNone, nullptr, 0});
      events.push_back({base.close_begin, EventKind::kSkip, ruby.end, kNone, nullptr, 0});
    }
    if (any && s_.styles.found) {
      events.push_back({s_.styles.at, EventKind::kStyle, s_.styles.replace_end, kNone, nullptr, 0});
    }
    // In the order of the bytes, and of the kinds at one byte; sorted as keys that carry the
    // event's index, never moving the events themselves.
    std::vector<std::pair<uint64_t, size_t>> order;
    order.reserve(events.size());
    for (size_t k = 0; k < events.size(); ++k) {
      order.emplace_back(uint64_t{events[k].at} << 8 | static_cast<uint8_t>(events[k].kind), k);
    }
    std::sort(order.begin(), order.end());

    uint32_t cursor = 0;
    for (const auto& [key, index] : order) {
      const Event& event = events[index];
      Raw(cursor, event.at);
      cursor = std::max(cursor, event.at);
      switch (event.kind) {
        case EventKind::kRubyStart:
          RubyStart(event);
          break;
        case EventKind::kRubyEnd:
          RubyEnd(event);
          break;
        case EventKind::kClose:
          // A span opened again after a ruby and left empty is not written at all.
          if (!pending_.empty() && pending_.back() == event.container) {
            pending_.pop_back();
            cursor = s_.containers[event.container].end;
          }
          break;
        case EventKind::kSkip:
          cursor = std::max(cursor, event.end);
          break;
        case EventKind::kStyle:
          Flush();
          Style();
          cursor = std::max(cursor, event.end);
          break;
      }
      if (out_.size() >= kPiece) Drain();
    }
    Raw(cursor, static_cast<uint32_t>(s_.bytes.size()));
    Drain();
  }

 private:
  // What is written is handed on in pieces of about this size; a longer stretch of the bytes
  // read goes on as it is, never copied.
  static constexpr size_t kPiece = 64 * 1024;

  void Drain() {
    if (out_.empty()) return;
    sink_(out_);
    out_.clear();
  }

  // The bytes [from, to) as they were, after the spans waiting to be opened again.
  void Raw(uint32_t from, uint32_t to) {
    if (from >= to) return;
    Flush();
    if (to - from >= kPiece) {
      Drain();
      sink_(s_.View(from, to));
      return;
    }
    out_.append(s_.bytes, from, to - from);
    if (out_.size() >= kPiece) Drain();
  }

  void Flush() {
    for (const uint32_t c : pending_) {
      const Container& container = s_.containers[c];
      out_.append(s_.bytes, container.begin, container.open_end - container.begin);
    }
    pending_.clear();
  }

  std::string_view QualifiedName(uint32_t c) const {
    const uint32_t begin = s_.containers[c].begin + 1;
    uint32_t end = begin;
    while (end < s_.bytes.size() && IsNameChar(s_.bytes[end])) ++end;
    return s_.View(begin, end);
  }

  // Ends the span `c` where a ruby begins or ends inside it: not at all when it was only just
  // opened again.
  void CloseCut(uint32_t c) {
    if (!pending_.empty() && pending_.back() == c) {
      pending_.pop_back();
      return;
    }
    Flush();
    out_ += "</";
    out_ += QualifiedName(c);
    out_ += '>';
  }

  // The prefix a new ruby in `paragraph` at container `level` is written with, and the prefix
  // its style-name attribute takes; `declare` when the ruby declares that prefix itself (the
  // paragraph's prefix is the default namespace's, or is bound again on the way to `level`).
  struct Prefixes {
    std::string element, attribute;
    bool declare = false;
  };

  // Asked for a ruby's start and then its end, and mostly for one paragraph after another with
  // the same prefix: the last answer is kept.
  const Prefixes& PrefixesAt(uint32_t paragraph, uint32_t level) {
    if (paragraph == asked_paragraph_ && level == asked_level_) return prefixes_;
    asked_paragraph_ = paragraph;
    asked_level_ = level;
    const uint32_t own = s_.paragraphs[paragraph].container;
    bool bound_again = false;
    for (uint32_t c = level; c != own && c != kNone; c = s_.containers[c].parent) {
      bound_again = bound_again || s_.containers[c].declares;
    }
    const std::string_view name = QualifiedName(own);
    const size_t colon = name.find(':');
    if (!bound_again && colon != std::string_view::npos) {
      prefixes_.attribute = name.substr(0, colon);
      prefixes_.element = prefixes_.attribute;
      prefixes_.declare = false;
    } else {
      prefixes_.declare = true;
      prefixes_.attribute = FreshPrefix();
      prefixes_.element = bound_again ? prefixes_.attribute : "";
    }
    return prefixes_;
  }

  // A prefix the part binds nowhere.
  const std::string& FreshPrefix() {
    if (fresh_.empty()) {
      fresh_ = "sorane-text";
      for (int n = 2; s_.bytes.find(fresh_) != std::string::npos; ++n) {
        fresh_ = "sorane-text-" + std::to_string(n);
      }
    }
    return fresh_;
  }

  // Writes "prefix:local", or "local" for no prefix.
  void Qualified(const std::string& prefix, std::string_view local) {
    if (!prefix.empty()) {
      out_ += prefix;
      out_ += ':';
    }
    out_ += local;
  }

  void RubyStart(const Event& event) {
    const NewRubyPlace& place = *event.place;
    const std::span<const uint32_t> cuts = s_.CutsAtBegin(place);
    for (size_t k = cuts.size(); k-- > 0;) CloseCut(cuts[k]);
    Flush();
    const Prefixes& prefixes = PrefixesAt(event.paragraph, place.level);
    out_ += '<';
    Qualified(prefixes.element, "ruby");
    if (prefixes.declare) {
      out_ += " xmlns:";
      out_ += prefixes.attribute;
      out_ += "=\"";
      out_ += kTextNamespace;
      out_ += '"';
    }
    out_ += ' ';
    Qualified(prefixes.attribute, "style-name");
    out_ += "=\"";
    out_ += style_attribute_;
    out_ += "\"><";
    Qualified(prefixes.element, "ruby-base");
    out_ += '>';
    pending_.insert(pending_.end(), cuts.begin(), cuts.end());
  }

  void RubyEnd(const Event& event) {
    const NewRubyPlace& place = *event.place;
    const std::span<const uint32_t> cuts = s_.CutsAtEnd(place);
    for (size_t k = cuts.size(); k-- > 0;) CloseCut(cuts[k]);
    Flush();
    const Prefixes& prefixes = PrefixesAt(event.paragraph, place.level);
    out_ += "</";
    Qualified(prefixes.element, "ruby-base");
    out_ += "><";
    Qualified(prefixes.element, "ruby-text");
    out_ += '>';
    AppendMarkupEscaped(out_, s_.ReadingOf(place));
    out_ += "</";
    Qualified(prefixes.element, "ruby-text");
    out_ += "></";
    Qualified(prefixes.element, "ruby");
    out_ += '>';
    pending_.insert(pending_.end(), cuts.begin(), cuts.end());
  }

  // The ruby style: above the base, centred over it; in office:automatic-styles made for it
  // where the part has none to put it in.
  void Style() {
    const StyleSlot& slot = s_.styles;
    const std::string office = slot.office_bound ? slot.office_prefix : "office";
    const std::string style = slot.style_bound ? slot.style_prefix : "style";
    if (slot.whole) {
      out_ += "<" + office + ":automatic-styles";
      if (!slot.office_bound) out_ += " xmlns:office=\"" + std::string(kOfficeNamespace) + "\"";
      out_ += ">";
    }
    out_ += "<" + style + ":style";
    if (!slot.style_bound) out_ += " xmlns:style=\"" + std::string(kStyleNamespace) + "\"";
    out_ += " " + style + ":name=\"";
    AppendMarkupEscaped(out_, style_name_);
    out_ += "\" " + style + ":family=\"ruby\"><" + style + ":ruby-properties " + style +
            ":ruby-position=\"above\" " + style + ":ruby-align=\"center\"/></" + style + ":style>";
    if (slot.whole) out_ += "</" + office + ":automatic-styles>";
  }

  const PartModel& s_;
  std::string_view style_name_;
  const PartSink& sink_;
  std::string out_;                // written, not yet handed on
  std::vector<uint32_t> pending_;  // spans to open again before the next byte written
  std::string style_attribute_;    // the style's name, escaped
  std::string fresh_;
  Prefixes prefixes_;
  uint32_t asked_paragraph_ = kNone, asked_level_ = kNone;
};

}  // namespace

void Render(const PartModel& part, std::string_view style_name, const PartSink& sink) {
  Splicer(part, style_name, sink).Render();
}

std::string Render(const PartModel& part, std::string_view style_name) {
  std::string out;
  out.reserve(part.bytes.size() + part.bytes.size() / 4);
  Render(part, style_name, [&](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace sorane::odt
