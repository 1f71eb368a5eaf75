// For the tests of this folder: the one application object a test binary needs, on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.
#pragma once

#include "app/app.h"

namespace sorane::testing {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "sorane_app_test";
  static char* argv[] = {name, nullptr};
  static App* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new App(argc, argv);
  }();
  (void)app;
}

}  // namespace sorane::testing
