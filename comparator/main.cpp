// The comparator executable: real windows through the Qt backend.
#include "comparator/comparator.h"
#include "ui/qt/QtBackend.h"

int main(int argc, char** argv) {
    ui::qt::InstallQtBackend(argc, argv);
    return WinMain();
}
