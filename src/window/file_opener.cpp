#include "window/file_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace sorane {

bool DesktopFileOpener::Open(const std::filesystem::path& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

}  // namespace sorane
