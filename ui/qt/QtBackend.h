// Entry to the Qt 6 backend. This header includes no Qt header: programs call it from
// their executable's main().
#pragma once

namespace ui::qt {

// Creates the Qt application and installs the backend that shows real windows. Only
// argv[0] is passed on: no argument reaches Qt.
void InstallQtBackend(int& argc, char** argv);

}  // namespace ui::qt
