// For tests: a file opener that records what it is asked to open.
#pragma once

#include <filesystem>
#include <vector>

#include "window/file_opener.h"

namespace sorane::testing {

// Keeps each path instead of opening it; answers `result`.
class RecordingFileOpener : public FileOpener {
 public:
  bool Open(const std::filesystem::path& path) override {
    opened.push_back(path);
    return result;
  }
  bool result = true;
  std::vector<std::filesystem::path> opened;
};

}  // namespace sorane::testing
