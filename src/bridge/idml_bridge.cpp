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

struct IdmlBridge::Story {
  std::string name;  // the entry, "Stories/Story_u1.xml"
  size_t entry = 0;  // its index in the package
  IdmlStory story;
  size_t first_item = 0;         // the item of its first paragraph, from 0
  uint64_t written_version = 0;  // the story's version that the package held holds
};

bool LooksLikePackage(std::string_view bytes) {
  return bytes.substr(0, 4) == "PK\x03\x04" || bytes.substr(0, 4) == "PK\x05\x06";
}

IdmlBridge::IdmlBridge() = default;
IdmlBridge::~IdmlBridge() = default;
IdmlBridge::IdmlBridge(IdmlBridge&&) noexcept = default;
IdmlBridge& IdmlBridge::operator=(IdmlBridge&&) noexcept = default;

void IdmlBridge::Open(std::string bytes, const IdmlLimits& limits) {
  auto package = std::make_unique<IdmlPackage>(std::move(bytes), limits);
  if (!package->Has("designmap.xml")) {
    throw BridgeError("not an IDML package: it has no designmap.xml");
  }
  std::vector<Story> stories;
  size_t items = 0;
  for (std::string& name : StoryEntries(package->Read("designmap.xml"), limits.story)) {
    const std::optional<size_t> entry = package->Find(name);
    if (!entry) {
      throw BridgeError("designmap.xml names the story \"" + name +
                        "\", which the package does not hold");
    }
    try {
      IdmlStory story(package->Read(*entry), limits.story);
      const size_t count = story.paragraph_count();
      stories.push_back({std::move(name), *entry, std::move(story), items, 0});
      items += count;
    } catch (const BridgeError& error) {
      throw BridgeError(name + " " + error.what());
    }
  }
  package_ = std::move(package);
  stories_ = std::move(stories);
  item_count_ = items;
  skipped_.clear();
}

void IdmlBridge::OpenFile(const std::filesystem::path& path, const IdmlLimits& limits) {
  const size_t bound = static_cast<size_t>(std::min<uint64_t>(limits.max_package_size, SIZE_MAX));
  Result<std::string> bytes = ReadWholeFile(path, bound);
  if (!bytes) throw BridgeError(bytes.description());
  try {
    Open(*std::move(bytes), limits);
  } catch (const BridgeError& failure) {
    throw BridgeError(path.string() + ": " + failure.what());
  }
}

std::string IdmlBridge::frontAppli() { return kToolName; }

std::string IdmlBridge::getselectclass() { return std::to_string(item_count_); }

IdmlBridge::Place IdmlBridge::PlaceOf(int32_t item) const {
  if (item < 1 || static_cast<size_t>(item) > item_count_) {
    throw BridgeError("the package has no item " + std::to_string(item) + " (it has " +
                      std::to_string(item_count_) + ")");
  }
  const size_t index = static_cast<size_t>(item) - 1;
  // The last story whose first item is at or before this one: a story without paragraphs
  // shares its first item with the story after it.
  const auto after =
      std::upper_bound(stories_.begin(), stories_.end(), index,
                       [](size_t at, const Story& story) { return at < story.first_item; });
  const auto story = after - 1;
  return {static_cast<size_t>(story - stories_.begin()), index - story->first_item};
}

std::string IdmlBridge::getselectcontents(int32_t item) {
  const Place at = PlaceOf(item);
  return stories_[at.story].story.Text(at.paragraph);
}

void IdmlBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  const Place at = PlaceOf(item);
  IdmlStory& story = stories_[at.story].story;
  const std::vector<NewRuby> checked = CheckRubySpans(item, story.Length(at.paragraph), rubies);
  const std::vector<IdmlSkip> skips = story.SetRuby(at.paragraph, checked, overwrite);
  if (!skips.empty()) {
    const std::u32string text = ToU32WellFormed(story.Text(at.paragraph));
    for (const IdmlSkip& skip : skips) {
      skipped_.push_back(
          {item, skip.begin, skip.end,
           ToUtf8(std::u32string_view(text).substr(skip.begin, skip.end - skip.begin)),
           skip.reason});
    }
  }
}

bool IdmlBridge::Activate() { return is_open(); }

size_t IdmlBridge::StoryOf(int32_t item) { return PlaceOf(item).story; }

bool IdmlBridge::changed() const {
  return std::any_of(stories_.begin(), stories_.end(), [](const Story& story) {
    return story.story.version() != story.written_version;
  });
}

std::string DescribeSkippedRuby(const IdmlSkippedRuby& skip) {
  return "item " + std::to_string(skip.item) + ", characters " + std::to_string(skip.begin + 1) +
         "-" + std::to_string(skip.end) + " (" + skip.base + "): ruby not set: the base " +
         skip.reason;
}

std::string IdmlBridge::Build(std::vector<size_t>* written) const {
  if (!package_) return {};
  std::vector<std::pair<size_t, DeflatedEntry>> replaced;
  for (size_t s = 0; s < stories_.size(); ++s) {
    const Story& story = stories_[s];
    if (story.story.version() == story.written_version) continue;
    // Each story is deflated as soon as it is made, so that only one is held uncompressed.
    const std::string bytes = story.story.Render();
    if (written) written->push_back(s);
    if (bytes == story.story.bytes() && story.written_version == 0) continue;
    replaced.emplace_back(story.entry, Deflate(bytes));
  }
  if (replaced.empty()) return package_->bytes();
  return package_->Rewrite(std::move(replaced));
}

std::string IdmlBridge::Package() const { return Build(nullptr); }

void IdmlBridge::Save(const std::filesystem::path& path) {
  std::vector<size_t> written;
  std::string package = Build(&written);
  if (const Result<void> saved = WriteFileAtomically(path, package); !saved) {
    throw BridgeError(saved.description());
  }
  if (written.empty()) return;
  // The package's own bytes, just written: no bounds beyond what it already is.
  ZipLimits unbounded;
  unbounded.max_package_size = unbounded.max_entry_size = unbounded.max_read_size =
      unbounded.max_entries = UINT64_MAX;
  package_ = std::make_unique<IdmlPackage>(std::move(package), unbounded);
  for (const size_t s : written) stories_[s].written_version = stories_[s].story.version();
}

}  // namespace sorane
