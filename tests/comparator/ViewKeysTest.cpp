// Keys in either view move both views together; ScrollBar1 follows them.
#include <gtest/gtest.h>

#include "tests/support/comparator_fixture.h"

using namespace comparator_test;
using namespace ui;

namespace {

constexpr int Rows = 9;  // the views' data rows on a screen 480 pixels high

struct KeyStep {
    Word key;
    int row;             // the current row to click before the key, 0: where it is
    std::int64_t top;    // the top of the view with the key afterwards
    int scrollPosition;  // ScrollBar1's position afterwards
};

struct KeyCase {
    const char* name;
    std::int64_t size;       // the file of the view with the key
    std::int64_t otherSize;  // the other file; -1: not open
    std::int64_t startTop;   // views brought here by ScrollBar1 first
    std::vector<KeyStep> steps;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

const std::int64_t Near = MaxOpenSize - MaxOpenSize % 16 - 9 * 16;  // 0x7FFFFF40

const KeyCase KeyCases[] = {
    {"PageDownTo300Bytes", 300, -1, 0,
     {{VK_NEXT, 0, 0x90, 9}, {VK_NEXT, 0, 0x120, 18}, {VK_NEXT, 0, 0x120, 18}}},
    {"DownOnLastRowUpToTheEndAddress", 0x100, -1, 0,
     {{VK_DOWN, 5, 0, 0}, {VK_DOWN, 9, 0x10, 1}, {VK_DOWN, 0, 0x20, 2}, {VK_DOWN, 0, 0x30, 3},
      {VK_DOWN, 0, 0x40, 4}, {VK_DOWN, 0, 0x50, 5}, {VK_DOWN, 0, 0x60, 6}, {VK_DOWN, 0, 0x70, 7},
      {VK_DOWN, 0, 0x80, 8}, {VK_DOWN, 0, 0x80, 8}}},
    {"PageUpAndUpStopAtZero", 0x1000, 0x1000, 0x40,
     {{VK_PRIOR, 0, 0, 0}, {VK_UP, 1, 0, 0}, {VK_DOWN, 9, 0x10, 1}, {VK_UP, 1, 0, 0}, {VK_UP, 1, 0, 0}}},
    {"LongFileCarriesTheShortOnePastItsEnd", 1 << 20, 100, 0,
     {{VK_NEXT, 0, 0x90, 9}, {VK_NEXT, 0, 0x120, 18}, {VK_PRIOR, 0, 0x90, 9}}},
    {"ShortFileNeverMovesTheViews", 100, 1 << 20, 0,
     {{VK_NEXT, 0, 0, 0}, {VK_DOWN, 9, 0, 0}, {VK_PRIOR, 0, 0, 0}}},
    {"NearTheSizeLimit", MaxOpenSize, -1, Near,
     // The bar stops at its maximum, (Near + 16) / 16, while the top can reach the size. The
     // current cell then stands past the end of the file, where keys move only the cell.
     {{VK_NEXT, 0, MaxOpenSize, (Near + 16) / 16}, {VK_NEXT, 0, MaxOpenSize, (Near + 16) / 16},
      {VK_DOWN, 9, MaxOpenSize, (Near + 16) / 16}, {VK_PRIOR, 0, MaxOpenSize, (Near + 16) / 16}}},
    {"DownNearTheSizeLimit", MaxOpenSize, -1, Near,
     {{VK_DOWN, 9, Near + 16, (Near + 16) / 16}, {VK_DOWN, 9, Near + 16, (Near + 16) / 16}}},
};

class ViewKeysTest : public ComparatorTest, public ::testing::WithParamInterface<std::tuple<KeyCase, Side>> {};

std::string Contents(std::int64_t size, unsigned seed) {
    return size < 0 || size > (1 << 22) ? std::string() : RandomBytes(std::size_t(size), seed);
}

}  // namespace

TEST_P(ViewKeysTest, KeysMoveBothViews) {
    const auto& [c, side] = GetParam();
    const Side other = side == Side::A ? Side::B : Side::A;
    Start(480);
    ASSERT_EQ(SideOf(side).Rows, Rows);

    const std::string mine = Contents(c.size, 1), theirs = Contents(c.otherSize, 2);
    auto file = [&](const std::string& name, const std::string& bytes, std::int64_t size) {
        return size > std::int64_t(bytes.size()) ? dir.Sparse(name, size) : dir.Write(name, bytes);
    };
    Open(side, file("mine.bin", mine, c.size));
    if (c.otherSize >= 0) Open(other, file("theirs.bin", theirs, c.otherSize));
    if (c.startTop) ui.Do([&] { form->ScrollBar1.UserDragThumb({int(c.startTop / 16)}); });

    TStringGrid& grid = SideOf(side).Grid;
    std::int64_t top = c.startTop, otherTop = c.startTop;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const KeyStep& s = c.steps[i];
        if (s.row) ui.ClickCell(grid, 3, s.row);
        ui.Key(grid, s.key);
        if (s.top != top) otherTop = s.top;  // a move takes the other view along
        top = s.top;
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(ViewMarkup(side), ModelView(mine, c.size, top, Rows));
        if (c.otherSize >= 0) EXPECT_EQ(ViewMarkup(other), ModelView(theirs, c.otherSize, otherTop, Rows));
        else EXPECT_TRUE(ViewBlank(other));
        EXPECT_EQ(form->ScrollBar1.Position(), s.scrollPosition);
    }
    EXPECT_TRUE(ui.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewKeysTest,
                         ::testing::Combine(::testing::ValuesIn(KeyCases), ::testing::Values(Side::A, Side::B)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    SideName(std::get<1>(info.param));
                         });

TEST_F(ComparatorTest, KeysDoNothingWithoutAFileOrOnAnEmptyCell) {
    Start(480);
    ui.Key(form->StringGrid1, VK_NEXT);
    EXPECT_TRUE(ViewBlank(Side::A));
    EXPECT_EQ(form->ScrollBar1.Position(), 0);

    // On a cell past the end of the file the first PgUp moves only the current cell.
    OpenBytes(Side::A, RandomBytes(0x405, 4));
    ui.Do([&] { form->ScrollBar1.UserDragThumb({0x38}); });
    ASSERT_EQ(form->StringGrid1.Cells(0, 1), "00000380");
    ui.ClickCell(form->StringGrid1, 7, 9);  // row 00000400, past its fifth byte
    ASSERT_TRUE(form->CellEmpty);
    ui.Key(form->StringGrid1, VK_PRIOR);
    EXPECT_EQ(form->StringGrid1.Cells(0, 1), "00000380");
    EXPECT_EQ(form->StringGrid1.Row(), 1);
    ui.Key(form->StringGrid1, VK_PRIOR);  // now on a byte: the views move
    EXPECT_EQ(form->StringGrid1.Cells(0, 1), "000002F0");
}

// While a cell editor is open the move keys move nothing; a side with an edit begun has it
// committed (its flag cleared) before the views move. Both sides, from the last row, where
// the grid's own navigation leaves the current cell.
TEST_F(ComparatorTest, MoveKeysWaitForAnOpenEditAndCommitBeforeTheyMove) {
    for (const Side s : {Side::A, Side::B}) {
        SCOPED_TRACE(SideName(s));
        ui.ClearRecords();
        Start(480);
        OpenBytes(Side::A, RandomBytes(0x400, 4));
        OpenBytes(Side::B, RandomBytes(0x400, 5));
        FileSide& me = SideOf(s);
        ui.ClickCell(me.Grid, 3, Rows);
        for (const Word key : {VK_NEXT, VK_DOWN}) {
            me.Editing = true;
            ui.Key(me.Grid, key);
            EXPECT_EQ(form->StringGrid1.Cells(0, 1), "00000000") << key;
            EXPECT_EQ(form->StringGrid2.Cells(0, 1), "00000000") << key;
            EXPECT_EQ(form->ScrollBar1.Position(), 0) << key;
            me.Editing = false;
        }

        me.Modified = true;
        ui.AnswerBox(IDNO);  // should the commit ask
        ui.Key(me.Grid, VK_NEXT);
        EXPECT_FALSE(me.Modified);
        EXPECT_FALSE(me.Other->Modified);
        EXPECT_EQ(form->StringGrid1.Cells(0, 1), "00000090");
        EXPECT_EQ(form->StringGrid2.Cells(0, 1), "00000090");
        EXPECT_EQ(form->ScrollBar1.Position(), 9);
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(BoxTexts().back(), "Сохранить изменения");
    }
}

TEST_F(ComparatorTest, AKeyThatMovesNothingPutsTheBarBackOnTheViews) {
    Start(480);
    OpenBytes(Side::A, RandomBytes(0x400, 4));
    ui.Key(form->StringGrid1, VK_NEXT);
    form->ScrollBar1.SetPosition(30);
    ui.Key(form->StringGrid1, VK_LEFT);
    EXPECT_EQ(form->ScrollBar1.Position(), 9);
}
