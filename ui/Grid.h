// The string grid with its in-place mask editor.
#pragma once

#include <vector>

#include "ui/Controls.h"

namespace ui {

// Grid options.
using TGridOptions = unsigned;
constexpr TGridOptions goFixedVertLine = 1, goFixedHorzLine = 2, goVertLine = 4, goHorzLine = 8,
                       goRangeSelect = 16, goDrawFocusSelected = 32, goEditing = 64, goTabs = 128,
                       goAlwaysShowEditor = 256, goRowSelect = 512;

// Event order (both backends deliver input through the User* entry points):
//  * Keys: OnKeyDown runs first (also while the in-place editor is open). If it leaves the
//    key non-zero the grid handles it: Up/Down one row, PgUp/PgDn one page
//    (VisibleRowCount - 1 rows), Left/Right one column, Home/End first/last column, Tab
//    (goTabs) the next cell (Shift+Tab the previous), always kept within the non-fixed
//    rows and columns. With Shift (and goRangeSelect) the selection grows from its anchor
//    to the new current cell; otherwise the anchor moves with the current cell. While the
//    editor is open, Left/Right/Home/End move its caret instead. Enter opens the editor
//    (goEditing) when it is closed and closes it when it is open; F2 opens it; Escape
//    closes it and puts back the text it had when it opened (reported by OnSetEditText).
//  * Every move of the current cell by the grid raises OnSelectCell for the target before
//    the move (CanSelect false keeps it), closes an open editor, moves, repaints, and then
//    raises OnClick.
//  * The editor opens on the current cell when a character is typed into it, Enter or F2
//    is pressed, or the current cell is clicked again: OnGetEditMask, then OnGetEditText
//    with the cell's text. A typed character then replaces the editor's text.
//  * Every change of the editor's text is stored in the cell and then reported by
//    OnSetEditText with the whole new text. The mask (">AA;0" style: '>' upper case,
//    'A'/'a' letter or digit, 'L'/'l' letter, '0'/'9' digit, 'C'/'c' any character; after
//    ';' the literal-saving flag) limits the text's length to its character slots and
//    refuses characters that fit no slot. A slot left empty in front of a filled one
//    reads as a blank; empty slots at the end are not part of the text.
//  * When the program sets the text of the cell the editor is open on, the editor takes
//    the new text: OnGetEditText runs again, no OnSetEditText.
//  * OnKeyPress and OnKeyUp run for keys in the grid and in its editor.
//  * A mouse press on a non-fixed cell: an open editor closes; a different cell becomes
//    current as for a key move (OnSelectCell, then OnClick); the current cell opens the
//    editor (goEditing) and raises OnClick. A press on a fixed cell changes nothing and
//    raises no click. OnMouseUp follows the release; OnDblClick a double click.
//  * Painting: each cell is drawn (background, text, selection colours), then
//    OnDrawCell runs for it with Canvas set to the painting surface.
//  * SetSelection sets anchor and current cell and raises neither OnSelectCell nor
//    OnClick. Refresh repaints at once, before it returns.
class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TWinControl* parent);
    const char* ClassName() const override { return "TStringGrid"; }

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int n);
    void SetRowCount(int n);  // cells of new rows are empty; removed rows' texts are lost
    int FixedCols = 1, FixedRows = 1;
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int w);  // also sets every column's width
    int DefaultRowHeight = 24;
    int GridLineWidth = 1;
    int ColWidths(int col) const { return colWidths_.at(col); }
    void SetColWidths(int col, int width);
    TGridOptions Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                           goRangeSelect;
    bool ScrollBars = false;
    TColor FixedColor = clBtnFace;

    // Cells by column and row. Reading outside the grid gives "". Setting a cell repaints it.
    const String& Cells(int col, int row) const;
    void SetCells(int col, int row, const String& text);

    // Current cell and selection. Col/Row may lie outside the grid (a selection parked off
    // the data rows); key navigation brings it back.
    int Col() const { return current_.X; }
    int Row() const { return current_.Y; }
    // Moves the current cell as the user would (OnSelectCell, then OnClick).
    void SetCol(int col);
    void SetRow(int row);
    TGridCoord Anchor() const { return anchor_; }
    // Normalised rectangle between anchor and current cell.
    TGridRect Selection() const;
    // Anchor := (Left, Top), current cell := (Right, Bottom); no events.
    void SetSelection(const TGridRect& r);
    bool IsSelected(int col, int row) const;

    int VisibleRowCount() const;  // whole non-fixed rows that fit in the client height
    int VisibleColCount() const;
    int TopRow = 1, LeftCol = 1;  // first non-fixed row and column shown
    TRect CellRect(int col, int row) const;  // in client pixels; empty when not shown
    // Cell under a client pixel; false outside the cells.
    bool MouseToCell(int x, int y, int& col, int& row) const;
    int ClientWidth() const override;   // Width - 4 (a 2-pixel border each side)
    int ClientHeight() const override;

    // The in-place editor.
    bool EditorMode() const { return editorOpen_; }
    void SetEditorMode(bool open);
    const String& EditorText() const { return editorText_; }
    int EditorCaret() const { return editorCaret_; }
    const String& EditMask() const { return editMask_; }

    // The surface of the paint under way, for OnDrawCell (null outside painting).
    TCanvas* Canvas = nullptr;

    TNotifyEvent OnClick, OnDblClick;
    TMouseEvent OnMouseDown, OnMouseUp;
    TSelectCellEvent OnSelectCell;
    TDrawCellEvent OnDrawCell;
    TGetEditEvent OnGetEditMask, OnGetEditText;
    TSetEditEvent OnSetEditText;

    // User input.
    void UserKeyDown(Word key, TShiftState shift = 0);
    void UserKeyPress(char key);
    void UserKeyUp(Word key, TShiftState shift = 0);
    // Key down, press (for a character key) and up, as one keystroke.
    void UserKey(Word key, TShiftState shift = 0);
    void UserType(const String& text);  // one keystroke per character
    void UserMouseDown(int col, int row, TShiftState shift = 0, TMouseButton b = TMouseButton::mbLeft);
    void UserMouseUp(int col, int row, TShiftState shift = 0, TMouseButton b = TMouseButton::mbLeft);
    // Press and release on a cell (the grid takes the focus first).
    void UserClickCell(int col, int row, TShiftState shift = 0);
    // A second press and release that makes a double click (OnDblClick after the press).
    void UserDblClickCell(int col, int row);

    // Draws every shown cell onto the canvas (used by the backends' painters):
    // for each cell the grid's own drawing, then OnDrawCell.
    void Paint(TCanvas& canvas);
    void PaintCell(TCanvas& canvas, int col, int row);

private:
    bool MoveCurrent(int col, int row, bool extend);  // select-cell, move, click
    void OpenEditor(bool clearText);
    void CloseEditor();
    void EditorChanged(const String& text);
    int Index(int col, int row) const { return row * colCount_ + col; }

    int colCount_ = 5, rowCount_ = 5, defaultColWidth_ = 64;
    std::vector<int> colWidths_;
    std::vector<String> cells_;
    TGridCoord current_{1, 1}, anchor_{1, 1};
    bool editorOpen_ = false;
    String editorText_, editMask_, editorOpenedWith_;
    int editorCaret_ = 0;
    bool editorSelected_ = false;  // the whole text is selected: a typed character replaces it
    bool updatingEditor_ = false;
};

}  // namespace ui
