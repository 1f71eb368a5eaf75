// For tests: a file dialog that picks what the test says.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "window/document_chooser.h"

namespace sorane::testing {

// Answers `pick` (nothing: the user cancels) and records the folder it started in.
class PickingChooser : public DocumentChooser {
 public:
  std::optional<std::filesystem::path> Choose(const std::filesystem::path& folder) override {
    folders.push_back(folder);
    return pick;
  }
  std::optional<std::filesystem::path> pick;
  std::vector<std::filesystem::path> folders;
};

}  // namespace sorane::testing
