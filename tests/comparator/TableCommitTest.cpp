// The mismatch table after commits, against the plain list of every difference: the rows
// rebuilt from the window, the index of row 1 and the scroll bar wherever the window stands,
// a window whose records all turned stale, and the rescan of the rebuild.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/table_fixture.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using namespace ui;

namespace {

// The index of the difference at the address.
std::int32_t IndexOf(const std::vector<Difference>& all, std::int32_t address) {
    return std::int32_t(std::lower_bound(all.begin(), all.end(), address,
                                         [](const Difference& d, std::int32_t a) { return d.Address < a; }) -
                        all.begin());
}

// A byte other than the one given as two hexadecimal digits.
std::string OtherThan(const std::string& hex) { return IntToHex(std::uint8_t(~HexValue(hex)), 2); }

Side OtherSide(Side s) { return s == Side::A ? Side::B : Side::A; }

enum class CommitBy { ClickIntoOtherView, SaveButton, ClickOnTableRow5, DownKeyInTheTable };

class TableCommitTest : public TableTest {
protected:
    // Commits the side's pending edits the chosen way (Yes to the question).
    void Commit(Side s, CommitBy how) {
        switch (how) {
            case CommitBy::ClickIntoOtherView:
                ui.AnswerBox(IDYES);
                ui.ClickCell(SideOf(OtherSide(s)).Grid, 1, 1);
                break;
            case CommitBy::SaveButton:
                ui.Click(s == Side::A ? form->SBsaveA : form->SBsaveB);
                break;
            case CommitBy::ClickOnTableRow5:
                ui.AnswerBox(IDYES);
                ui.ClickCell(form->StringGrid3, 1, 5);
                break;
            case CommitBy::DownKeyInTheTable:  // the grid's move to row 2 commits
                ui.AnswerBox(IDYES);
                ui.Focus(form->StringGrid3);
                ui.Key(form->StringGrid3, VK_DOWN);
                ASSERT_EQ(form->StringGrid3.Row(), 2);
                break;
        }
        ASSERT_EQ(SideOf(s).PendingCount, 0);
        ASSERT_EQ(ui.PendingAnswers(), 0u);
    }
    // The bar's position as the focus asks for it: the index of row 1's record, or of the
    // selected row's while the table has the focus.
    void ExpectBarOnTheRows() {
        int want = form->TableScrollPos;
        if (form->StringGrid3.Focused()) want += form->StringGrid3.Row() - 1;
        EXPECT_EQ(form->ScrollBar2.Position(), want);
    }
    // The thumb dragged to the bottom, one arrow click up, and the thumb dragged to the top
    // show the last, the last but one and the first rows.
    void ExpectTheEndsReached(const std::vector<Difference>& all) {
        const std::int32_t last = std::int32_t(all.size()) - form->TableRows;
        TScrollBar& bar = form->ScrollBar2;
        ui.Do([&] { bar.UserDragThumb({last / 2, last}); });
        ExpectRowsFrom(last, all);
        ui.Do([&] { bar.UserLineUp(); });
        ExpectRowsFrom(last - 1, all);
        ui.Do([&] { bar.UserDragThumb({last / 3, 0}); });
        ExpectRowsFrom(0, all);
    }
};

// --- the window at either file end or at neither ------------------------------------------

enum class Where { Top, Middle, Bottom };

struct MidCase {
    const char* name;
    Side side;
    CommitBy how;
    Where where;  // the window touches the start (no drag), neither end, or the end
    // The pair: a difference every `step` bytes from `first` on, in `size` bytes.
    std::int64_t size = 500000;
    std::int64_t first = 0x100;
    std::int64_t step = 2;
    std::int32_t dragTo = 120000;  // row 1's index after the drag to the middle
};

void PrintTo(const MidCase& c, std::ostream* os) { *os << c.name; }

class MidWindowCommit : public TableCommitTest, public ::testing::WithParamInterface<MidCase> {};

}  // namespace

// About 250000 differences, every other byte: after a drag to the middle the window touches
// neither end, after one to the bottom only the end, and before any drag only the start. A
// commit rebuilds the rows from the window's first record; row 1's index then follows them,
// a new difference below the window included. Only where the window touches neither end is
// that index counted in the files, with the progress bar, up to row 1 (pieces of them when
// row 1 lies pieces in); at either end it comes from the window without a count.
TEST_P(MidWindowCommit, RowOnesIndexAndTheBarFollowTheRebuiltRows) {
    const MidCase& c = GetParam();
    OpenPair(MakePair(c.size, Every(c.first, c.size - 0x100, c.step)));
    if (c.where != Where::Top) {
        const std::int32_t to = c.where == Where::Bottom ? form->MismatchCount - form->TableRows : c.dragTo;
        ui.Do([&] { form->ScrollBar2.UserDragThumb({to / 2, to}); });
        ExpectRowsFrom(to, AllDifferences());
    }
    ASSERT_EQ(form->WindowTouchesStart(), c.where == Where::Top);
    ASSERT_EQ(form->WindowTouchesEnd(), c.where == Where::Bottom);

    // Below the window a byte made to differ; at the top one of the first rows' bytes, so that
    // row 1 stays far from offset 0.
    const std::int32_t typed = c.where == Where::Top ? AllDifferences()[1].Address : 0x21;
    TypeByte(c.side, typed, OtherThan(OtherByte(c.side, typed)));
    ui.ClearProgressLogs();
    ui.ClearCursorLog();
    Commit(c.side, c.how);
    const std::vector<Difference> all = AllDifferences();
    ASSERT_EQ(form->MismatchCount, std::int32_t(all.size()));
    ExpectRowsFrom(IndexOf(all, form->MismatchWindow[0].Address), all);
    ExpectBarOnTheRows();
    if (c.where == Where::Middle) {
        // The count of the files up to row 1 is long work.
        EXPECT_GE(ui.ProgressLog(form->ProgressBar1).size(), 10u);
        const std::vector<TCursor>& cursors = ui.CursorLog();
        EXPECT_NE(std::find(cursors.begin(), cursors.end(), crHourGlass), cursors.end());
    } else {
        EXPECT_TRUE(ui.ProgressLog(form->ProgressBar1).empty());
    }
    EXPECT_EQ(form->ProgressBar1.Position(), 0);
    EXPECT_EQ(ui.Cursor(), crArrow);
    ExpectTheEndsReached(all);
}

// Three MiB, a difference every 8 bytes: row 1 at index 150000 lies in the third piece.
constexpr std::int64_t ThreeMiB = 3 << 20;

INSTANTIATE_TEST_SUITE_P(
    Commits, MidWindowCommit,
    ::testing::Values(MidCase{"AThenAClickIntoB", Side::A, CommitBy::ClickIntoOtherView, Where::Middle},
                      MidCase{"BByTheSaveButton", Side::B, CommitBy::SaveButton, Where::Middle},
                      MidCase{"AThenAClickOnTheTable", Side::A, CommitBy::ClickOnTableRow5, Where::Middle},
                      MidCase{"BThenDownInTheTable", Side::B, CommitBy::DownKeyInTheTable, Where::Middle},
                      MidCase{"SeveralPiecesInAThenAClickIntoB", Side::A, CommitBy::ClickIntoOtherView, Where::Middle,
                              ThreeMiB, 0x100, 8, 150000},
                      MidCase{"SeveralPiecesInBByTheSaveButton", Side::B, CommitBy::SaveButton, Where::Middle, ThreeMiB,
                              0x100, 8, 150000},
                      MidCase{"AtTheBottomBThenAClickIntoA", Side::B, CommitBy::ClickIntoOtherView, Where::Bottom},
                      MidCase{"AtTheBottomAByTheSaveButton", Side::A, CommitBy::SaveButton, Where::Bottom},
                      MidCase{"AtTheTopAThenAClickIntoB", Side::A, CommitBy::ClickIntoOtherView, Where::Top, 500000,
                              250000},
                      MidCase{"AtTheTopBByTheSaveButton", Side::B, CommitBy::SaveButton, Where::Top, 500000, 250000}),
    [](const auto& info) { return std::string(info.param.name); });

// --- records of the window turned stale -------------------------------------------------------

namespace {

struct StaleCase {
    const char* name;
    std::int32_t from, count;  // of the window's 20 records, made equal
};

void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

class StaleWindowCommit : public TableCommitTest, public ::testing::WithParamInterface<StaleCase> {};

}  // namespace

// 100018 differences in a row: after a drag to the bottom the window holds the last 20 of
// them. Some or all of those made equal: the table ends with the last differences that remain
// (found below the window when none of its records is left), row 1's index is counted from
// the end, and the table pages on.
TEST_P(StaleWindowCommit, TheTableShowsTheLastDifferencesLeftAndPagesOn) {
    const StaleCase& c = GetParam();
    OpenPair(MakePair(100100, Every(0x10, 0x10 + 100018, 1)));
    std::vector<Difference> all = AllDifferences();
    const std::int32_t rows = form->TableRows;
    ui.Do([&] { form->ScrollBar2.UserDragThumb({form->MismatchCount - rows}); });
    ExpectRowsFrom(100018 - rows, all);
    ASSERT_EQ(form->MismatchWindow[0].Address, all[99998].Address);
    ASSERT_EQ(form->MismatchWindow[20], form->EndSentinel());

    for (std::int32_t k = c.from; k < c.from + c.count; ++k) {
        const std::int32_t address = all[std::size_t(99998 + k)].Address;
        TypeByte(Side::B, address, OtherByte(Side::B, address));
    }
    Commit(Side::B, CommitBy::ClickIntoOtherView);
    all = AllDifferences();
    const std::int32_t total = std::int32_t(all.size());
    ASSERT_EQ(total, 100018 - c.count);
    ASSERT_EQ(form->MismatchCount, total);
    ExpectRowsFrom(total - rows, all);
    ExpectBarOnTheRows();
    EXPECT_EQ(ui.Cursor(), crArrow);
    EXPECT_EQ(form->ProgressBar1.Position(), 0);

    ui.Focus(form->StringGrid3);
    ui.Key(form->StringGrid3, VK_PRIOR);
    ExpectRowsFrom(total - 2 * rows, all);
    ExpectTheEndsReached(all);
}

INSTANTIATE_TEST_SUITE_P(Commits, StaleWindowCommit,
                         ::testing::Values(StaleCase{"EveryRecord", 0, 20}, StaleCase{"TheFirstTen", 0, 10},
                                           StaleCase{"TheLastTen", 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's last slot made stale by either side: the walks pass over it.
TEST_F(TableCommitTest, TheWindowsLastSlotTypedEqualIsPassedOver) {
    for (const Side s : {Side::A, Side::B}) {
        SCOPED_TRACE(SideName(s));
        OpenPair(MakePair(100200, Every(0x10, 0x10 + 100100, 1)));
        const std::int32_t last = form->WindowCapacity - 1;
        const std::int32_t address = form->MismatchWindow[last].Address;
        ASSERT_EQ(address, AllDifferences()[99998].Address);
        TypeByte(s, address, OtherByte(s, address));
        Commit(s, CommitBy::ClickIntoOtherView);
        const MismatchRecord& slot = form->MismatchWindow[last];
        EXPECT_EQ(slot.Address, address);
        EXPECT_EQ(slot.ByteA, slot.ByteB);
        const std::vector<Difference> all = AllDifferences();
        ui.Do([&] { form->ScrollBar2.UserDragThumb({99990}); });
        ExpectRowsFrom(99990, all);
        form.reset();
    }
}

// A window that starts past the first differences (as a rescan of a walk leaves it), and a
// commit that leaves as many differences as rows, or fewer: the rows not in the window come
// from above, and all differences are shown.
TEST_F(TableCommitTest, NoMoreDifferencesThanRowsAreAllShown) {
    for (const int equal : {1, 2}) {
        SCOPED_TRACE(equal);
        OpenPair(MakePair(0x1000, Every(0x40, 0x40 + 18 * 0x80, 0x80)));
        std::vector<Difference> all = AllDifferences();
        ASSERT_EQ(form->TableRows, 17);
        ASSERT_EQ(all.size(), 18u);
        form->RefillForward(all[5].Address);
        ShowRowsFrom(1, all);
        for (int k = 0; k < equal; ++k) TypeByte(Side::A, all[std::size_t(10 + k)].Address, OtherByte(Side::A, all[std::size_t(10 + k)].Address));
        Commit(Side::A, CommitBy::ClickIntoOtherView);
        all = AllDifferences();
        ASSERT_EQ(all.size(), std::size_t(18 - equal));
        EXPECT_EQ(Rows(), all);
        EXPECT_EQ(form->TableScrollPos, 0);
        ExpectBarOnTheRows();
        form.reset();
    }
}

// --- the rebuild's rescan ---------------------------------------------------------------------

namespace {

struct RescanCase {
    const char* name;
    std::vector<std::int64_t> above;  // differences above the window
    bool kept;                        // the window stays as it was
};

void PrintTo(const RescanCase& c, std::ostream* os) { *os << c.name; }

class RebuildRescan : public TableCommitTest, public ::testing::WithParamInterface<RescanCase> {};

constexpr std::int64_t RescanFileSize = 120000;

}  // namespace

// A window as commits leave it after most of its records turned equal: a record for every
// offset from 0 to 99999, stale but for ten differences. The rebuild runs off its last slot
// and rescans from there: with nothing found the window stays, unless that would lose the
// difference at the last compared offset; what the rescan finds follows the rows.
TEST_P(RebuildRescan, ARescanThatFindsNothingKeepsTheWindow) {
    const RescanCase& c = GetParam();
    const std::vector<std::int64_t> low = Every(0x100, 0x100 + 10 * 0x1000, 0x1000);
    FilePair pair = MakePair(RescanFileSize, Join({low, c.above}));
    OpenPair(pair);
    MismatchRecord* w = form->MismatchWindow.get();
    const std::int32_t cap = form->WindowCapacity;
    for (std::int32_t i = 0; i < cap; ++i) w[i] = {i, std::uint8_t(pair.a[std::size_t(i)]), std::uint8_t(pair.b[std::size_t(i)])};
    std::vector<MismatchRecord> expected = Window();

    const std::int32_t edited = std::int32_t(low[3]);
    TypeByte(Side::A, edited, OtherByte(Side::A, edited));
    Commit(Side::A, CommitBy::ClickIntoOtherView);
    pair.a[std::size_t(edited)] = pair.b[std::size_t(edited)];
    const std::vector<Difference> all = AllDifferences();
    ASSERT_EQ(form->MismatchCount, std::int32_t(all.size()));
    EXPECT_EQ(Rows(), all);
    EXPECT_EQ(form->TableScrollPos, 0);
    ExpectBarOnTheRows();
    if (c.kept) {
        expected[std::size_t(edited)].ByteA = expected[std::size_t(edited)].ByteB;
        EXPECT_TRUE(Window() == expected);
    } else {
        // The differences from the last slot's offset on, then copies of the end sentinel.
        expected.assign(std::size_t(cap), form->EndSentinel());
        std::size_t at = 0;
        for (const Difference& d : all)
            if (d.Address >= cap - 1 && d.Address < form->CompareLength - 1) expected[at++] = {d.Address, d.ByteA, d.ByteB};
        EXPECT_TRUE(Window() == expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, RebuildRescan,
                         ::testing::Values(RescanCase{"NothingAbove", {}, true},
                                           RescanCase{"OnlyTheLastByteDiffers", {RescanFileSize - 1}, false},
                                           RescanCase{"DifferencesAbove", {100500, 110000, RescanFileSize - 2}, false}),
                         [](const auto& info) { return std::string(info.param.name); });
