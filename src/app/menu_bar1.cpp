#include "app/menu_bar1.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

#include "window/help_texts.h"

namespace sorane {
namespace {

// Qt's Ctrl is the command key on macOS, so "Ctrl+Q" is Cmd+Q there.
QAction* AddItem(QMenu* menu, const char* name, const char* text, const char* shortcut) {
  QAction* action = menu->addAction(QString::fromUtf8(text));
  action->setObjectName(name);
  if (shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  // No item is moved into the macOS application menu by guessing from its text.
  action->setMenuRole(QAction::NoRole);
  return action;
}

void AddSeparator(QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(name); }

}  // namespace

MenuBar1::MenuBar1(QWidget* parent) : QMenuBar(parent) {
  setObjectName("MenuBar1");

  QMenu* file = addMenu(QString::fromUtf8("ファイル"));
  file->setObjectName("FileMenu");
  AddItem(file, "FileOpen", "開く…", "Ctrl+O");
  AddItem(file, kEditReadingsItemName, kEditReadingsItemText, nullptr);
  AddSeparator(file, "UntitledMenu2");
  QAction* quit = AddItem(file, "FileQuit", "終了", "Ctrl+Q");
  quit->setMenuRole(QAction::QuitRole);
  // The toolkit's quit: it closes the window, whose close handler saves the settings.
  connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

  QMenu* edit = addMenu(QString::fromUtf8("編集"));
  edit->setObjectName("EditMenu");
  AddItem(edit, "EditUndo", "元に戻す", "Ctrl+Z");
  AddSeparator(edit, "UntitledMenu1");
  AddItem(edit, "EditCut", "カット", "Ctrl+X");
  AddItem(edit, "EditCopy", "コピー", "Ctrl+C");
  AddItem(edit, "EditPaste", "貼り付け", "Ctrl+V");
  AddItem(edit, "EditClear", "削除", nullptr);
  AddSeparator(edit, "UntitledMenu0");
  AddItem(edit, "EditSelectAll", "すべてを選択", "Ctrl+A");
}

}  // namespace sorane
