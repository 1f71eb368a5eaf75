// The modal message box of the tool, behind an interface so that tests can answer it.
#pragma once

#include <string>

class QWidget;

namespace sorane {

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Shows `text` (UTF-8) and returns once the user has closed the box.
  virtual void Show(const std::string& text) = 0;
  // Asks `text` as a yes-or-no question; true only for yes. No is the default answer.
  virtual bool Ask(const std::string& text) = 0;
};

// A modal QMessageBox over `parent` with one text, and an OK button or the buttons yes and no.
class QtMessageBox : public MessageBox {
 public:
  explicit QtMessageBox(QWidget* parent = nullptr) : parent_(parent) {}
  void set_parent(QWidget* parent) { parent_ = parent; }
  void Show(const std::string& text) override;
  bool Ask(const std::string& text) override;

 private:
  QWidget* parent_;
};

}  // namespace sorane
