// The comparator's program entry.
#include "comparator/comparator.h"

#include "comparator/Unit1.h"
#include "ui/Application.h"

int WinMain() {
    try {
        ui::Application->Initialize();
        ui::Application->SetTitle("comparator");
        ui::Application->CreateForm(FormMain);
        ui::Application->Run();
    } catch (const ui::Exception& e) {
        ui::Application->ShowException(e);
    }
    return 0;
}
