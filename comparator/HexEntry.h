// What the go-to and search dialogs share: one upper-case field for hexadecimal digits
// above one button, on a small fixed dialog over the middle of the main window.
#pragma once

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Edit.h"

// The values in which the two dialogs differ.
struct HexEntryLook {
    const char* Caption;
    int ClientWidth, ClientHeight;
    int EditLeft, EditWidth, MaxLength;
    int ButtonLeft, ButtonWidth;
    const char* ButtonCaption;
};

// Builds the dialog: the field (first in tab order, so it has the focus when the dialog
// opens) at top 10, 24 high, and the button at top 49, 31 high.
void BuildHexEntryDialog(ui::TForm& form, ui::TEdit& field, ui::TButton& button, const HexEntryLook& look);

// "0" to "9" and "A" to "F".
inline bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
