// An EPUB publication as a zip package (OCF): its "mimetype" entry, the package document that
// META-INF/container.xml names, and the XHTML content documents of its spine.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/zip_package.h"

namespace sorane {

// The media type the first entry, "mimetype", holds.
inline constexpr std::string_view kEpubMediaType = "application/epub+zip";

// One XHTML content document of the spine.
struct EpubContentDocument {
  std::string name;  // the entry, as stored
  size_t entry = 0;  // its index in the package
};

// What the package document says the publication reads as.
struct EpubSpine {
  std::string package_document;  // the entry of the package document
  // The spine's XHTML content documents in its order, each once, those marked linear="no"
  // included (they are read too, out of the reading order). The navigation document is not
  // among them, nor what is no XHTML (an SVG content document, an image).
  std::vector<EpubContentDocument> documents;
};

// The entry name a URL found in entry `base` refers to: relative to `base`'s folder (or to the
// container's root for a path beginning with "/"), "." and ".." resolved, percent-decoded, its
// query and fragment left out. Nothing when it leaves the container, is a remote resource (it
// has a scheme, or begins with "//"), names a folder, or decodes to no UTF-8 or to a NUL.
std::optional<std::string> ResolveEpubHref(std::string_view base, std::string_view href);

class EpubPackage : public ZipPackage {
 public:
  // Opens a publication from its bytes. Throws BridgeError (for the user) for what ZipPackage
  // refuses, and when the first entry is not "mimetype", stored, holding kEpubMediaType.
  explicit EpubPackage(std::string bytes, const ZipLimits& limits = {});
  // The same for a zip package already open.
  explicit EpubPackage(ZipPackage zip);

  // Reads META-INF/container.xml (its first rootfile of the package document's media type)
  // and the package document's manifest and spine. Throws BridgeError, naming what is wrong,
  // when either is missing or is not well-formed, when the spine names an item the manifest
  // does not list, or a content document that lies outside the container, that the package
  // does not hold, or that META-INF/encryption.xml lists as encrypted.
  EpubSpine ReadSpine();
};

}  // namespace sorane
