// The Nemtrak executable: real windows through the Qt backend.
#include "Nemtrak/Unit1.h"
#include "ui/qt/QtBackend.h"

int main(int argc, char** argv) {
    ui::qt::InstallQtBackend(argc, argv);
    return RunNemtrak();
}
