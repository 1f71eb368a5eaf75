// Document packages (zip archives of XML: IDML, Word) standing in for the host application,
// behind one interface, and the one place that picks the bridge for a package by what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/item_ruby.h"

namespace sorane {

// True when the bytes begin as a zip archive does, or as a flat OpenDocument document (XML whose
// root element is office:document), so that a front end reads them as a package (and reports
// what is wrong with it) rather than as text. It looks at kPackageHeadBytes at most.
bool LooksLikePackage(std::string_view bytes);

// How many of a file's first bytes LooksLikePackage needs to see.
inline constexpr size_t kPackageHeadBytes = size_t{64} << 10;

// A new ruby that the package's structure did not let the bridge set.
struct SkippedRuby {
  int32_t item = 0;
  size_t begin = 0, end = 0;  // the characters [begin, end) of the item
  std::string base;           // those characters
  std::string reason;         // "crosses a hyperlink", ...
};

// One line for the user about a ruby that was not set: where (positions from 1, as the lists
// give them), what and why.
std::string DescribeSkippedRuby(const SkippedRuby& skip);

// A package held in memory; nothing touches the disk except Save. The items are its
// paragraphs. setruby checks the hand-over as DocumentBridge does and refuses a bad one with a
// BridgeError, nothing changed; a ruby the package's structure does not allow is not set and
// is listed in skipped(), the rest of the hand-over set. Package() is the package read, byte for
// byte, until a ruby is set; then only the parts that changed are written anew, and every other
// entry is copied as its compressed bytes.
class PackageBridge : public Bridge, public ItemRubySource {
 public:
  // What the package is, for messages: "IDML package", "Word document".
  virtual std::string_view kind() const = 0;

  // The package with its ruby, as Save writes it. Throws BridgeError when it cannot be built.
  virtual std::string Package() const = 0;
  // Replaces `path` atomically with Package(); BridgeError (old file intact) on failure. The
  // package written becomes the one held, so that a later Save compresses again only the
  // parts changed since.
  virtual void Save(const std::filesystem::path& path) = 0;
  // True when ruby was set since the package was opened or last saved.
  virtual bool changed() const = 0;
  // The part (a story, an XML part of the package) item `item` lies in, numbered from 0;
  // BridgeError outside 1..count. A tool that stays open writes the package when its command
  // moves on to another part.
  virtual size_t PartOf(int32_t item) const = 0;

  // Every ruby that was handed over but could not be set, in order.
  virtual const std::vector<SkippedRuby>& skipped() const = 0;
};

// The bridge for a package's bytes, chosen by what they hold: an IDML package, an OpenDocument
// text or an EPUB publication when its first entry is "mimetype" holding IDML's media type,
// that of a text or a text template, or "application/epub+zip", a Word document when it holds
// "[Content_Types].xml" (an Open Packaging Conventions package); an OpenDocument text too for a
// flat document of that kind. Throws BridgeError, for the user, when the bytes are no zip
// archive, a damaged one, a package of no kind this tool reads, or one its bridge refuses.
std::unique_ptr<PackageBridge> OpenPackageBridge(std::string bytes);

// A kind of package OpenPackageBridge opens: its name as its bridge's kind() says it, what
// people call it, the extensions its files have (comma-separated) and its media type (for a
// front end that takes or hands out such files).
struct PackageKind {
  std::string_view kind;       // "IDML package"
  std::string_view label;      // "IDML"
  std::string_view extension;  // ".idml"; ".odt,.ott,.fodt"
  std::string_view media_type;
};

// Every kind OpenPackageBridge opens. Pitfall: a bridge the factory learns goes in here too.
const std::vector<PackageKind>& PackageKinds();

// The same for a file of at most kMaxDocumentBytes; the BridgeError names the file.
std::unique_ptr<PackageBridge> OpenPackageFile(const std::filesystem::path& path);

// A bridge's OpenFile: reads the file at `path`, refused past `max_bytes`, and hands its bytes to
// `open`; a BridgeError from either names the file.
void OpenPackageFileWith(const std::filesystem::path& path, uint64_t max_bytes,
                         const std::function<void(std::string bytes)>& open);

}  // namespace sorane
