// TFormMain: go to an address, find a byte sequence, help and About.
#include "comparator/Unit1.h"
#include "comparator/Unit2.h"
#include "comparator/Unit3.h"
#include "comparator/Unit4.h"
#include "comparator/Unit5.h"

using namespace ui;

void TFormMain::ChooseDialogSide(FileSide& side, std::int32_t FileSide::*flag) {
    CommitPendingEdits();
    ScrollBar2.SetFocus();
    side.*flag = 1;
    side.Other->*flag = 0;
}

void TFormMain::GotoFrom(FileSide& side) {
    ChooseDialogSide(side, &FileSide::GotoFor);
    Application->CreateForm(FormGoto, *this);
    FormGoto->ShowModal();
}

void TFormMain::FindIn(FileSide& side) {
    ChooseDialogSide(side, &FileSide::SearchIn);
    Application->CreateForm(FormSearch, *this);
    FormSearch->ShowModal();
}

void TFormMain::SBgotoAClick(TObject*) { GotoFrom(A); }
void TFormMain::SBgotoBClick(TObject*) { GotoFrom(B); }
void TFormMain::SBfindAClick(TObject*) { FindIn(A); }
void TFormMain::SBfindBClick(TObject*) { FindIn(B); }

// Neither window commits: pending edits stay pending while it is shown.
void TFormMain::MenuHelpClick(TObject*) {
    Application->CreateForm(FormHelp);
    FormHelp->ShowModal();
}

void TFormMain::MenuAbout2Click(TObject*) {
    Application->CreateForm(AboutBox);
    AboutBox->ShowModal();
}

bool TFormMain::LoadOpenViews(std::int32_t top) {
    bool loaded = false;
    for (FileSide* side : {&A, &B}) {
        if (!side->IsOpen()) continue;
        LoadViewRows(*side, top);
        loaded = true;
    }
    return loaded;
}

void TFormMain::SelectTopRowCell(int col) {
    StringGrid1.SetSelection(TGridRect{col, 1, col, 1});
    StringGrid2.SetSelection(TGridRect{col, 1, col, 1});
    // The cell editor reads CellEmpty as the state of the view cell moved to last. After
    // the dialog the focus stands on the table's scroll bar, and the keyboard reaches view
    // A first from there; a click into a view sets it anew.
    NoteCurrentCell(A);
}
