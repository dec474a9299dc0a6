/*
 * SetupDialogForm gives any form the fixed dialog frame, and THexEntryDialog builds on it. Its
 * constructor first frames itself from the look, then gives the form, the field and the button one
 * shared font. Only then does it place the two controls, with the field first in tab order.
 */
#include "comparator/DialogForms.h"

using namespace ui;

void SetupDialogForm(TForm& form, const char* caption, int clientWidth, int clientHeight) {
    form.SetCaption(caption);
    form.BorderStyle = TFormBorderStyle::bsDialog;
    form.BorderIcons = biSystemMenu;
    form.Position = TPosition::poMainFormCenter;
    form.SetClientWidth(clientWidth);
    form.SetClientHeight(clientHeight);
    form.SetColor(clBtnFace);
}

THexEntryDialog::THexEntryDialog(TComponent* owner, TFormMain& mainWindow, const HexEntryLook& look)
    : TForm(owner), MainWindow(mainWindow) {
    SetupDialogForm(*this, look.Caption, look.ClientWidth, look.ClientHeight);
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -14;
    SetFont(font);

    Edit1.SetFont(font);
    Edit1.SetBounds(look.EditLeft, 10, look.EditWidth, 24);
    // Typed letters come out in upper case, the only hexadecimal letters IsHexDigit accepts.
    Edit1.CharCase = TEditCharCase::ecUpperCase;
    Edit1.MaxLength = look.MaxLength;
    Edit1.TabOrder = 0;

    Button1.SetFont(font);
    Button1.SetBounds(look.ButtonLeft, 49, look.ButtonWidth, 31);
    Button1.SetCaption(look.ButtonCaption);
    Button1.TabOrder = 1;
}
