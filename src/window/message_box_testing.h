// For tests: a message box that nobody has to close.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "window/message_box.h"

namespace sorane::testing {

// Keeps each text instead of showing it, and answers every question with `answer`;
// `on_show` runs first, while the box would be up.
class RecordingMessageBox : public MessageBox {
 public:
  void Show(const std::string& text) override {
    if (on_show) on_show();
    texts.push_back(text);
  }
  bool Ask(const std::string& text) override {
    if (on_show) on_show();
    questions.push_back(text);
    return answer;
  }
  std::function<void()> on_show;
  std::vector<std::string> texts;
  std::vector<std::string> questions;
  bool answer = false;
};

}  // namespace sorane::testing
