#include "bridge/package_bridge.h"

#include <algorithm>
#include <utility>

#include "bridge/docx_bridge.h"
#include "bridge/epub_bridge.h"
#include "bridge/idml_bridge.h"
#include "bridge/odt_bridge.h"
#include "bridge/zip_package.h"
#include "store/atomic_file.h"

namespace sorane {

bool LooksLikePackage(std::string_view bytes) {
  return bytes.substr(0, 4) == "PK\x03\x04" || bytes.substr(0, 4) == "PK\x05\x06" ||
         FlatOpenDocumentMediaType(bytes).has_value();
}

std::string DescribeSkippedRuby(const SkippedRuby& skip) {
  return "item " + std::to_string(skip.item) + ", characters " + std::to_string(skip.begin + 1) +
         "-" + std::to_string(skip.end) + " (" + skip.base + "): ruby not set: the base " +
         skip.reason;
}

std::unique_ptr<PackageBridge> OpenPackageBridge(std::string bytes) {
  if (const std::optional<std::string> flat = FlatOpenDocumentMediaType(bytes)) {
    if (!IsOdtMediaType(*flat)) {
      throw BridgeError("not a document this tool reads: its office:mimetype says \"" +
                        flat->substr(0, 80) + "\"");
    }
    auto bridge = std::make_unique<OdtBridge>();
    bridge->Open(std::move(bytes));
    return bridge;
  }
  ZipPackage zip(std::move(bytes));
  // Formats that name themselves in a first entry "mimetype" say what they are there; whether
  // that entry is as the format wants it (stored, first in the bytes) is the bridge's to check.
  std::string media_type;
  if (zip.names().front() == "mimetype") media_type = zip.Read(0);
  if (media_type == kIdmlMediaType) {
    auto bridge = std::make_unique<IdmlBridge>();
    bridge->Open(std::move(zip).TakeBytes());
    return bridge;
  }
  if (IsOdtMediaType(media_type)) {
    auto bridge = std::make_unique<OdtBridge>();
    bridge->Open(std::move(zip).TakeBytes());
    return bridge;
  }
  if (media_type == kEpubMediaType) {
    auto bridge = std::make_unique<EpubBridge>();
    bridge->Open(std::move(zip));
    return bridge;
  }
  if (media_type.empty() && zip.Has("[Content_Types].xml")) {
    auto bridge = std::make_unique<DocxBridge>();
    bridge->Open(std::move(zip));
    return bridge;
  }
  if (!media_type.empty()) {
    std::string shown;
    for (const char c : media_type.substr(0, 80)) shown += c < 0x20 || c == 0x7F ? '?' : c;
    throw BridgeError("not a document package this tool reads: its \"mimetype\" says \"" + shown +
                      "\"");
  }
  throw BridgeError(
      "not a document package this tool reads: a zip archive that begins with no \"mimetype\" "
      "entry and holds no \"[Content_Types].xml\"");
}

const std::vector<PackageKind>& PackageKinds() {
  static const std::vector<PackageKind> kinds = {
      {"IDML package", "IDML", ".idml", "application/vnd.adobe.indesign-idml-package"},
      {"Word document", "Word", ".docx",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"OpenDocument text", "OpenDocument", ".odt,.ott,.fodt",
       "application/vnd.oasis.opendocument.text"},
      {"EPUB publication", "EPUB", ".epub", "application/epub+zip"},
  };
  return kinds;
}

std::unique_ptr<PackageBridge> OpenPackageFile(const std::filesystem::path& path) {
  std::unique_ptr<PackageBridge> bridge;
  OpenPackageFileWith(path, kMaxDocumentBytes,
                      [&](std::string bytes) { bridge = OpenPackageBridge(std::move(bytes)); });
  return bridge;
}

void OpenPackageFileWith(const std::filesystem::path& path, uint64_t max_bytes,
                         const std::function<void(std::string bytes)>& open) {
  Result<std::string> bytes =
      ReadWholeFile(path, static_cast<size_t>(std::min<uint64_t>(max_bytes, SIZE_MAX)));
  if (!bytes) throw BridgeError(bytes.description());
  try {
    open(*std::move(bytes));
  } catch (const BridgeError& failure) {
    throw BridgeError(path.string() + ": " + failure.what());
  }
}

}  // namespace sorane
