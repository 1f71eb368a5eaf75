// Opening a file in the application the system gives it (the user's text editor for a .tsv),
// behind an interface so that tests can record the request instead.
#pragma once

#include <filesystem>

namespace sorane {

class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // Asks the system to open `path`; false when no application could be asked to. Returns
  // without waiting for the application.
  virtual bool Open(const std::filesystem::path& path) = 0;
};

// Opens files through QDesktopServices::openUrl.
class DesktopFileOpener : public FileOpener {
 public:
  bool Open(const std::filesystem::path& path) override;
};

}  // namespace sorane
