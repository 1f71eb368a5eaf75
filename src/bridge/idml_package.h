// An IDML package as a zip archive: checked when opened, its entries read with bounds, and
// written back with some entries replaced and every other one copied as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct zip;

namespace sorane {

// The media type the first entry, "mimetype", holds.
inline constexpr std::string_view kIdmlMediaType = "application/vnd.adobe.indesign-idml-package";

// Bounds on what a package may make the tool hold in memory.
struct IdmlLimits {
  uint64_t max_package_size = uint64_t{512} << 20;  // the package itself
  uint64_t max_entry_size = uint64_t{128} << 20;    // one entry read, uncompressed
  uint64_t max_read_size = uint64_t{256} << 20;     // all entries read, uncompressed
  uint64_t max_entries = 100000;
};

// Holds the package's bytes and reads entries from them; nothing touches the disk.
class IdmlPackage {
 public:
  // Opens a package from its bytes. Throws BridgeError (the message says what is wrong, for
  // the user) when the bytes are not a zip archive or not an IDML package (the first entry
  // is not "mimetype", stored, holding kIdmlMediaType), when an entry's name is absolute,
  // holds ".." or a backslash, or comes twice, or when the package is over the limits.
  explicit IdmlPackage(std::string bytes, const IdmlLimits& limits = {});
  ~IdmlPackage();
  IdmlPackage(IdmlPackage&&) noexcept;
  IdmlPackage& operator=(IdmlPackage&&) noexcept;

  const std::string& bytes() const { return *bytes_; }
  // Entry names in the archive's order.
  const std::vector<std::string>& names() const { return names_; }
  bool Has(std::string_view name) const;

  // The uncompressed bytes of an entry. Throws BridgeError when it is missing, encrypted,
  // compressed in a way this tool cannot read, damaged (its checksum or size does not match),
  // or larger than the limits allow, counting what was read before.
  std::string Read(std::string_view name);

  // The package with the named entries' contents replaced (compressed anew); every other
  // entry is copied as its compressed bytes, in the same order, "mimetype" first and stored.
  // Throws BridgeError when the archive cannot be written.
  std::string Rewrite(const std::vector<std::pair<std::string, std::string>>& replaced) const;

 private:
  std::unique_ptr<std::string> bytes_;  // libzip reads from here: the address must not move
  zip* zip_ = nullptr;
  std::vector<std::string> names_;
  IdmlLimits limits_;
  uint64_t read_so_far_ = 0;
};

}  // namespace sorane
