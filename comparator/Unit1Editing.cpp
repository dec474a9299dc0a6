// TFormMain: typing bytes into the views' cells and the pending-edit log.
#include "comparator/Unit1.h"

#include "ui/SysUtils.h"

using namespace ui;

void TFormMain::StringGrid1Click(TObject*) { ViewClick(A); }
void TFormMain::StringGrid2Click(TObject*) { ViewClick(B); }
void TFormMain::StringGrid1Exit(TObject*) { ViewExit(A); }
void TFormMain::StringGrid2Exit(TObject*) { ViewExit(B); }
void TFormMain::StringGrid1GetEditMask(TObject*, int, int, String& Value) { Value = ">AA;0"; }
void TFormMain::StringGrid2GetEditMask(TObject*, int, int, String& Value) { Value = ">AA;0"; }
void TFormMain::StringGrid1GetEditText(TObject*, int ACol, int ARow, String& Value) {
    ViewGetEditText(A, ACol, ARow, Value);
}
void TFormMain::StringGrid2GetEditText(TObject*, int ACol, int ARow, String& Value) {
    ViewGetEditText(B, ACol, ARow, Value);
}
void TFormMain::StringGrid1SetEditText(TObject*, int ACol, int ARow, const String& Value) {
    ViewSetEditText(A, ACol, ARow, Value);
}
void TFormMain::StringGrid2SetEditText(TObject*, int ACol, int ARow, const String& Value) {
    ViewSetEditText(B, ACol, ARow, Value);
}
void TFormMain::StringGrid1SelectCell(TObject*, int ACol, int ARow, bool&) { ViewSelectCell(A, ACol, ARow); }
void TFormMain::StringGrid2SelectCell(TObject*, int ACol, int ARow, bool&) { ViewSelectCell(B, ACol, ARow); }

bool TFormMain::IsFileByteCell(const FileSide& side, int col, int row) const {
    if (!side.IsOpen() || col < 1 || col > 16 || row < 1 || row > side.Rows) return false;
    const String& address = side.Grid.Cells(0, row);
    if (address.empty()) return false;
    const std::int64_t offset = std::int64_t(HexValue(address)) + (col - 1);
    return offset < side.Size && offset < side.ShownEnd;
}

bool TFormMain::CellOfAddress(const FileSide& side, std::int32_t address, int& col, int& row) const {
    const String& top = side.Grid.Cells(0, 1);
    if (top.empty() || address < 0) return false;
    const std::int64_t r = std::int64_t(address / 16) + 1 - HexValue(top) / 16;
    if (r < 1 || r > side.Rows || side.Grid.Cells(0, int(r)).empty()) return false;
    row = int(r);
    col = address % 16 + 1;
    return true;
}

void TFormMain::NoteCurrentCell(const FileSide& side) {
    const TStringGrid& grid = side.Grid;
    CellEmpty = side.IsOpen() ? !IsFileByteCell(side, grid.Col(), grid.Row())
                              : grid.Cells(grid.Col(), grid.Row()).empty();
}

// The editor opens on a cell (or takes the cell's new text while it is open).
void TFormMain::ViewGetEditText(FileSide& side, int col, int row, String& text) {
    // The program set the text of the cell under an open editor: nothing begins or ends.
    if (side.Grid.EditorMode()) return;
    // Only a byte of the file is ever edited; the flag follows the cell the editor is on,
    // wherever the program put the current cell.
    if (side.IsOpen()) CellEmpty = !IsFileByteCell(side, col, row);
    if (CellEmpty || text.empty() || !side.IsOpen()) return;
    if (side.Editing) {
        int editCol = 0, editRow = 0;
        if (CellOfAddress(side, side.EditAddr, editCol, editRow) && editCol == col && editRow == row)
            return;  // the open edit goes on
        // The current cell was moved without a cell selection (a Shift selection): the edit
        // left behind is finished, and this cell gets an edit of its own.
        FinishCellEdit(side);
        text = side.Grid.Cells(col, row);
        if (text.empty()) return;
    }
    side.Editing = true;
    side.Modified = true;
    side.EditRow = row;
    side.EditCol = col;
    side.OldCellText = text;
    side.NewCellText = text;
    side.OldHex = "0X" + text;
    side.TypedLen = static_cast<std::int32_t>(text.size());
    side.EditAddr = HexValue(side.Grid.Cells(0, row)) + HexValue(side.Grid.Cells(col, 0));
    side.OldValue = StrToInt(side.OldHex);
    side.EditLog[std::size_t(side.PendingCount)] = {side.EditAddr, side.OldValue, side.OldValue};
}

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

// The editor's text changed.
void TFormMain::ViewSetEditText(FileSide& side, int col, int row, const String& text) {
    if (CellEmpty) return;
    if (!side.IsOpen()) {
        Application->MessageBox("Для редактирования необходимо загрузить файл", "Предупреждение",
                                MB_OK | MB_ICONWARNING);
        side.Grid.SetCells(col, row, "");
        side.PendingCount = 0;
        side.Editing = false;
        return;
    }
    // Only the open edit's own cell changes the log.
    int editCol = 0, editRow = 0;
    if (!side.Editing || !CellOfAddress(side, side.EditAddr, editCol, editRow) || editCol != col ||
        editRow != row)
        return;
    EditRecord& current = side.EditLog[std::size_t(side.PendingCount)];
    side.NewCellText = text;
    side.TypedLen = static_cast<std::int32_t>(text.size());
    for (char c : text) {
        if (IsHexDigit(c)) continue;
        Application->MessageBox("Необходимо ввести шестнадцатеричный код", "Ошибка", MB_OK | MB_ICONERROR);
        side.TypedLen = 2;
        side.NewCellText = side.OldCellText;
        side.Grid.SetCells(col, row, side.OldCellText);
        current = {side.EditAddr, side.OldValue, side.OldValue};
        return;
    }
    side.OldValue = StrToInt(side.OldHex);
    side.NewValue = text.empty() ? 0 : StrToInt("0X" + text);
    current = {side.EditAddr, side.OldValue, side.NewValue};
}

void TFormMain::ViewSelectCell(FileSide& side, int col, int row) {
    // The user moved on: what is typed next goes where the current cell is.
    side.TypingUnderShift = FileSide::ShiftTyping::None;
    const bool empty = side.IsOpen() ? !IsFileByteCell(side, col, row) : side.Grid.Cells(col, row).empty();
    if (empty) {
        // The move goes ahead; an open edit stays open until a byte is selected again.
        CellEmpty = true;
        return;
    }
    CellEmpty = false;
    if (!side.Editing) return;
    FinishCellEdit(side);
    Screen->SetCursor(crArrow);
}

void TFormMain::ViewClick(FileSide& side) {
    side.TypingUnderShift = FileSide::ShiftTyping::None;
    NoteCurrentCell(side);
    // A click into one view commits the edits of the other.
    if (side.Other->Modified) CommitSide(*side.Other);
}

void TFormMain::FinishCellEdit(FileSide& side) {
    if (!side.Editing) return;
    PadEditedCell(side);
    if (side.PendingCount >= MaxPendingEdits) {
        // The log is full: the 101st record is counted and everything is committed now.
        ++side.PendingCount;
        side.Modified = false;
        const bool finishing = finishingEdit_;
        finishingEdit_ = true;
        AskSaveChanges(side);
        finishingEdit_ = finishing;
    }
    if (side.Editing) ++side.PendingCount;
    side.Editing = false;
}
