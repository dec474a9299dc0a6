#include <gtest/gtest.h>

#include "tests/ui/core_stub_backend.h"
#include "ui/ListBox.h"

using namespace ui;

namespace {

// Ten lines "line0".."line9" in a box that shows four of them.
class CoreListBox : public ::testing::Test {
protected:
    CoreListBox() {
        list.SetBounds(0, 0, 100, 4 + 4 * list.ItemHeight + 5);
        for (int i = 0; i < 10; ++i) list.Add("line" + std::to_string(i));
        list.OnClick = [this](TObject*) { clicks.push_back(list.ItemIndex()); };
    }
    coretest::StubBackend backend;
    TForm form;
    TListBox list{&form};
    std::vector<int> clicks;
};

TEST_F(CoreListBox, ProgramSelectionScrollsIntoViewWithoutClick) {
    EXPECT_EQ(list.VisibleLines(), 4);
    struct Case {
        int index, top;
    } cases[] = {{2, 0}, {7, 4}, {5, 4}, {9, 6}, {1, 1}, {-1, 1}};
    for (const auto& c : cases) {
        list.SetItemIndex(c.index);
        EXPECT_EQ(list.ItemIndex(), c.index);
        EXPECT_EQ(list.TopIndex(), c.top) << c.index;
    }
    EXPECT_TRUE(clicks.empty());
}

TEST_F(CoreListBox, IndexesOutsideTheLinesFail) {
    for (int index : {-2, 10}) {
        try {
            list.SetItemIndex(index);
            ADD_FAILURE() << index;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message, "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
    try {
        (void)list.Items().Strings(-1);
        ADD_FAILURE();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message, "List index out of bounds (-1)");
    }
    EXPECT_EQ(list.Items()[3], "line3");
    EXPECT_EQ(list.Items().View(9), "line9");
}

TEST_F(CoreListBox, UserKeysMoveTheSelectionAndClickWhenItMoved) {
    struct Case {
        Word key;
        int index;
    } cases[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_NEXT, 4}, {VK_END, 9}, {VK_DOWN, 9},
                 {VK_PRIOR, 6}, {VK_HOME, 0}, {VK_UP, 0}, {VK_LEFT, 0}};
    std::vector<int> expectedClicks;
    for (const auto& c : cases) {
        const int before = list.ItemIndex();
        list.UserKeyDown(c.key);
        EXPECT_EQ(list.ItemIndex(), c.index) << c.key;
        if (c.index != before) expectedClicks.push_back(c.index);
    }
    EXPECT_EQ(clicks, expectedClicks);
}

TEST_F(CoreListBox, KeyDownHandlerRunsFirstAndMayTakeTheKey) {
    std::vector<String> log;
    list.OnKeyDown = [&](TObject*, Word& key, TShiftState) {
        log.push_back("key " + std::to_string(list.ItemIndex()));
        if (key == VK_UP) key = 0;
    };
    list.OnClick = [&](TObject*) { log.push_back("click " + std::to_string(list.ItemIndex())); };
    list.UserKeyDown(VK_DOWN);
    list.UserKeyDown(VK_UP);
    list.UserClickLine(5);
    EXPECT_EQ(log, (std::vector<String>{"key -1", "click 0", "key 0", "click 5"}));
}

TEST_F(CoreListBox, ClearDropsTheSelection) {
    list.SetItemIndex(8);
    list.Clear();
    EXPECT_EQ(list.Items().Count(), 0);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.TopIndex(), 0);
    EXPECT_EQ(list.Add("again"), 0);
    EXPECT_EQ(list.Items()[0], "again");
}

TEST(CoreStrings, AMillionDumpLinesTakeUnder80BytesEach) {
    TStrings s;
    const String line(74, 'x');
    for (int i = 1; i <= 1000000; ++i) {
        s.Add(line);
        if (i % 100000 == 0) {
            EXPECT_LT(static_cast<double>(s.CapacityBytes()) / i, 80.0) << i << " lines";
        }
    }
    ASSERT_EQ(s.Count(), 1000000);
    EXPECT_EQ(s.CharBytes(), 74000000u);
    EXPECT_LT(static_cast<double>(s.CapacityBytes()) / s.Count(), 80.0);
    EXPECT_EQ(s.View(999999), line);
}

TEST(CoreStrings, EmptyLinesAndOrder) {
    TStrings s;
    EXPECT_EQ(s.Add(""), 0);
    EXPECT_EQ(s.Add("b"), 1);
    EXPECT_EQ(s.Add(""), 2);
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s[0], "");
    EXPECT_EQ(s[1], "b");
    EXPECT_EQ(s[2], "");
}

}  // namespace
