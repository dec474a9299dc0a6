// Painting a grid: the grid's own drawing, draw handlers on its canvas, inverted cells as
// the headless painter reads them back, and the markup helpers.
#include "tests/support/GridMarkup.h"
#include "tests/ui/grid_fixture.h"

namespace gridtest {
namespace {

// Rows 1 to 3 get text in every column, and the header row gets quoted text in columns 1 and 2.
// Rows 4 to 10 stay empty.
class GridPaint : public GridTest {
protected:
    GridPaint() {
        for (int row = 1; row <= 3; ++row) {
            grid.SetCells(0, row, "0000000" + std::to_string(row));
            grid.SetCells(1, row, "A" + std::to_string(row));
            grid.SetCells(2, row, "B" + std::to_string(row));
        }
        grid.SetCells(1, 0, "\"A\"");
        grid.SetCells(2, 0, "\"B\"");
    }
    // Inverts the cell in the grid's own rectangle, as a draw handler does.
    void Invert(int col, int row) {
        // Copying the cell onto itself in cmDstInvert mode is what the headless canvas records as
        // an inverted area.
        grid.Canvas->CopyMode = TCanvas::cmDstInvert;
        const TRect r = grid.CellRect(col, row);
        grid.Canvas->CopyRect(r, *grid.Canvas, r);
    }
};

// The handler inverts data cells where col + row is odd. For example (2, 1) gives 3 and shows as
// [B1], while (1, 1) gives 2 and stays A1. The grid's Canvas is set only during the paint. The
// markup brackets inverted cells and shows empty ones as "..".
TEST_F(GridPaint, DrawHandlerRunsAfterTheCellWithTheGridsCanvas) {
    grid.OnDrawCell = [&](TObject*, int col, int row, TRect, TGridDrawState) {
        ASSERT_NE(grid.Canvas, nullptr);
        if (col > 0 && row > 0 && (col + row) % 2 == 1) Invert(col, row);
    };
    const auto cells = backend.Paint(grid);
    EXPECT_EQ(grid.Canvas, nullptr);
    EXPECT_EQ(PaintMarkup(cells, 0, 4),
              ".. | \"A\" \"B\"\n"
              "00000001 | A1 [B1]\n"
              "00000002 | [A2] B2\n"
              "00000003 | A3 [B3]\n"
              ".. | [..] ..\n");
    // Painted cells are indexed [row][col]: [2][1] is column 1 of row 2, which holds "A2".
    EXPECT_EQ(backend.LastPaint(grid)[2][1].Text, "A2");
    EXPECT_EQ(backend.PaintCount(grid), 1);
}

// The first paint inverts (1, 1) and the second does not. The second paint must show it plain,
// because each paint fills its cells anew. Inverting (2, 1) twice cancels out.
TEST_F(GridPaint, EveryPaintStartsFromFreshlyFilledCells) {
    int paints = 0;
    grid.OnDrawCell = [&](TObject*, int col, int row, TRect, TGridDrawState) {
        if (col == 1 && row == 1 && paints == 0) Invert(col, row);
        if (col == 2 && row == 1) {
            Invert(col, row);
            Invert(col, row);  // twice: back to normal
        }
    };
    EXPECT_TRUE(backend.Paint(grid)[1][1].Inverted);
    ++paints;
    const auto again = backend.Paint(grid);
    EXPECT_FALSE(again[1][1].Inverted);
    EXPECT_FALSE(again[1][2].Inverted);
}

// Inversion is tracked per area. Filling the cell again clears it there only, an untouched part of
// the same copy stays inverted, and the one CopyRect counts as one inversion.
TEST_F(GridPaint, InvertedPixelsCountPerArea) {
    headless::HeadlessCanvas canvas;
    const TRect cell{10, 10, 30, 26}, all{0, 0, 100, 100};
    canvas.FillRect(cell);
    canvas.CopyMode = TCanvas::cmDstInvert;
    canvas.CopyRect(all, canvas, all);
    EXPECT_TRUE(canvas.IsInverted(cell));
    canvas.FillRect(cell);  // fresh pixels inside the inverted area
    EXPECT_FALSE(canvas.IsInverted(cell));
    EXPECT_TRUE(canvas.IsInverted({40, 40, 50, 50}));
    EXPECT_EQ(canvas.Inversions, 1);
}

TEST_F(GridPaint, SelectedCellsAreNeverFixed) {
    // The selection covers columns 0 to 1 and rows 0 to 2. Only the data cells (1, 1) and (1, 2)
    // paint as selected; fixed cells never do.
    grid.SetSelection({0, 0, 1, 2});
    const auto cells = backend.Paint(grid);
    EXPECT_FALSE(cells[0][0].Selected);
    EXPECT_FALSE(cells[1][0].Selected);
    EXPECT_TRUE(cells[1][1].Selected);
    EXPECT_TRUE(cells[2][1].Selected);
    EXPECT_FALSE(cells[2][2].Selected);
}

// The focus state and the extra option for one case, and the brush colours expected for the
// current cell and for the other selected cell.
struct Background {
    const char* name;
    TGridOptions extra;
    bool focused;
    TColor current, otherSelected;
};

const Background backgrounds[] = {
    {"FocusedCellPlain", 0, true, clWindow, clHighlight},
    {"FocusedCellDrawnSelected", goDrawFocusSelected, true, clHighlight, clHighlight},
    {"UnfocusedGridShowsTheSelection", 0, false, clHighlight, clHighlight},
};

TEST_F(GridPaint, BackgroundsFollowSelectionAndFocus) {
    std::map<std::pair<int, int>, TColor> brush;
    grid.OnDrawCell = [&](TObject*, int col, int row, TRect, TGridDrawState) {
        brush[{col, row}] = grid.Canvas->BrushColor;
    };
    // Each case starts from the options the grid had before the loop, so goDrawFocusSelected does
    // not carry over into the last case.
    const TGridOptions plain = grid.Options;
    for (const Background& b : backgrounds) {
        SCOPED_TRACE(b.name);
        grid.Options = plain | b.extra;
        if (b.focused) grid.SetFocus();
        else field.SetFocus();
        grid.SetSelection({1, 1, 2, 2});  // current cell (2, 2)
        // The handler reads the brush the grid chose for each cell before it drew the cell. In the
        // focused case without goDrawFocusSelected, the current cell keeps clWindow while the
        // other selected cells take clHighlight.
        backend.Paint(grid);
        EXPECT_EQ((brush[{2, 2}]), b.current);
        EXPECT_EQ((brush[{1, 1}]), b.otherSelected);
        EXPECT_EQ((brush[{1, 3}]), grid.Color());
        EXPECT_EQ((brush[{0, 1}]), grid.FixedColor);
    }
}

// The rectangle handed to the handler must equal CellRect. The state is gdFixed for the fixed
// column, gdSelected | gdFocused for the focused current cell, and empty for an unselected data
// cell.
TEST_F(GridPaint, DrawStateAndTextPlacement) {
    grid.SetFocus();
    Place(1, 2);
    std::map<std::pair<int, int>, TGridDrawState> states;
    grid.OnDrawCell = [&](TObject*, int col, int row, TRect r, TGridDrawState s) {
        states[{col, row}] = s;
        EXPECT_EQ(r, grid.CellRect(col, row));
    };
    backend.Paint(grid);
    EXPECT_EQ((states[{0, 2}]), gdFixed);
    EXPECT_EQ((states[{1, 2}]), gdSelected | gdFocused);
    EXPECT_EQ((states[{2, 2}]), 0u);
}

// A Refresh of another grid, made inside this grid's draw handler, paints at once. This grid's
// Canvas is still the same afterwards, and each grid is painted exactly once.
TEST_F(GridPaint, RefreshPaintsAtOnceAlsoNestedInAnotherGridsPaint) {
    TStringGrid other{&form};
    other.SetColCount(3);
    other.SetRowCount(3);
    other.SetBounds(0, 300, 121, 3 * 17 + 4);
    other.DefaultRowHeight = 16;
    other.SetCells(1, 1, "B1");
    TCanvas* otherSurface = nullptr;
    other.OnDrawCell = [&](TObject*, int col, int row, TRect, TGridDrawState) {
        if (col == 1 && row == 1) {
            otherSurface = other.Canvas;
            other.Canvas->CopyMode = TCanvas::cmDstInvert;
            other.Canvas->CopyRect(other.CellRect(1, 1), *other.Canvas, other.CellRect(1, 1));
        }
    };
    bool repainted = false;
    grid.OnDrawCell = [&](TObject*, int, int, TRect, TGridDrawState) {
        TCanvas* mine = grid.Canvas;
        if (!repainted) {
            repainted = true;
            other.Refresh();  // the other grid paints before this returns
        }
        EXPECT_EQ(grid.Canvas, mine);
    };
    grid.Refresh();
    EXPECT_EQ(backend.PaintCount(grid), 1);
    EXPECT_EQ(backend.PaintCount(other), 1);
    EXPECT_EQ(backend.RefreshCount(grid), 1);
    EXPECT_NE(otherSurface, nullptr);
    EXPECT_EQ(other.Canvas, nullptr);
    // Only cell (1, 1) of the other grid was inverted, so its markup row shows [B1].
    EXPECT_EQ(PaintMarkup(backend.LastPaint(other), 1, 1), ".. | [B1] ..\n");
    EXPECT_EQ(backend.LastPaint(grid)[1][1].Text, "A1");
}

// GridMarkup reads cell text, not a paint, for rows from the first to the last argument inclusive.
// Row 4 exists but is empty, and row 12 is past the grid; both give one empty line.
TEST_F(GridPaint, GridMarkupShowsOneLineARow) {
    EXPECT_EQ(GridMarkup(grid, 2, 4),
              "00000002 | A2 B2\n"
              "00000003 | A3 B3\n"
              ".. | .. ..\n");
    EXPECT_EQ(GridMarkup(grid, 12, 12), ".. | .. ..\n");  // past the last row: empty
}

}  // namespace
}  // namespace gridtest
