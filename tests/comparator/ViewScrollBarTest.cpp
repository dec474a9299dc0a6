// ScrollBar1 moves both views: its range follows the longer file; arrows, track and thumb.
#include <gtest/gtest.h>

#include "tests/support/comparator_fixture.h"

using namespace comparator_test;
using namespace ui;

namespace {

// One parameter set: the two file sizes, the expected ScrollRows1 (longer / 16 + 1 in each case,
// e.g. 0x1000 / 16 + 1 = 257) and the bar's expected maximum.
struct RangeCase {
    std::int64_t longer, shorter;
    int scrollRows, max;
};

// Lets gtest print a case in failure messages as its two sizes rather than as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.longer << "/" << c.shorter; }

class ScrollRangeTest : public ComparatorTest, public ::testing::WithParamInterface<std::tuple<RangeCase, Side>> {};

}  // namespace

// After one arrow click the range is read, then the thumb is dragged to the maximum: for 0x1000
// bytes, 248 puts the top at 0xF80, so the ninth row shows 0x1000, the longer file's end; the
// shorter view moves to the same top.
TEST_P(ScrollRangeTest, MaxLetsTheLastRowHoldTheLongerFilesEnd) {
    const auto& [c, longerSide] = GetParam();
    const Side shorterSide = longerSide == Side::A ? Side::B : Side::A;
    Start(480);
    const std::string longer = RandomBytes(std::size_t(c.longer), 1);
    const std::string shorter = RandomBytes(std::size_t(c.shorter), 2);
    OpenBytes(longerSide, longer);
    OpenBytes(shorterSide, shorter);

    ui.Do([&] { form->ScrollBar1.UserLineDown(); });
    EXPECT_EQ(form->MaxFileSize, c.longer);
    EXPECT_EQ(form->ScrollRows1, c.scrollRows);
    EXPECT_EQ(form->ScrollBar1.Max(), c.max);
    EXPECT_EQ(form->ScrollBar1.SmallChange(), 1);
    EXPECT_EQ(form->ScrollBar1.LargeChange(), 9);

    ui.Do([&] { form->ScrollBar1.UserDragThumb({c.max}); });
    EXPECT_EQ(ViewMarkup(longerSide), ModelView(longer, c.longer, std::int64_t(c.max) * 16, 9));
    EXPECT_EQ(ViewMarkup(shorterSide), ModelView(shorter, c.shorter, std::int64_t(c.max) * 16, 9));
}

// Each size set runs with the longer file on either side, so the range must not depend on which
// side is longer; the 150-byte case expects a maximum of 0.
INSTANTIATE_TEST_SUITE_P(
    Files, ScrollRangeTest,
    ::testing::Combine(::testing::Values(RangeCase{0x1000, 0x800, 257, 248}, RangeCase{150, 20, 10, 0},
                                         RangeCase{160, 160, 11, 2}),
                       ::testing::Values(Side::A, Side::B)),
    [](const auto& info) {
        return std::to_string(std::get<0>(info.param).longer) + "_Longer" + SideName(std::get<1>(info.param));
    });

// Each action starts from the previous top: an arrow moves 0x10 and a page moves 9 rows (0x90). A
// drag through 3, 7 and 12 ends at row 12, which is 0xC0. Both TopRow fields must match the bar's
// position.
TEST_F(ComparatorTest, ScrollActionsMoveBothViews) {
    Start(480);
    const std::string a = RandomBytes(0x1000, 3), b = RandomBytes(0x1000, 4);
    OpenBytes(Side::A, a);
    OpenBytes(Side::B, b);
    auto expectTop = [&](std::int64_t top) {
        EXPECT_EQ(ViewMarkup(Side::A), ModelView(a, 0x1000, top, 9));
        EXPECT_EQ(ViewMarkup(Side::B), ModelView(b, 0x1000, top, 9));
        EXPECT_EQ(form->ScrollBar1.Position(), top / 16);
        EXPECT_EQ(form->A.TopRow, top / 16);
        EXPECT_EQ(form->B.TopRow, top / 16);
    };
    TScrollBar& bar = form->ScrollBar1;
    ui.Do([&] { bar.UserLineDown(); });
    expectTop(0x10);
    ui.Do([&] { bar.UserPageDown(); });
    expectTop(0xA0);
    ui.Do([&] { bar.UserLineUp(); });
    expectTop(0x90);
    ui.Do([&] { bar.UserDragThumb({3, 7, 12}); });
    expectTop(0xC0);
    ui.Do([&] { bar.UserPageUp(); });
    expectTop(0x30);
    EXPECT_TRUE(ui.Boxes().empty());
}

// While tracking, each step loads the position of the step before it: after the step to 5 the top
// is still 0, and after the step to 8 it is 0x50. Only ending the scroll loads 0x80.
TEST_F(ComparatorTest, DuringADragTheViewsFollowOneStepBehind) {
    Start(480);
    OpenBytes(Side::A, RandomBytes(0x1000, 3));
    TScrollBar& bar = form->ScrollBar1;
    std::vector<std::string> tops;
    ui.Do([&] {
        bar.UserScrollStep(TScrollCode::scTrack, 5);
        tops.push_back(form->StringGrid1.Cells(0, 1));
        bar.UserScrollStep(TScrollCode::scTrack, 8);
        tops.push_back(form->StringGrid1.Cells(0, 1));
        bar.UserEndScroll();
        tops.push_back(form->StringGrid1.Cells(0, 1));
    });
    EXPECT_EQ(tops, (std::vector<std::string>{"00000000", "00000050", "00000080"}));
}

// With only B open, a page down moves B to 0x90 and leaves A blank.
TEST_F(ComparatorTest, ScrollingLoadsOnlyTheOpenViews) {
    Start(480);
    const std::string b = RandomBytes(0x300, 5);
    OpenBytes(Side::B, b);
    ui.Do([&] { form->ScrollBar1.UserPageDown(); });
    EXPECT_TRUE(ViewBlank(Side::A));
    EXPECT_EQ(ViewMarkup(Side::B), ModelView(b, 0x300, 0x90, 9));
}
