// The bridge for e-books: an EPUB 3 publication stands in for the host application. The blocks
// of the XHTML content documents of its spine are the selection items; ruby is set as XHTML
// <ruby> elements, nothing else in the publication changing (see epub_xhtml.h for how items
// and ruby are read and written, epub_package.h for which documents are read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/epub_package.h"
#include "bridge/epub_xhtml.h"
#include "bridge/package_bridge.h"
#include "bridge/package_parts.h"
#include "bridge/ruby_notation.h"

namespace sorane {

// Bounds on what a publication may make the tool hold in memory: the archive's, and each
// content document's.
struct EpubLimits : ZipLimits {
  XhtmlLimits document;
};

// Holds the publication in memory; nothing touches the disk except OpenFile and Save. Opening
// costs time linear in the spine's XHTML, and memory that XHTML plus a few dozen bytes per
// element and text node of its items.
//
// setruby checks the hand-over as every bridge does and refuses a bad one with a BridgeError,
// nothing changed. A ruby the document's structure does not allow is not set and is listed in
// skipped(); the rest of the hand-over is set. Package() is the publication read, byte for
// byte, until a ruby is set; then the changed content documents are written anew, differing
// only where ruby was set, and every other entry ("mimetype" first and stored, the package
// document, the navigation document, style sheets, images) is copied as its compressed bytes,
// under its name as stored.
class EpubBridge : public PackageBridge {
 public:
  // No publication is open: the selection is empty and Activate answers false.
  EpubBridge();
  ~EpubBridge() override;
  EpubBridge(EpubBridge&&) noexcept;
  EpubBridge& operator=(EpubBridge&&) noexcept;

  // Opens a publication from its bytes. Throws BridgeError, keeping what was open before,
  // when it is not a sound EPUB package (see EpubPackage::ReadSpine), or a content document
  // of its spine is not well-formed XHTML or is over the limits.
  void Open(std::string bytes, const EpubLimits& limits = {});
  // The same for a zip package already open (as OpenPackageBridge has it).
  void Open(ZipPackage zip, const EpubLimits& limits = {});
  // Reads and opens a file of at most limits.max_package_size; BridgeError naming the file
  // when it cannot be read or opened.
  void OpenFile(const std::filesystem::path& path, const EpubLimits& limits = {});
  bool is_open() const { return package_.is_open(); }

  // Always kToolName: the publication has no application of its own.
  std::string frontAppli() override;
  int32_t getselectclass() override;
  // Throws BridgeError for an item number outside 1..count.
  std::string getselectcontents(int32_t item) override;
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when a publication is open.
  bool Activate() override;

  // The text of item `item` and the ruby it has now (set by this bridge too), in text order:
  // each ruby element one ruby, its reading that of all its rt elements. BridgeError outside
  // 1..count.
  NotatedLine ItemRuby(int32_t item) const override;

  std::string_view kind() const override { return "EPUB publication"; }
  std::string Package() const override;
  // The package written becomes the one held, so that a later Save compresses again only the
  // documents changed since.
  void Save(const std::filesystem::path& path) override;
  const std::vector<SkippedRuby>& skipped() const override { return skipped_; }
  bool changed() const override;
  // The content document, numbered from 0 in spine order.
  size_t PartOf(int32_t item) const override;
  // The entries of the content documents read, in spine order.
  const std::vector<std::string>& DocumentNames() const { return names_; }

 private:
  PackageParts::Version Versions() const;
  PackageParts::Render Renderer() const;

  PackageParts package_;
  std::vector<XhtmlDocument> documents_;  // as package_ lists them
  std::vector<std::string> names_;        // their entries
  std::vector<SkippedRuby> skipped_;
};

}  // namespace sorane
