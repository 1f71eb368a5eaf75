// The bridge for layout documents: an IDML package (the page-layout application's exchange
// format) stands in for the host application. The paragraphs of its stories are the
// selection items; ruby is set as character-range attributes, nothing else in the package
// changing (see idml_story.h for how paragraphs and ruby are read and written).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/idml_package.h"
#include "bridge/idml_story.h"
#include "bridge/package_bridge.h"
#include "bridge/package_parts.h"

namespace sorane {

// Holds the package in memory; nothing touches the disk except OpenFile and Save. Opening
// costs time linear in the package's XML, and memory the XML of its stories plus a few dozen
// bytes per text node, range and paragraph.
//
// The items are the paragraphs of the stories in the order designmap.xml lists them. setruby
// checks the hand-over as DocumentBridge does and refuses a bad one with a BridgeError,
// nothing changed. A ruby the structure does not allow (its base crosses two character
// ranges, a hyperlink, an XML element or a tracked change, or holds a tab, a forced line
// break or a special character) is not set and is listed in skipped(); the rest of the
// hand-over is set. Package() is the package read, byte for byte, until a ruby is set; then
// the changed stories are written anew with only their split ranges differing, and every
// other entry is copied as its compressed bytes.
class IdmlBridge : public PackageBridge {
 public:
  // No package is open: the selection is empty and Activate answers false.
  IdmlBridge();
  ~IdmlBridge() override;
  IdmlBridge(IdmlBridge&&) noexcept;
  IdmlBridge& operator=(IdmlBridge&&) noexcept;

  // Opens a package from its bytes. Throws BridgeError, keeping the package open before,
  // when it is not a sound IDML package (see IdmlPackage), when designmap.xml is missing, is
  // not well-formed or nests its elements too deeply, or names a story the package does not
  // hold, or when a story is not well-formed XML or is over the limits.
  void Open(std::string bytes, const IdmlLimits& limits = {});
  // Reads and opens a file of at most limits.max_package_size; BridgeError naming the file
  // when it cannot be read or opened.
  void OpenFile(const std::filesystem::path& path, const IdmlLimits& limits = {});
  bool is_open() const { return package_.is_open(); }

  // Always kToolName: the package has no application of its own.
  std::string frontAppli() override;
  int32_t getselectclass() override;
  // Throws BridgeError for an item number outside 1..count.
  std::string getselectcontents(int32_t item) override;
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when a package is open.
  bool Activate() override;
  // A ruby range's text in each paragraph is one ruby, its reading RubyString.
  NotatedLine ItemRuby(int32_t item) const override;

  std::string_view kind() const override { return "IDML package"; }
  std::string Package() const override;
  void Save(const std::filesystem::path& path) override;
  bool changed() const override;
  // The story, numbered from 0 in designmap.xml's order.
  size_t PartOf(int32_t item) const override;
  const std::vector<SkippedRuby>& skipped() const override { return skipped_; }

 private:
  PackageParts::Version Versions() const;
  PackageParts::Render Renderer() const;

  PackageParts package_;
  std::vector<IdmlStory> stories_;  // as package_ lists them
  std::vector<SkippedRuby> skipped_;
};

}  // namespace sorane
