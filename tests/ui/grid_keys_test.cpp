// Key navigation, selection and the order of events around moves of the current cell.
#include "tests/ui/grid_fixture.h"

namespace gridtest {
namespace {

using Events = std::vector<std::string>;

// One row of the table: before is set with SetSelection, so its Left and Top become the anchor and
// its Right and Bottom the current cell.
struct KeyMove {
    const char* name;
    TGridRect before;  // anchor (Left, Top), current cell (Right, Bottom)
    Word key;
    TShiftState shift;
    TGridCoord current, anchor;  // afterwards
};

// 3 columns, data rows 1..10, all visible: a page is 9 rows.
const KeyMove keyMoves[] = {
    {"DownOneRow", {1, 1, 1, 1}, VK_DOWN, 0, {1, 2}, {1, 2}},
    {"UpOneRow", {2, 5, 2, 5}, VK_UP, 0, {2, 4}, {2, 4}},
    {"PgDnOnePage", {1, 1, 1, 1}, VK_NEXT, 0, {1, 10}, {1, 10}},
    {"PgDnStopsAtLastRow", {1, 3, 1, 3}, VK_NEXT, 0, {1, 10}, {1, 10}},
    {"PgUpOnePage", {1, 10, 1, 10}, VK_PRIOR, 0, {1, 1}, {1, 1}},
    {"PgUpStopsAtFirstDataRow", {2, 5, 2, 5}, VK_PRIOR, 0, {2, 1}, {2, 1}},
    {"UpFromRowOffTheGrid", {0, 14, 0, 14}, VK_UP, 0, {1, 10}, {1, 10}},
    {"DownFromRowOffTheGrid", {0, 14, 0, 14}, VK_DOWN, 0, {1, 10}, {1, 10}},
    {"PgUpFromRowOffTheGrid", {0, 14, 0, 14}, VK_PRIOR, 0, {1, 5}, {1, 5}},
    {"ShiftDownKeepsTheAnchor", {1, 3, 1, 3}, VK_DOWN, ssShift, {1, 4}, {1, 3}},
    {"ShiftUpGrowsFromTheAnchorCorner", {1, 2, 2, 5}, VK_UP, ssShift, {2, 4}, {1, 2}},
    {"ShiftPgDnGrowsToTheLastRow", {1, 2, 2, 2}, VK_NEXT, ssShift, {2, 10}, {1, 2}},
    {"PlainDownMovesTheAnchor", {1, 2, 2, 5}, VK_DOWN, 0, {2, 6}, {2, 6}},
    {"RightOneColumn", {1, 1, 1, 1}, VK_RIGHT, 0, {2, 1}, {2, 1}},
    {"LeftStopsAtFirstDataColumn", {1, 4, 1, 4}, VK_LEFT, 0, {1, 4}, {1, 4}},
    {"EndLastColumn", {1, 4, 1, 4}, VK_END, 0, {2, 4}, {2, 4}},
    {"HomeFirstColumn", {2, 4, 2, 4}, VK_HOME, 0, {1, 4}, {1, 4}},
    {"TabWithoutTabsOptionStays", {2, 1, 2, 1}, VK_TAB, 0, {2, 1}, {2, 1}},
};

// Each row also checks that a key raises exactly one select and one click when the current cell
// changes, and neither when it stays.
TEST_F(GridTest, KeysMoveTheCurrentCellWithinTheDataCells) {
    int selects = 0, clicks = 0;
    grid.OnSelectCell = [&](TObject*, int, int, bool&) { ++selects; };
    grid.OnClick = [&](TObject*) { ++clicks; };
    for (const KeyMove& m : keyMoves) {
        SCOPED_TRACE(m.name);
        // SetSelection raises no events, so the counters are reset after it; this keeps the
        // placement itself from counting.
        grid.SetSelection(m.before);
        selects = clicks = 0;

        grid.UserKey(m.key, m.shift);

        EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), m.current);
        EXPECT_EQ(grid.Anchor(), m.anchor);
        // A row counts as moved when the expected current cell differs from the one before.
        // LeftStopsAtFirstDataColumn stays at (1, 4) and expects no events. UpFromRowOffTheGrid
        // goes from (0, 14) to (1, 10) and counts as a move.
        const bool moved = !(m.current == TGridCoord{m.before.Right, m.before.Bottom});
        EXPECT_EQ(selects, moved ? 1 : 0);
        EXPECT_EQ(clicks, moved ? 1 : 0);
    }
}

// At the last data row both Down (40) and PgDn (34) stay put, so only the key down and key up of
// each key are logged.
TEST_F(GridTest, KeysThatCannotMoveRaiseNoSelectOrClick) {
    LogEvents();
    Place(1, DataRows);
    grid.UserKey(VK_DOWN);
    grid.UserKey(VK_NEXT);
    EXPECT_EQ(events, (Events{"down 40", "up 40", "down 34", "up 34"}));
    EXPECT_EQ(grid.Row(), DataRows);
}

// The order is: key down sees the old cell, then select still sees the old current cell, then
// click sees the new one, and key up comes last.
TEST_F(GridTest, KeyDownHandlerRunsFirstAndSeesTheCellBeforeTheMove) {
    LogEvents();
    Place(2, 3);
    grid.OnKeyDown = [&](TObject*, Word& k, TShiftState) {
        events.push_back("down " + std::to_string(k) + " at " + At(grid.Col(), grid.Row()));
    };
    grid.OnSelectCell = [&](TObject*, int c, int r, bool&) {
        events.push_back("select " + At(c, r) + " from " + At(grid.Col(), grid.Row()));
    };
    grid.UserKey(VK_DOWN);
    EXPECT_EQ(events, (Events{"down 40 at 2,3", "select 2,4 from 2,3", "click 2,4", "up 40"}));
}

TEST_F(GridTest, KeyZeroedByTheKeyDownHandlerIsTaken) {
    LogEvents();
    Place(1, 1);
    // Setting the key to 0 in the key down handler takes the key: there is no move, no select and
    // no click. Key up still reports the original 40.
    grid.OnKeyDown = [&](TObject*, Word& k, TShiftState) { k = 0; };
    grid.UserKey(VK_DOWN);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(events, (Events{"up 40"}));
}

// UserKeyDown sends only the key down, so no "up" is logged. A refused select leaves the row at 1
// and raises no click.
TEST_F(GridTest, RefusedSelectKeepsTheCurrentCellAndRaisesNoClick) {
    LogEvents();
    Place(1, 1);
    grid.OnSelectCell = [&](TObject*, int c, int r, bool& canSelect) {
        events.push_back("select " + At(c, r));
        canSelect = false;
    };
    grid.UserKeyDown(VK_DOWN);
    EXPECT_EQ(events, (Events{"down 40", "select 1,2"}));
    EXPECT_EQ(grid.Row(), 1);
}

// With goTabs, Tab from the last column (2, 1) wraps to the first data column of the next row, (1,
// 2), and Shift+Tab walks back. Without goTabs, the table expects Tab to stay.
TEST_F(GridTest, TabsWalkCellByCellWhenEnabled) {
    grid.Options |= goTabs;
    Place(2, 1);
    grid.UserKey(VK_TAB);
    EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), (TGridCoord{1, 2}));
    grid.UserKey(VK_TAB, ssShift);
    EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), (TGridCoord{2, 1}));
    Place(2, DataRows);
    grid.UserKey(VK_TAB);  // no cell after the last
    EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), (TGridCoord{2, DataRows}));
}

// SetSelection raises no events in any of its three uses: a plain selection, corners given in any
// order, and a selection parked off the grid.
TEST_F(GridTest, SetSelectionMakesTheBottomRightCellCurrentWithoutEvents) {
    LogEvents();
    grid.SetSelection({1, 1, 2, 4});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.Anchor(), (TGridCoord{1, 1}));

    grid.SetSelection({2, 6, 1, 3});  // corners in any order
    // {2, 6, 1, 3} becomes {1, 3, 2, 6}: the smaller column and row go to Left and Top.
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 3, 2, 6}));
    EXPECT_TRUE(grid.IsSelected(1, 6));
    EXPECT_FALSE(grid.IsSelected(1, 7));

    grid.SetSelection({0, 14, 0, 14});  // parked off the data rows: nothing shows selected
    for (int row = 0; row <= DataRows; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_FALSE(grid.IsSelected(col, row)) << At(col, row);
    EXPECT_TRUE(events.empty());
}

// The first SetRow(5) raises a select and a click, as a key would. The second asks for the row
// already current and raises nothing.
TEST_F(GridTest, SetRowMovesAsTheUserWould) {
    LogEvents();
    Place(1, 1);
    grid.SetRow(5);
    grid.SetRow(5);
    EXPECT_EQ(events, (Events{"select 1,5", "click 1,5"}));
}

// One click on a cell: the events expected from it and the current cell expected after it.
struct Press {
    const char* name;
    int col, row;
    Events events;
    TGridCoord current;
};

// The current cell is (1, 2) and the grid does not have the focus.
const Press presses[] = {
    {"OtherDataCellBecomesCurrent", 2, 5, {"enter", "select 2,5", "click 2,5", "mousedown", "mouseup"}, {2, 5}},
    {"CurrentCellClicksAgain", 1, 2, {"enter", "click 1,2", "mousedown", "mouseup"}, {1, 2}},
    {"FixedColumnChangesNothing", 0, 5, {"enter", "mousedown", "mouseup"}, {1, 2}},
    {"HeaderRowChangesNothing", 2, 0, {"enter", "mousedown", "mouseup"}, {1, 2}},
};

// The edit field takes the focus before each click, so every click first logs "enter" for the
// grid. A click on a fixed cell still moves the focus but neither selects nor clicks.
TEST_F(GridTest, ClicksRaiseEventsInOrder) {
    LogEvents();
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        field.SetFocus();
        Place(1, 2);
        events.clear();
        backend.ClickCell(grid, p.col, p.row);
        EXPECT_EQ(events, p.events);
        EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), p.current);
        EXPECT_TRUE(grid.Focused());
    }
}

// A double click gives two press-and-release pairs with the dblclick between them. On the fixed
// column neither pair changes the current row, which stays 7.
TEST_F(GridTest, DoubleClickOnTheFixedColumnKeepsTheCurrentRow) {
    grid.SetFocus();
    Place(1, 7);
    LogEvents();
    backend.DblClickCell(grid, 0, 3);
    EXPECT_EQ(events, (Events{"mousedown", "mouseup", "dblclick", "mousedown", "mouseup"}));
    EXPECT_EQ(grid.Row(), 7);
}

// Only the first press moves the current cell, so select and click come once, before the first
// mouse down.
TEST_F(GridTest, DoubleClickOnADataCellMovesThereFirst) {
    grid.SetFocus();
    Place(1, 7);
    LogEvents();
    backend.DblClickCell(grid, 2, 3);
    EXPECT_EQ(events, (Events{"select 2,3", "click 2,3", "mousedown", "mouseup", "dblclick", "mousedown", "mouseup"}));
}

// Shift with a click keeps the anchor at (1, 2) and spans the selection to the clicked cell (2,
// 6).
TEST_F(GridTest, ShiftClickExtendsTheSelection) {
    grid.SetFocus();
    Place(1, 2);
    grid.UserClickCell(2, 6, ssShift);
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 2, 2, 6}));
}

// A height of (rows + 1) * 17 + 4 fits the header and every data row, e.g. 12 data rows at 13 * 17
// + 4 = 225. The last case, 5 * 17 + 4 = 89, fits the header plus 4 rows.
TEST_F(GridTest, AllDataRowsAreVisibleAtSeventeenPixelsARow) {
    for (int rows : {9, 12, 17, 23, 33}) {
        grid.SetRowCount(rows + 1);
        grid.SetHeight((rows + 1) * 17 + 4);
        EXPECT_EQ(grid.VisibleRowCount(), rows) << rows;
    }
    grid.SetHeight(5 * 17 + 4);  // room for 4 of the 33 data rows
    EXPECT_EQ(grid.VisibleRowCount(), 4);
}

// Column 0 takes 66 pixels plus a one-pixel line, so column 2 starts at 67 + 25 = 92 and ends at
// 116. Row 3 spans 51 to 67. Column 3 does not exist and gives an empty rectangle.
TEST_F(GridTest, CellGeometry) {
    EXPECT_EQ(grid.CellRect(0, 0), (TRect{0, 0, 66, 16}));
    EXPECT_EQ(grid.CellRect(2, 3), (TRect{67 + 25, 3 * 17, 67 + 25 + 24, 3 * 17 + 16}));
    EXPECT_EQ(grid.CellRect(3, 0), TRect{});
    int col = -1, row = -1;
    // y = 67 lies on the line below row 3 and still maps to row 3. Further down, y = 11 * 17 + 1 =
    // 188 is past the last row, so MouseToCell returns false there.
    ASSERT_TRUE(grid.MouseToCell(67 + 25 + 3, 3 * 17 + 16, col, row));  // on the grid line below
    EXPECT_EQ((TGridCoord{col, row}), (TGridCoord{2, 3}));
    EXPECT_FALSE(grid.MouseToCell(10, 11 * 17 + 1, col, row));
}

// With 4 rows in view, moving from row 1 down to row 4 keeps TopRow at 1. Moving to row 5 scrolls
// by one row. After that, row 1 is out of view with an empty rectangle, and row 5 sits at 4 * 17 =
// 68, the fourth row below the header.
TEST_F(GridTest, NavigationScrollsOnlyWhenTheRowIsOutOfView) {
    grid.SetHeight(5 * 17 + 4);  // 4 of 10 data rows visible
    Place(1, 1);
    grid.UserKey(VK_DOWN);
    grid.UserKey(VK_DOWN);
    grid.UserKey(VK_DOWN);
    EXPECT_EQ(grid.TopRow, 1);
    grid.UserKey(VK_DOWN);
    EXPECT_EQ(grid.TopRow, 2);
    EXPECT_EQ(grid.CellRect(1, 1), TRect{});
    EXPECT_EQ(grid.CellRect(1, 5).Top, 4 * 17);
}

}  // namespace
}  // namespace gridtest
