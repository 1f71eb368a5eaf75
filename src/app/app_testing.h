// For the tests of this folder: the one application object a test binary needs, the tool's
// App, on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#pragma once

#include "app/app.h"
#include "window/application_testing.h"

namespace sorane::testing {

inline void EnsureApp() { EnsureApplication<App>(); }

}  // namespace sorane::testing
