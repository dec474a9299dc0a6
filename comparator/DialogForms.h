// What the comparator's small windows share: a fixed dialog over the middle of the main
// window, and for the go-to and search dialogs one upper-case field for hexadecimal digits
// above one button.
#pragma once

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Edit.h"

class TFormMain;

// Caption, dialog border with only the close box, centred over the main window, the
// client size, and the button-face colour.
void SetupDialogForm(ui::TForm& form, const char* caption, int clientWidth, int clientHeight);

// The values in which the go-to and search dialogs differ.
struct HexEntryLook {
    const char* Caption;
    int ClientWidth, ClientHeight;
    int EditLeft, EditWidth, MaxLength;
    int ButtonLeft, ButtonWidth;
    const char* ButtonCaption;
};

// The field (first in tab order, so it has the focus when the dialog opens) at top 10,
// 24 high, and the button at top 49, 31 high, in a 14-pixel font; the main window that the
// dialog serves.
class THexEntryDialog : public ui::TForm {
public:
    THexEntryDialog(ui::TComponent* owner, TFormMain& mainWindow, const HexEntryLook& look);

    ui::TEdit Edit1{this};
    ui::TButton Button1{this};
    TFormMain& MainWindow;
};

// "0" to "9" and "A" to "F".
inline bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
