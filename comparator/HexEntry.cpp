/*
 * BuildHexEntryDialog gives a form, field and button, all supplied by the caller, the shared look
 * of the go-to and search dialogs in one call. It frames and sizes the form from the look, sets
 * one font on all three, then places the field above the button, first in tab order.
 */
#include "comparator/HexEntry.h"

using namespace ui;

void BuildHexEntryDialog(TForm& form, TEdit& field, TButton& button, const HexEntryLook& look) {
    form.SetCaption(look.Caption);
    form.BorderStyle = TFormBorderStyle::bsDialog;
    form.BorderIcons = biSystemMenu;
    form.Position = TPosition::poMainFormCenter;
    form.SetClientWidth(look.ClientWidth);
    form.SetClientHeight(look.ClientHeight);
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -14;
    form.SetFont(font);
    form.SetColor(clBtnFace);

    field.SetFont(font);
    field.SetBounds(look.EditLeft, 10, look.EditWidth, 24);
    field.CharCase = TEditCharCase::ecUpperCase;
    field.MaxLength = look.MaxLength;
    field.TabOrder = 0;

    button.SetFont(font);
    button.SetBounds(look.ButtonLeft, 49, look.ButtonWidth, 31);
    button.SetCaption(look.ButtonCaption);
    button.TabOrder = 1;
}
