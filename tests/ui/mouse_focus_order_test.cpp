// The order of events a mouse action brings: a click on a scroll bar gives it the focus
// (the old control's exit, then the bar's enter) before its first scroll event; a double
// click on a grid comes after the click of its first press; a press on a fixed cell keeps
// the current cell.
#include <gtest/gtest.h>

#include <functional>

#include "ui/Application.h"
#include "ui/Grid.h"
#include "ui/ScrollBar.h"
#include "ui/headless/Headless.h"

using namespace ui;

namespace {

using Log = std::vector<std::string>;

class MouseOrder : public ::testing::Test {
protected:
    MouseOrder() {
        form.SetBounds(0, 0, 400, 300);
        grid.SetBounds(0, 0, 200, 200);
        grid.SetColCount(3);
        grid.SetRowCount(6);
        grid.DefaultRowHeight = 16;
        bar.SetBounds(210, 0, 16, 200);
        bar.SetMax(50);
        bar.SetLargeChange(5);
        grid.OnEnter = [this](TObject*) { log.push_back("grid enter"); };
        grid.OnExit = [this](TObject*) { log.push_back("grid exit"); };
        grid.OnClick = [this](TObject*) { log.push_back("click " + Cell()); };
        grid.OnDblClick = [this](TObject*) { log.push_back("double " + Cell()); };
        grid.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up " + Cell()); };
        bar.OnEnter = [this](TObject*) { log.push_back("bar enter"); };
        bar.OnExit = [this](TObject*) { log.push_back("bar exit"); };
        bar.OnScroll = [this](TObject*, TScrollCode code, int& pos) {
            log.push_back((code == TScrollCode::scEndScroll ? "end " : "scroll ") + std::to_string(pos));
        };
        form.Show();
    }
    std::string Cell() const { return std::to_string(grid.Col()) + "," + std::to_string(grid.Row()); }

    headless::HeadlessBackend backend;
    TForm form;
    TStringGrid grid{&form};
    TScrollBar bar{&form};
    Log log;
};

}  // namespace

TEST_F(MouseOrder, AClickOnTheBarGivesItTheFocusBeforeItsFirstScroll) {
    const std::function<void()> actions[] = {
        [&] { bar.UserLineDown(); }, [&] { bar.UserLineUp(); },     [&] { bar.UserPageDown(); },
        [&] { bar.UserPageUp(); },   [&] { bar.UserDragThumb({9}); },
    };
    for (const auto& act : actions) {
        backend.Focus(grid);
        log.clear();
        backend.Do(act);
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(Log(log.begin(), log.begin() + 2), (Log{"grid exit", "bar enter"}));
        EXPECT_EQ(log[2].rfind("scroll ", 0), 0u) << log[2];
        EXPECT_TRUE(bar.Focused());
        // Once it has the focus, the next action scrolls at once.
        log.clear();
        backend.Do(act);
        EXPECT_EQ(log.front().rfind("scroll ", 0), 0u) << log.front();
    }
}

TEST_F(MouseOrder, ADoubleClickComesAfterTheClickOfItsFirstPress) {
    backend.Focus(bar);
    grid.SetSelection({1, 1, 1, 1});
    log.clear();
    backend.DblClickCell(grid, 2, 3);
    EXPECT_EQ(log, (Log{"bar exit", "grid enter", "click 2,3", "up 2,3", "double 2,3", "up 2,3"}));
}

TEST_F(MouseOrder, APressOnAFixedCellKeepsTheCurrentCell) {
    backend.Focus(grid);
    grid.SetSelection({2, 4, 2, 4});
    for (auto [col, row] : {std::pair{0, 2}, std::pair{1, 0}, std::pair{0, 0}}) {
        log.clear();
        backend.ClickCell(grid, col, row);
        EXPECT_EQ(log, (Log{"up 2,4"}));
        log.clear();
        backend.DblClickCell(grid, col, row);
        EXPECT_EQ(log, (Log{"up 2,4", "double 2,4", "up 2,4"}));
        EXPECT_EQ(Cell(), "2,4");
    }
}
