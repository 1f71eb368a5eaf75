#include "bridge/idml_bridge.h"

#include <algorithm>
#include <cstdint>
#include <pugixml.hpp>
#include <set>

#include "reading/text.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

constexpr const char* kPackagingNamespace = "http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging";

// True for an element named PREFIX:Story whose prefix stands for the packaging namespace.
bool IsStoryReference(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos || name.substr(colon + 1) != "Story") return false;
  const std::string declaration = "xmlns:" + std::string(name.substr(0, colon));
  for (pugi::xml_node at = node; at; at = at.parent()) {
    const pugi::xml_attribute attribute = at.attribute(declaration.c_str());
    if (attribute) return std::string_view(attribute.value()) == kPackagingNamespace;
  }
  return name.substr(0, colon) == "idPkg";
}

// The story entries designmap.xml lists, in its order, each once.
std::vector<std::string> StoryEntries(const std::string& designmap) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(
      designmap.data(), designmap.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    throw BridgeError(std::string("designmap.xml is not well-formed XML: ") + parsed.description() +
                      " (byte " + std::to_string(parsed.offset) + ")");
  }
  struct Walker : pugi::xml_tree_walker {
    std::vector<std::string> entries;
    std::set<std::string> seen;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_element && IsStoryReference(node)) {
        const std::string src = node.attribute("src").value();
        if (!src.empty() && seen.insert(src).second) entries.push_back(src);
      }
      return true;
    }
  } walker;
  document.traverse(walker);
  return walker.entries;
}

}  // namespace

bool LooksLikePackage(std::string_view bytes) {
  return bytes.substr(0, 4) == "PK\x03\x04" || bytes.substr(0, 4) == "PK\x05\x06";
}

void IdmlBridge::Open(std::string bytes, const IdmlLimits& limits) {
  auto package = std::make_unique<IdmlPackage>(std::move(bytes), limits);
  if (!package->Has("designmap.xml")) {
    throw BridgeError("not an IDML package: it has no designmap.xml");
  }
  std::vector<Story> stories;
  for (const std::string& name : StoryEntries(package->Read("designmap.xml"))) {
    if (!package->Has(name)) {
      throw BridgeError("designmap.xml names the story \"" + name +
                        "\", which the package does not hold");
    }
    try {
      stories.push_back({name, IdmlStory(package->Read(name))});
    } catch (const BridgeError& error) {
      throw BridgeError(name + " " + error.what());
    }
  }
  std::vector<Item> items;
  for (size_t s = 0; s < stories.size(); ++s) {
    for (size_t p = 0; p < stories[s].story.paragraph_count(); ++p) items.push_back({s, p});
  }
  package_ = std::move(package);
  stories_ = std::move(stories);
  items_ = std::move(items);
  lists_record_.clear();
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

std::string IdmlBridge::getselectclass() { return std::to_string(items_.size()); }

IdmlBridge::Item& IdmlBridge::ItemAt(int32_t item) {
  if (item < 1 || static_cast<size_t>(item) > items_.size()) {
    throw BridgeError("the package has no item " + std::to_string(item) + " (it has " +
                      std::to_string(items_.size()) + ")");
  }
  return items_[item - 1];
}

std::string IdmlBridge::getselectcontents(int32_t item) {
  const Item& at = ItemAt(item);
  return ToUtf8(stories_[at.story].story.text(at.paragraph));
}

void IdmlBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  const Item& at = ItemAt(item);
  IdmlStory& story = stories_[at.story].story;
  const std::u32string& text = story.text(at.paragraph);
  const std::vector<NewRuby> checked = CheckRubySpans(item, text.size(), rubies);
  for (const IdmlSkip& skip : story.SetRuby(at.paragraph, checked, overwrite)) {
    skipped_.push_back({item, skip.begin + 1, skip.end,
                        ToUtf8(std::u32string_view(text).substr(skip.begin, skip.end - skip.begin)),
                        skip.reason});
  }
  if (keep_lists_record_) AppendListsRecord(item, rubies, overwrite, lists_record_);
}

bool IdmlBridge::Activate() { return is_open(); }

size_t IdmlBridge::StoryOf(int32_t item) { return ItemAt(item).story; }

bool IdmlBridge::changed() const {
  return std::any_of(stories_.begin(), stories_.end(),
                     [](const Story& story) { return story.story.changed(); });
}

std::string DescribeSkippedRuby(const IdmlSkippedRuby& skip) {
  return "item " + std::to_string(skip.item) + ", characters " + std::to_string(skip.start) + "-" +
         std::to_string(skip.end) + " (" + skip.base + "): ruby not set: the base " + skip.reason;
}

std::string IdmlBridge::Build(std::vector<std::pair<std::string, std::string>>& replaced,
                              std::vector<size_t>& indices) const {
  if (!package_) return {};
  for (size_t s = 0; s < stories_.size(); ++s) {
    const IdmlStory& story = stories_[s].story;
    if (!story.changed()) continue;
    std::string bytes = story.Render();
    if (bytes == story.bytes()) continue;
    replaced.emplace_back(stories_[s].name, std::move(bytes));
    indices.push_back(s);
  }
  if (replaced.empty()) return package_->bytes();
  return package_->Rewrite(replaced);
}

std::string IdmlBridge::Package() const {
  std::vector<std::pair<std::string, std::string>> replaced;
  std::vector<size_t> indices;
  return Build(replaced, indices);
}

void IdmlBridge::Save(const std::filesystem::path& path) {
  std::vector<std::pair<std::string, std::string>> replaced;
  std::vector<size_t> indices;
  std::string package = Build(replaced, indices);
  if (const Result<void> written = WriteFileAtomically(path, package); !written) {
    throw BridgeError(written.description());
  }
  if (indices.empty()) return;
  // The package's own bytes, just written: no bounds beyond what it already is.
  IdmlLimits unbounded;
  unbounded.max_package_size = unbounded.max_entry_size = unbounded.max_read_size =
      unbounded.max_entries = UINT64_MAX;
  auto written = std::make_unique<IdmlPackage>(std::move(package), unbounded);
  for (size_t k = 0; k < indices.size(); ++k) {
    stories_[indices[k]].story = IdmlStory(std::move(replaced[k].second));
  }
  package_ = std::move(written);
}

}  // namespace sorane
