// TFormMain: committing the pending edits of the views into files "A" and "B".
#include "comparator/Unit1.h"

using namespace ui;

void TFormMain::CommitPendingEdits() {
    // Only a side on which an edit was begun has anything to commit.
    for (FileSide* side : {&A, &B}) {
        if (!side->Modified) continue;
        side->Modified = false;
        if (side->Editing) ++side->PendingCount;
        AskSaveChanges(*side);
    }
}

void TFormMain::AskSaveChangesA() { AskSaveChanges(A); }
void TFormMain::AskSaveChangesB() { AskSaveChanges(B); }
void TFormMain::AskSaveChanges(FileSide&) {}

void TFormMain::SBsaveAClick(TObject*) {}
void TFormMain::SBsaveBClick(TObject*) {}

void TFormMain::PadEditedCell(FileSide&) {}
void TFormMain::FoldPendingEdits(FileSide&) {}
void TFormMain::RestoreEditedCells(FileSide&) {}
void TFormMain::WritePendingEdits(FileSide&) {}
void TFormMain::RebuildTable() {}
