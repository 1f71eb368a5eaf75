#include "bridge/docx_part_walker.h"

#include <algorithm>
#include <array>
#include <optional>

#include "bridge/bridge.h"
#include "bridge/docx_names.h"

namespace sorane::docx {
namespace {

// What an open element is to the walk.
enum class Role : uint8_t {
  kSearch,      // outside paragraphs' text: only paragraphs below it matter
  kSkip,        // nothing below it is read
  kRunLevel,    // a paragraph, or a container its runs flow through
  kProperties,  // a w:pPr: its w:pStyle is read
  kSdt,         // a w:sdt among runs: its w:sdtContent holds them
  kRun,
  kRunProperties,
  kText,     // a w:t in a run
  kRuby,     // a w:ruby in a run
  kReading,  // a w:rt: the text of its w:t elements is the reading
  kReadingText,
  kAlternate,  // an mc:AlternateContent: each choice is a copy of the first
};

struct Frame {
  Role role = Role::kSkip;
  uint32_t begin = 0;
  uint32_t container = kNone;  // the run-level container around
  uint32_t old_ruby = kNone;   // the ruby whose base is read here
  uint32_t node = kNone;       // the pending node it made
  uint32_t run = kNone;
  uint32_t child = kNone;      // the pending child it made (a run's child)
  uint32_t alternate = kNone;  // kAlternate: its Alternate
  Lock lock = Lock::kNone;     // what its characters are locked by (a field, alternate content)
  bool paragraph = false;      // a w:p
  bool text_markup = false;    // kText: it holds more than character data
};

// A paragraph being read. Its nodes and its runs' children are gathered here and added to the
// model when it ends, so that each paragraph's are one after another however text boxes nest.
struct Open {
  uint32_t paragraph = 0;
  std::vector<Node> nodes;
  std::vector<Child> children;
  std::vector<uint32_t> subtree;  // the paragraphs of its text boxes, in item order
};

// An mc:AlternateContent being read: the paragraphs of each of its choices, in item order.
struct Alternate {
  std::vector<std::vector<uint32_t>> choices;
};

// Who takes a paragraph when it ends: the paragraph that holds its text box, the choice of an
// mc:AlternateContent it lies in, or the part (kNone).
struct Owner {
  bool alternate = false;
  uint32_t index = 0;
};

bool IsWhitespace(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Run properties that come before w:sz in a w:rPr.
bool ComesBeforeSize(std::string_view name) {
  static constexpr std::array<std::string_view, 23> kBefore = {
      "rStyle", "rFonts",    "b",       "bCs",     "i",      "iCs",     "caps",    "smallCaps",
      "strike", "dstrike",   "outline", "shadow",  "emboss", "imprint", "noProof", "snapToGrid",
      "vanish", "webHidden", "color",   "spacing", "w",      "kern",    "position"};
  return std::find(kBefore.begin(), kBefore.end(), name) != kBefore.end();
}

// Characters a run's child element stands for; nothing when it stands for none.
std::optional<std::pair<char32_t, Lock>> CharOf(std::string_view name) {
  if (name == "tab" || name == "ptab") return std::pair{U'\t', Lock::kSpecial};
  if (name == "br" || name == "cr") return std::pair{kLineBreakChar, Lock::kSpecial};
  if (name == "noBreakHyphen") return std::pair{U'\u2011', Lock::kSpecial};
  if (name == "softHyphen") return std::pair{U'\u00AD', Lock::kSpecial};
  static constexpr std::array<std::string_view, 18> kObjects = {"drawing",
                                                                "pict",
                                                                "object",
                                                                "sym",
                                                                "footnoteReference",
                                                                "endnoteReference",
                                                                "footnoteRef",
                                                                "endnoteRef",
                                                                "annotationRef",
                                                                "separator",
                                                                "continuationSeparator",
                                                                "pgNum",
                                                                "dayShort",
                                                                "dayLong",
                                                                "monthShort",
                                                                "monthLong",
                                                                "yearShort",
                                                                "yearLong"};
  if (name == "contentPart" ||
      std::find(kObjects.begin(), kObjects.end(), name) != kObjects.end()) {
    return std::pair{kObjectChar, Lock::kObject};
  }
  return std::nullopt;
}

// What a mark among a paragraph's runs is.
std::optional<Mark> MarkOf(std::string_view name) {
  if (name == "proofErr") return Mark::kMovable;
  if (name == "bookmarkStart" || name == "bookmarkEnd") return Mark::kBookmark;
  if (name == "commentRangeStart" || name == "commentRangeEnd") return Mark::kComment;
  if (name == "permStart" || name == "permEnd") return Mark::kPermission;
  if (name == "del" || name == "moveFrom" || name.substr(0, 8) == "moveFrom" ||
      name.substr(0, 6) == "moveTo" || name.substr(0, 9) == "customXml") {
    return Mark::kChange;
  }
  return std::nullopt;
}

class Walker {
 public:
  Walker(PartModel& part, const DocxPartLimits& limits)
      : p_(part), scanner_(part.bytes, ScanLimits(limits)), limits_(limits) {}

  void Walk() {
    if (p_.bytes.size() >= kNone - 1) Fail("is too large");
    while (true) {
      switch (scanner_.Next()) {
        case XmlPiece::kStartTag:
          namespaces_.Enter(scanner_);
          Start();
          break;
        case XmlPiece::kEndTag:
          End();
          namespaces_.Leave(scanner_);
          break;
        case XmlPiece::kText:
        case XmlPiece::kCdata:
        case XmlPiece::kComment:
        case XmlPiece::kProcessingInstruction:
          Leaf();
          break;
        case XmlPiece::kDoctype:
          Fail("declares a document type");
        case XmlPiece::kError:
          Fail(scanner_.error().message);
        case XmlPiece::kEnd:
          Finish();
          return;
      }
    }
  }

 private:
  static XmlScanLimits ScanLimits(const DocxPartLimits& limits) {
    XmlScanLimits xml;
    xml.max_depth = limits.max_depth;
    xml.max_elements = limits.max_elements;
    return xml;
  }

  [[noreturn]] static void Fail(const std::string& message) { throw BridgeError(message); }
  static uint32_t At(size_t offset) { return static_cast<uint32_t>(offset); }

  // The namespace and local name of the element the scanner is at.
  std::pair<Namespace, std::string_view> NameOf(std::string_view qualified) const {
    const size_t colon = qualified.find(':');
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
    const std::optional<std::string_view> uri = namespaces_.Resolve(prefix);
    return {uri ? NamespaceOf(*uri) : Namespace::kOther,
            colon == std::string_view::npos ? qualified : qualified.substr(colon + 1)};
  }

  // The value, as written, of the start tag's attribute `local` in the Word namespace.
  std::optional<std::string_view> WordAttribute(std::string_view local) const {
    XmlAttributeReader reader(scanner_.span());
    XmlAttribute attribute;
    while (reader.Next(attribute)) {
      const auto [ns, name] = NameOf(attribute.name);
      if (name == local && ns == Namespace::kWord &&
          attribute.name.find(':') != std::string_view::npos) {
        return attribute.value;
      }
    }
    return std::nullopt;
  }

  Open& Current() { return open_[depth_ - 1]; }

  // ---- Elements ----

  void Start() {
    Frame frame;
    frame.begin = At(scanner_.begin());
    const auto [ns, name] = NameOf(scanner_.name());
    if (frames_.empty()) {
      frame.role = Role::kSearch;
    } else {
      const Frame& parent = frames_.back();
      frame.container = parent.container;
      frame.old_ruby = parent.old_ruby;
      frame.run = parent.run;
      frame.lock = parent.lock;
      switch (parent.role) {
        case Role::kSearch:
          InSearch(ns, name, frame);
          break;
        case Role::kRunLevel:
          InRunLevel(ns, name, frame);
          break;
        case Role::kProperties:
          if (ns == Namespace::kWord && name == "pStyle") {
            if (const auto value = WordAttribute("val")) {
              Paragraph& paragraph = p_.paragraphs[Current().paragraph];
              paragraph.style_begin = At(value->data() - p_.bytes.data());
              paragraph.style_size = At(value->size());
            }
          }
          frame.role = Role::kSkip;
          break;
        case Role::kSdt:
          if (ns == Namespace::kWord && name == "sdtContent") {
            frame.role = Role::kRunLevel;
            frame.container = NewContainer(ContainerKind::kContentControl, parent.container);
          } else {
            frame.role = Role::kSkip;
          }
          break;
        case Role::kRun:
          InRun(ns, name, frame);
          break;
        case Role::kRunProperties:
          InRunProperties(ns, name);
          frame.role = Role::kSkip;
          break;
        case Role::kText:
          // An element inside a w:t: its text is no text of the run.
          frames_.back().text_markup = true;
          frame.role = Role::kSkip;
          break;
        case Role::kRuby:
          InRuby(ns, name, frame);
          break;
        case Role::kReading:
          frame.role = ns == Namespace::kWord && name == "t" ? Role::kReadingText : Role::kReading;
          break;
        case Role::kReadingText:
        case Role::kSkip:
          frame.role = Role::kSkip;
          break;
        case Role::kAlternate:
          InAlternate(ns, name, frame);
          break;
      }
    }
    frames_.push_back(frame);
  }

  // Outside paragraphs' text: a paragraph starts, a separator note or deleted text is passed
  // over, an mc:AlternateContent's choices are told apart; anything else is searched.
  void InSearch(Namespace ns, std::string_view name, Frame& frame) {
    frame.role = Role::kSearch;
    if (ns == Namespace::kMarkupCompatibility && name == "AlternateContent") {
      StartAlternate(frame);
      return;
    }
    if (ns != Namespace::kWord) return;
    if (name == "p") {
      StartParagraph(frame);
    } else if (name == "del" || name == "moveFrom" || name == "instrText" || name == "rt") {
      frame.role = Role::kSkip;
    } else if (name == "footnote" || name == "endnote") {
      const std::optional<std::string_view> type = WordAttribute("type");
      if (type && *type != "normal") frame.role = Role::kSkip;
    }
  }

  void StartParagraph(Frame& frame) {
    if (p_.paragraphs.size() >= limits_.max_paragraphs) {
      Fail("has more than " + std::to_string(limits_.max_paragraphs) + " paragraphs");
    }
    if (depth_ == open_.size()) open_.emplace_back();
    Open& open = open_[depth_++];
    open.paragraph = At(p_.paragraphs.size());
    open.nodes.clear();
    open.children.clear();
    open.subtree.clear();
    p_.paragraphs.emplace_back();
    owners_.push_back({false, At(depth_ - 1)});
    frame.role = Role::kRunLevel;
    frame.paragraph = true;
    frame.container = NewContainer(ContainerKind::kParagraph, kNone);
    frame.old_ruby = kNone;
    frame.run = kNone;
    frame.lock = Lock::kNone;
  }

  uint32_t NewContainer(ContainerKind kind, uint32_t parent) {
    p_.containers.push_back({parent, kind});
    return At(p_.containers.size() - 1);
  }

  uint32_t AddNode(NodeKind kind, const Frame& frame, Mark mark = Mark::kOther,
                   Lock lock = Lock::kNone) {
    Node node;
    node.begin = At(scanner_.begin());
    node.end = At(scanner_.end());
    node.container = frame.container;
    node.kind = kind;
    node.mark = mark;
    node.lock = lock;
    Current().nodes.push_back(node);
    return At(Current().nodes.size() - 1);
  }

  // Among a paragraph's runs.
  void InRunLevel(Namespace ns, std::string_view name, Frame& frame) {
    frame.role = Role::kSkip;
    if (ns == Namespace::kMarkupCompatibility && name == "AlternateContent") {
      StartAlternate(frame);
      return;
    }
    if (ns == Namespace::kMath && (name == "oMath" || name == "oMathPara")) {
      frame.node = AddNode(NodeKind::kObject, frame, Mark::kOther, Lock::kNoRun);
      return;
    }
    if (ns != Namespace::kWord) {
      frame.node = AddNode(NodeKind::kMark, frame);
      return;
    }
    if (name == "r") {
      StartRun(frame);
    } else if (name == "pPr") {
      frame.role = frames_.back().paragraph ? Role::kProperties : Role::kSkip;
    } else if (name == "hyperlink") {
      StartContainer(frame, ContainerKind::kHyperlink);
    } else if (name == "ins" || name == "moveTo") {
      StartContainer(frame, ContainerKind::kChange);
    } else if (name == "smartTag") {
      StartContainer(frame, ContainerKind::kSmartTag);
    } else if (name == "customXml") {
      StartContainer(frame, ContainerKind::kCustomXml);
    } else if (name == "fldSimple") {
      StartContainer(frame, ContainerKind::kField);
      frame.lock = Lock::kField;
    } else if (name == "dir" || name == "bdo") {
      StartContainer(frame, ContainerKind::kDirection);
    } else if (name == "sdt") {
      frame.role = Role::kSdt;
    } else if (name == "smartTagPr" || name == "customXmlPr" || name == "rPr") {
      frame.role = Role::kSkip;
    } else if (const std::optional<Mark> mark = MarkOf(name)) {
      frame.node = AddNode(NodeKind::kMark, frame, *mark);
    } else {
      frame.node = AddNode(NodeKind::kMark, frame);
    }
  }

  void StartContainer(Frame& frame, ContainerKind kind) {
    frame.role = Role::kRunLevel;
    frame.container = NewContainer(kind, frame.container);
  }

  void StartRun(Frame& frame) {
    Run run;
    run.begin = At(scanner_.begin());
    run.open_end = At(scanner_.end());
    run.container = frame.container;
    run.old_ruby = frame.old_ruby;
    run.first_child = At(Current().children.size());
    const std::string_view qualified = scanner_.name();
    const size_t colon = qualified.find(':');
    run.prefix_size = static_cast<uint16_t>(colon == std::string_view::npos ? 0 : colon);
    p_.runs.push_back(run);
    frame.role = Role::kRun;
    frame.run = At(p_.runs.size() - 1);
    frame.node = AddNode(NodeKind::kRun, frame);
    Current().nodes.back().index = frame.run;
  }

  void AddChild(Frame& frame, ChildKind kind, char32_t c, Lock lock, Mark mark) {
    Child child;
    child.begin = At(scanner_.begin());
    child.end = At(scanner_.end());
    child.kind = kind;
    child.c = c;
    child.lock = lock;
    child.mark = mark;
    Current().children.push_back(child);
    frame.child = At(Current().children.size() - 1);
    ++p_.runs[frame.run].child_count;
  }

  void InRun(Namespace ns, std::string_view name, Frame& frame) {
    frame.role = Role::kSkip;
    Run& run = p_.runs[frame.run];
    const Node& run_node = Current().nodes[frames_.back().node];
    if (run_node.kind == NodeKind::kRubyRun) {
      // A ruby's run holds its properties and the ruby; anything else keeps it whole.
      if (!(ns == Namespace::kWord && name == "rPr")) {
        p_.old_rubies[run_node.index].replaceable = false;
      } else {
        frame.role = Role::kRunProperties;
        run.rpr_begin = At(scanner_.begin());
      }
      return;
    }
    if (ns == Namespace::kMarkupCompatibility && name == "AlternateContent") {
      AddChild(frame, ChildKind::kChar, kObjectChar, Lock::kObject, Mark::kOther);
      StartAlternate(frame);
      return;
    }
    if (ns != Namespace::kWord) {
      AddChild(frame, ChildKind::kZero, 0, Lock::kNone, Mark::kOther);
      return;
    }
    if (name == "rPr") {
      frame.role = Role::kRunProperties;
      run.rpr_begin = At(scanner_.begin());
      run.rpr_close = kNone;
      return;
    }
    if (name == "t") {
      AddChild(frame, ChildKind::kText, 0, TextLock(frame), Mark::kOther);
      Current().children.back().text_begin = At(scanner_.end());
      frame.role = Role::kText;
      return;
    }
    if (name == "ruby") {
      StartRuby(frame, run.child_count == 0);
      return;
    }
    if (const auto c = CharOf(name)) {
      const Lock lock = TextLock(frame) == Lock::kNone ? c->second : TextLock(frame);
      AddChild(frame, ChildKind::kChar, c->first, lock, Mark::kOther);
      // Pictures and shapes may hold text boxes, whose paragraphs are items of their own.
      if (c->second == Lock::kObject) frame.role = Role::kSearch;
      return;
    }
    Mark mark = Mark::kOther;
    if (name == "fldChar") {
      mark = Mark::kField;
      const std::optional<std::string_view> type = WordAttribute("fldCharType");
      if (type == "begin") {
        fields_.push_back(false);
      } else if (type == "separate" && !fields_.empty()) {
        fields_.back() = true;
      } else if (type == "end" && !fields_.empty()) {
        fields_.pop_back();
      }
    } else if (name == "instrText" || name == "delInstrText") {
      mark = Mark::kField;
    } else if (name == "delText") {
      mark = Mark::kChange;
    } else if (name == "lastRenderedPageBreak") {
      mark = Mark::kMovable;
    } else if (name == "commentReference") {
      mark = Mark::kComment;
    }
    AddChild(frame, ChildKind::kZero, 0, Lock::kNone, mark);
  }

  // What the characters of a run's child are locked by: the container around, or a field whose
  // result they are.
  Lock TextLock(const Frame& frame) const {
    if (frame.lock != Lock::kNone) return frame.lock;
    return fields_.empty() ? Lock::kNone : Lock::kField;
  }

  void InRunProperties(Namespace ns, std::string_view name) {
    Run& run = p_.runs[frames_.back().run];
    if (ns == Namespace::kWord && name == "sz") {
      run.sz_begin = At(scanner_.begin());
      run.sz_end = kNone;  // set at its end
      if (const auto value = WordAttribute("val")) run.size = ParseHalfPoints(*value);
      return;
    }
    if (ns == Namespace::kWord && name == "rStyle") {
      if (const auto value = WordAttribute("val")) {
        run.style_begin = At(value->data() - p_.bytes.data());
        run.style_size = At(value->size());
      }
    } else if (ns == Namespace::kWord && name == "rPrChange") {
      run.flags |= kFormatChange;
    }
    if (run.sz_begin == kNone && !(ns == Namespace::kWord && ComesBeforeSize(name))) {
      run.sz_begin = run.sz_end = At(scanner_.begin());
    }
  }

  void StartRuby(Frame& frame, bool alone) {
    OldRuby ruby;
    ruby.begin = p_.runs[frame.run].begin;
    ruby.replaceable = alone;
    ruby.reading_begin = At(p_.readings.size());
    p_.old_rubies.push_back(ruby);
    Node& node = Current().nodes[frames_.back().node];
    node.kind = NodeKind::kRubyRun;
    node.index = At(p_.old_rubies.size() - 1);
    frame.role = Role::kRuby;
    frame.old_ruby = node.index;
  }

  void InRuby(Namespace ns, std::string_view name, Frame& frame) {
    frame.role = Role::kSkip;
    OldRuby& ruby = p_.old_rubies[frame.old_ruby];
    if (ns == Namespace::kWord && name == "rt") {
      frame.role = Role::kReading;
    } else if (ns == Namespace::kWord && name == "rubyBase") {
      // Its runs are the paragraph's, in the container of the ruby's run.
      frame.role = Role::kRunLevel;
      frame.container = p_.runs[frames_.back().run].container;
      ruby.base_begin = At(scanner_.end());
      ruby.base_end = ruby.base_begin;
    } else if (!(ns == Namespace::kWord && name == "rubyPr")) {
      ruby.replaceable = false;
    }
  }

  void StartAlternate(Frame& frame) {
    frame.role = Role::kAlternate;
    if (alternates_used_ == alternates_.size()) alternates_.emplace_back();
    alternates_[alternates_used_].choices.clear();
    frame.alternate = At(alternates_used_++);
    owners_.push_back({true, frame.alternate});
  }

  void InAlternate(Namespace ns, std::string_view name, Frame& frame) {
    if (ns != Namespace::kMarkupCompatibility || (name != "Choice" && name != "Fallback")) {
      frame.role = Role::kSkip;
      return;
    }
    Alternate& alternate = alternates_[frames_.back().alternate];
    alternate.choices.emplace_back();
    const Frame& holder = frames_[frames_.size() - 2];
    // Among a paragraph's runs the first choice is read as text (never taking ruby); the other
    // choices and choices elsewhere are searched for the paragraphs they hold.
    if (holder.role == Role::kRunLevel && alternate.choices.size() == 1) {
      frame.role = Role::kRunLevel;
      frame.container = NewContainer(ContainerKind::kAlternate, frame.container);
      frame.lock = Lock::kAlternate;
    } else {
      frame.role = Role::kSearch;
    }
  }

  void End() {
    Frame frame = frames_.back();
    frames_.pop_back();
    const uint32_t end = At(scanner_.end());
    const uint32_t close_begin = At(scanner_.begin());
    if (frame.node != kNone) Current().nodes[frame.node].end = end;
    switch (frame.role) {
      case Role::kRunLevel:
        if (frame.paragraph) {
          EndParagraph();
        } else if (!frames_.empty() && frames_.back().role == Role::kRuby) {
          p_.old_rubies[frame.old_ruby].base_end = scanner_.empty_element() ? end : close_begin;
        }
        break;
      case Role::kRun: {
        Run& run = p_.runs[frame.run];
        run.close_begin = scanner_.empty_element() ? end : close_begin;
        run.end = end;
        if (run.rpr_begin == kNone) run.sz_begin = run.sz_end = kNone;
        Node& node = Current().nodes[frame.node];
        if (node.kind == NodeKind::kRubyRun) {
          OldRuby& ruby = p_.old_rubies[node.index];
          ruby.end = end;
          ruby.reading_size = At(p_.readings.size()) - ruby.reading_begin;
        } else if (run.child_count == 0 && frame.run + 1 == p_.runs.size()) {
          // A run with nothing in it is a mark a base may cross (it moves after the ruby);
          // it needs no record of its own.
          p_.runs.pop_back();
          node.kind = NodeKind::kMark;
          node.mark = Mark::kMovable;
          node.index = kNone;
        }
        break;
      }
      case Role::kRunProperties: {
        Run& run = p_.runs[frame.run];
        run.rpr_end = end;
        run.rpr_close = scanner_.empty_element() ? kNone : close_begin;
        if (run.sz_begin == kNone) run.sz_begin = run.sz_end = run.rpr_close;
        break;
      }
      case Role::kText: {
        Child& child = Current().children[frame.child];
        child.text_end = scanner_.empty_element() ? child.text_begin : close_begin;
        if (frame.text_markup && child.lock == Lock::kNone) child.lock = Lock::kMarkup;
        break;
      }
      case Role::kAlternate:
        EndAlternate(frame.alternate);
        break;
      default:
        break;
    }
    if (frame.child != kNone) Current().children[frame.child].end = end;
    // The end of a w:sz in a run's properties.
    if (!frames_.empty() && frames_.back().role == Role::kRunProperties) {
      Run& run = p_.runs[frames_.back().run];
      if (run.sz_end == kNone && run.sz_begin == frame.begin) run.sz_end = end;
    }
  }

  // The paragraph read: its nodes and children join the model, and it goes to its owner.
  void EndParagraph() {
    Open& open = Current();
    Paragraph& paragraph = p_.paragraphs[open.paragraph];
    paragraph.first_node = At(p_.nodes.size());
    paragraph.node_count = At(open.nodes.size());
    const uint32_t offset = At(p_.children.size());
    for (size_t n = 0; n < open.nodes.size(); ++n) {
      const Node& node = open.nodes[n];
      if (node.kind == NodeKind::kRun) p_.runs[node.index].first_child += offset;
      if (node.kind == NodeKind::kRubyRun) p_.old_rubies[node.index].node = At(p_.nodes.size() + n);
    }
    p_.nodes.insert(p_.nodes.end(), open.nodes.begin(), open.nodes.end());
    p_.children.insert(p_.children.end(), open.children.begin(), open.children.end());
    owners_.pop_back();
    --depth_;
    delivered_.clear();
    delivered_.push_back(open.paragraph);
    delivered_.insert(delivered_.end(), open.subtree.begin(), open.subtree.end());
    Deliver(delivered_);
  }

  // `paragraphs` go to the owner on top: the paragraph around, the choice being read, or the
  // part's items.
  void Deliver(const std::vector<uint32_t>& paragraphs) {
    if (owners_.empty()) {
      p_.items.insert(p_.items.end(), paragraphs.begin(), paragraphs.end());
      return;
    }
    const Owner& owner = owners_.back();
    if (owner.alternate && alternates_[owner.index].choices.empty()) return;  // in no choice
    std::vector<uint32_t>& to =
        owner.alternate ? alternates_[owner.index].choices.back() : open_[owner.index].subtree;
    to.insert(to.end(), paragraphs.begin(), paragraphs.end());
  }

  // The first choice's paragraphs are the ones read; each other choice holds a copy of each, in
  // the same order, or else they are told they differ.
  void EndAlternate(uint32_t index) {
    owners_.pop_back();
    --alternates_used_;
    Alternate& alternate = alternates_[index];
    if (alternate.choices.empty()) return;
    const std::vector<uint32_t>& first = alternate.choices.front();
    for (size_t k = 1; k < alternate.choices.size(); ++k) {
      const std::vector<uint32_t>& other = alternate.choices[k];
      if (other.size() != first.size()) {
        for (const uint32_t paragraph : first) p_.paragraphs[paragraph].flags |= kCopiesDiffer;
        continue;
      }
      for (size_t i = 0; i < first.size(); ++i) {
        if (copies_of_.size() <= first[i]) copies_of_.resize(first[i] + 1);
        copies_of_[first[i]].push_back(other[i]);
      }
    }
    delivered_ = first;
    Deliver(delivered_);
  }

  // ---- Text ----

  void Leaf() {
    if (frames_.empty()) return;
    Frame& frame = frames_.back();
    switch (frame.role) {
      case Role::kText:
        if (scanner_.piece() != XmlPiece::kText) frame.text_markup = true;
        break;
      case Role::kReadingText:
        if (scanner_.piece() == XmlPiece::kText || scanner_.piece() == XmlPiece::kCdata) {
          ForEachXmlTextChar(scanner_.content(), scanner_.piece() == XmlPiece::kText,
                             [&](char32_t c, size_t, size_t) { p_.readings += c; });
        }
        break;
      case Role::kRunLevel:
        // Text among runs is no run's; it keeps a base from crossing it.
        if (scanner_.piece() != XmlPiece::kText || !IsWhitespace(scanner_.content())) {
          AddNode(NodeKind::kMark, frame);
        }
        break;
      case Role::kRun:
        if (scanner_.piece() != XmlPiece::kText || !IsWhitespace(scanner_.content())) {
          const Node& node = Current().nodes[frame.node];
          if (node.kind == NodeKind::kRubyRun) {
            p_.old_rubies[node.index].replaceable = false;
          } else {
            AddChild(frame, ChildKind::kZero, 0, Lock::kNone, Mark::kOther);
            frame.child = kNone;
          }
        }
        break;
      default:
        break;
    }
  }

  void Finish() {
    p_.nodes.shrink_to_fit();
    p_.children.shrink_to_fit();
    p_.runs.shrink_to_fit();
    // Each paragraph's copies, and their copies in turn, one after another.
    for (size_t paragraph = 0; paragraph < copies_of_.size(); ++paragraph) {
      if (copies_of_[paragraph].empty()) continue;
      Paragraph& record = p_.paragraphs[paragraph];
      record.first_copy = At(p_.copies.size());
      std::vector<uint32_t> pending = copies_of_[paragraph];
      for (size_t k = 0; k < pending.size(); ++k) {
        p_.copies.push_back(pending[k]);
        if (pending[k] < copies_of_.size()) {
          const std::vector<uint32_t>& more = copies_of_[pending[k]];
          pending.insert(pending.end(), more.begin(), more.end());
        }
      }
      record.copy_count = At(p_.copies.size()) - record.first_copy;
    }
  }

  PartModel& p_;
  XmlScanner scanner_;
  XmlNamespaceScope namespaces_;
  DocxPartLimits limits_;
  std::vector<Frame> frames_;
  std::vector<Open> open_;
  size_t depth_ = 0;
  std::vector<Alternate> alternates_;
  size_t alternates_used_ = 0;
  std::vector<Owner> owners_;
  std::vector<bool> fields_;  // the fields open, each past its separator or not
  std::vector<std::vector<uint32_t>> copies_of_;
  std::vector<uint32_t> delivered_;
};

}  // namespace

PartModel WalkPart(std::string bytes, const DocxPartLimits& limits) {
  PartModel part;
  part.bytes = std::move(bytes);
  Walker(part, limits).Walk();
  return part;
}

uint32_t ParseHalfPoints(std::string_view value) {
  size_t pos = 0;
  double number = 0;
  bool digits = false;
  while (pos < value.size() && value[pos] >= '0' && value[pos] <= '9') {
    number = number * 10 + (value[pos++] - '0');
    digits = true;
    if (number > 1e6) return 0;
  }
  if (pos < value.size() && value[pos] == '.') {
    double scale = 0.1;
    for (++pos; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
      number += (value[pos] - '0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  if (!digits) return 0;
  const std::string_view unit = value.substr(pos);
  // Half-points are 1/144 inch.
  double half_points = 0;
  if (unit.empty()) {
    half_points = number;
  } else if (unit == "pt") {
    half_points = number * 2;
  } else if (unit == "in") {
    half_points = number * 144;
  } else if (unit == "mm") {
    half_points = number * 144 / 25.4;
  } else if (unit == "cm") {
    half_points = number * 144 / 2.54;
  } else if (unit == "pc" || unit == "pi") {
    half_points = number * 24;
  } else {
    return 0;
  }
  return static_cast<uint32_t>(half_points + 0.5);
}

}  // namespace sorane::docx
