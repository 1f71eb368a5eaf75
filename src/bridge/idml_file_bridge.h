// An IDML package file as the host application of the window, read afresh for every command
// and written back story by story.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "bridge/idml_bridge.h"

namespace sorane {

// Wraps IdmlBridge for a tool that stays open. Each command sees the file as it is on disk
// when it starts. Writing the whole package after every item would cost a book's worth of
// compression per paragraph, so ruby reaches the file story by story: the package is
// replaced atomically when a command moves on to another story, when it reaches the last
// item (read, and set), at the start of the next command, when frontAppli is asked (the
// window asks every second, so a command stopped early is written within a second), and when
// the bridge goes away. A package that cannot be read or written is a BridgeError, and the
// file stays as it was; what was not written stays pending and is tried again.
class IdmlFileBridge : public Bridge {
 public:
  // `report` gets one line for each ruby the package's structure did not let the bridge set,
  // for a write that failed where no caller can be told (frontAppli, the destructor), and for
  // why the package could not be opened each time Activate fails.
  IdmlFileBridge(std::filesystem::path path, std::function<void(const std::string&)> report);
  ~IdmlFileBridge() override;
  IdmlFileBridge(const IdmlFileBridge&) = delete;
  IdmlFileBridge& operator=(const IdmlFileBridge&) = delete;

  // Writes what is pending first; a failure is reported, not raised.
  std::string frontAppli() override;
  // Writes what is pending, then reads the file again and counts its items.
  std::string getselectclass() override;
  // The last item's text comes after what is pending has been written.
  std::string getselectcontents(int32_t item) override;
  // Sets the ruby; writes the package when the item lies in another story than the ruby
  // pending, or is the last item.
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when the file can be read as a package.
  bool Activate() override;

  // Writes the package if ruby is pending; BridgeError (kept pending) on failure.
  void Flush();
  bool pending() const { return pending_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::function<void(const std::string&)> report_;
  IdmlBridge package_;
  bool pending_ = false;
  size_t pending_story_ = 0;
  std::string last_failure_;  // the last write failure reported, so that it is said once
};

}  // namespace sorane
