/*
 * A grid of text cells stored row by row in one vector of colCount × rowCount strings, with a
 * width per column and one height for every row. The current cell and an anchor span the
 * selection. Keys, clicks and SetCol/SetRow move the current cell through MoveCurrent, which asks
 * OnSelectCell, closes the editor and scrolls TopRow. The in-place editor keeps its own text,
 * caret and mask, and each edit goes through EditorChanged. EditorChanged writes the cell through
 * SetCells while updatingEditor_ is set, so the new text is not pushed back into the editor. The
 * User methods run the key and mouse handlers in the order down, press, up.
 */
#include "ui/Grid.h"

#include <algorithm>

namespace ui {

namespace {

// Sets a value for the life of the scope and puts the old one back afterwards (also when a
// handler throws).
template <class T>
class ScopedValue {
public:
    // The old value is copied before the new one is written, so nested scopes on the same target
    // unwind in reverse, each putting back what it found.
    ScopedValue(T& target, T value) : target_(target), old_(target) { target_ = value; }
    ~ScopedValue() { target_ = old_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& target_;
    T old_;
};

// One character slot of an edit mask: its kind ('A', 'L', '0', 'C' and their optional
// lower-case forms, '9') and whether letters are turned to upper case.
struct MaskSlot {
    char Kind;
    bool Upper;
};

// The slots of a mask such as ">AA;0": everything before the first ';'. Characters that
// are neither slots nor '>' are literals, which the text does not hold.
std::vector<MaskSlot> MaskSlots(const String& mask) {
    // Once '>' is seen, every later slot is upper case and nothing turns that off: ">AA;0" gives
    // two upper-case 'A' slots, and "L>L" gives one plain 'L' slot and one upper-case 'L' slot.
    std::vector<MaskSlot> slots;
    bool upper = false;
    for (char m : mask) {
        if (m == ';') break;
        switch (m) {
        case '>': upper = true; break;
        case 'A': case 'a': case 'L': case 'l': case '0': case '9': case 'C': case 'c':
            slots.push_back({m, upper});
            break;
        default: break;
        }
    }
    return slots;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the character fits the slot; applies the slot's case to it.
bool FitSlot(const MaskSlot& slot, char& c) {
    // 'C' and 'c' take the default branch, so any character fits them. With an upper-case 'L'
    // slot, 'q' fits and becomes 'Q', while '5' is refused and left unchanged.
    bool fits = false;
    switch (slot.Kind) {
    case 'A': case 'a': fits = IsLetter(c) || IsDigit(c); break;
    case 'L': case 'l': fits = IsLetter(c); break;
    case '0': case '9': fits = IsDigit(c); break;
    default: fits = true; break;
    }
    if (fits && slot.Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return fits;
}

// Left edge of a column in client pixels, or -1 when it is not shown.
int ColumnLeft(const TStringGrid& g, int col) {
    if (col < 0 || col >= g.ColCount()) return -1;
    const int fixed = std::min(g.FixedCols, g.ColCount());
    const int left = std::max(g.LeftCol, fixed);
    if (col >= fixed && col < left) return -1;
    int x = 0;
    for (int c = 0; c < std::min(col, fixed); ++c) x += g.ColWidths(c) + g.GridLineWidth;
    for (int c = left; c < col; ++c) x += g.ColWidths(c) + g.GridLineWidth;
    return x < g.ClientWidth() ? x : -1;
}

// Top edge of a row in client pixels, or -1 when it is not shown. All rows have the
// default height.
int RowTop(const TStringGrid& g, int row) {
    if (row < 0 || row >= g.RowCount()) return -1;
    const int fixed = std::min(g.FixedRows, g.RowCount());
    const int top = std::max(g.TopRow, fixed);
    if (row >= fixed && row < top) return -1;
    const int pitch = g.DefaultRowHeight + g.GridLineWidth;
    const int y = std::min(row, fixed) * pitch + (row >= fixed ? (row - top) * pitch : 0);
    return y < g.ClientHeight() ? y : -1;
}

}  // namespace

TStringGrid::TStringGrid(TWinControl* parent)
    : TWinControl(parent),
      colWidths_(static_cast<std::size_t>(colCount_), defaultColWidth_),
      cells_(static_cast<std::size_t>(colCount_ * rowCount_)) {
    SetColor(clWindow);
}

// --- size and cells -------------------------------------------------------------------

void TStringGrid::SetColCount(int n) {
    n = std::max(n, 0);
    if (n == colCount_) return;
    // The cells are row-major, so a new column count moves every cell to index r × n + c. Index is
    // called while colCount_ still holds the old count, which is why colCount_ is updated only
    // after the loop.
    std::vector<String> cells(static_cast<std::size_t>(n) * static_cast<std::size_t>(rowCount_));
    const int kept = std::min(n, colCount_);
    for (int r = 0; r < rowCount_; ++r)
        for (int c = 0; c < kept; ++c)
            cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] =
                std::move(cells_[static_cast<std::size_t>(Index(c, r))]);
    cells_.swap(cells);
    colWidths_.resize(static_cast<std::size_t>(n), defaultColWidth_);
    colCount_ = n;
    // Scrolled past the new last column, the view goes back to the first non-fixed column, and an
    // editor on a removed column is closed.
    if (LeftCol >= n) LeftCol = FixedCols;
    if (editorOpen_ && current_.X >= n) CloseEditor();
    Changed();
}

void TStringGrid::SetRowCount(int n) {
    n = std::max(n, 0);
    if (n == rowCount_) return;
    // Rows come last in row-major order, so resizing keeps every surviving cell at its index and
    // needs no moving.
    cells_.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(colCount_));
    rowCount_ = n;
    if (TopRow >= n) TopRow = FixedRows;
    if (editorOpen_ && current_.Y >= n) CloseEditor();
    Changed();
}

void TStringGrid::SetDefaultColWidth(int w) {
    defaultColWidth_ = w;
    std::fill(colWidths_.begin(), colWidths_.end(), w);
    Changed();
}

void TStringGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= colCount_) return;
    colWidths_[static_cast<std::size_t>(col)] = width;
    Changed();
}

const String& TStringGrid::Cells(int col, int row) const {
    static const String empty;
    // Reads outside the grid return one shared empty string, so every call gets a reference.
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return empty;
    return cells_[static_cast<std::size_t>(Index(col, row))];
}

void TStringGrid::SetCells(int col, int row, const String& text) {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return;
    String& cell = cells_[static_cast<std::size_t>(Index(col, row))];
    cell = text;
    Changed();
    // The editor takes the new text only when the program changed the editor's own cell; a change
    // coming from EditorChanged (updatingEditor_) is already in the editor.
    if (!editorOpen_ || updatingEditor_ || col != current_.X || row != current_.Y) return;
    // The program changed the cell under the editor: the editor takes the new text.
    String value = cell;
    {
        // While OnGetEditText runs, a SetCells call from the handler on this cell does not come
        // back into this block.
        ScopedValue<bool> updating(updatingEditor_, true);
        if (auto h = OnGetEditText) h(this, col, row, value);
    }
    editorText_ = value;
    editorOpenedWith_ = value;
    editorCaret_ = static_cast<int>(value.size());
    editorSelected_ = true;
}

// --- current cell and selection -------------------------------------------------------

void TStringGrid::SetCol(int col) {
    if (col < 0 || col >= colCount_) return;
    MoveCurrent(col, current_.Y, false);
}

void TStringGrid::SetRow(int row) {
    if (row < 0 || row >= rowCount_) return;
    MoveCurrent(current_.X, row, false);
}

TGridRect TStringGrid::Selection() const {
    // Whichever corners the anchor and current cell are, the rectangle is ordered: anchor (3,5)
    // with current (1,2) gives Left 1, Top 2, Right 3, Bottom 5.
    return {std::min(anchor_.X, current_.X), std::min(anchor_.Y, current_.Y),
            std::max(anchor_.X, current_.X), std::max(anchor_.Y, current_.Y)};
}

void TStringGrid::SetSelection(const TGridRect& r) {
    // Unlike MoveCurrent, this asks no OnSelectCell, fires no OnClick and does not scroll; the
    // bottom-right corner becomes the current cell.
    const TGridCoord current{r.Right, r.Bottom};
    if (editorOpen_ && !(current == current_)) CloseEditor();
    anchor_ = {r.Left, r.Top};
    current_ = current;
    Changed();
}

bool TStringGrid::IsSelected(int col, int row) const {
    const TGridRect s = Selection();
    return col >= s.Left && col <= s.Right && row >= s.Top && row <= s.Bottom;
}

bool TStringGrid::MoveCurrent(int col, int row, bool extend) {
    // Returns false, firing nothing, when the cell is already current or OnSelectCell refuses it.
    if (col == current_.X && row == current_.Y) return false;
    bool canSelect = true;
    if (auto h = OnSelectCell) h(this, col, row, canSelect);
    if (!canSelect) return false;
    if (editorOpen_) CloseEditor();
    current_ = {col, row};
    if (!extend || !(Options & goRangeSelect)) anchor_ = current_;
    // Keep the current row in view.
    const int visible = VisibleRowCount();
    if (row >= FixedRows && row < rowCount_ && visible > 0) {
        // Keeps the row in view. With TopRow 1 and 10 visible rows, moving to row 15 sets TopRow
        // to 15 − 10 + 1 = 6.
        if (row < TopRow) TopRow = row;
        else if (row >= TopRow + visible) TopRow = row - visible + 1;
    }
    Changed();
    if (auto h = OnClick) h(this);
    return true;
}

// --- geometry -------------------------------------------------------------------------

int TStringGrid::ClientWidth() const { return std::max(Width() - 4, 0); }
int TStringGrid::ClientHeight() const { return std::max(Height() - 4, 0); }

int TStringGrid::VisibleRowCount() const {
    const int pitch = DefaultRowHeight + GridLineWidth;
    // A zero pitch would divide by zero. Only whole rows count: a 200-pixel client with one fixed
    // row and pitch 25 shows (200 − 25) / 25 = 7.
    if (pitch <= 0) return 0;
    const int fixed = std::min(FixedRows, rowCount_) * pitch;
    const int n = (ClientHeight() - fixed) / pitch;
    return std::clamp(n, 0, std::max(rowCount_ - FixedRows, 0));
}

int TStringGrid::VisibleColCount() const {
    int room = ClientWidth();
    for (int c = 0; c < std::min(FixedCols, colCount_); ++c) room -= ColWidths(c) + GridLineWidth;
    int n = 0;
    for (int c = std::max(LeftCol, FixedCols); c < colCount_; ++c) {
        room -= ColWidths(c) + GridLineWidth;
        // The first column that does not fit completely ends the count.
        if (room < 0) break;
        ++n;
    }
    return n;
}

TRect TStringGrid::CellRect(int col, int row) const {
    const int x = ColumnLeft(*this, col), y = RowTop(*this, row);
    if (x < 0 || y < 0) return {};
    // The rectangle leaves out the grid line, which PaintCell draws just right of and below it; a
    // hidden cell gets an empty rectangle.
    return {x, y, x + ColWidths(col), y + DefaultRowHeight};
}

bool TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
    int foundCol = -1, foundRow = -1;
    for (int c = 0; c < colCount_ && foundCol < 0; ++c) {
        const int left = ColumnLeft(*this, c);
        // The hit area of each cell takes in its grid line to the right and below it.
        if (left >= 0 && x >= left && x < left + ColWidths(c) + GridLineWidth) foundCol = c;
    }
    for (int r = 0; r < rowCount_ && foundRow < 0; ++r) {
        const int top = RowTop(*this, r);
        if (top >= 0 && y >= top && y < top + DefaultRowHeight + GridLineWidth) foundRow = r;
    }
    if (foundCol < 0 || foundRow < 0 || x >= ClientWidth() || y >= ClientHeight()) return false;
    col = foundCol;
    row = foundRow;
    return true;
}

// --- in-place editor ------------------------------------------------------------------

void TStringGrid::SetEditorMode(bool open) {
    // Opened here, the caret goes after the text and nothing is selected.
    if (open) OpenEditor(false);
    else if (editorOpen_) CloseEditor();
}

// clearText: the editor opens with its whole text selected (for a typed character or a click
// on the current cell), so the next character typed replaces it; Enter and F2 open it with the
// caret after the text.
void TStringGrid::OpenEditor(bool clearText) {
    const int col = current_.X, row = current_.Y;
    // In these cases nothing opens and nothing is reported, so callers check editorOpen_
    // afterwards, as UserKeyPress does.
    if (editorOpen_ || !(Options & goEditing)) return;
    if (col < FixedCols || row < FixedRows || col >= colCount_ || row >= rowCount_) return;
    String mask;
    if (auto h = OnGetEditMask) h(this, col, row, mask);
    String value = Cells(col, row);
    if (auto h = OnGetEditText) h(this, col, row, value);
    editMask_ = mask;
    editorText_ = value;
    // editorOpenedWith_ keeps the text the editor opened with, which Escape puts back.
    editorOpenedWith_ = value;
    editorCaret_ = static_cast<int>(value.size());
    editorSelected_ = clearText;
    editorOpen_ = true;
    Changed();
}

void TStringGrid::CloseEditor() {
    // Nothing is written back on closing: EditorChanged has put each edit into the cell already.
    editorOpen_ = false;
    editorSelected_ = false;
    editorText_.clear();
    editorOpenedWith_.clear();
    editMask_.clear();
    editorCaret_ = 0;
    Changed();
}

void TStringGrid::EditorChanged(const String& text) {
    const String value = text;  // text may be a member that the handlers change
    const int col = current_.X, row = current_.Y;
    editorText_ = value;
    editorCaret_ = std::min(editorCaret_, static_cast<int>(value.size()));
    {
        ScopedValue<bool> updating(updatingEditor_, true);
        // The cell is written while updatingEditor_ is set, so SetCells neither replaces the
        // editor text nor selects it.
        SetCells(col, row, value);
    }
    if (auto h = OnSetEditText) h(this, col, row, value);
}

// --- keys -----------------------------------------------------------------------------

void TStringGrid::UserKeyDown(Word key, TShiftState shift) {
    Word k = key;
    // OnKeyDown may change the key, or set it to 0 to swallow it.
    if (auto h = OnKeyDown) h(this, k, shift);
    if (k == 0) return;

    if (editorOpen_) {
        const int end = static_cast<int>(editorText_.size());
        int caret = -1;
        switch (k) {
        // With the whole text selected, Left goes to its start and Right to its end, and the
        // selection is dropped.
        case VK_LEFT: caret = editorSelected_ ? 0 : std::max(editorCaret_ - 1, 0); break;
        case VK_RIGHT: caret = editorSelected_ ? end : std::min(editorCaret_ + 1, end); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = end; break;
        case VK_RETURN: CloseEditor(); return;
        // Escape puts the opening text back through EditorChanged, so the cell and OnSetEditText
        // see the undo. A handler may have closed the editor meanwhile, hence the check.
        case VK_ESCAPE: {
            const String old = editorOpenedWith_;
            if (old != editorText_) {
                editorCaret_ = static_cast<int>(old.size());
                EditorChanged(old);
            }
            if (editorOpen_) CloseEditor();
            return;
        }
        // Up, Down, PageUp, PageDown and Tab fall through to navigation, where MoveCurrent closes
        // the editor.
        default: break;
        }
        if (caret >= 0) {
            editorCaret_ = caret;
            editorSelected_ = false;
            Changed();
            return;
        }
    } else if (k == VK_RETURN || k == VK_F2) {
        OpenEditor(false);
        return;
    }

    // Navigation: a step from the current cell, kept within the non-fixed cells.
    const int firstCol = FixedCols, lastCol = colCount_ - 1;
    const int firstRow = FixedRows, lastRow = rowCount_ - 1;
    // With no non-fixed cell there is nowhere to move.
    if (firstCol > lastCol || firstRow > lastRow) return;
    // A page is one row less than the visible rows, at least one: 8 visible rows step 7.
    const int page = std::max(VisibleRowCount() - 1, 1);
    int col = current_.X, row = current_.Y;
    bool extend = (shift & ssShift) != 0;
    switch (k) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    case VK_LEFT: --col; break;
    case VK_RIGHT: ++col; break;
    case VK_HOME: col = firstCol; break;
    case VK_END: col = lastCol; break;
    case VK_TAB:
        if (!(Options & goTabs)) return;
        extend = false;
        if (shift & ssShift) {
            // Tab wraps from the last column to the first non-fixed column of the next row. At the
            // last cell it does nothing, and Shift+Tab at the first cell likewise.
            if (--col < firstCol) { col = lastCol; --row; }
        } else {
            if (++col > lastCol) { col = firstCol; ++row; }
        }
        if (row < firstRow || row > lastRow) return;  // no cell before the first or after the last
        break;
    default: return;
    }
    // At an edge the arrows clamp to the current cell, which MoveCurrent then ignores.
    col = std::clamp(col, firstCol, lastCol);
    row = std::clamp(row, firstRow, lastRow);
    MoveCurrent(col, row, extend);
}

void TStringGrid::UserKeyPress(char key) {
    char k = key;
    if (auto h = OnKeyPress) h(this, k);
    if (k == 0) return;
    // Backspace or a printable character; control characters are ignored, and bytes 128 and above
    // count as typed.
    const bool typed = k == '\b' || (static_cast<unsigned char>(k) >= 32 && k != 127);
    if (!typed) return;
    // A character typed on a closed editor opens it with the whole text selected, so that
    // character replaces the text.
    if (!editorOpen_) OpenEditor(true);
    if (!editorOpen_) return;

    const std::vector<MaskSlot> slots = MaskSlots(editMask_);
    String text = editorSelected_ ? String() : editorText_;
    std::size_t pos = editorSelected_ ? 0 : static_cast<std::size_t>(editorCaret_);
    if (k == '\b') {
        if (!editorSelected_) {
            if (pos == 0) return;
            --pos;
            // Inside a masked text, backspace leaves a blank so later characters keep their slots:
            // mask "000", text "123", caret 2 gives "1 3" with caret 1.
            if (slots.empty() || pos + 1 == text.size()) text.erase(pos, 1);
            else text[pos] = ' ';  // a masked position keeps its place as a blank
            // Trailing blanks are trimmed, so a masked text holds no padding at its end.
            if (!slots.empty())
                while (!text.empty() && text.back() == ' ') text.pop_back();
        }
    } else if (slots.empty()) {
        text.insert(pos, 1, k);
        ++pos;
    } else {
        // A mask edit overwrites the character at the caret.
        if (pos >= slots.size() || !FitSlot(slots[pos], k)) return;
        if (pos < text.size()) text[pos] = k;
        else text.push_back(k);
        ++pos;
    }
    editorSelected_ = false;
    editorCaret_ = static_cast<int>(std::min(pos, text.size()));
    // Only a changed text goes through EditorChanged; a caret or selection change just repaints.
    if (text != editorText_) EditorChanged(text);
    else Changed();
}

void TStringGrid::UserKeyUp(Word key, TShiftState shift) {
    if (auto h = OnKeyUp) h(this, key, shift);
}

void TStringGrid::UserKey(Word key, TShiftState shift) {
    // Runs down, the character that TypingChar gives for the key (if any), then up.
    UserKeyDown(key, shift);
    if (const char c = TypedChar(key, shift)) UserKeyPress(c);
    UserKeyUp(key, shift);
}

void TStringGrid::UserType(const String& text) {
    for (char c : text) {
        TShiftState shift = 0;
        // The key and shift come from TypingKey, but the character itself is what the press gets.
        const Word key = TypingKey(c, shift);
        UserKeyDown(key, shift);
        UserKeyPress(c);
        UserKeyUp(key, shift);
    }
}

// --- mouse ----------------------------------------------------------------------------

void TStringGrid::UserMouseDown(int col, int row, TShiftState shift, TMouseButton b) {
    if (b == TMouseButton::mbLeft) {
        const bool dataCell = col >= FixedCols && row >= FixedRows && col < colCount_ && row < rowCount_;
        // A double click only fires OnDblClick and leaves the current cell and the editor alone.
        if (shift & ssDouble) {
            if (auto h = OnDblClick) h(this);
        } else if (dataCell) {
            // The editor is closed first so a click on the current cell reopens it fresh, as
            // OpenEditor does nothing while it is open.
            if (editorOpen_) CloseEditor();
            if (col == current_.X && row == current_.Y) {
                OpenEditor(true);
                // MoveCurrent would return false for the current cell without firing OnClick, so
                // it is fired here.
                if (auto h = OnClick) h(this);
            } else {
                MoveCurrent(col, row, (shift & ssShift) != 0);
            }
        }
    }
    const TRect r = CellRect(col, row);
    // Handlers get the cell centre in client pixels; for a hidden cell the rectangle is empty,
    // giving (0,0).
    if (auto h = OnMouseDown) h(this, b, shift, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

void TStringGrid::UserMouseUp(int col, int row, TShiftState shift, TMouseButton b) {
    const TRect r = CellRect(col, row);
    if (auto h = OnMouseUp) h(this, b, shift, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

void TStringGrid::UserClickCell(int col, int row, TShiftState shift) {
    if (!Visible() || !Enabled()) return;
    // Focus is taken first, so the click's painting can mark the focused cell.
    SetFocus();
    UserMouseDown(col, row, shift);
    UserMouseUp(col, row, shift);
}

void TStringGrid::UserDblClickCell(int col, int row) {
    if (!Visible() || !Enabled()) return;
    UserMouseDown(col, row, ssDouble);
    UserMouseUp(col, row);
}

// --- painting -------------------------------------------------------------------------

void TStringGrid::Paint(TCanvas& canvas) {
    // Canvas points at the surface while painting so OnDrawCell handlers can draw on it; the old
    // pointer comes back afterwards.
    ScopedValue<TCanvas*> surface(Canvas, &canvas);
    for (int row = 0; row < rowCount_; ++row) {
        if (RowTop(*this, row) < 0) continue;
        for (int col = 0; col < colCount_; ++col)
            if (ColumnLeft(*this, col) >= 0) PaintCell(canvas, col, row);
    }
}

void TStringGrid::PaintCell(TCanvas& canvas, int col, int row) {
    const TRect r = CellRect(col, row);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    // Set again here because PaintCell can run on its own, outside Paint.
    ScopedValue<TCanvas*> surface(Canvas, &canvas);

    const bool fixed = col < FixedCols || row < FixedRows;
    TGridDrawState state = 0;
    if (fixed) {
        state |= gdFixed;
    } else {
        if (col == current_.X && row == current_.Y && Focused()) state |= gdFocused;
        if (IsSelected(col, row)) state |= gdSelected;
    }
    // A selected cell that has focus is highlighted only under goDrawFocusSelected.
    const bool highlight =
        (state & gdSelected) && (!(state & gdFocused) || (Options & goDrawFocusSelected));

    canvas.BrushColor = fixed ? FixedColor : highlight ? clHighlight : Color();
    canvas.FontColor = highlight ? clHighlightText : Font().Color;
    canvas.FillRect(r);
    if (GridLineWidth > 0) {
        const int w = GridLineWidth;
        // Lines fill the gap of width w right of and below the cell; fixed cells follow the
        // fixed-line options.
        if (Options & (fixed ? goFixedVertLine : goVertLine))
            canvas.FrameRect({r.Right, r.Top, r.Right + w, r.Bottom + w});
        if (Options & (fixed ? goFixedHorzLine : goHorzLine))
            canvas.FrameRect({r.Left, r.Bottom, r.Right + w, r.Bottom + w});
    }
    // The text is inset by 2 pixels, and OnDrawCell runs after this default drawing, so it draws
    // over it.
    canvas.TextRect(r, r.Left + 2, r.Top + 2, Cells(col, row));
    if (auto h = OnDrawCell) h(this, col, row, r, state);
}

}  // namespace ui
