#include "window/message_box.h"

#include <QMessageBox>
#include <QString>

namespace sorane {

void QtMessageBox::Show(const std::string& text) {
  QMessageBox box(parent_);
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(text));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

}  // namespace sorane
