// TFormMain: the two hexadecimal views move together by keys and by ScrollBar1, select
// whole rows with Shift, and draw differing bytes inverted while they show the same
// addresses.
#include <algorithm>

#include "comparator/Unit1.h"

using namespace ui;

void TFormMain::StringGrid1KeyDown(TObject*, Word& Key, TShiftState) { ViewKeyDown(A, Key); }
void TFormMain::StringGrid2KeyDown(TObject*, Word& Key, TShiftState) { ViewKeyDown(B, Key); }
void TFormMain::StringGrid1KeyUp(TObject*, Word& Key, TShiftState Shift) { ViewKeyUp(A, Key, Shift); }
void TFormMain::StringGrid2KeyUp(TObject*, Word& Key, TShiftState Shift) { ViewKeyUp(B, Key, Shift); }
void TFormMain::StringGrid1KeyPress(TObject*, char& Key) { ViewKeyPress(A, Key); }
void TFormMain::StringGrid2KeyPress(TObject*, char& Key) { ViewKeyPress(B, Key); }
void TFormMain::StringGrid1Enter(TObject*) { ViewEnter(A); }
void TFormMain::StringGrid2Enter(TObject*) { ViewEnter(B); }

void TFormMain::StringGrid1DrawCell(TObject*, int ACol, int ARow, TRect, TGridDrawState) {
    ViewDrawCell(A, ACol, ARow);
}
void TFormMain::StringGrid2DrawCell(TObject*, int ACol, int ARow, TRect, TGridDrawState) {
    ViewDrawCell(B, ACol, ARow);
}

namespace {

// The keys by which the view itself moves its current cell (Left, Right, Home and End move
// the caret instead while the editor is open).
bool IsMoveKey(Word key) {
    switch (key) {
        case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_RIGHT:
        case VK_HOME: case VK_END: case VK_TAB:
            return true;
        default:
            return false;
    }
}

// A character the view types into a cell (the editor opens for it).
bool TypesIntoCell(char c) { return c == '\b' || (static_cast<unsigned char>(c) >= 32 && c != 127); }

}  // namespace

// The address of `row` for a selection end: the row's own address, or, for a row past
// the end of the file, that of the last row above it that has one. False when there is
// none (the whole view lies past the end, or the row is off the data rows).
bool TFormMain::SelectionAddress(FileSide& side, int row, std::int32_t& address) const {
    const TStringGrid& grid = side.Grid;
    if (!grid.Cells(0, row).empty()) {
        address = HexValue(grid.Cells(0, row));
        return true;
    }
    for (int r = 1; r <= side.Rows; ++r) {
        if (grid.Cells(0, r).empty()) {
            if (r == 1) return false;
            address = HexValue(grid.Cells(0, r - 1));
            return true;
        }
    }
    return false;
}

void TFormMain::ViewKeyDown(FileSide& side, Word key) {
    TStringGrid& grid = side.Grid;
    // The views may have been loaded anew under the current cell since it was selected.
    if (CellEmpty && IsFileByteCell(side, grid.Col(), grid.Row())) CellEmpty = false;
    // A move ends the typing under Shift; a highlight held back goes up before it.
    using Typing = FileSide::ShiftTyping;
    const bool heldBack = side.TypingUnderShift == Typing::Held || side.TypingUnderShift == Typing::Typed;
    if (IsMoveKey(key)) side.TypingUnderShift = Typing::None;
    if (CellEmpty || !side.IsOpen()) return;

    if (key == VK_RETURN && side.Editing) FinishCellEdit(side);

    if (key == VK_SHIFT) {
        if (!side.Selecting) {
            side.Selecting = true;
            side.SelectionMade = true;
            side.EditRow = grid.Row();
            side.SelAnchorRow = grid.Row();
            side.EditCol = grid.Col();
            SelectionAddress(side, grid.Row(), side.SelStart);
        }
        if (EditorOnOpenEdit(side)) {
            // A capital typed now goes on in this editor: the current cell stays in it.
            if (side.TypingUnderShift != Typing::Typed) side.TypingUnderShift = Typing::Held;
        } else {
            // (The key repeats while it is held: the cell it came from is kept.)
            const bool moved = side.TypingUnderShift == Typing::Moved && grid.Col() == 16 &&
                               grid.Row() == side.ShiftFromRow;
            if (!moved) {
                side.ShiftFromCol = grid.Col();
                side.ShiftFromRow = grid.Row();
            }
            side.TypingUnderShift = Typing::Moved;
            ShowRowSelection(side);
        }
    } else if (heldBack && IsMoveKey(key)) {
        ShowRowSelection(side);
    }

    if (grid.Cells(0, 1).empty() || side.Editing) return;

    const std::int64_t t = HexValue(grid.Cells(0, 1));
    const int n = A.Rows;
    const std::int64_t size = side.Size;
    const int r = grid.Row();
    std::int64_t next = t;
    switch (key) {
        case VK_NEXT:
            if (t + 16 * n <= size) {
                next = t + 16 * n;
                if (side.Selecting) grid.SetSelection(TGridRect{1, 1, 16, n});
            }
            break;
        case VK_DOWN:
            if (r == n && t + 16 * n <= size) {
                next = t + 16;
                if (side.Selecting) {
                    side.SelAnchorRow = std::max(side.SelAnchorRow - 1, 1);
                    grid.SetSelection(TGridRect{1, side.SelAnchorRow, 16, n});
                }
            }
            break;
        case VK_PRIOR:
            if (t > 0) {
                next = std::max<std::int64_t>(t - 16 * n, 0);
                if (side.Selecting && t - 16 * n >= 0) grid.SetSelection(TGridRect{1, n, 16, 1});
            }
            break;
        case VK_UP:
            if (r == 1 && t > 0) {
                next = std::max<std::int64_t>(t - 16, 0);
                if (side.Selecting && t - 16 >= 0) {
                    side.SelAnchorRow = std::min(side.SelAnchorRow + 1, n);
                    grid.SetSelection(TGridRect{1, side.SelAnchorRow, 16, 1});
                }
            }
            break;
        default:
            break;
    }

    if (next == t) {
        ScrollBar1.SetPosition(static_cast<int>(t / 16));
        return;
    }
    if (side.Modified) {
        // Commit this side's edits before its cells are replaced.
        side.Modified = false;
        AskSaveChanges(side);
    }
    const auto top = static_cast<std::int32_t>(next);
    LoadViewRows(side, top);
    if (side.Other->IsOpen()) LoadViewRows(*side.Other, top);
    // The current cell may now stand past the end (PgDn into a short last page), where the
    // grid's own move raises no cell selection.
    NoteCurrentCell(side);
    ScrollBar1.SetPosition(top / 16);
}

void TFormMain::ViewKeyUp(FileSide& side, Word key, TShiftState shift) {
    TStringGrid& grid = side.Grid;
    if (CellEmpty && IsFileByteCell(side, grid.Col(), grid.Row())) CellEmpty = false;
    if (key == VK_SHIFT) {
        // Shift held over the open editor and nothing typed: a Shift press alone, which
        // highlights its row.
        const bool held = side.TypingUnderShift == FileSide::ShiftTyping::Held;
        side.TypingUnderShift = FileSide::ShiftTyping::None;
        if (held && !CellEmpty && side.IsOpen()) ShowRowSelection(side);
    }
    if (CellEmpty) {
        // A character typed into an empty cell does not stay, nor does an editor there that
        // would take the bytes loaded into the cell later.
        grid.SetCells(grid.Col(), grid.Row(), "");
        grid.SetEditorMode(false);
        return;
    }
    if (!side.IsOpen()) return;
    if (grid.Cells(0, grid.Row()).empty()) {
        SelectionAddress(side, grid.Row(), side.SelEnd);
        return;
    }
    if (shift & ssShift) return;
    side.Selecting = false;
    side.EditRow = grid.Row();
    side.EditCol = grid.Col();
    side.SelEnd = HexValue(grid.Cells(0, grid.Row()));
}

// A character typed while Shift is held goes into the cell the user was on, not into the
// one the Shift key-down put the current cell on; the grid opens its editor after this.
void TFormMain::ViewKeyPress(FileSide& side, char key) {
    if (!TypesIntoCell(key)) return;
    TStringGrid& grid = side.Grid;
    using Typing = FileSide::ShiftTyping;
    switch (side.TypingUnderShift) {
        case Typing::Moved:
            if (grid.Col() == 16 && grid.Row() == side.ShiftFromRow && !grid.EditorMode()) {
                grid.SetSelection(TGridRect{side.ShiftFromCol, side.ShiftFromRow, side.ShiftFromCol, side.ShiftFromRow});
                side.TypingUnderShift = Typing::Typed;
            } else {
                side.TypingUnderShift = Typing::None;  // the program moved the current cell since
            }
            break;
        case Typing::Held:
            side.TypingUnderShift = Typing::Typed;
            break;
        default:
            break;
    }
}

void TFormMain::ShowRowSelection(FileSide& side) {
    TStringGrid& grid = side.Grid;
    grid.SetSelection(TGridRect{1, side.SelAnchorRow, 16, grid.Row()});
}

bool TFormMain::EditorOnOpenEdit(const FileSide& side) const {
    const TStringGrid& grid = side.Grid;
    int col = 0, row = 0;
    return side.Editing && grid.EditorMode() && CellOfAddress(side, side.EditAddr, col, row) &&
           col == grid.Col() && row == grid.Row();
}

void TFormMain::ScrollBar1Scroll(TObject*, TScrollCode, int&) {
    CommitPendingEdits();
    MaxFileSize = A.Size < B.Size ? B.Size : A.Size;
    ScrollBar1.SetSmallChange(1);
    ScrollBar1.SetLargeChange(A.Size < B.Size ? B.Rows : A.Rows);
    ScrollRows1 = MaxFileSize / 16 + 1;
    const int visible = StringGrid1.VisibleRowCount();
    ScrollBar1.SetMax(visible < MaxFileSize / 16 ? ScrollRows1 - visible : 0);
    A.TopRow = ScrollBar1.Position();
    if (A.IsOpen()) LoadViewRows(A, A.TopRow * 16);
    if (B.IsOpen()) {
        B.TopRow = A.TopRow;
        LoadViewRows(B, B.TopRow * 16);
    }
}

void TFormMain::ClearSelection(TStringGrid& grid) {
    // A row below every grid of the window: nothing shows selected.
    grid.SetSelection(TGridRect{0, TableRows + 1, 0, TableRows + 1});
}

void TFormMain::ViewEnter(FileSide& side) {
    side.TypingUnderShift = FileSide::ShiftTyping::None;
    ClearSelection(side.Other->Grid);
    ClearSelection(StringGrid3);
    // The flag told of the other view's cell until now.
    NoteCurrentCell(side);
}

// The keys that follow go elsewhere, the release of Shift too.
void TFormMain::ViewExit(FileSide& side) {
    side.TypingUnderShift = FileSide::ShiftTyping::None;
    ClearSelection(side.Grid);
}

void TFormMain::ScrollBar1Enter(TObject*) {
    ClearSelection(StringGrid1);
    ClearSelection(StringGrid2);
    ClearSelection(StringGrid3);
}

void TFormMain::ViewDrawCell(FileSide& side, int col, int row) {
    TStringGrid& grid = side.Grid;
    // Cells come in order within one painting; one that does not follow the last begins
    // a new painting of the view.
    const int index = row * grid.ColCount() + col;
    if (index <= side.LastDrawnCell) side.OtherRepainted = false;
    side.LastDrawnCell = index;

    if (StringGrid1.Cells(0, 1) != StringGrid2.Cells(0, 1)) return;  // not aligned
    if (TCanvas* canvas = grid.Canvas) {
        canvas->CopyMode = TCanvas::cmDstInvert;
        const String& mine = grid.Cells(col, row);
        const String& theirs = side.Other->Grid.Cells(col, row);
        if (!mine.empty() && !theirs.empty() && mine != theirs) {
            const TRect rect = grid.CellRect(col, row);
            canvas->CopyRect(rect, *canvas, rect);
        }
    }
    // Typed bytes change what differs: keep the other view's highlighting current. One
    // repaint per painting, and none from inside such a repaint.
    if (side.PendingCount != 0 && !side.OtherRepainted && !repaintingOther_) {
        side.OtherRepainted = true;
        repaintingOther_ = true;
        side.Other->Grid.Refresh();
        repaintingOther_ = false;
    }
}
