/*
 * Gives the toolkit's application object its application and organization names, both "sorane".
 */
#include "app/app.h"

namespace sorane {

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("sorane");
  setOrganizationName("sorane");
}

}  // namespace sorane
