// The label of the help line, ST1, whose bottom strip the remaining-uses line covers.
#pragma once

#include <QLabel>

namespace sorane {

// A plain-text label that draws only the lines that fit whole in its top `shown_height`
// pixels: no line shows half of itself around what lies over the rest, and the last line
// shown keeps its descenders. Lines wrap between words, and anywhere within a word longer than
// the line (a file name).
class HelpLineLabel : public QLabel {
 public:
  using QLabel::QLabel;

  void set_shown_height(int height) { shown_height_ = height; }
  // True when the text takes more lines than are shown.
  bool Cut() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int shown_height_ = 0;
};

}  // namespace sorane
