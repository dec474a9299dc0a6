// The walks of the table through the mismatch window against the plain list of every
// difference: across the window's ends, past stale records, the fill from above and the
// recount of the table's index.
#include <gtest/gtest.h>

#include "tests/support/table_fixture.h"

using namespace comparator_test;

namespace {

// More differences than the window holds: a dense run, then sparse ones to the end; both
// sentinel offsets differ or both are equal.
FilePair Crowded(bool sentinelsDiffer) {
    const std::int64_t size = 2 * std::int64_t(ChunkSize) + 777;
    std::vector<std::int64_t> ends;
    if (sentinelsDiffer) ends = {0, size - 1};
    return MakePair(size, Join({ends, Every(1000, 151000, 1), Every(151000, size - 1, 13)}));
}

class WalkTest : public TableTest, public ::testing::WithParamInterface<std::int32_t> {};

}  // namespace

// The window's last slot holds a record made stale: the walk passes it, rescans, and the
// difference after it comes next, counted.
TEST_P(WalkTest, ForwardPastAStaleLastSlotSkipsNothing) {
    const std::int32_t n = GetParam();
    OpenPair(Crowded(true));
    const std::int32_t rows = form->TableRows;
    ASSERT_EQ(form->MismatchWindow[form->WindowCapacity - 1].Address, AllDifferences()[99998].Address);
    MakeStale(form->MismatchWindow[form->WindowCapacity - 1].Address);
    const std::vector<Difference> all = AllDifferences();
    ASSERT_EQ(std::int32_t(all.size()), form->MismatchCount);
    const std::int32_t first = 99998 - rows;  // the last row shows the slot below the stale one
    ShowRowsFrom(first, all);
    const auto page = form->PageTableForward(n);
    EXPECT_EQ(page.Moved, n);
    EXPECT_FALSE(page.Reached);
    ExpectRowsFrom(first + n, all);
    EXPECT_EQ(form->ScanPos, 0);
    EXPECT_EQ(form->ProgressBar1.Position(), 0);
}

// The backward mirror: slot 0 of a window from a downward rescan is stale.
TEST_P(WalkTest, BackwardPastAStaleFirstSlotSkipsNothing) {
    const std::int32_t n = GetParam();
    OpenPair(Crowded(true));
    const std::int32_t total = form->MismatchCount;
    form->RefillBackward(form->CompareLength - 1);
    const std::int32_t s = total - form->WindowCapacity;  // index of slot 0's record
    ASSERT_EQ(form->MismatchWindow[0].Address, AllDifferences()[std::size_t(s)].Address);
    MakeStale(form->MismatchWindow[0].Address);
    const std::vector<Difference> all = AllDifferences();
    ShowRowsFrom(s, all);  // row 1 shows slot 1
    const auto page = form->PageTableBackward(n);
    EXPECT_EQ(page.Moved, n);
    EXPECT_FALSE(page.Reached);
    ExpectRowsFrom(s - n, all);
}

INSTANTIATE_TEST_SUITE_P(Records, WalkTest, ::testing::Values(1, 5, 17, 1000));

// Far past a stale last slot: the windows passed whole are skimmed, the stale record
// counted by none of them.
TEST_F(TableTest, ForwardPastAStaleLastSlotToTheEndCountsEveryDifferenceOnce) {
    const std::int64_t size = 3 * std::int64_t(ChunkSize);
    OpenPair(MakePair(size, Join({Every(1000, 261000, 1), Every(261000, size - 1, 101)})));
    MakeStale(form->MismatchWindow[form->WindowCapacity - 1].Address);
    const std::vector<Difference> all = AllDifferences();
    const std::int32_t rows = form->TableRows, total = std::int32_t(all.size());
    ShowRowsFrom(99998 - rows, all);
    const auto page = form->PageTableForward(total);
    EXPECT_EQ(page.Moved, total - rows - (99998 - rows));
    EXPECT_TRUE(page.Reached);
    ExpectRowsFrom(total - rows, all);
}

TEST_F(TableTest, FillFromAbovePastAStaleFirstSlotSkipsNothing) {
    OpenPair(Crowded(false));
    const std::int32_t total = form->MismatchCount;
    form->RefillBackward(form->CompareLength - 1);
    const std::int32_t s = total - form->WindowCapacity;
    MakeStale(form->MismatchWindow[0].Address);
    const std::vector<Difference> all = AllDifferences();
    ShowRowsFrom(s, all, 10);
    form->TableScrollPos = 4321;
    form->FillTableFromAbove();
    EXPECT_EQ(Rows(), std::vector<Difference>(all.begin() + s - 7, all.begin() + s + 10));
    EXPECT_EQ(form->TableScrollPos, 4321);
    EXPECT_EQ(form->TableFill, 7);
}

// Running off the window's last record rescans from the last row's address: the new
// window starts with that record and holds exactly the next 100000 differences.
TEST_F(TableTest, ForwardOffTheWindowRescansFromTheLastRow) {
    OpenPair(Crowded(true));
    const std::vector<Difference> all = AllDifferences();
    const std::int32_t rows = form->TableRows;
    const std::int32_t first = 99998 - rows + 1;  // the last row shows the window's last slot
    ShowRowsFrom(first, all);
    form->ChunkLen = -1;
    EXPECT_EQ(form->PageTableForward(3).Moved, 3);
    ExpectRowsFrom(first + 3, all);
    EXPECT_NE(form->ChunkLen, -1);
    for (std::int32_t i : {0, 1, 2, 50000, 99999}) {
        const Difference& d = all[std::size_t(99998 + i)];
        EXPECT_EQ(form->MismatchWindow[i], (MismatchRecord{d.Address, d.ByteA, d.ByteB})) << "slot " << i;
    }
}

TEST_F(TableTest, ForwardToTheEndShowsTheLastDifferencesAndReachesTheEnd) {
    for (bool differ : {true, false}) {
        SCOPED_TRACE(differ ? "last offset differs" : "last offset equal");
        OpenPair(Crowded(differ));
        const std::vector<Difference> all = AllDifferences();
        const std::int32_t rows = form->TableRows, total = std::int32_t(all.size());
        const auto page = form->PageTableForward(total);
        EXPECT_EQ(page.Moved, total - rows);
        EXPECT_TRUE(page.Reached);
        ExpectRowsFrom(total - rows, all);
        EXPECT_EQ(Rows().back().Address == form->CompareLength - 1, differ);
        // At the end nothing moves, and nothing is read.
        form->ChunkLen = -1;
        EXPECT_EQ(form->PageTableForward(1).Moved, 0);
        EXPECT_EQ(form->ChunkLen, -1);
        ExpectRowsFrom(total - rows, all);
        // And back to the first.
        const auto back = form->PageTableBackward(total);
        EXPECT_EQ(back.Moved, total - rows);
        EXPECT_TRUE(back.Reached);
        ExpectRowsFrom(0, all);
        EXPECT_EQ(Rows().front().Address == 0, differ);
        form.reset();
    }
}

// --- the fill from above -------------------------------------------------------------------

struct FillCase {
    const char* name;
    std::int32_t mismatches, first, filled;  // the table shows `filled` rows from difference `first`
    std::int32_t expectFirst, expectRows;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillTest : public TableTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, PutsEarlierDifferencesAboveTheFirstRow) {
    const FillCase& c = GetParam();
    OpenPair(MakePair(20000, Every(5, 5 + 300 * c.mismatches, 300)));
    ASSERT_EQ(form->TableRows, 17);
    const std::vector<Difference> all = AllDifferences();
    ASSERT_EQ(std::int32_t(all.size()), c.mismatches);
    ShowRowsFrom(c.first, all, c.filled);
    const int position = form->ScrollBar2.Position();
    form->FillTableFromAbove();
    EXPECT_EQ(Rows(), std::vector<Difference>(all.begin() + c.expectFirst, all.begin() + c.expectFirst + c.expectRows));
    for (int r = c.expectRows + 1; r <= 17; ++r) EXPECT_EQ(form->StringGrid3.Cells(0, r), "") << r;
    EXPECT_EQ(form->TableScrollPos, c.first);
    // The comparison's window starts at offset 0 and no rescan ran: the bar stays.
    EXPECT_EQ(form->ScrollBar2.Position(), position);
    EXPECT_EQ(ui.Cursor(), ui::crArrow);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, FillTest,
    ::testing::Values(FillCase{"SeventeenRowsElevenToSeventeenEmpty", 40, 20, 10, 13, 17},
                      FillCase{"TwelveMismatchesFiveRows", 12, 7, 5, 0, 12},
                      FillCase{"NoEarlierDifference", 25, 0, 10, 0, 10},
                      FillCase{"FewerEarlierThanWanted", 25, 3, 5, 0, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableTest, FillFromAboveThatRescansToOffsetZeroRecountsTheBar) {
    OpenPair(Crowded(true));
    const std::vector<Difference> all = AllDifferences();
    const std::int32_t k = 60000;
    form->RefillForward(all[k].Address);  // slot 0 now holds difference k
    ShowRowsFrom(k, all, 4);
    form->ScrollBar2.SetPosition(5);
    form->FillTableFromAbove();
    EXPECT_EQ(Rows(), std::vector<Difference>(all.begin() + k - 13, all.begin() + k + 4));
    EXPECT_EQ(form->ScrollBar2.Position(), k - 13);
    EXPECT_EQ(form->TableScrollCalc, k - 13);
    EXPECT_EQ(form->TableScrollPos, k);
}

// --- the recount ---------------------------------------------------------------------------

TEST_F(TableTest, RecountAfterReachingTheEndWithEqualLastBytesGivesTheTrueIndex) {
    OpenPair(Crowded(false));
    const std::vector<Difference> all = AllDifferences();
    const std::int32_t total = std::int32_t(all.size());
    form->RefillForward(all[std::size_t(total - 50)].Address);  // 50 records, then EndSentinel copies
    ASSERT_EQ(form->MismatchWindow[60].Address, form->CompareLength - 1);
    ShowRowsFrom(total - 40, all);
    form->ScrollBar2.SetMax(total - 1);
    form->RecountTableScroll(TFormMain::RecountFrom::End, 5, total - 1, 0, false);
    EXPECT_EQ(form->ScrollBar2.Position(), total - 36);
    EXPECT_EQ(form->TableScrollCalc, total - 36);
    EXPECT_EQ(form->TableScrollPos, total - 40);
    form->RecountTableScroll(TFormMain::RecountFrom::End, form->TableRows, total - form->TableRows, 0, true);
    EXPECT_EQ(form->TableScrollPos, total - 40);
}

TEST_F(TableTest, RecountAfterReachingTheStartCountsOffsetZeroOnce) {
    OpenPair(Crowded(true));
    const std::vector<Difference> all = AllDifferences();
    form->RefillBackward(all[40].Address);  // StartSentinel copies fill the front
    ASSERT_EQ(form->MismatchWindow[form->WindowCapacity - 42].Address, 0);
    ASSERT_EQ(form->MismatchWindow[0].Address, 0);
    ShowRowsFrom(0, all);
    form->RecountTableScroll(TFormMain::RecountFrom::Start, 3, 0, form->MismatchCount - 1, true);
    EXPECT_EQ(form->ScrollBar2.Position(), 2);
    EXPECT_EQ(form->TableScrollPos, 2);
    form->RecountTableScroll(TFormMain::RecountFrom::Start, 1, 0, form->MismatchCount - 1, true);
    EXPECT_EQ(form->TableScrollPos, 0);
}

TEST_F(TableTest, RecountOfARowOutsideTheWindowSetsNothing) {
    OpenPair(Crowded(true));
    const std::vector<Difference> all = AllDifferences();
    ShowRowsFrom(150000, all);
    form->ScrollBar2.SetPosition(7);
    form->TableScrollCalc = 8;
    form->TableScrollPos = 9;
    form->RecountTableScroll(TFormMain::RecountFrom::Start, 1, 0, form->MismatchCount - 1, true);
    form->RecountTableScroll(TFormMain::RecountFrom::End, 1, form->MismatchCount - 1, 0, true);
    EXPECT_EQ(form->ScrollBar2.Position(), 7);
    EXPECT_EQ(form->TableScrollCalc, 8);
    EXPECT_EQ(form->TableScrollPos, 9);
}
