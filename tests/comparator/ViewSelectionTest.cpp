// Row selection with Shift, the key release rules, and which grid shows a selection.
#include <gtest/gtest.h>

#include "tests/support/comparator_fixture.h"

using namespace comparator_test;
using namespace ui;

namespace {

class SelectionTest : public ComparatorTest, public ::testing::WithParamInterface<Side> {
protected:
    void SetUp() override {
        Start(480);
        OpenBytes(GetParam(), RandomBytes(0x1000, 9));
    }
    FileSide& Me() { return SideOf(GetParam()); }
    TStringGrid& Grid() { return Me().Grid; }
    std::vector<std::string> SelectedRows() { return ComparatorTest::SelectedRows(GetParam()); }
    void ShiftDown() { ui.KeyDown(Grid(), VK_SHIFT, ssShift); }
    void ShiftUp() { ui.KeyUp(Grid(), VK_SHIFT, 0); }
};

}  // namespace

TEST_P(SelectionTest, ShiftSelectsWholeRowsAndTheAnchorMovesWithTheData) {
    ui.ClickCell(Grid(), 3, 5);
    ShiftDown();
    EXPECT_TRUE(Me().Selecting);
    EXPECT_TRUE(Me().SelectionMade);
    EXPECT_EQ(Me().SelStart, 0x40);
    EXPECT_EQ(Me().SelAnchorRow, 5);
    EXPECT_EQ(Me().EditRow, 5);
    EXPECT_EQ(Me().EditCol, 3);
    EXPECT_EQ(Grid().Col(), 16);
    EXPECT_EQ(SelectedRows(), (std::vector<std::string>{"5:1..16"}));

    for (int i = 0; i < 4; ++i) ui.Key(Grid(), VK_DOWN, ssShift);
    EXPECT_EQ(Grid().Row(), 9);
    EXPECT_EQ(SelectedRows(), (std::vector<std::string>{"5:1..16", "6:1..16", "7:1..16", "8:1..16", "9:1..16"}));

    // Down on the last row: the views move one row, the selection's first row with them.
    ui.Key(Grid(), VK_DOWN, ssShift);
    EXPECT_EQ(Grid().Cells(0, 1), "00000010");
    EXPECT_EQ(Me().SelAnchorRow, 4);
    EXPECT_EQ(SelectedRows().front(), "4:1..16");
    EXPECT_EQ(SelectedRows().size(), 6u);

    ShiftUp();
    EXPECT_EQ(Me().SelEnd, 0x90);
    EXPECT_FALSE(Me().Selecting);
    EXPECT_TRUE(Me().SelectionMade);

    // Every release without Shift moves the selection's end; a release with Shift does not.
    ui.Key(Grid(), VK_UP);
    EXPECT_EQ(Me().SelEnd, 0x80);
    EXPECT_EQ(Me().SelStart, 0x40);

    // Shift again begins a new selection at the current row.
    ShiftDown();
    EXPECT_EQ(Me().SelStart, 0x80);
    EXPECT_EQ(Me().SelAnchorRow, 8);
    ui.Key(Grid(), VK_UP, ssShift);
    EXPECT_EQ(Me().SelEnd, 0x80);
    ShiftUp();
    EXPECT_EQ(Me().SelEnd, 0x70);
}

TEST_P(SelectionTest, AnchorStaysWithinTheRows) {
    // Anchor on row 1: Down on the last row keeps it there. (A click on the current cell
    // would open its editor and begin an edit.)
    ui.ClickCell(Grid(), 2, 1);
    ShiftDown();
    for (int i = 0; i < 8; ++i) ui.Key(Grid(), VK_DOWN, ssShift);
    ui.Key(Grid(), VK_DOWN, ssShift);
    EXPECT_EQ(Grid().Cells(0, 1), "00000010");
    EXPECT_EQ(Me().SelAnchorRow, 1);
    EXPECT_EQ(SelectedRows().size(), 9u);
    ShiftUp();

    // Anchor on the last row: Up on row 1 keeps it there.
    ui.ClickCell(Grid(), 1, 9);
    ShiftDown();
    EXPECT_EQ(Me().SelStart, 0x90);
    for (int i = 0; i < 8; ++i) ui.Key(Grid(), VK_UP, ssShift);
    ui.Key(Grid(), VK_UP, ssShift);
    EXPECT_EQ(Grid().Cells(0, 1), "00000000");
    EXPECT_EQ(Me().SelAnchorRow, 9);
    EXPECT_EQ(SelectedRows().size(), 9u);
}

TEST_P(SelectionTest, PagesSelectAllRowsUnlessPageUpStopsAtZero) {
    ui.ClickCell(Grid(), 2, 3);
    ShiftDown();
    ui.Key(Grid(), VK_NEXT, ssShift);
    EXPECT_EQ(Grid().Cells(0, 1), "00000090");
    EXPECT_EQ(SelectedRows().size(), 9u);
    ui.Key(Grid(), VK_PRIOR, ssShift);
    EXPECT_EQ(Grid().Cells(0, 1), "00000000");
    EXPECT_EQ(SelectedRows().size(), 9u);

    // From 0x40, PgUp goes to 0 and leaves the highlight as it was.
    ShiftUp();
    ui.ClickCell(Grid(), 2, 9);
    for (int i = 0; i < 4; ++i) ui.Key(Grid(), VK_DOWN);
    ASSERT_EQ(Grid().Cells(0, 1), "00000040");
    ui.ClickCell(Grid(), 2, 6);
    ShiftDown();
    ui.Key(Grid(), VK_PRIOR, ssShift);
    EXPECT_EQ(Grid().Cells(0, 1), "00000000");
    EXPECT_EQ(SelectedRows(), (std::vector<std::string>{"1:1..16", "2:1..16", "3:1..16", "4:1..16", "5:1..16",
                                                         "6:1..16"}));
}

TEST_P(SelectionTest, ReleaseOnARowPastTheEndTakesTheLastRowWithAnAddress) {
    OpenBytes(GetParam(), RandomBytes(40, 1));  // rows 1 to 3 have addresses
    ui.ClickCell(Grid(), 1, 2);
    ShiftDown();
    ui.ClickCell(Grid(), 4, 6);
    // The rule is for a current cell past the end that was not selected as such (a click
    // on an empty cell sets CellEmpty, and a release then only takes back typed text).
    form->CellEmpty = false;
    ui.KeyUp(Grid(), VK_DOWN, 0);
    EXPECT_EQ(Me().SelEnd, 0x20);
    EXPECT_TRUE(Me().Selecting);  // only a row with an address ends the selection
    ui.KeyUp(Grid(), VK_SHIFT, ssShift);
    EXPECT_EQ(Me().SelEnd, 0x20);
}

// The views moved past the end under the current cell (PgDn into a short last page): the
// cell is known to be empty, so a Shift there starts no selection and raises nothing; the
// next Shift on a row with an address starts the selection at that row.
TEST_P(SelectionTest, ShiftOnACellMovedPastTheEndStartsNoSelection) {
    OpenBytes(GetParam(), RandomBytes(0x95, 2));
    ui.ClickCell(Grid(), 2, 9);
    ui.Key(Grid(), VK_NEXT);  // the views to 0x90: rows 2 to 9 lie past the end
    ASSERT_EQ(Grid().Cells(0, 1), "00000090");
    ASSERT_EQ(Grid().Row(), 9);
    ASSERT_EQ(Grid().Cells(0, 9), "");
    ShiftDown();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(Me().Selecting);
    EXPECT_FALSE(Me().SelectionMade);
    ui.KeyUp(Grid(), VK_SHIFT, 0);
    ui.ClickCell(Grid(), 2, 1);
    ShiftDown();
    EXPECT_TRUE(Me().Selecting);
    EXPECT_EQ(Me().SelStart, 0x90);
    EXPECT_EQ(Me().SelAnchorRow, 1);
}

TEST_P(SelectionTest, ReleaseOnAnEmptyCellTakesBackWhatWasTyped) {
    OpenBytes(GetParam(), RandomBytes(40, 1));
    ui.ClickCell(Grid(), 4, 6);
    form->CellEmpty = true;  // set by the click on a cell past the end of the file
    ui.Type(Grid(), "5");
    EXPECT_EQ(Grid().Cells(4, 6), "");
    EXPECT_EQ(Grid().EditorText(), "");
    EXPECT_FALSE(Me().Selecting);
}

INSTANTIATE_TEST_SUITE_P(BothSides, SelectionTest, ::testing::Values(Side::A, Side::B),
                         [](const auto& info) { return SideName(info.param); });

TEST_F(ComparatorTest, EnteringAControlClearsTheOtherGridsSelection) {
    Start(480);
    TStringGrid* grids[] = {&form->StringGrid1, &form->StringGrid2, &form->StringGrid3};
    const TGridRect off{0, form->TableRows + 1, 0, form->TableRows + 1};
    struct Case {
        TWinControl* entered;
        std::vector<bool> cleared;  // StringGrid1, StringGrid2, StringGrid3
    };
    const Case cases[] = {{&form->StringGrid1, {false, true, true}},
                          {&form->StringGrid2, {true, false, true}},
                          {&form->ScrollBar1, {true, true, true}}};
    for (const Case& c : cases) {
        for (TStringGrid* g : grids) g->SetSelection({1, 1, 1, 2});
        ui.Focus(*c.entered);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(grids[i]->Selection() == off, c.cleared[std::size_t(i)]) << c.entered->ClassName() << " " << i;
            if (c.cleared[std::size_t(i)]) {
                const auto painted = ui.Paint(*grids[i]);
                for (const auto& row : painted)
                    for (const auto& cell : row) EXPECT_FALSE(cell.Selected);
            }
        }
        ui.Focus(form->Edit1);
    }
}
