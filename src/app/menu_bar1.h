// MenuBar1, the tool's menu bar: the File menu with the items that open a document and the
// reading dictionary and the quit item, then the Edit menu.
#pragma once

#include <QMenuBar>

namespace sorane {

// Built whole by its constructor. "開く…", "元に戻す" and "読みの辞書を編集…" are
// Window1::OpenDocument, Window1::UndoRuby and Window1::EditReadings, which the window
// connects when it takes the menu bar (the first two where documents stand in for the host).
// The quit item is the toolkit's standard quit action and quits the application; the other
// Edit items carry shortcuts only, since the tool window has no editable text. Every item, menu and
// separator has the object name of its row
// ("FileQuit", "EditUndo", "UntitledMenu1", ...). Without a parent on macOS it is the
// application's menu bar for every window.
class MenuBar1 : public QMenuBar {
  Q_OBJECT

 public:
  explicit MenuBar1(QWidget* parent = nullptr);
};

}  // namespace sorane
