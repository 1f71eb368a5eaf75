#include "window/document_chooser.h"

#include <QFileDialog>
#include <QString>

namespace sorane {

std::optional<std::filesystem::path> QtDocumentChooser::Choose(
    const std::filesystem::path& folder) {
  const QString filters =
      QString::fromStdString(name_filters_) + QString::fromUtf8(";;すべてのファイル (*)");
  const QString chosen = QFileDialog::getOpenFileName(
      parent_, QString::fromUtf8("開く"), QString::fromStdString(folder.string()), filters);
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.toStdString());
}

}  // namespace sorane
