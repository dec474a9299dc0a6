// The mismatch table as the user drives it: its keys, focus, clicks and mouse-ups, its
// scroll bar and the double click that brings both views to a mismatch.
#include <gtest/gtest.h>

#include "tests/support/GridMarkup.h"
#include "tests/support/table_fixture.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using namespace ui;

namespace {

// Differences every 40 bytes from offset 40, `count` of them; the last compared offset
// differs too when asked.
FilePair Spaced(std::int32_t count, std::int64_t size = 200000, bool lastDiffers = false) {
    // With count 3 the offsets are 40, 80 and 120: the last argument is the step, and the end
    // bound 40 + 40 * count lies just past the last one.
    std::vector<std::int64_t> v = Every(40, 40 + 40 * std::int64_t(count), 40);
    // Appended after the spaced offsets, so the list stays ascending as long as 40 * count is
    // below size - 1.
    if (lastDiffers) v.push_back(size - 1);
    return MakePair(size, v);
}

// Shorthand for driving StringGrid3, the mismatch table, and for reading its selected row and the
// position of its scroll bar, ScrollBar2.
class TableKeys : public TableTest {
protected:
    void Key(Word key) { ui.Key(form->StringGrid3, key); }
    int Row() const { return form->StringGrid3.Row(); }
    int Position() const { return form->ScrollBar2.Position(); }
};

}  // namespace

TEST_F(TableKeys, EnterSelectsRowOneAndTheBarCountsTheSelectedRecord) {
    OpenPair(Spaced(100));
    ui.Focus(form->StringGrid3);
    EXPECT_EQ(Row(), 1);
    EXPECT_EQ(form->StringGrid3.Col(), 1);
    // While the table has the focus, the bar counts every record the selection can stand on: 100
    // differences give Max 99.
    EXPECT_EQ(form->ScrollBar2.Max(), 99);
    EXPECT_EQ(form->ScrollBar2.LargeChange(), 17);
    EXPECT_EQ(Position(), 0);
    // With the bar focused, its range counts row 1's index instead: 100 records less 17 rows
    // leaves 83 as the last index row 1 can show.
    ui.Focus(form->ScrollBar2);
    EXPECT_EQ(form->ScrollBar2.Max(), 100 - 17);
    EXPECT_EQ(form->ScrollBar2.LargeChange(), 17);
}

TEST_F(TableKeys, DownAndUpInsideTheTableMoveOnlyTheSelectionAndTheBar) {
    OpenPair(Spaced(100));
    const std::vector<Difference> all = AllDifferences();
    ui.Focus(form->StringGrid3);
    // A marker value: the check at the end finds it unchanged only if no file chunk was read while
    // the keys moved the selection.
    form->ChunkLen = -1;
    for (int i = 0; i < 5; ++i) Key(VK_DOWN);
    EXPECT_EQ(Row(), 6);
    // The bar follows the selected record, TableScrollPos + Row - 1: 0 + 6 - 1 = 5, while the rows
    // themselves stay from index 0.
    EXPECT_EQ(Position(), 5);
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(Row(), 4);
    EXPECT_EQ(Position(), 3);
    ExpectRowsFrom(0, all);
    EXPECT_EQ(form->ChunkLen, -1);  // no file was read
    // Every key shows the hourglass for its whole handling.
    ui.ClearCursorLog();
    // Both a navigation key and a plain letter each log the hourglass and then the arrow.
    Key(VK_DOWN);
    Key('X');
    EXPECT_EQ(ui.CursorLog(), (std::vector<TCursor>{crHourGlass, crArrow, crHourGlass, crArrow}));
}

TEST_F(TableKeys, DownOnTheLastRowPagesAndStopsAtTheLastDifference) {
    OpenPair(Spaced(20));
    const std::vector<Difference> all = AllDifferences();
    ui.Focus(form->StringGrid3);
    Key(VK_NEXT);
    EXPECT_EQ(Row(), 17);
    // From row 1, 17 rows are shown out of 20, so PgDn moves the selection to row 17 and the bar
    // to 3 + 17 - 1 = 19, the last index.
    ExpectRowsFrom(3, all);  // PgDn with 3 records left moves by 3
    EXPECT_EQ(Position(), 19);
    EXPECT_EQ(form->TableFill, 3);
    // On the last row with the last difference already shown, Down moves neither rows nor bar.
    Key(VK_DOWN);
    ExpectRowsFrom(3, all);
    EXPECT_EQ(Position(), 19);
    EXPECT_EQ(Row(), 17);
    Key(VK_PRIOR);
    EXPECT_EQ(Row(), 1);
    ExpectRowsFrom(0, all);
    EXPECT_EQ(Position(), 0);
}

TEST_F(TableKeys, UpOnTheFirstDifferenceReadsNoFileAlsoWhenOffsetZeroIsEqual) {
    for (bool firstDiffers : {false, true}) {
        FilePair p = Spaced(30);
        // Inverting B's first byte makes offset 0 a difference in the second pass, so both the
        // case where row 1 is offset 0 and the case where it is not are checked.
        if (firstDiffers) p.b[0] = char(~p.a[0]);
        OpenPair(p);
        const std::vector<Difference> all = AllDifferences();
        ui.Focus(form->StringGrid3);
        form->ChunkLen = -1;
        Key(VK_UP);
        Key(VK_PRIOR);
        ExpectRowsFrom(0, all);
        EXPECT_EQ(Position(), 0);
        EXPECT_EQ(form->ChunkLen, -1);
        EXPECT_EQ(Rows().front().Address == 0, firstDiffers);
        // Drops the form so the next pass opens its pair on a fresh one.
        form.reset();
    }
}

TEST_F(TableKeys, KeysAcrossTheWindowRescanAndRecountTheSelectedRecord) {
    // 150000 differences and the last offset: the window ends before them.
    const std::int64_t size = 2 * std::int64_t(ChunkSize);
    OpenPair(MakePair(size, Join({Every(100, 150100, 1), {size - 1}})));
    const std::vector<Difference> all = AllDifferences();
    const std::int32_t total = std::int32_t(all.size());
    ui.Focus(form->StringGrid3);
    // The table starts at 99998 - 17 + 1 = 99982, so row 17 shows index 99998, the window's last
    // slot, and PgDn must go past the window.
    ShowRowsFrom(99998 - 17 + 1, all);  // the last row shows the window's last slot
    // Lines the bar up with row 1's index, as the keys expect it when the table was paged there.
    form->ScrollBar2.SetPosition(form->TableScrollPos);
    ui.ProgressLog(form->ProgressBar1);
    Key(VK_NEXT);
    // Rows now start right after the window's last slot; row 17 is selected, so the bar reads
    // 99998 + 17 = 100015.
    ExpectRowsFrom(99998 + 1, all);
    EXPECT_EQ(Position(), 99998 + 17);
    EXPECT_EQ(form->ProgressBar1.Position(), 0);
    EXPECT_EQ(form->ScanPos, 0);
    // To the end: the rescan reaches it and the recount finds the selected record.
    ShowRowsFrom(total - 17 - 5, all);
    form->RefillForward(all[std::size_t(total - 17 - 5)].Address);
    form->RefillBackward(all[std::size_t(total - 20)].Address);  // the window ends below the last row
    Key(VK_NEXT);
    ExpectRowsFrom(total - 17, all);
    // PgDn lands on the last page with row 17 selected, so the bar reads total - 1.
    EXPECT_EQ(Position(), total - 1);
    // The rescan carried the window down to the last compared offset, the difference added at size
    // - 1.
    EXPECT_EQ(form->MismatchWindow[form->WindowCapacity - 1].Address, form->CompareLength - 1);
    Key(VK_UP);  // row 16
    EXPECT_EQ(Position(), total - 2);
}

TEST_F(TableKeys, WithNoMoreMismatchesThanRowsOrASideClosedNothingMoves) {
    OpenPair(Spaced(17));
    ui.Focus(form->StringGrid3);
    // With exactly as many differences as rows there is nothing to page, so both range and page
    // size are 0 whichever control has the focus.
    EXPECT_EQ(form->ScrollBar2.Max(), 0);
    EXPECT_EQ(form->ScrollBar2.LargeChange(), 0);
    ui.Focus(form->ScrollBar2);
    EXPECT_EQ(form->ScrollBar2.Max(), 0);
    EXPECT_EQ(form->ScrollBar2.LargeChange(), 0);
    ui.Focus(form->StringGrid3);
    const std::string table = GridMarkup(form->StringGrid3, 1, 17);
    for (Word k : {VK_NEXT, VK_DOWN, VK_PRIOR, VK_UP}) Key(k);
    EXPECT_EQ(GridMarkup(form->StringGrid3, 1, 17), table);
    EXPECT_EQ(form->TableScrollPos, 0);

    // One side closed: a failed open of B empties its name.
    OpenPair(Spaced(100));
    // The failed open of B leaves only one side; from then on keys, PgDn and a click must leave
    // the table and the bar untouched.
    Open(Side::B, dir / "missing.bin");
    ASSERT_EQ(form->Edit2.Text(), "");
    ui.Focus(form->StringGrid3);
    const std::string before = GridMarkup(form->StringGrid3, 1, 17);
    for (int i = 0; i < 20; ++i) Key(VK_DOWN);
    Key(VK_NEXT);
    ui.ClickCell(form->StringGrid3, 1, 5);
    EXPECT_EQ(GridMarkup(form->StringGrid3, 1, 17), before);
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(form->TableScrollPos, 0);
}

TEST_F(TableKeys, MouseUpRecountsTheClickedRecordWhereverTheWindowStands) {
    const std::int64_t size = 2 * std::int64_t(ChunkSize);
    OpenPair(MakePair(size, Every(100, 600100, 2)));
    ASSERT_EQ(form->MismatchCount, 300000);
    const std::vector<Difference> all = AllDifferences();
    ui.Focus(form->StringGrid3);
    ui.ClickCell(form->StringGrid3, 2, 7);  // the window touches the start
    // Row 7 of the rows from index 0 gives 0 + 7 - 1 = 6.
    EXPECT_EQ(Position(), 6);
    for (std::int32_t at : {120000, 300000 - 40}) {
        // A window that touches neither end, then one that touches the end.
        form->RefillForward(all[std::size_t(at)].Address);
        ShowRowsFrom(at, all);
        ui.ClickCell(form->StringGrid3, 1, 9);
        EXPECT_EQ(Position(), at + 8) << at;
    }
    // A click on the address column keeps the selected row; an empty row changes nothing.
    ui.ClickCell(form->StringGrid3, 0, 3);
    EXPECT_EQ(form->StringGrid3.Row(), 9);
    EXPECT_EQ(Position(), 300000 - 40 + 8);
    // Clearing row 4's address cell makes it an empty row for the click that follows.
    form->StringGrid3.SetCells(0, 4, "");
    ui.ClickCell(form->StringGrid3, 1, 4);
    EXPECT_EQ(Position(), 300000 - 40 + 8);
}

TEST_F(TableKeys, LeavingTheTableAndEnteringTheBarKeepTheFirstRowsIndex) {
    OpenPair(Spaced(100));
    ui.Focus(form->StringGrid3);
    Key(VK_NEXT);
    Key(VK_NEXT);
    // Two pages of 17 put row 1 at 34; row 17 is selected, so the bar reads 34 + 16 = 50.
    EXPECT_EQ(form->TableScrollPos, 34);
    EXPECT_EQ(Position(), 50);
    ui.Focus(form->StringGrid1);
    // Once the table loses the focus the bar falls back to row 1's index.
    EXPECT_EQ(Position(), 34);
    // A position above the bar's own range comes down to it on enter.
    form->ScrollBar2.SetPosition(95);
    ui.Focus(form->ScrollBar2);
    // 95 is above 100 - 17 = 83, so entering the bar clamps it to 83, and TableScrollPos and
    // TableScrollCalc follow.
    EXPECT_EQ(Position(), 83);
    EXPECT_EQ(form->TableScrollPos, 83);
    EXPECT_EQ(form->TableScrollCalc, 83);
}

// --- the scroll bar --------------------------------------------------------------------

TEST_F(TableKeys, BarArrowsTrackAndThumbPageTheTable) {
    OpenPair(Spaced(100));
    const std::vector<Difference> all = AllDifferences();
    TScrollBar& bar = form->ScrollBar2;
    ui.ClearCursorLog();
    ui.Do([&] { bar.UserLineDown(); });
    ExpectRowsFrom(1, all);
    EXPECT_EQ(bar.Position(), 1);
    // Inside the window the arrow only: no hourglass.
    for (TCursor c : ui.CursorLog()) EXPECT_EQ(c, crArrow);
    // A page is 17 rows: from 1 the rows start at 18.
    ui.Do([&] { bar.UserPageDown(); });
    ExpectRowsFrom(18, all);
    // The thumb passes through 30 and 50 before it stops at 83, the bar's maximum, where a further
    // arrow click changes nothing.
    ui.Do([&] { bar.UserDragThumb({30, 50, 83}); });
    ExpectRowsFrom(83, all);
    EXPECT_EQ(bar.Position(), 83);
    ui.Do([&] { bar.UserLineDown(); });
    ExpectRowsFrom(83, all);
    ui.Do([&] { bar.UserPageUp(); });
    ExpectRowsFrom(66, all);
    ui.Do([&] { bar.UserDragThumb({0}); });
    ExpectRowsFrom(0, all);
}

TEST_F(TableKeys, ThumbToTheBottomAndTopAcrossTheWindowRescans) {
    for (bool lastDiffers : {false, true}) {
        const std::int64_t size = 2 * std::int64_t(ChunkSize) + 3;
        // Differences at every other byte from 7 up to 249999, plus the last offset when asked,
        // spread over more than two chunks.
        OpenPair(MakePair(size, Join({Every(7, 250000, 2), lastDiffers ? std::vector<std::int64_t>{size - 1}
                                                                          : std::vector<std::int64_t>{}})));
        const std::vector<Difference> all = AllDifferences();
        const std::int32_t total = std::int32_t(all.size());
        TScrollBar& bar = form->ScrollBar2;
        ui.ClearCursorLog();
        ui.Do([&] { bar.UserDragThumb({bar.Max()}); });
        ExpectRowsFrom(total - 17, all);
        EXPECT_EQ(bar.Position(), total - 17);
        // Dragging to the maximum leaves the window, so the rescan runs under the hourglass and
        // ends with the arrow.
        EXPECT_EQ(ui.CursorLog().front(), crHourGlass);
        EXPECT_EQ(ui.CursorLog().back(), crArrow);
        ui.Do([&] { bar.UserDragThumb({0}); });
        ExpectRowsFrom(0, all);
        EXPECT_EQ(bar.Position(), 0);
        form.reset();
    }
}

TEST_F(TableKeys, TheBarChangesNothingWithoutPagesOrWithASideClosed) {
    // Ten differences fill fewer than 17 rows, so an arrow click on the bar leaves the table as it
    // was.
    OpenPair(Spaced(10));
    const std::string table = GridMarkup(form->StringGrid3, 1, 17);
    ui.Do([&] { form->ScrollBar2.UserLineDown(); });
    EXPECT_EQ(GridMarkup(form->StringGrid3, 1, 17), table);
    EXPECT_EQ(ui.Cursor(), crArrow);
    OpenPair(Spaced(100));
    Open(Side::A, dir / "missing.bin");
    const std::string before = GridMarkup(form->StringGrid3, 1, 17);
    ui.Do([&] { form->ScrollBar2.UserPageDown(); });
    EXPECT_EQ(GridMarkup(form->StringGrid3, 1, 17), before);
    EXPECT_EQ(form->TableScrollPos, 0);
    EXPECT_EQ(ui.Cursor(), crArrow);
}

// --- the jump to a mismatch --------------------------------------------------------------

TEST_F(TableKeys, DoubleClickBringsBothViewsToTheMismatch) {
    const std::int64_t size = 0x20000;
    OpenPair(MakePair(size, {0x10, 0x9000, 0xABCD, 0x1FFFF}));
    ASSERT_EQ(form->StringGrid3.Cells(0, 3), "0000ABCD");
    const FilePair files{ReadFile(pathA), ReadFile(pathB)};
    // 0xABCD lies in the view row that starts at 0xABC0; that row is 0xABC = 2748, which
    // ScrollBar1 must show, and the byte 0xD sits in column 13 + 1 = 14 after the address column.
    ui.DblClickCell(form->StringGrid3, 2, 3);
    EXPECT_EQ(ViewMarkup(Side::A), ModelView(files.a, size, 0xABC0, form->A.Rows));
    EXPECT_EQ(ViewMarkup(Side::B), ModelView(files.b, size, 0xABC0, form->B.Rows));
    EXPECT_EQ(form->ScrollBar1.Position(), 2748);
    for (TStringGrid* g : {&form->StringGrid1, &form->StringGrid2}) {
        EXPECT_EQ(g->Selection(), (TGridRect{14, 1, 14, 1}));
        EXPECT_EQ(g->Col(), 14);
        EXPECT_EQ(g->Row(), 1);
    }
    EXPECT_TRUE(form->StringGrid3.Focused());
    // On the address column the current row stays the one jumped to.
    ui.DblClickCell(form->StringGrid3, 1, 4);
    ui.DblClickCell(form->StringGrid3, 0, 2);
    EXPECT_EQ(form->StringGrid1.Cells(0, 1), "0001FFF0");
    EXPECT_EQ(form->StringGrid1.Selection(), (TGridRect{16, 1, 16, 1}));
}

TEST_F(TableKeys, DoubleClickOnAnEmptyRowOrWithASideClosedDoesNothing) {
    OpenPair(Spaced(3));
    const std::string a = ViewMarkup(Side::A), b = ViewMarkup(Side::B);
    // Only three differences exist, so row 9 is empty and the double click must move neither view.
    ui.DblClickCell(form->StringGrid3, 1, 9);
    EXPECT_EQ(ViewMarkup(Side::A), a);
    EXPECT_EQ(ViewMarkup(Side::B), b);
    Open(Side::B, dir / "missing.bin");
    // With B closed, a double click on a filled row leaves A's view and ScrollBar1 where they
    // were.
    ui.DblClickCell(form->StringGrid3, 1, 2);
    EXPECT_EQ(ViewMarkup(Side::A), a);
    EXPECT_EQ(form->ScrollBar1.Position(), 0);
}
