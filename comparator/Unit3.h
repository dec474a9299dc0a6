// The go-to dialog: a hexadecimal address typed into one field moves both views there.
#pragma once

#include <cstdint>

#include "comparator/DialogForms.h"

// What the go-to dialogs keep between one dialog and the next.
struct GotoUnitState {
    // Size of the chosen side's file, taken when a dialog is created; the largest address
    // allowed is one less (0 for an empty file).
    std::int32_t GotoLimit = 0;
    // The field's text as last converted, with "0X" in front ("0X00" for an empty field).
    ui::String GotoText;
    // Length of the last non-empty field text that the change handler read.
    std::int32_t GotoTextLen = 0;
    // The value of GotoText as last validated.
    std::uint32_t GotoAddr = 0;
};
extern GotoUnitState GotoState;

class TFormGoto : public THexEntryDialog {
public:
    // Reads and clears the main window's go-to flags: the chosen side's size is the limit.
    TFormGoto(ui::TComponent* owner, TFormMain& mainWindow);
    const char* ClassName() const override { return "TFormGoto"; }

    void Edit1Change(ui::TObject* Sender);
    void Edit1KeyDown(ui::TObject* Sender, ui::Word& Key, ui::TShiftState Shift);
    void Button1Click(ui::TObject* Sender);
};

// The dialog created last.
extern TFormGoto* FormGoto;

// Moves both views of FormGoto's main window to the validated address and closes the
// dialog; nothing while the field is empty.
void GotoAddress();
