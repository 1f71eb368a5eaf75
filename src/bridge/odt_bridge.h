// The bridge for OpenDocument texts (.odt, .ott, and flat .fodt): the paragraphs of the body,
// then those of the master pages' headers and footers, are the selection items; ruby is set as
// text:ruby, nothing else in the document changing (see odt_part.h for how paragraphs and ruby
// are read and written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/odt_part.h"
#include "bridge/package_bridge.h"
#include "bridge/package_parts.h"
#include "bridge/zip_package.h"

namespace sorane {

// The media types of the OpenDocument texts this bridge reads: a text and a text template.
inline constexpr std::string_view kOdtMediaType = "application/vnd.oasis.opendocument.text";
inline constexpr std::string_view kOttMediaType =
    "application/vnd.oasis.opendocument.text-template";

inline bool IsOdtMediaType(std::string_view media_type) {
  return media_type == kOdtMediaType || media_type == kOttMediaType;
}

// The office:mimetype of a flat OpenDocument document (one XML file whose root element is
// office:document) when `head`, a file's first bytes, begins as one, its root's start tag within
// the first kPackageHeadBytes; nothing when it does not. `head` may end anywhere after that tag,
// even inside a character.
std::optional<std::string> FlatOpenDocumentMediaType(std::string_view head);

// Bounds on what a document may make the tool hold in memory: the package's, and each XML
// part's.
struct OdtLimits : ZipLimits {
  odt::PartLimits part;
};

// Holds the document in memory; nothing touches the disk except OpenFile and Save. Opening
// costs time linear in its XML, and memory the XML of content.xml and styles.xml plus a few
// dozen bytes per text node, element of a paragraph and paragraph.
//
// setruby checks the hand-over as DocumentBridge does and refuses a bad one with a
// BridgeError, nothing changed. A ruby the document's structure does not allow (see OdtPart)
// is not set and is listed in skipped(); the rest of the hand-over is set. Package() is the
// document read, byte for byte, until a ruby is set. Then a package has content.xml (and
// styles.xml, when a header or footer took ruby) written anew, differing only where ruby was
// set and where one ruby style was added to its automatic styles, and every other entry copied
// as its compressed bytes, "mimetype" first and stored and META-INF/manifest.xml as they were;
// a flat document is written whole, alike.
class OdtBridge : public PackageBridge {
 public:
  // No document is open: the selection is empty and Activate answers false.
  OdtBridge();
  ~OdtBridge() override;
  OdtBridge(OdtBridge&&) noexcept;
  OdtBridge& operator=(OdtBridge&&) noexcept;

  // Opens a document from its bytes: a flat document (FlatOpenDocumentMediaType), else a zip
  // package. Throws BridgeError, keeping the document open before, when ZipPackage refuses the
  // bytes, when its "mimetype" is missing or names no OpenDocument text, when its parts are
  // encrypted (a document saved with a password), when content.xml is missing, or when
  // content.xml, styles.xml or the flat document is not what WalkPart reads.
  void Open(std::string bytes, const OdtLimits& limits = {});
  // Reads and opens a file of at most limits.max_package_size; BridgeError naming the file
  // when it cannot be read or opened.
  void OpenFile(const std::filesystem::path& path, const OdtLimits& limits = {});
  bool is_open() const { return open_; }
  // True for a flat document, false for a package.
  bool flat() const { return flat_; }

  // Always kToolName: the document has no application of its own.
  std::string frontAppli() override;
  int32_t getselectclass() override;
  // Throws BridgeError for an item number outside 1..count.
  std::string getselectcontents(int32_t item) override;
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when a document is open.
  bool Activate() override;
  // The item's text and its text:ruby, set ones included. BridgeError outside 1..count.
  NotatedLine ItemRuby(int32_t item) const override;

  std::string_view kind() const override { return "OpenDocument text"; }
  std::string Package() const override;
  void Save(const std::filesystem::path& path) override;
  bool changed() const override;
  // The part item `item` lies in: 0 content.xml (or the whole flat document), 1 styles.xml.
  size_t PartOf(int32_t item) const override;
  const std::vector<SkippedRuby>& skipped() const override { return skipped_; }
  // The name of the ruby style new ruby refers to: one no style of the document has.
  const std::string& ruby_style_name() const { return style_name_; }

 private:
  struct Part;
  struct Item {
    uint32_t part = 0;
    uint32_t paragraph = 0;
  };

  const Item& ItemAt(int32_t item) const;
  PackageParts::Version Versions() const;
  PackageParts::Render Renderer() const;

  bool open_ = false;
  bool flat_ = false;
  PackageParts package_;               // a package's entries; none for a flat document
  uint64_t flat_written_version_ = 0;  // a flat document's version last written
  std::vector<Part> parts_;
  std::vector<Item> items_;
  std::string style_name_;
  std::vector<SkippedRuby> skipped_;
};

}  // namespace sorane
