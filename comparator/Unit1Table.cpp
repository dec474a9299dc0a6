// TFormMain: the mismatch table's keys, focus, scroll bar and jump to a mismatch.
#include "comparator/Unit1.h"

using namespace ui;

void TFormMain::StringGrid3KeyDown(TObject*, Word& Key, TShiftState) {
    Screen->SetCursor(crHourGlass);
    const int row = StringGrid3.Row();
    // Paging needs more mismatches than rows, a record in row 1 to walk from, and both files open.
    if (MismatchCount <= TableRows || StringGrid3.Cells(0, 1).empty() || !A.IsOpen() || !B.IsOpen()) {
        Screen->SetCursor(crArrow);
        return;
    }
    TableCursor = HexValue(StringGrid3.Cells(0, 1));
    // The key stays for the grid, which moves the selection after this.
    switch (Key) {
        case VK_DOWN:
            // The position moves with every press, but the table pages only when the selection
            // already stands on the last row. A walk that reaches the window's end recounts the
            // index backward from MismatchCount - 1.
            ScrollBar2.SetPosition(ScrollBar2.Position() + 1);
            if (row == TableRows && PageTableForward(1).Reached)
                RecountTableScroll(RecountFrom::End, row, MismatchCount - 1, 0, false);
            break;
        case VK_NEXT: {
            const PageResult page = PageTableForward(TableRows);
            // A page near the end can move fewer than TableRows records.
            TableFill = page.Moved;
            // TableScrollPos already counts the records passed. Example: a top index of 40 with 20
            // rows puts the bar at 59, the last row's record.
            ScrollBar2.SetPosition(TableScrollPos + TableRows - 1);
            // The grid then selects the last row: its record is the one counted.
            if (page.Reached) RecountTableScroll(RecountFrom::End, TableRows, MismatchCount - 1, 0, false);
            break;
        }
        case VK_UP:
            ScrollBar2.SetPosition(ScrollBar2.Position() - 1);
            if (row == 1 && PageTableBackward(1).Reached)
                RecountTableScroll(RecountFrom::Start, row, 0, MismatchCount - 1, false);
            break;
        case VK_PRIOR: {
            const PageResult page = PageTableBackward(TableRows);
            TableFill = page.Moved;
            // The backward walk has already lowered TableScrollPos, so it is row 1's index.
            ScrollBar2.SetPosition(TableScrollPos);
            // The grid then selects row 1.
            if (page.Reached) RecountTableScroll(RecountFrom::Start, 1, 0, MismatchCount - 1, false);
            break;
        }
        default:
            break;
    }
    Screen->SetCursor(crArrow);
}

void TFormMain::StringGrid3Enter(TObject*) {
    ClearSelection(StringGrid1);
    ClearSelection(StringGrid2);
    const bool pages = MismatchCount > TableRows;
    // Here the bar counts one position per mismatch, up to MismatchCount - 1, because the selected
    // row's index is shown. Entering the bar itself gives it a maximum of MismatchCount -
    // TableRows, the top row's index. Example: 100 mismatches and 20 rows give 99 here and 80
    // there.
    ScrollBar2.SetMax(pages ? MismatchCount - 1 : 0);
    ScrollBar2.SetLargeChange(pages ? TableRows : 0);
    StringGrid3.SetSelection(TGridRect{1, 1, 1, 1});
}

// On leaving the table, the bar goes back from the selected row's index to the top row's index.
void TFormMain::StringGrid3Exit(TObject*) { ScrollBar2.SetPosition(TableScrollPos); }

void TFormMain::ScrollBar2Enter(TObject*) {
    ClearSelection(StringGrid1);
    ClearSelection(StringGrid2);
    ClearSelection(StringGrid3);
    const bool pages = MismatchCount > TableRows;
    ScrollBar2.SetMax(pages ? MismatchCount - TableRows : 0);
    ScrollBar2.SetLargeChange(pages ? TableRows : 0);
    // Both values start at the bar's position, so a later drag measures its move from here.
    TableScrollCalc = ScrollBar2.Position();
    TableScrollPos = TableScrollCalc;
}

void TFormMain::StringGrid3Click(TObject*) { CommitPendingEdits(); }

void TFormMain::StringGrid3MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    const int row = StringGrid3.Row();
    if (StringGrid3.Cells(0, row).empty() || !A.IsOpen() || !B.IsOpen()) return;
    // A window that holds a file end gives a known index, so the row's index is counted through
    // the slots from that end.
    if (WindowTouchesStart()) {
        RecountTableScroll(RecountFrom::Start, row, 0, MismatchCount - 1, false);
    } else if (WindowTouchesEnd()) {
        RecountTableScroll(RecountFrom::End, row, MismatchCount - 1, 0, false);
    } else if (row >= 1 && row <= TableRows) {
        // The window touches neither file end, so it gives no index to count from; the
        // rows are consecutive differences from the one of index TableScrollPos.
        ScrollBar2.SetPosition(TableScrollPos + row - 1);
    }
}

void TFormMain::ScrollBar2Scroll(TObject*, TScrollCode, int& ScrollPos) {
    CommitPendingEdits();
    // The move is counted in mismatches from the top row's index. At a file end the recount also
    // sets TableScrollPos, since the dragged position may not match the records found.
    const std::int32_t move = ScrollPos - TableScrollPos;
    if (MismatchCount > TableRows && A.IsOpen() && B.IsOpen()) {
        if (move > 0) {
            if (PageTableForward(move).Reached)
                RecountTableScroll(RecountFrom::End, TableRows, MismatchCount - TableRows, 0, true);
        } else if (move < 0) {
            if (PageTableBackward(-move).Reached)
                RecountTableScroll(RecountFrom::Start, 1, 0, MismatchCount - TableRows, true);
        }
    }
    Screen->SetCursor(crArrow);
}

void TFormMain::StringGrid3DblClick(TObject*) {
    CommitPendingEdits();
    if (!A.IsOpen() || !B.IsOpen()) return;
    const String& cell = StringGrid3.Cells(0, StringGrid3.Row());
    if (cell.empty()) return;
    const std::int32_t address = HexValue(cell);
    // Example: address 0x1237 gives rest 7 and top 0x1230. Both views load from the row's start
    // and select column 8, the byte's cell, since column 0 holds addresses.
    const std::int32_t rest = address % 16;
    const std::int32_t top = address - rest;
    LoadViewRows(A, top);
    LoadViewRows(B, top);
    // ScrollBar1 counts rows of 16 bytes.
    ScrollBar1.SetPosition(top / 16);
    for (TStringGrid* view : {&StringGrid1, &StringGrid2}) view->SetSelection(TGridRect{rest + 1, 1, rest + 1, 1});
}
