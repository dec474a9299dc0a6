/*
 * Tests the order and values of TScrollBar's events. The fixture logs every OnScroll with its
 * code, the ScrollPos it is given and the Position at that moment, and every OnChange with the new
 * Position; a test may add a hook that runs inside OnScroll and changes ScrollPos or the bar. User
 * actions log their step, the change, and then an end event, while program setters log only
 * changes. The Position after a step is whatever ScrollPos holds when the handler returns, kept
 * within Min..Max.
 */
#include <gtest/gtest.h>

#include "tests/ui/core_stub_backend.h"
#include "ui/ScrollBar.h"

using namespace ui;

namespace {

// Turns a code into the word used in the log; a value outside the listed codes gives "?".
const char* CodeName(TScrollCode c) {
    switch (c) {
        case TScrollCode::scLineUp: return "LineUp";
        case TScrollCode::scLineDown: return "LineDown";
        case TScrollCode::scPageUp: return "PageUp";
        case TScrollCode::scPageDown: return "PageDown";
        case TScrollCode::scPosition: return "Position";
        case TScrollCode::scTrack: return "Track";
        case TScrollCode::scTop: return "Top";
        case TScrollCode::scBottom: return "Bottom";
        case TScrollCode::scEndScroll: return "End";
    }
    return "?";
}

// A bar 0..100 at 50 (small change 1, large change 10) that logs every event as
// "Code ScrollPos @Position" (Position as the handler sees it) and "change Position".
class CoreScrollBar : public ::testing::Test {
protected:
    CoreScrollBar() {
        form.SetBounds(0, 0, 300, 200);
        bar.SetLargeChange(10);
        bar.SetPosition(50);
        // ScrollPos is passed by reference so the hook can replace the position the bar will take.
        bar.OnScroll = [this](TObject*, TScrollCode code, int& pos) {
            log.push_back(String(CodeName(code)) + " " + std::to_string(pos) + " @" +
                          std::to_string(bar.Position()));
            if (onScroll) onScroll(code, pos);
        };
        bar.OnChange = [this](TObject*) { log.push_back("change " + std::to_string(bar.Position())); };
    }
    coretest::StubBackend backend;
    TForm form;
    TScrollBar bar{&form};
    std::vector<String> log;
    std::function<void(TScrollCode, int&)> onScroll;
};

TEST_F(CoreScrollBar, UserActionsRaiseTheStepThenTheEnd) {
    struct Case {
        const char* name;
        std::function<void(TScrollBar&)> act;
        std::vector<String> log;
        int position;
    } cases[] = {
        {"arrow down", [](TScrollBar& b) { b.UserLineDown(); }, {"LineDown 51 @50", "change 51", "End 51 @51"}, 51},
        {"arrow up", [](TScrollBar& b) { b.UserLineUp(); }, {"LineUp 49 @50", "change 49", "End 49 @49"}, 49},
        {"page down", [](TScrollBar& b) { b.UserPageDown(); }, {"PageDown 60 @50", "change 60", "End 60 @60"}, 60},
        {"page up", [](TScrollBar& b) { b.UserPageUp(); }, {"PageUp 40 @50", "change 40", "End 40 @40"}, 40},
        {"thumb drag",
         [](TScrollBar& b) { b.UserDragThumb({55, 70, 120}); },
         {"Track 55 @50", "change 55", "Track 70 @55", "change 70", "Track 100 @70", "change 100",
          "Position 100 @100", "End 100 @100"},
         100},
        {"top", [](TScrollBar& b) { b.UserScrollStep(TScrollCode::scTop); b.UserEndScroll(); },
         {"Top 0 @50", "change 0", "End 0 @0"}, 0},
        {"bottom", [](TScrollBar& b) { b.UserScrollStep(TScrollCode::scBottom); b.UserEndScroll(); },
         {"Bottom 100 @50", "change 100", "End 100 @100"}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the position before clearing the log keeps that reset's own change out of each
        // case's expected log.
        bar.SetPosition(50);
        log.clear();
        c.act(bar);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(bar.Position(), c.position);
    }
}

TEST_F(CoreScrollBar, StepsAreKeptWithinTheRange) {
    bar.SetPosition(95);
    log.clear();
    bar.UserPageDown();
    // 95 + 10 is kept to 100; at 0 a line up stays at 0 and, with no move, logs no change.
    EXPECT_EQ(log, (std::vector<String>{"PageDown 100 @95", "change 100", "End 100 @100"}));
    bar.SetPosition(0);
    log.clear();
    bar.UserLineUp();
    EXPECT_EQ(log, (std::vector<String>{"LineUp 0 @0", "End 0 @0"}));
}

TEST_F(CoreScrollBar, ProgramSettingsRaiseNoScroll) {
    log.clear();
    bar.SetPosition(70);
    bar.SetPosition(70);
    // Setting the same value twice logs one change, and 500 is kept to 100.
    bar.SetPosition(500);
    EXPECT_EQ(log, (std::vector<String>{"change 70", "change 100"}));
    log.clear();
    // Lowering Max below Position moves Position down to it, and raising Min above Position moves
    // it up; each move logs a change.
    bar.SetMax(30);  // pulls Position down
    EXPECT_EQ(bar.Position(), 30);
    bar.SetMax(200);  // raising leaves it
    EXPECT_EQ(bar.Position(), 30);
    bar.SetMin(40);
    EXPECT_EQ(bar.Position(), 40);
    EXPECT_EQ(log, (std::vector<String>{"change 30", "change 40"}));
}

TEST_F(CoreScrollBar, TheBarTakesWhatTheHandlerLeavesInScrollPos) {
    onScroll = [this](TScrollCode code, int& pos) {
        if (code == TScrollCode::scLineDown) {
            // The handler's own SetPosition(5) takes effect and logs, then the bar replaces it
            // with ScrollPos 80. The end handler's 500 is kept to 100, logged after End.
            bar.SetPosition(5);  // replaced by ScrollPos when the handler returns
            pos = 80;
        }
        if (code == TScrollCode::scEndScroll) pos = 500;  // kept within the range
    };
    bar.UserLineDown();
    EXPECT_EQ(log, (std::vector<String>{"LineDown 51 @50", "change 5", "change 80", "End 80 @80", "change 100"}));
    EXPECT_EQ(bar.Position(), 100);
}

TEST_F(CoreScrollBar, AHandlersNewRangeBoundsThisStepAndItsChangesTheNext) {
    bool first = true;
    onScroll = [&](TScrollCode, int&) {
        if (!first) return;
        first = false;
        // The step already under way keeps its 50 + 10 = 60 but is kept within the new Max 55; the
        // next step uses the new LargeChange, 55 + 20 = 75.
        bar.SetLargeChange(20);
        bar.SetMax(55);
    };
    bar.UserScrollStep(TScrollCode::scPageDown);  // 50 + 10, taken within the new Max
    bar.SetMax(200);
    bar.UserScrollStep(TScrollCode::scPageDown);  // 55 + the new LargeChange
    bar.UserEndScroll();
    EXPECT_EQ(log, (std::vector<String>{"PageDown 60 @50", "change 55", "PageDown 75 @55", "change 75", "End 75 @75"}));
}

}  // namespace
