// For tests: a message box that nobody has to close.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "window/message_box.h"

namespace sorane::testing {

// Keeps each text instead of showing it; `on_show` runs first, while the box would be up.
class RecordingMessageBox : public MessageBox {
 public:
  void Show(const std::string& text) override {
    if (on_show) on_show();
    texts.push_back(text);
  }
  std::function<void()> on_show;
  std::vector<std::string> texts;
};

}  // namespace sorane::testing
