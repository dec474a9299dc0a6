// The mismatch table against a plain list of every difference, over seeded random runs of
// what a user does with it: the four keys, clicks and mouse-ups, focus moves, the scroll
// bar's arrows, track and thumb, double clicks, and in some runs bytes typed and committed.
// After every step the rows must be consecutive differences without gap or repeat,
// TableScrollPos the index of row 1's record, ScrollBar2's position the index the focus asks
// for, and after a double click both views must show the clicked difference's row with its
// byte selected.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/table_fixture.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using namespace ui;

namespace {

struct ModelCase {
    const char* name;
    std::int64_t sizeA, sizeB;
    std::function<std::vector<std::int64_t>(std::int64_t compared)> differing;
    int screenHeight;
    int steps;
    bool commits = false;  // bytes are typed and committed between the moves
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::int64_t> DenseThenSparse(std::int64_t n, bool ends) {
    std::vector<std::int64_t> e;
    if (ends) e = {0, n - 1};
    return Join({e, Every(100, 200100, 1), Every(200100, n - 1, 7)});
}

const ModelCase Cases[] = {
    // More than 300000 differences: a dense run, then sparse ones; both end offsets differ.
    {"DenseThenSparseEndsDiffer", 2 * std::int64_t(ChunkSize) + 1234, 2 * std::int64_t(ChunkSize) + 1234,
     [](std::int64_t n) { return DenseThenSparse(n, true); }, 480, 700},
    // The same with both end offsets equal, and B longer than A.
    {"DenseThenSparseEndsEqual", 2 * std::int64_t(ChunkSize) + 1234, 2 * std::int64_t(ChunkSize) + 5000,
     [](std::int64_t n) { return DenseThenSparse(n, false); }, 768, 600},
    // Differences on both sides of the piece edges, every byte around them.
    {"PieceBoundaries", 3 * std::int64_t(ChunkSize), 3 * std::int64_t(ChunkSize),
     [](std::int64_t n) {
         std::vector<std::vector<std::int64_t>> parts{Every(0, n, 9)};
         for (std::int64_t k = 1; k < 3; ++k) parts.push_back(Every(k * ChunkSize - 3000, k * ChunkSize + 3000, 1));
         return Join(parts);
     },
     600, 500},
    // A file shorter than a piece, with more differences than the window holds.
    {"ShorterThanAPiece", 300000, 300000, [](std::int64_t n) { return Join({{0}, Every(1, n, 2)}); }, 480, 500},
    // Commits wherever the walks left the window: every other byte differs, more than two
    // windows of differences in less than a piece.
    {"CommitsEveryOtherByte", 500000, 500000, [](std::int64_t n) { return Every(0x100, n - 0x100, 2); }, 480, 250,
     true},
    {"CommitsDenseThenSparse", 2 * std::int64_t(ChunkSize) + 1234, 2 * std::int64_t(ChunkSize) + 1234,
     [](std::int64_t n) { return DenseThenSparse(n, true); }, 600, 150, true},
    // A few pages in one window.
    {"FewPages", 5000, 5000, [](std::int64_t) { return Every(3, 3 + 61 * 37, 37); }, 768, 300},
    // Not more differences than rows: nothing ever pages.
    {"NoMoreThanRows", 4000, 4000, [](std::int64_t) { return Every(10, 10 + 17 * 50, 50); }, 480, 150},
};

class TableModel : public TableTest, public ::testing::WithParamInterface<ModelCase> {
protected:
    // The table and the bar as the plain list says they must stand.
    void Check(const std::vector<Difference>& all, const std::string& step) {
        SCOPED_TRACE(step);
        const std::int32_t rows = form->TableRows, total = std::int32_t(all.size());
        EXPECT_EQ(form->MismatchCount, total);
        if (total <= rows) {
            EXPECT_EQ(Rows(), all);
            EXPECT_EQ(form->TableScrollPos, 0);
        } else {
            ASSERT_GE(form->TableScrollPos, 0);
            ASSERT_LE(form->TableScrollPos, total - rows);
            ExpectRowsFrom(form->TableScrollPos, all);
            int want = form->TableScrollPos;
            if (form->StringGrid3.Focused()) want += form->StringGrid3.Row() - 1;
            EXPECT_EQ(form->ScrollBar2.Position(), want);
        }
        EXPECT_EQ(ui.Cursor(), crArrow);
        EXPECT_EQ(form->ProgressBar1.Position(), 0);
    }

    // Both views after a double click on the table's current row.
    void CheckJump(const std::vector<Difference>& all, const std::string& step) {
        SCOPED_TRACE(step + ", the views");
        const int row = form->StringGrid3.Row();
        if (row < 1 || std::size_t(form->TableScrollPos + row - 1) >= all.size()) return;
        const Difference& d = all[std::size_t(form->TableScrollPos + row - 1)];
        const std::int32_t top = d.Address & ~15, col = d.Address % 16 + 1;
        // (The bar keeps its position within its range, which a scroll of the views narrows.)
        EXPECT_EQ(form->ScrollBar1.Position(), std::min(top / 16, form->ScrollBar1.Max()));
        for (Side s : {Side::A, Side::B}) {
            const TStringGrid& g = SideOf(s).Grid;
            EXPECT_EQ(g.Cells(0, 1), IntToHex(top, 8));
            EXPECT_EQ(g.Selection(), (TGridRect{col, 1, col, 1}));
            EXPECT_EQ(g.Cells(col, 1), IntToHex(s == Side::A ? d.ByteA : d.ByteB, 2));
        }
        EXPECT_EQ(ViewMarkup(Side::A), ModelView(files_.a, std::int64_t(files_.a.size()), top, form->A.Rows));
        EXPECT_EQ(ViewMarkup(Side::B), ModelView(files_.b, std::int64_t(files_.b.size()), top, form->B.Rows));
    }

    // One byte of a side typed over (a row's difference made equal or changed, or any byte
    // made to differ or equal) and committed the way a user does, the question answered Yes.
    std::string TypeAndCommit(const std::function<int(int)>& pick) {
        const Side s = pick(2) ? Side::A : Side::B;
        const std::vector<Difference> rows = Rows();
        const std::int32_t address =
            !rows.empty() && pick(2) ? rows[std::size_t(pick(int(rows.size())))].Address : pick(form->CompareLength);
        const std::string equal = OtherByte(s, address);
        const std::string text = pick(2) ? equal : IntToHex(std::uint8_t(~HexValue(equal)), 2);
        TypeByte(s, address, text);
        std::string what = std::string("type ") + SideName(s) + " " + IntToHex(address, 8) + " " + text + ", ";
        const int how = pick(4);
        if (how != 1) ui.AnswerBox(IDYES);
        if (how == 0) {
            what += "click into the other view";
            ui.ClickCell(SideOf(s == Side::A ? Side::B : Side::A).Grid, 1, 1);
        } else if (how == 1) {
            what += "save button";
            ui.Click(s == Side::A ? form->SBsaveA : form->SBsaveB);
        } else if (how == 2) {
            const int row = 1 + pick(form->TableRows);
            what += "click on table row " + std::to_string(row);
            ui.ClickCell(form->StringGrid3, 1 + pick(2), row);
        } else {
            what += "bar line down";
            ui.Do([&] { form->ScrollBar2.UserLineDown(); });
        }
        EXPECT_EQ(ui.PendingAnswers(), 0u) << what;
        EXPECT_EQ(SideOf(s).PendingCount, 0) << what;
        for (const std::string& box : BoxTexts()) EXPECT_EQ(box, "Сохранить изменения") << what;
        ui.ClearRecords();
        files_ = {ReadFile(pathA), ReadFile(pathB)};
        return what;
    }

    FilePair files_;
};

}  // namespace

TEST_P(TableModel, EveryStepKeepsTheTableOnTheListOfDifferences) {
    const ModelCase& c = GetParam();
    const std::int64_t compared = std::min(c.sizeA, c.sizeB);
    files_ = MakePair(std::max(c.sizeA, c.sizeB), c.differing(compared), 11);
    files_.a.resize(std::size_t(c.sizeA));
    files_.b.resize(std::size_t(c.sizeB));
    OpenPair(files_, c.screenHeight);
    std::vector<Difference> all = AllDifferences();
    const std::int32_t rows = form->TableRows;
    Check(all, "after the comparison");

    std::mt19937 gen(unsigned(std::hash<std::string>{}(c.name)));
    auto pick = [&](int n) { return int(gen() % unsigned(n)); };
    TStringGrid& table = form->StringGrid3;
    TScrollBar& bar = form->ScrollBar2;
    const Word keys[] = {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR};
    const char* keyNames[] = {"Down", "Up", "PgDn", "PgUp"};
    for (int step = 1; step <= c.steps && !HasFailure(); ++step) {
        std::string what;
        bool jumped = false;
        const std::int32_t total = std::int32_t(all.size());
        const int action = pick(20);
        if (c.commits && pick(6) == 0) {
            what = TypeAndCommit(pick);
            all = AllDifferences();
        } else if (action < 9) {  // keys, mostly in runs
            if (!table.Focused()) ui.Focus(table);
            const int k = pick(4), times = 1 + pick(action < 3 ? 40 : 3);
            what = std::to_string(times) + " x " + keyNames[k];
            for (int i = 0; i < times; ++i) ui.Key(table, keys[k]);
        } else if (action < 11) {
            const int col = pick(3), row = pick(rows + 1);
            what = "click " + std::to_string(col) + "," + std::to_string(row);
            ui.ClickCell(table, col, row);
        } else if (action < 13) {
            const int col = pick(3), row = pick(rows + 1);
            what = "double click " + std::to_string(col) + "," + std::to_string(row);
            ui.DblClickCell(table, col, row);
            jumped = true;
        } else if (action < 14) {
            TWinControl* to[] = {&form->StringGrid1, &form->StringGrid2, &form->ScrollBar1};
            const int i = pick(3);
            what = std::string("focus ") + to[i]->ClassName() + " " + std::to_string(i);
            ui.Focus(*to[i]);
        } else if (action < 17) {
            const int a = pick(4);
            what = std::string("bar ") + (a == 0 ? "line down" : a == 1 ? "line up" : a == 2 ? "page down" : "page up");
            ui.Do([&] {
                if (a == 0) bar.UserLineDown();
                if (a == 1) bar.UserLineUp();
                if (a == 2) bar.UserPageDown();
                if (a == 3) bar.UserPageUp();
            });
        } else {
            // A drag through a few places, the ends among them now and then.
            const int span = std::max(total - rows, 0);
            std::vector<int> at;
            for (int i = 0, n = 1 + pick(3); i < n; ++i) {
                const int r = pick(8);
                at.push_back(r == 0 ? 0 : r == 1 ? span : r == 2 ? span + 50 : pick(span + 1));
            }
            what = "drag";
            for (int p : at) what += " " + std::to_string(p);
            ui.Do([&] { bar.UserDragThumb(at); });
        }
        const std::string trace = "step " + std::to_string(step) + ": " + what;
        Check(all, trace);
        if (jumped) CheckJump(all, trace);
        EXPECT_TRUE(ui.Boxes().empty()) << trace;
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, TableModel, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });
