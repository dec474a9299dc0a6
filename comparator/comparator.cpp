// The comparator's program entry.
#include "comparator/comparator.h"

#include "comparator/Unit1.h"
#include "ui/Application.h"

int WinMain() {
    // Whatever escapes start-up or the loop is shown in the error box, then the program ends.
    ui::Application->Guard([] {
        ui::Application->Initialize();
        ui::Application->SetTitle("comparator");
        ui::Application->CreateForm(FormMain);
        ui::Application->Run();
    });
    return 0;
}
