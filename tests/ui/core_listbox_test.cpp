/*
 * Tests TListBox and the TStrings it holds, with a stub backend in place of a real window system.
 * Each fixture builds a box showing four of its ten lines and records the ItemIndex at every
 * OnClick. Program calls (SetItemIndex, Clear) must leave that record empty, while user calls
 * (UserKeyDown, UserClickLine) add to it only when the selection moved. The TStrings tests check
 * bounds errors, the bytes held per line, lines of any length read back, and the refusal of a line
 * past MaxBytes.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include "tests/ui/core_stub_backend.h"
#include "ui/ListBox.h"

using namespace ui;

namespace {

// Ten lines "line0".."line9" in a box that shows four of them.
class CoreListBox : public ::testing::Test {
protected:
    // Members are built in declaration order, so the stub backend is installed before the form and
    // list exist and is removed only after they are destroyed.
    CoreListBox() {
        // Four item heights plus 9 spare pixels; the first test relies on this giving exactly four
        // visible lines.
        list.SetBounds(0, 0, 100, 4 + 4 * list.ItemHeight + 5);
        for (int i = 0; i < 10; ++i) list.Add("line" + std::to_string(i));
        // Each click records the selection as the handler sees it, so tests can compare the moves
        // against the clicks they raised.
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

// The program may set an index outside the lines (a selection kept across a shorter
// listing): nothing is selected then, and nothing is raised.
TEST_F(CoreListBox, ProgramIndexOutsideTheLinesSelectsNothing) {
    // Each round selects 7 first (top 4) so that the check shows an out-of-range index clears the
    // selection without scrolling.
    for (int index : {-2, 10, 11, -1000, 1 << 30}) {
        list.SetItemIndex(7);
        const int top = list.TopIndex();
        EXPECT_NO_THROW(list.SetItemIndex(index)) << index;
        EXPECT_EQ(list.ItemIndex(), -1) << index;
        EXPECT_EQ(list.TopIndex(), top) << index;
    }
    list.Clear();
    for (int i = 0; i < 3; ++i) list.Add("short" + std::to_string(i));
    EXPECT_NO_THROW(list.SetItemIndex(7));
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetItemIndex(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    list.Clear();
    // On an empty list even index 0 is out of range.
    EXPECT_NO_THROW(list.SetItemIndex(0));
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(CoreListBox, StringIndexesOutsideTheLinesFail) {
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
        // A click is expected only for a key that changed the selection.
        if (c.index != before) expectedClicks.push_back(c.index);
    }
    EXPECT_EQ(clicks, expectedClicks);
}

TEST_F(CoreListBox, KeyDownHandlerRunsFirstAndMayTakeTheKey) {
    std::vector<String> log;
    list.OnKeyDown = [&](TObject*, Word& key, TShiftState) {
        log.push_back("key " + std::to_string(list.ItemIndex()));
        // Zeroing the key takes it: the list does not move and raises no click.
        if (key == VK_UP) key = 0;
    };
    list.OnClick = [&](TObject*) { log.push_back("click " + std::to_string(list.ItemIndex())); };
    list.UserKeyDown(VK_DOWN);
    list.UserKeyDown(VK_UP);
    list.UserClickLine(5);
    // The handler sees the selection before the key moves it (-1, then 0); the taken VK_UP gives
    // no click, and a line click raises its click without the key handler.
    EXPECT_EQ(log, (std::vector<String>{"key -1", "click 0", "key 0", "click 5"}));
}

TEST_F(CoreListBox, ClearDropsTheSelection) {
    list.SetItemIndex(8);
    list.Clear();
    EXPECT_EQ(list.Items().Count(), 0);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.TopIndex(), 0);
    // Add returns the new line's index, which starts again at 0 after Clear.
    EXPECT_EQ(list.Add("again"), 0);
    EXPECT_EQ(list.Items()[0], "again");
}

// The bytes held, slack included, for lines as long as dump lines: under 80 a line, and
// never less than the characters and index (1.125 bytes a line) written.
TEST(CoreStrings, DumpLinesTakeUnder80BytesEach) {
    struct Case {
        std::size_t length;
        int lines, checkEvery;
    } cases[] = {{74, 1000000, 100000}, {77, 1500000, 1500000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        TStrings s;
        const String line(c.length, 'x');
        for (int i = 1; i <= c.lines; ++i) {
            s.Add(line);
            if (i % c.checkEvery == 0) {
                const double held = static_cast<double>(s.CapacityBytes());
                EXPECT_LT(held / i, 80.0) << i << " lines";
                // The lower bound is the characters plus the 1.125-byte index share per line: one
                // million 74-character lines need at least 74,000,000 + 1,125,000 bytes, 75.125 a
                // line.
                EXPECT_GE(held, static_cast<double>(s.CharBytes()) + 1.125 * i) << i << " lines";
            }
        }
        ASSERT_EQ(s.Count(), c.lines);
        EXPECT_EQ(s.CharBytes(), c.length * static_cast<std::size_t>(c.lines));
        EXPECT_EQ(s.View(c.lines - 1), line);
        EXPECT_EQ(s.View(c.lines / 2), line);
        s.Clear();
        // Clear must give back all the capacity, not only empty the list.
        EXPECT_EQ(s.CapacityBytes(), 0u);  // the pages went back
    }
}

// Lines of every kind of length, also empty ones and ones of 255 characters and more, on
// both sides of the 64-line blocks: every line reads back, also after Clear and refilling,
// and in a copy.
TEST(CoreStrings, LinesOfAnyLengthReadBack) {
    // Lengths around 255 cross the limit of one-byte lengths; 70000 is far beyond it, and repeated
    // zeros make empty lines common.
    const std::size_t lengths[] = {0, 1, 16, 77, 254, 255, 256, 300, 1000, 70000, 0, 0, 3};
    auto lineAt = [](int i, std::size_t length) {
        String line(length, static_cast<char>('a' + i % 26));
        if (length > 0) line.back() = static_cast<char>('0' + i % 10);
        return line;
    };
    TStrings s;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<String> model;
        unsigned seed = 12345u + static_cast<unsigned>(round);
        for (int i = 0; i < 1000; ++i) {
            // A linear congruential step; bits 16 and up choose the length, and each round starts
            // from a different seed so the refill differs.
            seed = seed * 1103515245u + 12345u;
            // Runs of long lines and of short ones, so that some blocks hold many long lines.
            const std::size_t length = (i / 64) % 3 == 1 ? lengths[(seed >> 16) % std::size(lengths)]
                                                         : (seed >> 16) % 80;
            model.push_back(lineAt(i, length));
            // The model keeps the expected text of each line for the checks below.
            ASSERT_EQ(s.Add(model.back()), i);
        }
        ASSERT_EQ(s.Count(), static_cast<int>(model.size()));
        for (int i = 0; i < s.Count(); ++i) {
            ASSERT_EQ(s.View(i), model[static_cast<std::size_t>(i)]) << i;
            ASSERT_EQ(s.Strings(i), model[static_cast<std::size_t>(i)]) << i;
        }
        // A copy must read back the same lines as the original.
        const TStrings copy = s;
        for (int i = 0; i < copy.Count(); i += 7) ASSERT_EQ(copy.View(i), model[static_cast<std::size_t>(i)]) << i;
        // The first bad index on each side: -1 and one past the last line.
        for (int index : {-1, s.Count()}) {
            try {
                (void)s.Strings(index);
                ADD_FAILURE() << index;
            } catch (const EStringListError& e) {
                EXPECT_EQ(e.Message, "List index out of bounds (" + std::to_string(index) + ")");
            }
        }
        s.Clear();
        EXPECT_EQ(s.Count(), 0);
        EXPECT_EQ(s.CharBytes(), 0u);
    }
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

// A line that would take the characters past MaxBytes is refused and changes nothing.
TEST(CoreStrings, LineBeyondTheLimitIsRefused) {
    // One byte over the limit, mapped read-only, anonymous and without reserve, so the test gets
    // an all-zero line of this size without committing that memory.
    const std::size_t size = TStrings::MaxBytes + 1;
    void* zeros = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Without enough address space for the mapping the test cannot build the line and is skipped.
    if (zeros == MAP_FAILED) GTEST_SKIP() << "no address space for the line";
    TStrings s;
    s.Add("kept");
    // MaxBytes - 3 alone is under the limit, but with the 4 bytes of "kept" it makes MaxBytes + 1
    // and must also be refused.
    for (std::size_t length : {size, TStrings::MaxBytes - 3}) {
        try {
            s.Add(std::string_view(static_cast<const char*>(zeros), length));
            ADD_FAILURE() << length;
        } catch (const EOutOfResources& e) {
            EXPECT_EQ(e.Message, "Unable to insert a line");
        }
    }
    ::munmap(zeros, size);
    // Both refusals leave only "kept" and its 4 characters, and the next Add gets index 1.
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.CharBytes(), 4u);
    EXPECT_EQ(s.Add("next"), 1);
    EXPECT_EQ(s[1], "next");
}

}  // namespace
