// A package file (IDML, Word) as the host application of the window, read afresh for every
// command and written back part by part.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bridge/package_bridge.h"

namespace sorane {

// Wraps the PackageBridge the file calls for (OpenPackageFile) for a tool that stays open. Each
// command sees the file as it is on disk when it starts. Writing the whole package after every
// item would cost a book's worth of compression per paragraph, so ruby reaches the file part
// by part: the package is replaced atomically when a command moves on to another part (story,
// XML part), when it reaches the last item (read, and set), at the start of the next command,
// when frontAppli is asked (the window asks every second, so a command stopped early is written
// within a second), and when the bridge goes away. A package that cannot be read or written is
// a BridgeError, and the file stays as it was; what was not written stays pending and is tried
// again.
class PackageFileBridge : public Bridge {
 public:
  // `report` gets one line for each ruby the package's structure did not let the bridge set,
  // for a write that failed where no caller can be told (frontAppli, the destructor), and for
  // why the package could not be opened each time Activate fails.
  PackageFileBridge(std::filesystem::path path, std::function<void(const std::string&)> report);
  ~PackageFileBridge() override;
  PackageFileBridge(const PackageFileBridge&) = delete;
  PackageFileBridge& operator=(const PackageFileBridge&) = delete;

  // Writes what is pending first; a failure is reported, not raised.
  std::string frontAppli() override;
  // Writes what is pending, then reads the file again and counts its items.
  int32_t getselectclass() override;
  // The last item's text comes after what is pending has been written.
  std::string getselectcontents(int32_t item) override;
  // Sets the ruby; writes the package when the item lies in another part than the ruby
  // pending, or is the last item.
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when the file can be read as a package.
  bool Activate() override;

  // Writes the package if ruby is pending; BridgeError (kept pending) on failure.
  void Flush();
  bool pending() const { return pending_; }
  const std::filesystem::path& path() const { return path_; }
  // The package as last read; null before the first read, or when it could not be read.
  const PackageBridge* package() const { return package_.get(); }

 private:
  // Reads the file again; BridgeError, the package read before kept, when it cannot be read.
  void Reopen();
  PackageBridge& Open();

  std::filesystem::path path_;
  std::function<void(const std::string&)> report_;
  std::unique_ptr<PackageBridge> package_;
  bool pending_ = false;
  size_t pending_part_ = 0;
  std::string last_failure_;  // the last write failure reported, so that it is said once
};

}  // namespace sorane
