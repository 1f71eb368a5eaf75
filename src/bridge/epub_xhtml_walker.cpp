// The walk over a content document's bytes that finds its items, their runs and the ruby they
// carry. One pass with the byte-span scanner; a stack of what each open element's content is.
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "bridge/bridge.h"
#include "bridge/epub_xhtml_model.h"
#include "reading/text.h"

namespace sorane::epub {
namespace {

// What an XHTML element is to the walk.
enum class Role : uint8_t {
  kPhrasing,   // text-level: its text is its item's (span, em, a, and any name not below)
  kBlock,      // an item of its own
  kDiv,        // an item of its own when it has text of its own: div, and the sections and
               // other containers of flow content (body, section, blockquote, figure...)
  kContainer,  // a list or a table: its text is no item's, its blocks are items
  kIgnored,    // no text a reader shows: script, style, head
  kObject,     // an image or embedded content: one kObjectChar, its content no text
  kBreak,      // <br/>
  kCode,       // code, pre: text, never ruby
  kRuby,
  kRb,
  kRt,
  kRtc,
  kRp,
};

// The XHTML elements of each role but kPhrasing, by their local names.
constexpr std::string_view kBlocks[] = {"p",  "h1", "h2", "h3", "h4", "h5",         "h6",
                                        "li", "td", "th", "dt", "dd", "figcaption", "caption"};
constexpr std::string_view kDivs[] = {
    "div",     "address", "article",  "aside",  "blockquote", "body",    "center",
    "details", "dialog",  "fieldset", "figure", "footer",     "form",    "header",
    "hgroup",  "legend",  "main",     "nav",    "search",     "section", "summary"};
constexpr std::string_view kContainers[] = {"col",   "colgroup", "dl",    "hr",    "html",
                                            "menu",  "ol",       "table", "tbody", "tfoot",
                                            "thead", "tr",       "ul"};
constexpr std::string_view kIgnored[] = {"head",     "script", "style",
                                         "template", "title",  "datalist"};
constexpr std::string_view kObjects[] = {"img",   "audio",  "canvas", "embed",    "iframe",
                                         "input", "object", "select", "textarea", "video"};

Role RoleOf(std::string_view local) {
  static const std::unordered_map<std::string_view, Role> roles = [] {
    std::unordered_map<std::string_view, Role> map;
    const auto add = [&](const auto& names, Role role) {
      for (const std::string_view name : names) map.emplace(name, role);
    };
    add(kBlocks, Role::kBlock);
    add(kDivs, Role::kDiv);
    add(kContainers, Role::kContainer);
    add(kIgnored, Role::kIgnored);
    add(kObjects, Role::kObject);
    map.insert({{"br", Role::kBreak},
                {"code", Role::kCode},
                {"pre", Role::kCode},
                {"ruby", Role::kRuby},
                {"rb", Role::kRb},
                {"rt", Role::kRt},
                {"rtc", Role::kRtc},
                {"rp", Role::kRp}});
    return map;
  }();
  const auto found = roles.find(local);
  return found == roles.end() ? Role::kPhrasing : found->second;
}

// What an open element's content is.
enum class Mode : uint8_t {
  kOutside,  // no item's
  kInline,   // an item's text
  kSkip,     // nothing the walk reads
  kReading,  // an rt (or rtc) of a ruby the document has: its reading
};

struct Frame {
  Mode mode = Mode::kOutside;
  uint32_t element = kNone;     // the recorded element, or kNone
  uint32_t item = kNone;        // the item its text goes to (kInline)
  uint32_t ruby = kNone;        // the ruby the document has that it lies in
  uint32_t object_run = kNone;  // an object run that ends with the element
  uint32_t cut = kNone;         // a cut that ends with the element (rt, rtc, rp)
  bool code = false;
  bool rtc = false;
  bool cut_tags = false;  // a ruby or rb tag of a ruby that may give way: its end tag goes too
};

// True when text (references decoded unless it is CDATA) holds a character that is no white
// space, which a reader shows.
bool HasNonSpace(std::string_view bytes, bool references) {
  for (size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    char32_t decoded;
    const size_t length =
        references && c == '&' ? DecodeXmlReference(bytes.substr(at), decoded) : 0;
    if (length == 0 || !IsXmlSpace(decoded)) return true;
    at += length - 1;
  }
  return false;
}

// `text` with white space collapsed to single spaces and none at its ends.
std::u32string Collapsed(std::u32string_view text) {
  std::u32string out;
  bool space = false;
  for (const char32_t c : text) {
    if (IsXmlSpace(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(U' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

class Walker {
 public:
  Walker(Model& model, const XhtmlLimits& limits) : model_(model), limits_(limits) {}

  void Walk() {
    XmlScanLimits bounds;
    bounds.max_depth = limits_.max_depth;
    bounds.max_elements = limits_.max_elements;
    bounds.allow_doctype = true;
    XmlScanner scanner(model_.bytes, bounds);
    while (true) {
      switch (scanner.Next()) {
        case XmlPiece::kStartTag:
          namespaces_.Enter(scanner);
          Start(scanner);
          break;
        case XmlPiece::kEndTag:
          End(scanner);
          namespaces_.Leave(scanner);
          break;
        case XmlPiece::kText:
          Text(scanner, RunKind::kText);
          break;
        case XmlPiece::kCdata:
          Text(scanner, RunKind::kCdata);
          break;
        case XmlPiece::kError:
          throw BridgeError(scanner.error().message);
        case XmlPiece::kEnd:
          Finish();
          return;
        default:
          break;
      }
    }
  }

 private:
  const Frame& Top() const { return stack_.empty() ? outside_ : stack_.back(); }

  // Records the element of a start tag: an item's block (no parent), or an element inside
  // `parent`'s text; `old_ruby` for a ruby or rb element of a ruby the document has.
  uint32_t Record(const XmlScanner& scanner, const Frame& parent, bool block,
                  uint32_t old_ruby = kNone) {
    Element element;
    element.begin = static_cast<uint32_t>(scanner.begin());
    element.open_end = static_cast<uint32_t>(scanner.end());
    const size_t colon = scanner.name().find(':');
    element.prefix_size = colon == std::string_view::npos ? 0 : static_cast<uint16_t>(colon);
    if (!block) {
      element.parent = parent.element;
      element.depth = static_cast<uint16_t>(model_.elements[parent.element].depth + 1);
      element.old_ruby = old_ruby;
    }
    model_.elements.push_back(element);
    return static_cast<uint32_t>(model_.elements.size() - 1);
  }

  uint32_t AddRun(const Frame& frame, RunKind kind, uint32_t begin, uint32_t end) {
    Run run;
    run.begin = begin;
    run.end = end;
    run.element = frame.element;
    run.old_ruby = frame.ruby;
    run.kind = kind;
    run.code = frame.code;
    const auto index = static_cast<uint32_t>(model_.runs.size());
    model_.runs.push_back(run);
    Item& item = model_.items[frame.item];
    if (item.last_run == kNone) {
      item.first_run = index;
    } else {
      model_.runs[item.last_run].next = index;
    }
    item.last_run = index;
    return index;
  }

  uint32_t AddCut(uint32_t ruby, uint32_t begin, uint32_t end) {
    model_.cuts.push_back({begin, end});
    ++model_.old_rubies[ruby].cut_count;
    return static_cast<uint32_t>(model_.cuts.size() - 1);
  }

  bool IsXhtml(std::string_view name) const {
    const size_t colon = name.find(':');
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    const std::optional<std::string_view> uri = namespaces_.Resolve(prefix);
    // A document that declares no namespace at all is read as XHTML, as it is meant.
    if (!uri) return prefix.empty();
    return *uri == kXhtmlNamespace;
  }

  void Start(const XmlScanner& scanner) {
    const Frame parent = Top();
    Frame frame;
    frame.mode = Mode::kSkip;
    if (parent.mode == Mode::kSkip) return stack_.push_back(frame);
    if (parent.mode == Mode::kReading) {
      frame = parent;
      frame.cut = kNone;
      return stack_.push_back(frame);
    }
    const bool inline_text = parent.mode == Mode::kInline;
    const std::string_view name = scanner.name();
    const size_t colon = name.find(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    Role role = IsXhtml(name) ? RoleOf(local) : Role::kObject;
    // Inside the base of a ruby the document has, everything is text of that ruby.
    if (parent.ruby != kNone && (role == Role::kBlock || role == Role::kDiv ||
                                 role == Role::kContainer || role == Role::kRuby)) {
      role = role == Role::kRuby ? Role::kRb : Role::kPhrasing;
    }
    const auto at = static_cast<uint32_t>(scanner.begin());
    const auto tag_end = static_cast<uint32_t>(scanner.end());
    switch (role) {
      case Role::kIgnored:
        break;
      case Role::kObject:
        if (inline_text) frame.object_run = AddRun(parent, RunKind::kObject, at, tag_end);
        break;
      case Role::kBreak:
        if (inline_text) AddRun(parent, RunKind::kBreak, at, tag_end);
        break;
      case Role::kBlock:
      case Role::kDiv: {
        if (inline_text) AddRun(parent, RunKind::kGap, at, tag_end);
        frame.mode = Mode::kInline;
        frame.element = Record(scanner, parent, true);
        frame.item = static_cast<uint32_t>(model_.items.size());
        model_.items.push_back({frame.element, kNone, kNone});
        has_text_.push_back(false);
        break;
      }
      case Role::kContainer:
        if (inline_text) AddRun(parent, RunKind::kGap, at, tag_end);
        frame.mode = Mode::kOutside;
        break;
      case Role::kRuby:
        if (!inline_text) {
          frame.mode = Mode::kOutside;
          break;
        }
        frame = parent;
        frame.object_run = frame.cut = kNone;
        frame.ruby = static_cast<uint32_t>(model_.old_rubies.size());
        model_.old_rubies.push_back(
            {0, parent.item, static_cast<uint32_t>(model_.cuts.size()), 0, 0, 0});
        frame.element = Record(scanner, parent, false, frame.ruby);
        model_.old_rubies.back().element = frame.element;
        AddCut(frame.ruby, at, tag_end);
        frame.cut_tags = true;
        break;
      case Role::kRb:
        if (parent.ruby != kNone) {
          frame = parent;
          frame.object_run = frame.cut = kNone;
          frame.element = Record(scanner, parent, false, parent.ruby);
          AddCut(parent.ruby, at, tag_end);
          frame.cut_tags = true;
          break;
        }
        [[fallthrough]];
      case Role::kPhrasing:
      case Role::kCode:
        if (!inline_text) {
          frame.mode = Mode::kOutside;
          break;
        }
        frame = parent;
        frame.object_run = frame.cut = kNone;
        frame.cut_tags = false;
        // An element written "<x/>" holds no character, so nothing is ever placed against it.
        if (!scanner.empty_element()) frame.element = Record(scanner, parent, false);
        if (role == Role::kCode) frame.code = true;
        break;
      case Role::kRt:
      case Role::kRtc:
      case Role::kRp:
        if (parent.ruby != kNone) {
          frame = parent;
          frame.object_run = kNone;
          frame.cut_tags = false;
          frame.cut = AddCut(parent.ruby, at, tag_end);
          frame.mode = role == Role::kRp ? Mode::kSkip : Mode::kReading;
          frame.rtc = role == Role::kRtc;
        }
        break;
    }
    stack_.push_back(frame);
  }

  void End(const XmlScanner& scanner) {
    const Frame frame = stack_.back();
    stack_.pop_back();
    const auto begin = static_cast<uint32_t>(scanner.begin());
    const auto end = static_cast<uint32_t>(scanner.end());
    if (frame.object_run != kNone) model_.runs[frame.object_run].end = end;
    if (frame.cut != kNone) {
      model_.cuts[frame.cut].end = end;
      return;
    }
    if (frame.mode == Mode::kSkip || frame.mode == Mode::kReading) return;
    const Frame& parent = Top();
    if (frame.element != kNone && frame.element != parent.element) {
      Element& element = model_.elements[frame.element];
      element.end = end;
    }
    if (frame.cut_tags && begin < end) AddCut(frame.ruby, begin, end);
    if (frame.ruby != kNone && frame.ruby != parent.ruby) {
      OldRuby& ruby = model_.old_rubies[frame.ruby];
      const std::u32string reading = Collapsed(reading_.empty() ? rtc_reading_ : reading_);
      ruby.reading_begin = static_cast<uint32_t>(model_.readings.size());
      ruby.reading_size = static_cast<uint32_t>(reading.size());
      model_.readings += reading;
      reading_.clear();
      rtc_reading_.clear();
    }
    // A block is an item once it is known to hold text.
    if (frame.item != kNone && frame.item != parent.item && has_text_[frame.item] &&
        ++items_ > limits_.max_items) {
      throw BridgeError("has more than " + std::to_string(limits_.max_items) + " paragraphs");
    }
  }

  void Text(const XmlScanner& scanner, RunKind kind) {
    const Frame& frame = Top();
    const std::string_view content = scanner.content();
    if (frame.mode == Mode::kReading) {
      std::u32string& reading = frame.rtc ? rtc_reading_ : reading_;
      ForEachXmlTextChar(content, kind == RunKind::kText,
                         [&](char32_t c, size_t, size_t) { reading.push_back(c); });
      return;
    }
    if (frame.mode != Mode::kInline) return;
    const auto begin = static_cast<uint32_t>(content.data() - model_.bytes.data());
    AddRun(frame, kind, begin, begin + static_cast<uint32_t>(content.size()));
    if (!has_text_[frame.item] && HasNonSpace(content, kind == RunKind::kText)) {
      has_text_[frame.item] = true;
    }
  }

  // Items without text are no items: they are dropped, the others keep their order.
  void Finish() {
    size_t kept = 0;
    for (size_t k = 0; k < model_.items.size(); ++k) {
      if (has_text_[k]) model_.items[kept++] = model_.items[k];
    }
    model_.items.resize(kept);
    // The rubies name their item by its new number (an item with ruby has text).
    std::vector<uint32_t> renumbered(has_text_.size(), kNone);
    for (size_t k = 0, n = 0; k < has_text_.size(); ++k) {
      if (has_text_[k]) renumbered[k] = static_cast<uint32_t>(n++);
    }
    for (OldRuby& ruby : model_.old_rubies) ruby.item = renumbered[ruby.item];
  }

  Model& model_;
  XhtmlLimits limits_;
  XmlNamespaceScope namespaces_;
  std::vector<Frame> stack_;
  Frame outside_;
  std::vector<bool> has_text_;            // per item, dropped ones too
  std::u32string reading_, rtc_reading_;  // of the ruby being read: its rt, its rtc
  size_t items_ = 0;                      // blocks closed that hold text
};

}  // namespace

Model WalkXhtml(std::string bytes, const XhtmlLimits& limits) {
  Model model;
  model.bytes = std::move(bytes);
  if (model.bytes.size() >= kNone) throw BridgeError("is larger than 4 GB");
  Walker(model, limits).Walk();
  // What the walk grew by doubling is kept at its size: a book holds many documents.
  model.elements.shrink_to_fit();
  model.runs.shrink_to_fit();
  model.items.shrink_to_fit();
  model.old_rubies.shrink_to_fit();
  model.cuts.shrink_to_fit();
  model.readings.shrink_to_fit();
  return model;
}

}  // namespace sorane::epub
