// While both views show the same addresses, every differing byte is drawn inverted in
// both; views with pending edits repaint each other once.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/GridMarkup.h"
#include "tests/support/comparator_fixture.h"

using namespace comparator_test;
using namespace ui;

namespace {

class HighlightTest : public ComparatorTest {
protected:
    // Two files of which B differs from A at the offsets.
    void OpenPair(std::size_t sizeA, std::size_t sizeB, const std::set<std::int64_t>& offsets) {
        a = RandomBytes(std::max(sizeA, sizeB), 21);
        b = a;
        a.resize(sizeA);
        b.resize(sizeB);
        for (const std::int64_t at : offsets)
            if (std::size_t(at) < sizeB) b[std::size_t(at)] = char(~b[std::size_t(at)]);
        OpenBytes(Side::A, a);
        OpenBytes(Side::B, b);
    }

    // Painting of a view with the cells of the offsets inverted (an independent layout).
    std::string Expected(Side s, std::int64_t top, const std::set<std::int64_t>& inverted) {
        const std::string& file = s == Side::A ? a : b;
        std::string out = ModelView(file, std::int64_t(file.size()), top, 9);
        std::string result;
        std::size_t line = 0, pos = 0;
        while (pos < out.size()) {
            const std::size_t end = out.find('\n', pos);
            std::string row = out.substr(pos, end - pos);
            for (int c = 15; c >= 0; --c) {
                const std::int64_t at = top + std::int64_t(line) * 16 + c;
                const std::size_t cell = 11 + std::size_t(c) * 3;  // "AAAAAAAA | " then "XX "
                if (inverted.count(at)) row = row.substr(0, cell) + "[" + row.substr(cell, 2) + "]" + row.substr(cell + 2);
            }
            result += row + "\n";
            pos = end + 1;
            ++line;
        }
        return result;
    }

    std::string Painted(Side s) { return PaintMarkup(ui.Paint(SideOf(s).Grid), 1, 9); }
    bool AnyInverted(Side s) {
        for (const auto& row : ui.Paint(SideOf(s).Grid))
            for (const auto& cell : row)
                if (cell.Inverted) return true;
        return false;
    }

    std::string a, b;
};

}  // namespace

TEST_F(HighlightTest, DifferingBytesInvertedInBothAlignedViews) {
    Start(480);
    const std::set<std::int64_t> diffs{0, 5, 15, 16, 0x47, 0x8F, 0x90, 0x100};
    OpenPair(0x200, 0x200, diffs);
    std::set<std::int64_t> shown;
    for (const std::int64_t d : diffs)
        if (d < 0x90) shown.insert(d);
    EXPECT_EQ(Painted(Side::A), Expected(Side::A, 0, shown));
    EXPECT_EQ(Painted(Side::B), Expected(Side::B, 0, shown));
    // Headers and addresses are never inverted.
    const auto painted = ui.Paint(form->StringGrid1);
    for (int c = 0; c <= 16; ++c) EXPECT_FALSE(painted[0][std::size_t(c)].Inverted) << c;
    for (int r = 0; r <= 9; ++r) EXPECT_FALSE(painted[std::size_t(r)][0].Inverted) << r;

    ui.Key(form->StringGrid2, VK_NEXT);
    EXPECT_EQ(Painted(Side::A), Expected(Side::A, 0x90, {0x90, 0x100}));
    EXPECT_EQ(Painted(Side::B), Expected(Side::B, 0x90, {0x90, 0x100}));
}

TEST_F(HighlightTest, TailOfTheLongerFileIsNeverInverted) {
    Start(480);
    std::set<std::int64_t> all;
    for (std::int64_t i = 0; i < 64; ++i) all.insert(i);
    OpenPair(40, 64, all);
    std::set<std::int64_t> compared;
    for (std::int64_t i = 0; i < 40; ++i) compared.insert(i);
    EXPECT_EQ(Painted(Side::A), Expected(Side::A, 0, compared));
    EXPECT_EQ(Painted(Side::B), Expected(Side::B, 0, compared));
}

TEST_F(HighlightTest, ViewsAtDifferentAddressesShowNothingInverted) {
    Start(480);
    OpenPair(0x1000, 0x1000, {3, 0x95});
    ui.Do([&] { form->LoadViewRows(form->A, 0x90); });  // A at 0x90, B at 0
    ASSERT_EQ(form->StringGrid1.Cells(0, 1), "00000090");
    ASSERT_EQ(form->StringGrid2.Cells(0, 1), "00000000");
    EXPECT_FALSE(AnyInverted(Side::A));
    EXPECT_FALSE(AnyInverted(Side::B));

    // The next move loads both at one top, and the differences show again.
    ui.Key(form->StringGrid1, VK_PRIOR);
    EXPECT_EQ(Painted(Side::A), Expected(Side::A, 0, {3}));
    EXPECT_EQ(Painted(Side::B), Expected(Side::B, 0, {3}));
}

// Opening a side again while the views are scrolled brings both views and ScrollBar1 back to
// the start together: the differences show, and the bar moves both from there.
TEST_F(HighlightTest, ReopeningASideBringsBothViewsAndTheBarToTheStart) {
    const std::set<std::int64_t> diffs{0, 5, 0x10, 0x11};
    for (const Side reopened : {Side::A, Side::B}) {
        SCOPED_TRACE(SideName(reopened));
        Start(480);
        OpenPair(4096, 4096, diffs);
        for (int i = 0; i < 3; ++i) ui.Key(form->StringGrid1, VK_NEXT);
        ASSERT_EQ(form->StringGrid1.Cells(0, 1), "000001B0");
        ASSERT_EQ(form->ScrollBar1.Position(), 0x1B);

        OpenBytes(reopened, reopened == Side::A ? a : b);
        EXPECT_EQ(form->Label2.Caption(), "4");
        EXPECT_EQ(form->ScrollBar1.Position(), 0);
        EXPECT_EQ(form->ScrollBar1.Max(), 4096 / 16 + 1);
        EXPECT_EQ(Painted(Side::A), Expected(Side::A, 0, diffs));
        EXPECT_EQ(Painted(Side::B), Expected(Side::B, 0, diffs));

        ui.Do([&] { form->ScrollBar1.UserLineDown(); });  // one click on the bar's arrow
        EXPECT_EQ(ViewMarkup(Side::A), ModelView(a, 4096, 0x10, 9));
        EXPECT_EQ(ViewMarkup(Side::B), ModelView(b, 4096, 0x10, 9));
        EXPECT_EQ(form->ScrollBar1.Position(), 1);
    }
}

TEST_F(HighlightTest, ShortFileCarriedPastItsEndIsNotAligned) {
    Start(480);
    std::set<std::int64_t> all;
    for (std::int64_t i = 0; i < 100; ++i) all.insert(i);
    OpenPair(1 << 20, 100, all);
    ui.Key(form->StringGrid1, VK_NEXT);
    EXPECT_EQ(form->StringGrid2.Cells(0, 1), "");
    EXPECT_FALSE(AnyInverted(Side::A));
    EXPECT_FALSE(AnyInverted(Side::B));
}

TEST_F(HighlightTest, PendingEditsRepaintTheOtherViewOnce) {
    Start(480);
    OpenPair(0x100, 0x100, {1, 2});
    struct Case {
        int pendingA, pendingB;
        int repaintsOfB, repaintsOfA;  // when A is painted, when B is painted
    };
    for (const Case c : {Case{1, 1, 1, 1}, Case{3, 0, 1, 0}, Case{0, 2, 0, 1}, Case{0, 0, 0, 0}}) {
        form->A.PendingCount = c.pendingA;
        form->B.PendingCount = c.pendingB;
        const int paintsA = ui.PaintCount(form->StringGrid1), paintsB = ui.PaintCount(form->StringGrid2);
        ui.Paint(form->StringGrid1);
        EXPECT_EQ(ui.PaintCount(form->StringGrid1), paintsA + 1) << c.pendingA << c.pendingB;
        EXPECT_EQ(ui.PaintCount(form->StringGrid2), paintsB + c.repaintsOfB) << c.pendingA << c.pendingB;
        ui.Paint(form->StringGrid2);
        EXPECT_EQ(ui.PaintCount(form->StringGrid1), paintsA + 1 + c.repaintsOfA) << c.pendingA << c.pendingB;
        EXPECT_EQ(ui.PaintCount(form->StringGrid2), paintsB + c.repaintsOfB + 1) << c.pendingA << c.pendingB;
    }
}

TEST_F(HighlightTest, RepaintOfTheOtherViewFollowsTheTypedBytes) {
    Start(480);
    OpenPair(0x100, 0x100, {1});
    form->A.PendingCount = 1;
    // A byte typed into view A that now equals B's, and one that now differs.
    form->StringGrid1.SetCells(2, 1, form->StringGrid2.Cells(2, 1));
    form->StringGrid1.SetCells(4, 1, form->StringGrid2.Cells(4, 1) == "00" ? "01" : "00");
    ui.Paint(form->StringGrid1);
    const auto& other = ui.LastPaint(form->StringGrid2);
    ASSERT_FALSE(other.empty());
    EXPECT_FALSE(other[1][2].Inverted);
    EXPECT_TRUE(other[1][4].Inverted);
    // A one-character text differs from every byte.
    form->StringGrid1.SetCells(5, 1, "5");
    ui.Paint(form->StringGrid1);
    EXPECT_TRUE(ui.LastPaint(form->StringGrid2)[1][5].Inverted);

    // Not aligned: no repaint.
    const int paintsB = ui.PaintCount(form->StringGrid2);
    form->StringGrid1.SetCells(0, 1, "00000010");
    ui.Paint(form->StringGrid1);
    EXPECT_EQ(ui.PaintCount(form->StringGrid2), paintsB);
}
