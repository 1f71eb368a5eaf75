#include "window/help_line_label.h"

#include <QPainter>
#include <QTextLayout>
#include <vector>

namespace sorane {
namespace {

// Lays `text` out in lines of `width` pixels, as many as fit whole in `height`; `cut` says
// whether more were left.
void LayOut(QTextLayout& layout, qreal width, qreal height, bool& cut) {
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  cut = false;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (y + line.height() > height) {
      cut = true;
      line.setPosition(QPointF(0, -1e9));  // laid out, never drawn
      break;
    }
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
}

QString LaidOutText(const QString& text) {
  QString laid = text;
  return laid.replace('\n', QChar::LineSeparator);
}

}  // namespace

bool HelpLineLabel::Cut() const {
  QTextLayout layout(LaidOutText(text()), font());
  bool cut = false;
  LayOut(layout, contentsRect().width(), shown_height_ ? shown_height_ : height(), cut);
  return cut;
}

void HelpLineLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  QTextLayout layout(LaidOutText(text()), font());
  bool cut = false;
  const QRect area = contentsRect();
  LayOut(layout, area.width(), shown_height_ ? shown_height_ : area.height(), cut);
  for (int k = 0; k < layout.lineCount(); ++k) {
    const QTextLine line = layout.lineAt(k);
    if (line.y() >= 0) line.draw(&painter, area.topLeft());
  }
}

}  // namespace sorane
