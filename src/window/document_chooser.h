// The dialog in which the user picks a document to open, behind an interface so that tests
// can pick one instead.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace sorane {

class DocumentChooser {
 public:
  virtual ~DocumentChooser() = default;
  // Lets the user pick a file, starting in `folder` (empty: the current folder); nothing when
  // the user cancels.
  virtual std::optional<std::filesystem::path> Choose(const std::filesystem::path& folder) = 0;
};

// The toolkit's file dialog over `parent`, offering the files `name_filters` names first
// ("文書 (*.txt *.idml)", Qt's filter syntax; more filters separated by ";;"), then every file:
// the bridge is chosen by what a file holds, not by its name.
class QtDocumentChooser : public DocumentChooser {
 public:
  explicit QtDocumentChooser(std::string name_filters, QWidget* parent = nullptr)
      : name_filters_(std::move(name_filters)), parent_(parent) {}
  void set_parent(QWidget* parent) { parent_ = parent; }
  std::optional<std::filesystem::path> Choose(const std::filesystem::path& folder) override;

 private:
  std::string name_filters_;
  QWidget* parent_;
};

}  // namespace sorane
