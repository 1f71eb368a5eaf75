// The bridge for Word documents: a DOCX package (WordprocessingML) stands in for the host
// application. The paragraphs of its document, headers, footers, footnotes, endnotes and
// comments are the selection items; ruby is set as w:ruby, nothing else in the package changing
// (see docx_part.h for how paragraphs and ruby are read and written).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/docx_package.h"
#include "bridge/docx_part.h"
#include "bridge/docx_styles.h"
#include "bridge/package_bridge.h"
#include "bridge/package_parts.h"
#include "bridge/zip_package.h"

namespace sorane {

// Holds the package in memory; nothing touches the disk except Save. Opening costs time linear
// in the XML of the parts read, and memory that XML plus a few dozen bytes per run, run child
// and mark.
//
// The items are the paragraphs of the main document, then of its headers, footers, footnotes,
// endnotes and comments (DocxParts). setruby checks the hand-over as DocumentBridge does and
// refuses a bad one with a BridgeError, nothing changed. A ruby the structure does not allow is
// not set and is listed in skipped(); the rest of the hand-over is set. Package() is the package
// read, byte for byte, until a ruby is set; then the changed parts are written anew with only
// their rewritten runs differing, and every other entry is copied as its compressed bytes.
class DocxBridge : public PackageBridge {
 public:
  // No package is open: the selection is empty and Activate answers false.
  DocxBridge();
  ~DocxBridge() override;
  DocxBridge(DocxBridge&&) noexcept;
  DocxBridge& operator=(DocxBridge&&) noexcept;

  // Opens a package from its bytes, or opened already. Throws BridgeError, keeping the package
  // open before, when it is no Word document (FindDocxParts) or a part the bridge reads is not
  // well-formed XML or is over the limits.
  void Open(std::string bytes, const DocxLimits& limits = {});
  void Open(ZipPackage package, const DocxLimits& limits = {});
  bool is_open() const { return package_.is_open(); }

  // Always kToolName: the package has no application of its own.
  std::string frontAppli() override;
  int32_t getselectclass() override;
  // Throws BridgeError for an item number outside 1..count.
  std::string getselectcontents(int32_t item) override;
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when a package is open.
  bool Activate() override;
  // A w:ruby's base is one ruby, its reading its w:rt's text.
  NotatedLine ItemRuby(int32_t item) const override;

  std::string_view kind() const override { return "Word document"; }
  std::string Package() const override;
  void Save(const std::filesystem::path& path) override;
  bool changed() const override;
  // The XML part, numbered from 0 in item order.
  size_t PartOf(int32_t item) const override;
  const std::vector<SkippedRuby>& skipped() const override { return skipped_; }

 private:
  PackageParts::Version Versions() const;
  PackageParts::Pieces Pieces() const;

  PackageParts package_;
  DocxStyles styles_;
  std::vector<DocxPart> parts_;  // as package_ lists them
  std::vector<SkippedRuby> skipped_;
};

}  // namespace sorane
