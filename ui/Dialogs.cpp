/*
 * Runs a file dialog through the backend, which lets OnCanClose veto each confirmed path; Execute
 * stores the choice and always raises OnClose.
 */
#include "ui/Dialogs.h"

namespace ui {

bool TFileDialog::Execute() {
    const auto chosen = CurrentBackend().RunFileDialog(*this, IsSave());
    if (chosen) FileName = *chosen;
    if (auto h = OnClose) h(this);
    return chosen.has_value();
}

bool TFileDialog::DoCanClose(const String& path) {
    FileName = path;
    bool canClose = true;
    if (auto h = OnCanClose) h(this, canClose);
    return canClose;
}

}  // namespace ui
