// The hexadecimal line editor Edit4 and "Apply".
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "tests/support/Unprivileged.h"
#include "tests/support/nemtrak_fixture.h"
#include "ui/Files.h"

namespace nemtrak_test {
namespace {

using test_support::GiveToUnprivileged;
using test_support::RunUnprivileged;

std::string Line(char fill) { return std::string(16, fill); }

// The line window position (from 1) of the high digit of byte k (0..15) of a line.
int HighDigit(int k) { return k < 8 ? 3 * k + 2 : 3 * k + 4; }

class Editor : public WorkingCopyTest {
protected:
    // A click that puts the caret before position p (from 1) of Edit4, dx pixels off the
    // boundary.
    void CaretBefore(int p, int dx = 0) { backend.ClickAt(form->Edit4, form->Edit4.CharLeft(p - 1) + dx); }
    // The position (from 1) right of the caret.
    int CaretPosition() const { return form->Edit4.SelStart() + 1; }
    // Types the two digits over byte k of the line in Edit4.
    void Overtype(int k, const std::string& digits) {
        CaretBefore(HighDigit(k));
        backend.Type(form->Edit4, digits);
    }
    // Edit4's text with the digits at position p.
    std::string With(std::string text, int p, const std::string& digits) {
        return text.replace(static_cast<std::size_t>(p - 1), digits.size(), digits);
    }
};

// On a first byte 41, with the caret before position 2: "a" makes it "A1" and the caret
// stands before position 3; "7" makes it "A7" and the caret stands before the blank at 4,
// where the next digit is refused until Right is pressed.
class TypingOverTheFirstByte : public Editor, public ::testing::WithParamInterface<int> {};

TEST_P(TypingOverTheFirstByte, ReplacesTheDigitRightOfTheCaret) {
    OpenPair("A" + Line('x').substr(1), Line('A') + Line('y'));
    backend.ClickLine(form->ListBox1, 0);
    const std::string line = form->Edit4.Text();
    ASSERT_EQ(line.substr(0, 4), " 41 ");
    ASSERT_FALSE(form->Button6.Enabled());
    CaretBefore(2, GetParam());
    ASSERT_EQ(CaretPosition(), 2);

    backend.Type(form->Edit4, "a");
    EXPECT_EQ(form->Edit4.Text(), With(line, 2, "A"));
    EXPECT_TRUE(form->Button6.Enabled());
    EXPECT_EQ(CaretPosition(), 3);
    EXPECT_EQ(form->CaretPos.X, form->Edit4.CharLeft(2));

    backend.Type(form->Edit4, "7");
    EXPECT_EQ(form->Edit4.Text(), With(line, 2, "A7"));
    EXPECT_EQ(CaretPosition(), 4);

    backend.Type(form->Edit4, "5");
    EXPECT_EQ(form->Edit4.Text(), With(line, 2, "A7"));
    EXPECT_EQ(CaretPosition(), 4);
    backend.Key(form->Edit4, ui::VK_RIGHT);
    EXPECT_EQ(CaretPosition(), 5);
    backend.Type(form->Edit4, "5");
    EXPECT_EQ(form->Edit4.Text(), With(line, 2, "A7 5"));
    EXPECT_EQ(CaretPosition(), 6);
    EXPECT_EQ(WorkingCopy(), Line('A') + Line('y'));
}

// Clicks a few pixels either side of the boundary before position 2.
INSTANTIATE_TEST_SUITE_P(ClickOffsets, TypingOverTheFirstByte, ::testing::Values(-3, 0, 3));

// Keys that are no hexadecimal digits change nothing and never reach the field.
struct KeyCase {
    const char* name;
    std::string typed;  // characters typed (key down, press, up)
    ui::Word key;       // or one key pressed
};

class KeysThatChangeNothing : public Editor, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeysThatChangeNothing, LeaveTheLineAndTheCaret) {
    OpenPair(Line('a'), Line('b'));
    backend.ClickLine(form->ListBox1, 0);
    const std::string line = form->Edit4.Text();
    CaretBefore(6);
    int changes = 0;
    form->Edit4.OnChange = [&](ui::TObject*) { ++changes; };
    if (GetParam().typed.empty()) backend.Key(form->Edit4, GetParam().key);
    else backend.Type(form->Edit4, GetParam().typed);

    EXPECT_EQ(form->Edit4.Text(), line);
    EXPECT_EQ(CaretPosition(), 6);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(form->Button6.Enabled());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysThatChangeNothing,
                         ::testing::Values(KeyCase{"g", "g", 0}, KeyCase{"x", "x", 0}, KeyCase{"Space", " ", 0},
                                           KeyCase{"Backspace", "\b", 0}, KeyCase{"Enter", "\r", 0},
                                           KeyCase{"G", "G", 0}, KeyCase{"Delete", "", ui::VK_DELETE},
                                           KeyCase{"Home", "", ui::VK_HOME}, KeyCase{"End", "", ui::VK_END}),
                         [](const auto& info) { return std::string(info.param.name); });

// Positions that hold no digit refuse digits: blanks, the group separator, the gap, the
// text column and beyond the text.
class PositionsWithoutDigits : public Editor, public ::testing::WithParamInterface<int> {};

TEST_P(PositionsWithoutDigits, RefuseDigits) {
    OpenPair(Line('a'), Line('b'));
    backend.ClickLine(form->ListBox1, 0);
    const std::string line = form->Edit4.Text();
    ASSERT_EQ(line.size(), 68u);
    CaretBefore(GetParam());
    backend.Type(form->Edit4, "5");
    EXPECT_EQ(form->Edit4.Text(), line);
    EXPECT_EQ(CaretPosition(), GetParam());
    EXPECT_FALSE(form->Button6.Enabled());
}

INSTANTIATE_TEST_SUITE_P(Positions, PositionsWithoutDigits, ::testing::Values(1, 4, 22, 25, 26, 27, 51, 52, 53, 60, 68, 69));

TEST_F(Editor, LeftAndRightMoveOneCharacterWhenReleased) {
    OpenPair(Line('a'), Line('b'));
    backend.ClickLine(form->ListBox1, 0);
    CaretBefore(10);
    backend.Key(form->Edit4, ui::VK_RIGHT);
    EXPECT_EQ(CaretPosition(), 11);
    backend.Key(form->Edit4, ui::VK_LEFT);
    backend.Key(form->Edit4, ui::VK_LEFT);
    EXPECT_EQ(CaretPosition(), 9);
    // Held down, a key repeats its key-down only; it moves once, when released.
    backend.KeyDown(form->Edit4, ui::VK_RIGHT);
    backend.KeyDown(form->Edit4, ui::VK_RIGHT);
    EXPECT_EQ(CaretPosition(), 9);
    backend.KeyUp(form->Edit4, ui::VK_RIGHT);
    EXPECT_EQ(CaretPosition(), 10);
    // Left stops before the first character, where digits are refused.
    const std::string line = form->Edit4.Text();
    for (int i = 0; i < 12; ++i) backend.Key(form->Edit4, ui::VK_LEFT);
    EXPECT_EQ(CaretPosition(), 1);
    backend.Type(form->Edit4, "5");
    EXPECT_EQ(form->Edit4.Text(), line);
    EXPECT_FALSE(form->Button6.Enabled());
}

// A digit key held down repeats its key-down and key-press: each repeat types over the next
// character, and the caret stays after the last one replaced.
TEST_F(Editor, HeldDigitTypesOnFromTheCaret) {
    OpenPair(Line('a'), Line('b'));
    backend.ClickLine(form->ListBox1, 0);
    const std::string line = form->Edit4.Text();
    CaretBefore(5);
    backend.Do([&] {
        for (int i = 0; i < 3; ++i) {
            form->Edit4.UserKeyDown('C');
            form->Edit4.UserKeyPress('c');
        }
        form->Edit4.UserKeyUp('C');
    });
    EXPECT_EQ(form->Edit4.Text(), With(line, 5, "CC"));
    EXPECT_EQ(CaretPosition(), 7);
}

TEST_F(Editor, DigitIntoTheEmptyFieldChangesNothing) {
    backend.ClickAt(form->Edit4, 9);
    backend.Type(form->Edit4, "5");
    EXPECT_EQ(form->Edit4.Text(), "");
    EXPECT_FALSE(form->Button6.Enabled());
}

// "Apply" writes the digit pairs of the line at the left list's line, lists the working
// copy again and compares the line anew.
TEST_F(Editor, ApplyOnAFullLineWritesSixteenBytes) {
    const std::string source = RandomBytes(48, 31), subject = RandomBytes(48, 32);
    OpenPair(source, subject);
    backend.ClickLine(form->ListBox1, 1);
    char digits[3];
    for (int k = 0; k < 16; ++k) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(source[16 + k]));
        Overtype(k, digits);
    }
    ASSERT_TRUE(form->Button6.Enabled());
    system.Log.clear();
    backend.Click(form->Button6);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(WorkingCopy(), subject.substr(0, 16) + source.substr(16, 16) + subject.substr(32));
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(WorkingCopy()));
    EXPECT_EQ(form->Edit4.Text(), form->Edit3.Text());
    EXPECT_EQ(form->Edit5.Text(), std::string(68, ' '));
    EXPECT_TRUE(form->CheckBox1.Checked());
    EXPECT_EQ(system.Log, std::vector<std::string>{"beep 300 70"});
    EXPECT_EQ(form->ListBox2.ItemIndex(), 1);
    EXPECT_FALSE(form->Button6.Enabled());
}

TEST_F(Editor, ApplyOnAShortLastLineKeepsTheSize) {
    const std::string subject = RandomBytes(16 * 2 + 5, 33);
    OpenPair(RandomBytes(16 * 3, 34), subject);
    backend.ClickLine(form->ListBox1, 2);
    Overtype(4, "C3");
    Overtype(0, "01");
    backend.Click(form->Button6);

    std::string expected = subject;
    expected[32] = '\x01';
    expected[36] = '\xC3';
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(WorkingCopy(), expected);
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(expected));
    EXPECT_EQ(form->Edit4.Text(), LineWindow(ModelLines(expected)[2]));
    EXPECT_FALSE(form->CheckBox1.Checked());
}

TEST_F(Editor, SelectionDropsThePendingEdit) {
    OpenPair(Line('a') + Line('b'), Line('c') + Line('d'));
    backend.ClickLine(form->ListBox1, 0);
    const std::string line0 = form->Edit4.Text();
    Overtype(3, "FF");
    ASSERT_TRUE(form->Button6.Enabled());
    backend.ClickLine(form->ListBox1, 1);
    EXPECT_EQ(form->Edit4.Text(), LineWindow(form->ListBox2.Items().View(1)));
    EXPECT_FALSE(form->Button6.Enabled());
    backend.ClickLine(form->ListBox1, 0);
    EXPECT_EQ(form->Edit4.Text(), line0);
    EXPECT_EQ(WorkingCopy(), Line('c') + Line('d'));
}

// "Open" lists the source anew and is cancelled at the test subject: the source list has
// no selection, so "Apply" seeks before the start and writes nothing; the edit stays.
TEST_F(Editor, ApplyWithNoSelectionWritesNothing) {
    OpenPair(Line('a') + Line('b'), Line('c') + Line('d'));
    backend.ClickLine(form->ListBox1, 1);
    Overtype(0, "00");
    const std::string edited = form->Edit4.Text();
    OpenSource(sourcePath);
    ASSERT_EQ(form->ListBox1.ItemIndex(), -1);
    backend.Click(form->Button6);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"I/O error 131."});
    EXPECT_EQ(WorkingCopy(), Line('c') + Line('d'));
    EXPECT_TRUE(form->Button6.Enabled());
    EXPECT_EQ(form->Edit4.Text(), edited);
}

// A working copy that vanished, is held by another handle without sharing, or is
// read-only: "Apply" fails before writing, and the edit stays for another try.
struct ApplyFailure {
    const char* name;
    std::string error;
};

class ApplyFailures : public Editor, public ::testing::WithParamInterface<ApplyFailure> {};

TEST_P(ApplyFailures, KeepTheEditAndWriteNothing) {
    const std::string name = GetParam().name;
    OpenPair(Line('a') + Line('b'), Line('c') + Line('d'));
    backend.ClickLine(form->ListBox1, 1);
    Overtype(2, "4A");
    const std::string edited = form->Edit4.Text();
    const std::vector<std::string> listed = Lines(form->ListBox2);
    GiveToUnprivileged(copyPath);
    if (name == "Vanished") {
        ASSERT_EQ(::unlink(copyPath.c_str()), 0);
    }
    if (name == "ReadOnly") {
        ASSERT_EQ(::chmod(copyPath.c_str(), 0444), 0);
    }
    RunUnprivileged(
        [&] {
            backend.ClearRecords();
            std::unique_ptr<ui::TFileStream> holder;
            if (name == "HeldExclusively")
                holder = std::make_unique<ui::TFileStream>(copyPath, ui::fmOpenReadWrite | ui::fmShareExclusive);
            backend.Click(form->Button6);
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{GetParam().error});
            EXPECT_TRUE(form->Button6.Enabled());
            EXPECT_EQ(form->Edit4.Text(), edited);
            EXPECT_EQ(Lines(form->ListBox2), listed);
        },
        dir.Path());
    if (name != "Vanished") {
        EXPECT_EQ(WorkingCopy(), Line('c') + Line('d'));
    } else {
        EXPECT_FALSE(Exists(copyPath));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyFailures,
                         ::testing::Values(ApplyFailure{"Vanished", "File not found."},
                                           ApplyFailure{"HeldExclusively", "I/O error 32."},
                                           ApplyFailure{"ReadOnly", "File access denied."}),
                         [](const auto& info) { return std::string(info.param.name); });

// The relisting needs the working copy to itself: while another handle shares it, the
// bytes are written, but the lists and line fields stay and "Apply" stays enabled.
TEST_F(Editor, FailedRelistingAfterApplyKeepsTheFields) {
    OpenPair(Line('a') + Line('b'), Line('c') + Line('d'));
    backend.ClickLine(form->ListBox1, 0);
    Overtype(15, "61");
    const std::string edited = form->Edit4.Text();
    ClickWhileTheWorkingCopyIsShared(form->Button6);
    EXPECT_EQ(WorkingCopy(), Line('c').substr(0, 15) + "a" + Line('d'));
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(Line('c') + Line('d')));
    EXPECT_EQ(form->Edit4.Text(), edited);
    EXPECT_TRUE(form->Button6.Enabled());
}

// A listing of the right list replaces the lines the editor's line came from: the line and
// any edit of it are dropped, so that nothing of the previous working copy reaches the new
// one.
TEST_F(Editor, OpenDropsThePendingEdit) {
    OpenPair(Line('a') + Line('b'), Line('c') + Line('d'));
    backend.ClickLine(form->ListBox1, 1);
    Overtype(0, "99");
    ASSERT_TRUE(form->Button6.Enabled());
    Open(sourcePath, subjectPath);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_FALSE(form->Button6.Enabled());
    EXPECT_EQ(form->Edit4.Text(), "");
    backend.ClickAt(form->Edit4, 9);
    backend.Type(form->Edit4, "1");
    backend.Click(form->Button6);
    EXPECT_FALSE(form->Button6.Enabled());
    EXPECT_EQ(WorkingCopy(), Line('c') + Line('d'));
}

// A selection made while "Open" lists the new source puts the old working copy's line into
// the editor; once the new test subject's listing begins, it is dropped.
TEST_F(Editor, LineSelectedDuringOpenFromThePreviousWorkingCopyIsDropped) {
    OpenPair(Line('a') + Line('b'), Line('c') + Line('d'));
    backend.ClickLine(form->ListBox1, 0);
    backend.Click(form->Button2);  // the old working copy's line 0 is now "a"
    const std::string newSubject = dir.Write("new.bin", Line('n') + Line('o'));
    std::string selected;
    backend.Post([&] {
        backend.ClickLine(form->ListBox1, 0);
        Overtype(1, "00");
        selected = form->Edit4.Text();
    });
    Open(sourcePath, newSubject);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(selected.substr(0, 7), " 61 00 ");
    EXPECT_EQ(form->Edit4.Text(), "");
    EXPECT_FALSE(form->Button6.Enabled());
    backend.ClickAt(form->Edit4, 9);
    backend.Type(form->Edit4, "7");
    backend.Click(form->Button6);
    EXPECT_EQ(ReadFile(dir / "newEdit.bin"), Line('n') + Line('o'));
    EXPECT_EQ(ReadFile(newSubject), Line('n') + Line('o'));
    EXPECT_EQ(WorkingCopy(), Line('a') + Line('d'));
    // A selection brings the editor back, on the new working copy's line.
    backend.ClickLine(form->ListBox1, 0);
    EXPECT_EQ(form->Edit4.Text(), LineWindow(ModelLine(0, Line('n'))));
}

}  // namespace
}  // namespace nemtrak_test
