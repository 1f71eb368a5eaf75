#include "bridge/idml_bridge.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "bridge/ruby_hand_over.h"
#include "bridge/xml_scanner.h"
#include "reading/text.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

constexpr std::string_view kPackagingNamespace =
    "http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging";

// True for the start tag of an element PREFIX:Story whose prefix stands for the packaging
// namespace (or is "idPkg", as exported, when no declaration binds it).
bool IsStoryReference(const XmlScanner& scanner, const XmlNamespaceScope& namespaces) {
  const std::string_view name = scanner.name();
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos || name.substr(colon + 1) != "Story") return false;
  const std::string_view prefix = name.substr(0, colon);
  const std::optional<std::string_view> uri = namespaces.Resolve(prefix);
  return uri ? *uri == kPackagingNamespace : prefix == "idPkg";
}

// The story entries designmap.xml lists, in its order, each once; one pass, however deep.
std::vector<std::string> StoryEntries(std::string_view designmap, const IdmlStoryLimits& limits) {
  XmlScanLimits bounds;
  bounds.max_depth = limits.max_depth;
  bounds.max_elements = limits.max_elements;
  XmlScanner scanner(designmap, bounds);
  XmlNamespaceScope namespaces;
  std::vector<std::string> entries;
  std::unordered_set<std::string> seen;
  while (true) {
    switch (scanner.Next()) {
      case XmlPiece::kStartTag: {
        namespaces.Enter(scanner);
        if (!IsStoryReference(scanner, namespaces)) break;
        XmlAttributeReader reader(scanner.span());
        XmlAttribute attribute;
        while (reader.Next(attribute)) {
          if (attribute.name != "src") continue;
          std::string src = ToUtf8(DecodeXmlAttribute(attribute.value));
          if (!src.empty() && seen.insert(src).second) entries.push_back(std::move(src));
        }
        break;
      }
      case XmlPiece::kEndTag:
        namespaces.Leave(scanner);
        break;
      case XmlPiece::kError:
        throw BridgeError("designmap.xml " + scanner.error().message);
      case XmlPiece::kEnd:
        return entries;
      default:
        break;
    }
  }
}

}  // namespace

IdmlBridge::IdmlBridge() = default;
IdmlBridge::~IdmlBridge() = default;
IdmlBridge::IdmlBridge(IdmlBridge&&) noexcept = default;
IdmlBridge& IdmlBridge::operator=(IdmlBridge&&) noexcept = default;

void IdmlBridge::Open(std::string bytes, const IdmlLimits& limits) {
  auto package = std::make_unique<IdmlPackage>(std::move(bytes), limits);
  if (!package->Has("designmap.xml")) {
    throw BridgeError("not an IDML package: it has no designmap.xml");
  }
  std::vector<IdmlStory> stories;
  std::vector<std::pair<size_t, size_t>> places;  // each story's entry and paragraphs
  for (std::string& name : StoryEntries(package->Read("designmap.xml"), limits.story)) {
    const std::optional<size_t> entry = package->Find(name);
    if (!entry) {
      throw BridgeError("designmap.xml names the story \"" + name +
                        "\", which the package does not hold");
    }
    try {
      stories.emplace_back(package->Read(*entry), limits.story);
      places.emplace_back(*entry, stories.back().paragraph_count());
    } catch (const BridgeError& error) {
      throw BridgeError(name + " " + error.what());
    }
  }
  package_ = PackageParts(std::move(package), "package");
  for (const auto& [entry, paragraphs] : places) package_.Add(entry, paragraphs);
  stories_ = std::move(stories);
  skipped_.clear();
}

void IdmlBridge::OpenFile(const std::filesystem::path& path, const IdmlLimits& limits) {
  OpenPackageFileWith(path, limits.max_package_size,
                      [&](std::string bytes) { Open(std::move(bytes), limits); });
}

std::string IdmlBridge::frontAppli() { return kToolName; }

int32_t IdmlBridge::getselectclass() { return ItemCountOf(package_.item_count()); }

std::string IdmlBridge::getselectcontents(int32_t item) {
  const PackageParts::Place at = package_.PlaceOf(item);
  return stories_[at.part].Text(at.index);
}

void IdmlBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  const PackageParts::Place at = package_.PlaceOf(item);
  IdmlStory& story = stories_[at.part];
  const std::vector<NewRuby> checked = CheckRubySpans(item, story.Length(at.index), rubies);
  const std::vector<IdmlSkip> skips = story.SetRuby(at.index, checked, overwrite);
  if (!skips.empty()) {
    const std::u32string text = ToU32WellFormed(story.Text(at.index));
    for (const IdmlSkip& skip : skips) {
      skipped_.push_back(
          {item, skip.begin, skip.end,
           ToUtf8(std::u32string_view(text).substr(skip.begin, skip.end - skip.begin)),
           skip.reason});
    }
  }
}

bool IdmlBridge::Activate() { return is_open(); }

size_t IdmlBridge::PartOf(int32_t item) const { return package_.PlaceOf(item).part; }

NotatedLine IdmlBridge::ItemRuby(int32_t item) const {
  const PackageParts::Place at = package_.PlaceOf(item);
  const IdmlStory& story = stories_[at.part];
  NotatedLine line;
  line.text = ToU32WellFormed(story.Text(at.index));
  for (IdmlRuby& ruby : story.Rubies(at.index)) {
    line.rubies.push_back({ruby.begin, ruby.end, std::move(ruby.reading), false});
  }
  return line;
}

PackageParts::Version IdmlBridge::Versions() const {
  return [this](size_t story) { return stories_[story].version(); };
}

PackageParts::Render IdmlBridge::Renderer() const {
  return [this](size_t story, Deflater& deflater) { deflater.Put(stories_[story].Render()); };
}

bool IdmlBridge::changed() const { return package_.changed(Versions()); }

std::string IdmlBridge::Package() const {
  return package_.Build(Versions(), Renderer(), Compression::kDefault);
}

void IdmlBridge::Save(const std::filesystem::path& path) {
  package_.Save(path, Versions(), Renderer(), Compression::kDefault);
}

}  // namespace sorane
