// For tests: the one application object a test binary needs.
#pragma once

#include <QApplication>

namespace sorane::testing {

// Makes the binary's `Application` (QApplication, or a class derived from it) the first time,
// on the offscreen platform unless QT_QPA_PLATFORM says otherwise; later calls do nothing. It
// lives until the process ends.
template <class Application = QApplication>
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "sorane_test";
  static char* argv[] = {name, nullptr};
  static Application* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new Application(argc, argv);
  }();
  (void)app;
}

}  // namespace sorane::testing
