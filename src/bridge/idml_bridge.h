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

#include "bridge/bridge.h"
#include "bridge/idml_package.h"
#include "bridge/idml_story.h"

namespace sorane {

// True when the bytes begin as a zip archive does, so that a front end reads them as a
// package (and reports what is wrong with it) rather than as text.
bool LooksLikePackage(std::string_view bytes);

// A new ruby that the package's structure did not let the bridge set.
struct IdmlSkippedRuby {
  int32_t item = 0;
  size_t begin = 0, end = 0;  // the characters [begin, end) of the item
  std::string base;           // those characters
  std::string reason;         // "crosses a hyperlink", ...
};

// One line for the user about a ruby that was not set: where (positions from 1, as the lists
// give them), what and why.
std::string DescribeSkippedRuby(const IdmlSkippedRuby& skip);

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
class IdmlBridge : public Bridge {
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
  bool is_open() const { return package_ != nullptr; }

  // Always kToolName: the package has no application of its own.
  std::string frontAppli() override;
  std::string getselectclass() override;
  // Throws BridgeError for an item number outside 1..count.
  std::string getselectcontents(int32_t item) override;
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when a package is open.
  bool Activate() override;

  // The package with its ruby, as Save writes it. Throws BridgeError when it cannot be built.
  std::string Package() const;
  // Replaces `path` atomically with Package(); BridgeError (old file intact) on failure.
  // The package written becomes the one held, so that a later Save compresses again only
  // the stories changed since.
  void Save(const std::filesystem::path& path);

  // Every ruby that was handed over but could not be set, in order.
  const std::vector<IdmlSkippedRuby>& skipped() const { return skipped_; }
  // True when ruby was set since the package was opened or last saved.
  bool changed() const;
  // The story item `item` lies in, numbered from 0 in designmap.xml's order; BridgeError
  // outside 1..count.
  size_t StoryOf(int32_t item);

 private:
  struct Story;
  struct Place {
    size_t story = 0;
    size_t paragraph = 0;
  };

  Place PlaceOf(int32_t item) const;
  // The package with its ruby; `written` gets the stories written anew.
  std::string Build(std::vector<size_t>* written) const;

  std::unique_ptr<IdmlPackage> package_;
  std::vector<Story> stories_;
  size_t item_count_ = 0;
  std::vector<IdmlSkippedRuby> skipped_;
};

}  // namespace sorane
