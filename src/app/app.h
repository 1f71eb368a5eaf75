// App, the tool's application object.
#pragma once

#include <QApplication>

namespace sorane {

// The toolkit's application with the tool's name; no handlers and no state of its own.
// Pitfall: `argc` must outlive the object, as for every QApplication.
class App : public QApplication {
  Q_OBJECT

 public:
  App(int& argc, char** argv);
};

}  // namespace sorane
