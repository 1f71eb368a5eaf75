#include "bridge/odt_part_walker.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "bridge/bridge.h"
#include "bridge/odt_names.h"

namespace sorane::odt {
namespace {

bool IsWhitespace(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// What an open element is to the walk.
enum class Role : uint8_t {
  kOutside,       // the root: the sections below it are looked for
  kSkip,          // nothing below it is read
  kStyleDefs,     // office:styles, office:automatic-styles and below: style names are read
  kMasterStyles,  // office:master-styles
  kMasterPage,    // style:master-page: its headers and footers hold paragraphs
  kBlocks,        // text:p and text:h below it are paragraphs (the body, a cell, a header...)
  kInline,        // a paragraph or an element in one that holds its text (`container`)
  kRuby,          // a text:ruby the document has
  kRubyText,      // its text:ruby-text: the reading
  kPlace,         // an element a paragraph holds a place for (a note, a frame): paragraphs
                  // below it are paragraphs of their own, nothing else is read
};

struct Frame {
  Role role = Role::kSkip;
  ParagraphGroup group = ParagraphGroup::kBody;
  uint32_t container = kNone;  // kInline, kRuby: the container it is
  uint32_t old_ruby = kNone;   // kRuby, kRubyText: the ruby
  // kInline fields: the field's own lock for the place it leaves when it holds no text, and how
  // many pieces its paragraph had when it began.
  Lock empty_lock = Lock::kNone;
  size_t pieces_before = 0;
  // An element of a paragraph whose Container is made only once something in it needs one,
  // so that elements holding nothing ("<x/>" by the million) cost no record: its start tag and
  // kind until then.
  bool lazy = false;
  ContainerKind lazy_kind = ContainerKind::kSpan;
  uint32_t begin = 0, open_end = 0;
  bool declares = false;
  bool paragraph = false;         // a paragraph's own frame
  bool automatic_styles = false;  // the office:automatic-styles the new style goes into
};

// A paragraph being read, with its pieces so far: a paragraph inside it (a note's) collects
// its own, so that each paragraph's pieces end up side by side, in order.
struct OpenParagraph {
  uint32_t index = 0;
  std::vector<Piece> pieces;
};

class Walker {
 public:
  Walker(PartModel& part, PartKind kind, const PartLimits& limits)
      : s_(part), kind_(kind), limits_(limits), scanner_(part.bytes, ScanLimits(limits)) {}

  void Walk() {
    if (s_.bytes.size() >= kNone) Fail("is too large");
    while (true) {
      switch (scanner_.Next()) {
        case XmlPiece::kStartTag:
          Start();
          break;
        case XmlPiece::kEndTag:
          End();
          break;
        case XmlPiece::kText:
        case XmlPiece::kCdata:
          Text();
          break;
        case XmlPiece::kComment:
        case XmlPiece::kProcessingInstruction:
          break;
        case XmlPiece::kDoctype:
          Fail("declares a document type");
        case XmlPiece::kError:
          Fail(scanner_.error().message);
        case XmlPiece::kEnd:
          return;
      }
    }
  }

 private:
  static XmlScanLimits ScanLimits(const PartLimits& limits) {
    XmlScanLimits xml;
    xml.max_depth = limits.max_depth;
    xml.max_elements = limits.max_elements;
    return xml;
  }

  [[noreturn]] static void Fail(const std::string& message) { throw BridgeError(message); }

  static uint32_t At(size_t offset) { return static_cast<uint32_t>(offset); }

  // ---- Names ----

  // The element's namespace and local name, its prefix resolved where it stands.
  OdfName NameOfElement() const {
    const std::string_view name = scanner_.name();
    const size_t colon = name.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? "" : name.substr(0, colon);
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    const std::optional<std::string_view> uri = namespaces_.Resolve(prefix);
    return ClassifyOdfName(uri ? *uri : std::string_view(), local);
  }

  // The attribute's namespace, its prefix resolved where the element stands ("" for none).
  std::string_view NamespaceOfAttribute(std::string_view name) const {
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) return {};
    return namespaces_.Resolve(name.substr(0, colon)).value_or(std::string_view());
  }

  // Takes in the prefixes the start tag binds to the office and style namespaces, for the
  // style this tool may add; each once.
  void NoteDeclarations() {
    if (scanner_.span().find("xmlns:") == std::string_view::npos) return;
    XmlAttributeReader reader(scanner_.span());
    XmlAttribute attribute;
    while (reader.Next(attribute)) {
      if (attribute.name.substr(0, 6) != "xmlns:") continue;
      const std::string uri = ToUtf8(DecodeXmlAttribute(attribute.value));
      if (uri != kOfficeNamespace && uri != kStyleNamespace) continue;
      std::string prefix(attribute.name.substr(6));
      if (declared_.insert(prefix + '\0' + uri).second) {
        declarations_.emplace_back(std::move(prefix), uri);
      }
    }
  }

  // A prefix bound to `uri` where the scanner is, and whether there is one.
  bool PrefixFor(std::string_view uri, std::string& prefix) const {
    for (const auto& [declared, bound] : declarations_) {
      if (bound != uri) continue;
      const std::optional<std::string_view> now = namespaces_.Resolve(declared);
      if (now && *now == uri) {
        prefix = declared;
        return true;
      }
    }
    return false;
  }

  // ---- Elements ----

  void Start() {
    namespaces_.Enter(scanner_);
    NoteDeclarations();
    const OdfName name = NameOfElement();
    Frame frame;
    if (frames_.empty()) {
      Root(name);
      frame.role = Role::kOutside;
      frames_.push_back(frame);
      return;
    }
    const Frame& parent = frames_.back();
    frame.group = parent.group;
    switch (parent.role) {
      case Role::kSkip:
      case Role::kRubyText:
        frame.role = Role::kSkip;
        break;
      case Role::kOutside:
        OutsideChild(name, frame);
        break;
      case Role::kStyleDefs:
        frame.role = Role::kStyleDefs;
        NoteStyleName();
        break;
      case Role::kMasterStyles:
        frame.role = name == OdfName::kMasterPage ? Role::kMasterPage : Role::kSkip;
        break;
      case Role::kMasterPage:
        if (IsHeaderOrFooter(name)) {
          frame.role = Role::kBlocks;
          frame.group = ParagraphGroup::kMasterPage;
        } else {
          frame.role = Role::kSkip;
        }
        break;
      case Role::kBlocks:
      case Role::kPlace:
        if (name == OdfName::kParagraph) {
          OpenParagraphHere(frame);
        } else if (name == OdfName::kTrackedChanges || name == OdfName::kAnnotation) {
          frame.role = Role::kSkip;
        } else {
          frame.role = parent.role;
        }
        break;
      case Role::kInline:
        InlineChild(name, frame);
        break;
      case Role::kRuby: {
        OldRuby& ruby = s_.old_rubies[parent.old_ruby];
        if (name == OdfName::kRubyBase) {
          frame.role = Role::kInline;
          frame.container = AddContainer(ContainerKind::kRubyBase);
          s_.containers[frame.container].ruby = parent.container;
          if (ruby.base == kNone) {
            ruby.base = frame.container;
          } else {
            ruby.removable = false;
          }
        } else if (name == OdfName::kRubyText && !ruby.has_reading) {
          frame.role = Role::kRubyText;
          frame.old_ruby = parent.old_ruby;
          ruby.has_reading = true;
        } else {
          frame.role = Role::kSkip;
          ruby.removable = false;
        }
        break;
      }
    }
    frames_.push_back(frame);
  }

  void Root(OdfName name) {
    const OdfName expected = kind_ == PartKind::kContent  ? OdfName::kDocumentContent
                             : kind_ == PartKind::kStyles ? OdfName::kDocumentStyles
                                                          : OdfName::kDocument;
    if (name != expected) {
      Fail("is not an OpenDocument " +
           std::string(kind_ == PartKind::kContent  ? "content part"
                       : kind_ == PartKind::kStyles ? "styles part"
                                                    : "document") +
           ": its root element is <" + std::string(scanner_.name()) + ">");
    }
  }

  void OutsideChild(OdfName name, Frame& frame) {
    // content.xml holds the body, styles.xml the master pages, a flat document both.
    if ((name == OdfName::kBody && kind_ == PartKind::kStyles) ||
        (name == OdfName::kMasterStyles && kind_ == PartKind::kContent)) {
      frame.role = Role::kSkip;
      return;
    }
    switch (name) {
      case OdfName::kBody:
        frame.role = Role::kBlocks;
        frame.group = ParagraphGroup::kBody;
        SlotBefore();
        break;
      case OdfName::kMasterStyles:
        frame.role = Role::kMasterStyles;
        SlotBefore();
        break;
      case OdfName::kStyles:
        frame.role = Role::kStyleDefs;
        break;
      case OdfName::kAutomaticStyles:
        frame.role = Role::kStyleDefs;
        if (!s_.styles.found) {
          frame.automatic_styles = !scanner_.empty_element();
          StyleSlot& slot = s_.styles;
          slot = StyleSlot();
          slot.found = true;
          if (scanner_.empty_element()) {
            slot.whole = true;
            slot.at = At(scanner_.begin());
            slot.replace_end = At(scanner_.end());
          }
          NoteSlotPrefixes();
        }
        break;
      default:
        frame.role = Role::kSkip;
        break;
    }
  }

  // The place for a new office:automatic-styles right before this element, where the part has
  // none before it.
  void SlotBefore() {
    if (s_.styles.found) return;
    StyleSlot& slot = s_.styles;
    slot.found = true;
    slot.whole = true;
    slot.at = slot.replace_end = At(scanner_.begin());
    NoteSlotPrefixes();
  }

  void NoteSlotPrefixes() {
    StyleSlot& slot = s_.styles;
    slot.office_bound = PrefixFor(kOfficeNamespace, slot.office_prefix);
    slot.style_bound = PrefixFor(kStyleNamespace, slot.style_prefix);
  }

  void NoteStyleName() {
    XmlAttributeReader reader(scanner_.span());
    XmlAttribute attribute;
    while (reader.Next(attribute)) {
      const size_t colon = attribute.name.find(':');
      if (colon == std::string_view::npos || attribute.name.substr(colon + 1) != "name" ||
          NamespaceOfAttribute(attribute.name) != kStyleNamespace) {
        continue;
      }
      std::string value = ToUtf8(DecodeXmlAttribute(attribute.value));
      if (std::string_view(value).substr(0, kRubyStyleStem.size()) == kRubyStyleStem) {
        s_.stem_names.push_back(std::move(value));
      }
    }
  }

  void OpenParagraphHere(Frame& frame) {
    if (s_.paragraphs.size() >= limits_.max_paragraphs) {
      Fail("has more than " + std::to_string(limits_.max_paragraphs) + " paragraphs (byte " +
           std::to_string(scanner_.begin()) + ")");
    }
    frame.role = Role::kInline;
    frame.paragraph = true;
    Paragraph paragraph;
    paragraph.group = frame.group;
    OpenParagraph open;
    open.index = At(s_.paragraphs.size());
    if (!spare_.empty()) {
      open.pieces = std::move(spare_.back());
      spare_.pop_back();
    }
    open_.push_back(std::move(open));
    frame.container = AddContainer(ContainerKind::kParagraph);
    paragraph.container = frame.container;
    s_.paragraphs.push_back(paragraph);
  }

  // A container for the element the scanner is at, inside the current one (none for a
  // paragraph).
  uint32_t AddContainer(ContainerKind kind) {
    const uint32_t parent =
        kind == ContainerKind::kParagraph ? kNone : ContainerOf(frames_.size() - 1);
    return MakeContainer(kind, At(scanner_.begin()), At(scanner_.end()),
                         scanner_.span().find("xmlns") != std::string_view::npos, parent);
  }

  uint32_t MakeContainer(ContainerKind kind, uint32_t begin, uint32_t open_end, bool declares,
                         uint32_t parent) {
    Container container;
    container.begin = begin;
    container.open_end = open_end;
    container.kind = kind;
    container.declares = declares;
    if (parent != kNone) {
      const Container& around = s_.containers[parent];
      container.parent = parent;
      container.ruby = around.ruby;
      container.locked = around.locked || kind == ContainerKind::kField;
    }
    s_.containers.push_back(container);
    return At(s_.containers.size() - 1);
  }

  // The Container of the inline frame `index`, made now if it was waiting (see Frame::lazy).
  uint32_t ContainerOf(size_t index) {
    if (!frames_[index].lazy) return frames_[index].container;
    const uint32_t parent = ContainerOf(index - 1);
    Frame& frame = frames_[index];
    frame.container =
        MakeContainer(frame.lazy_kind, frame.begin, frame.open_end, frame.declares, parent);
    frame.lazy = false;
    return frame.container;
  }

  // The frame is an element of the paragraph of kind `kind`, its Container made when needed.
  void Lazy(Frame& frame, ContainerKind kind) {
    frame.role = Role::kInline;
    frame.lazy = true;
    frame.lazy_kind = kind;
    frame.begin = At(scanner_.begin());
    frame.open_end = At(scanner_.end());
    frame.declares = scanner_.span().find("xmlns") != std::string_view::npos;
  }

  void InlineChild(OdfName name, Frame& frame) {
    frame.role = Role::kSkip;
    switch (name) {
      case OdfName::kParagraph:
        // Not where ODF puts one; read as a paragraph of its own all the same.
        OpenParagraphHere(frame);
        return;
      case OdfName::kSpan:
        Lazy(frame, ContainerKind::kSpan);
        return;
      case OdfName::kLink:
        Lazy(frame, ContainerKind::kLink);
        return;
      case OdfName::kMeta:
        Lazy(frame, ContainerKind::kMeta);
        return;
      case OdfName::kRuby:
        if (s_.containers[ContainerOf(frames_.size() - 1)].ruby == kNone) {
          frame.role = Role::kRuby;
          frame.container = AddContainer(ContainerKind::kRuby);
          frame.old_ruby = At(s_.old_rubies.size());
          s_.containers[frame.container].old_ruby = frame.old_ruby;
          s_.old_rubies.push_back({frame.container, kNone, {}});
          return;
        }
        break;  // a ruby inside a ruby's base: its text is shown, never ruby
      case OdfName::kSpace:
        AddSpaces();
        return;
      case OdfName::kTab:
        AddPiece(PieceKind::kTab, Lock::kNone, 0);
        return;
      case OdfName::kLineBreak:
        AddPiece(PieceKind::kLineBreak, Lock::kNone, 0);
        return;
      case OdfName::kSoftPageBreak:
        AddPiece(PieceKind::kAnchor, Lock::kNone, kEndsSpace);
        return;
      case OdfName::kNote:
        AddPiece(PieceKind::kAnchor, Lock::kNote, kEndsSpace);
        frame.role = Role::kPlace;
        return;
      case OdfName::kAnnotation:
      case OdfName::kAnnotationEnd:
        AddPiece(PieceKind::kAnchor, Lock::kComment, kEndsSpace);
        return;
      case OdfName::kMark:
        AddPiece(PieceKind::kAnchor, Lock::kMark, 0);
        return;
      case OdfName::kChangeMark:
        AddPiece(PieceKind::kAnchor, Lock::kChange, 0);
        return;
      case OdfName::kShape:
        AddPiece(PieceKind::kAnchor, Lock::kFrame, kEndsSpace);
        frame.role = Role::kPlace;
        return;
      case OdfName::kTrackedChanges:
        return;
      default:
        break;
    }
    // A field, or an element this tool does not know: its text is shown, and never takes ruby.
    Lazy(frame, ContainerKind::kField);
    frame.empty_lock = name == OdfName::kOtherText ? Lock::kField : Lock::kUnknown;
    frame.pieces_before = open_.back().pieces.size();
  }

  void AddSpaces() {
    uint64_t count = 1;
    XmlAttributeReader reader(scanner_.span());
    XmlAttribute attribute;
    while (reader.Next(attribute)) {
      const size_t colon = attribute.name.find(':');
      if (colon == std::string_view::npos || attribute.name.substr(colon + 1) != "c" ||
          NamespaceOfAttribute(attribute.name) != kTextNamespace) {
        continue;
      }
      uint64_t value = 0;
      bool digits = false;
      for (const char32_t c : DecodeXmlAttribute(attribute.value)) {
        if (c == U' ') continue;
        if (c < U'0' || c > U'9') {
          digits = false;
          break;
        }
        digits = true;
        value = std::min<uint64_t>(value * 10 + (c - U'0'), uint64_t{1} << 40);
      }
      if (digits && value > 0) count = value;
    }
    spaces_ += count;
    if (spaces_ > s_.bytes.size() + limits_.extra_spaces) {
      Fail("asks for more spaces (text:s) than " +
           std::to_string(s_.bytes.size() + limits_.extra_spaces) + " (byte " +
           std::to_string(scanner_.begin()) + ")");
    }
    AddPiece(PieceKind::kSpaces, Lock::kNone, 0, static_cast<uint32_t>(count));
  }

  // A piece for the element the scanner is at, in the current container.
  void AddPiece(PieceKind kind, Lock lock, uint8_t flags, uint32_t count = 1) {
    Piece piece;
    piece.begin = At(scanner_.begin());
    piece.end = At(scanner_.end());
    piece.container = ContainerOf(frames_.size() - 1);
    piece.kind = kind;
    piece.lock = lock;
    piece.flags = flags;
    piece.count = count;
    Add(piece);
  }

  void Add(const Piece& piece) {
    std::vector<Piece>& pieces = open_.back().pieces;
    if (piece.kind == PieceKind::kAnchor && !pieces.empty()) {
      // Places one right after another are one place.
      Piece& last = pieces.back();
      if (last.kind == PieceKind::kAnchor && last.lock == piece.lock && last.flags == piece.flags &&
          last.container == piece.container && last.count < UINT32_MAX) {
        ++last.count;
        last.end = piece.end;
        return;
      }
    }
    pieces.push_back(piece);
  }

  void End() {
    const Frame frame = frames_.back();
    frames_.pop_back();
    namespaces_.Leave(scanner_);
    // The new style goes last among the automatic styles.
    if (frame.automatic_styles) s_.styles.at = s_.styles.replace_end = At(scanner_.begin());
    if ((frame.role == Role::kInline || frame.role == Role::kRuby) && !frame.lazy) {
      Container& container = s_.containers[frame.container];
      container.close_begin = At(scanner_.begin());
      container.end = At(scanner_.end());
    }
    if (frame.role == Role::kInline &&
        (frame.lazy ? frame.lazy_kind : s_.containers[frame.container].kind) ==
            ContainerKind::kField) {
      // A field ends a stretch of white space, and stands as a place when it shows no text.
      const bool empty = open_.back().pieces.size() == frame.pieces_before;
      Piece piece;
      piece.begin = At(scanner_.begin());
      piece.end = At(scanner_.end());
      piece.container = ContainerOf(frames_.size() - 1);
      piece.kind = PieceKind::kAnchor;
      piece.lock = empty ? frame.empty_lock : Lock::kNone;
      piece.flags = kEndsSpace;
      Add(piece);
    }
    if (frame.paragraph) CloseParagraph();
    if (frames_.empty() && !s_.styles.found) {
      // No section the automatic styles could go before: they go at the end.
      StyleSlot& slot = s_.styles;
      slot.found = true;
      slot.whole = true;
      slot.at = slot.replace_end = At(scanner_.begin());
      NoteSlotPrefixes();
    }
  }

  void CloseParagraph() {
    OpenParagraph& open = open_.back();
    Paragraph& paragraph = s_.paragraphs[open.index];
    paragraph.first_piece = At(s_.pieces.size());
    paragraph.piece_count = At(open.pieces.size());
    s_.pieces.insert(s_.pieces.end(), open.pieces.begin(), open.pieces.end());
    open.pieces.clear();
    spare_.push_back(std::move(open.pieces));
    open_.pop_back();
  }

  void Text() {
    const Frame& frame = frames_.back();
    if (frame.role == Role::kInline) {
      const bool cdata = scanner_.piece() == XmlPiece::kCdata;
      Piece piece;
      if (cdata) {
        piece.begin = At(scanner_.content().data() - scanner_.document().data());
        piece.end = piece.begin + At(scanner_.content().size());
      } else {
        piece.begin = At(scanner_.begin());
        piece.end = At(scanner_.end());
      }
      piece.container = ContainerOf(frames_.size() - 1);
      piece.kind = cdata ? PieceKind::kCdata : PieceKind::kText;
      Add(piece);
    } else if (frame.role == Role::kRuby) {
      if (!IsWhitespace(scanner_.content())) s_.old_rubies[frame.old_ruby].removable = false;
    } else if (frame.role == Role::kRubyText) {
      std::u32string& reading = s_.old_rubies[frame.old_ruby].reading;
      ForEachXmlTextChar(scanner_.content(), scanner_.piece() == XmlPiece::kText,
                         [&](char32_t c, size_t, size_t) { reading.push_back(c); });
    }
  }

  PartModel& s_;
  PartKind kind_;
  const PartLimits& limits_;
  XmlScanner scanner_;
  XmlNamespaceScope namespaces_;
  // Prefixes bound to the office and style namespaces anywhere so far, each once.
  std::vector<std::pair<std::string, std::string>> declarations_;  // prefix, namespace
  std::unordered_set<std::string> declared_;
  std::vector<Frame> frames_;
  std::vector<OpenParagraph> open_;
  std::vector<std::vector<Piece>> spare_;  // buffers of closed paragraphs, to use again
  uint64_t spaces_ = 0;
};

}  // namespace

PartModel WalkPart(std::string bytes, PartKind kind, const PartLimits& limits) {
  PartModel part;
  part.bytes = std::move(bytes);
  Walker(part, kind, limits).Walk();
  part.removed.assign(part.old_rubies.size(), false);
  part.placed.resize(part.paragraphs.size());
  return part;
}

}  // namespace sorane::odt
