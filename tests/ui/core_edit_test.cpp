/*
 * Tests the edit control against a stub backend that supplies character widths. They cover text
 * set by the program, OnChange handlers that nest or replace themselves, typing under case and
 * length rules, caret keys and deletion, key handlers, ReadOnly, the mapping between pixels and
 * caret positions, and UTF-8 stepping. Each test builds a fresh form and edit. It calls LogChanges
 * first when it needs the text seen at every OnChange.
 */
#include <gtest/gtest.h>

#include "tests/ui/core_stub_backend.h"
#include "ui/Edit.h"

using namespace ui;

namespace {

// Members are built in declaration order, so the stub backend exists before the form and its edit
// are built, and it outlives them.
class CoreEdit : public ::testing::Test {
protected:
    coretest::StubBackend backend;
    TForm form;
    TEdit edit{&form};
    std::vector<String> changes;  // the text at each OnChange
    void LogChanges() {
        // The handler reads the text at the moment of each change, so a test sees every
        // intermediate value.
        edit.OnChange = [this](TObject*) { changes.push_back(edit.Text()); };
    }
};

// Setting "AB" a second time raises nothing. After SetText the caret sits at the end of the text,
// so "abc" leaves SelStart at 3.
TEST_F(CoreEdit, ProgramTextRaisesOnChangeOnlyWhenItChanges) {
    LogChanges();
    edit.SetText("AB");
    edit.SetText("AB");
    edit.SetText("");
    EXPECT_EQ(changes, (std::vector<String>{"AB", ""}));
    edit.SetText("abc");
    EXPECT_EQ(edit.SelStart(), 3);
}

TEST_F(CoreEdit, AHandlerThatSetsTheTextRunsNested) {
    // Drops trailing characters that are not hexadecimal digits, one per run, each run
    // nested in the previous one's SetText.
    std::vector<String> log;
    int depth = 0;
    edit.OnChange = [&](TObject*) {
        const String text = edit.Text();
        log.push_back(std::string(static_cast<std::size_t>(depth), '>') + text);
        if (!text.empty() && !std::isxdigit(static_cast<unsigned char>(text.back()))) {
            ++depth;
            edit.SetText(text.substr(0, text.size() - 1));
            --depth;
            log.push_back(std::string(static_cast<std::size_t>(depth), '>') + "back " + text);
        }
    };
    edit.SetText("1AZZ");
    // Trace: "1AZZ" ends in Z, so the handler sets "1AZ" at depth 1, which sets "1A" at depth 2.
    // 'A' is a hex digit, so that run stops. The outer runs then finish inner first and log their
    // "back" lines.
    EXPECT_EQ(log, (std::vector<String>{"1AZZ", ">1AZ", ">>1A", ">back 1AZ", "back 1AZZ"}));
    EXPECT_EQ(edit.Text(), "1A");
}

// The replacement handler takes the nested change raised by SetText("again"), so each handler runs
// once.
TEST_F(CoreEdit, AHandlerMayReplaceItself) {
    int first = 0, second = 0;
    edit.OnChange = [&](TObject*) {
        ++first;
        edit.OnChange = [&](TObject*) { ++second; };
        edit.SetText("again");
    };
    edit.SetText("x");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(edit.Text(), "again");
}

TEST_F(CoreEdit, TypingAppliesCaseAndLength) {
    LogChanges();
    edit.CharCase = TEditCharCase::ecUpperCase;
    edit.MaxLength = 4;
    edit.UserType("ab1cdef");
    EXPECT_EQ(edit.Text(), "AB1C");
    // Only four changes are logged: once the text is at MaxLength, "d", "e" and "f" are dropped
    // and raise no OnChange.
    EXPECT_EQ(changes, (std::vector<String>{"A", "AB", "AB1", "AB1C"}));
    edit.SetText("xyzuvw");  // the program's text is cut and cased too
    EXPECT_EQ(edit.Text(), "XYZU");
}

TEST_F(CoreEdit, CaretKeysAndDeletion) {
    edit.SetText("abcd");
    // SetText left the caret at 4, so two steps left put it at 2, between 'b' and 'c'.
    edit.UserKeyDown(VK_LEFT);
    edit.UserKeyDown(VK_LEFT);
    edit.UserKeyPress('\b');  // deletes 'b'
    EXPECT_EQ(edit.Text(), "acd");
    EXPECT_EQ(edit.SelStart(), 1);
    edit.UserKeyDown(VK_DELETE);  // deletes 'c'
    EXPECT_EQ(edit.Text(), "ad");
    edit.UserKeyPress('X');
    EXPECT_EQ(edit.Text(), "aXd");
    edit.UserKeyDown(VK_HOME);
    edit.UserKeyPress('\b');  // nothing before the caret
    EXPECT_EQ(edit.Text(), "aXd");
    edit.SetSelStart(1);
    edit.SetSelLength(5);  // kept within the text
    EXPECT_EQ(edit.SelLength(), 2);
    edit.UserKeyPress('-');  // replaces the selection
    EXPECT_EQ(edit.Text(), "a-");
}

TEST_F(CoreEdit, HandlersTakeKeysAndReadOnlyKeepsTheText) {
    LogChanges();
    edit.OnKeyPress = [](TObject*, char& k) { if (k == 'q') k = 0; };
    edit.OnKeyDown = [](TObject*, Word& k, TShiftState) { if (k == VK_HOME) k = 0; };
    edit.UserType("aqb");
    EXPECT_EQ(edit.Text(), "ab");
    edit.UserKeyDown(VK_HOME);
    // The handler cleared VK_HOME, so the caret stays at the end, 2.
    EXPECT_EQ(edit.SelStart(), 2);
    edit.ReadOnly = true;
    edit.UserType("z");
    edit.UserKeyPress('\b');
    edit.UserKeyDown(VK_LEFT);
    EXPECT_EQ(edit.Text(), "ab");
    // ReadOnly blocks edits but not caret moves: VK_LEFT still takes the caret from 2 to 1, and no
    // change is added after "a" and "ab".
    EXPECT_EQ(edit.SelStart(), 1);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(CoreEdit, CaretPixels) {
    edit.SetText("0123456789");
    edit.SetSelStart(3);
    EXPECT_EQ(edit.CaretPos(), (TPoint{1 + 3 * coretest::StubBackend::CharWidth, 1}));
    struct Case {
        int x, index;
    } cases[] = {{0, 0}, {1, 0}, {1 + 2 * 6 + 2, 2}, {1 + 2 * 6 + 4, 3}, {1000, 10}};
    for (const auto& c : cases) {
        edit.SetCaretPos({c.x, 1});
        EXPECT_EQ(edit.SelStart(), c.index) << c.x;
    }
}

// Character cells: the boundary before each character, and the character whose cell holds
// a pixel, by the font's widths; the two agree on every boundary.
TEST_F(CoreEdit, CharacterCellsFollowTheFontsWidths) {
    constexpr int w = coretest::StubBackend::CharWidth;
    edit.SetText("0123456789");
    EXPECT_EQ(edit.CharLeft(0), 1);
    EXPECT_EQ(edit.CharLeft(4), 1 + 4 * w);
    EXPECT_EQ(edit.CharLeft(-3), 1);
    EXPECT_EQ(edit.CharLeft(99), 1 + 10 * w);
    struct Case {
        int x, index;
    } cases[] = {{0, -1}, {1, 0}, {w, 0}, {1 + w, 1}, {w * 3, 2}, {1 + 9 * w + w - 1, 9}, {1 + 10 * w, 10}, {1000, 10}};
    for (const auto& c : cases) EXPECT_EQ(edit.CharAt(c.x), c.index) << c.x;
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(edit.CharAt(edit.CharLeft(i)), i);
    // A click puts the caret on the nearest boundary.
    edit.UserClickAt(1 + 2 * w + 1);
    // The click lands one pixel past boundary 2, so the nearest boundary is 2.
    EXPECT_EQ(edit.SelStart(), 2);
}

TEST_F(CoreEdit, CaretStepsOverWholeUtf8Characters) {
    edit.SetText("aЖb");  // Ж is two bytes
    edit.UserKeyDown(VK_LEFT);
    edit.UserKeyDown(VK_LEFT);
    // SelStart counts bytes: "aЖb" is 4 bytes long, and two steps left go 4, 3, 1, skipping the
    // middle of Ж.
    EXPECT_EQ(edit.SelStart(), 1);
    edit.UserKeyDown(VK_DELETE);
    EXPECT_EQ(edit.Text(), "ab");
}

}  // namespace
