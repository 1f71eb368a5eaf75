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

bool QtMessageBox::Ask(const std::string& text) {
  QMessageBox box(parent_);
  box.setTextFormat(Qt::PlainText);
  box.setIcon(QMessageBox::Question);
  box.setText(QString::fromStdString(text));
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace sorane
