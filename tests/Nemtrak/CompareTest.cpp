// Selecting a source line: the two line windows, the marker line, "OK" and the tone.
#include "tests/support/nemtrak_fixture.h"

namespace nemtrak_test {
namespace {

// A marker line with 0x7F at the given positions (counted from 1) and blanks elsewhere.
std::string Marks(const std::vector<int>& positions) {
    // The width of 68 is that of a full line window, so a position from 1 to 68 maps to index p-1;
    // an empty list gives an all-blank line, which is what an equal pair must produce.
    std::string m(68, ' ');
    for (int p : positions) m[static_cast<std::size_t>(p - 1)] = '\x7F';
    return m;
}

// The same marks as ascending 1-based positions, so a failing comparison names the positions
// instead of printing two 68-character strings.
std::vector<int> MarkedPositions(const std::string& marker) {
    std::vector<int> at;
    for (std::size_t i = 0; i < marker.size(); ++i)
        if (marker[i] == '\x7F') at.push_back(static_cast<int>(i) + 1);
    return at;
}

// Full line against a last line of five equal bytes: every digit and "-" of the full
// line from position 16 on, and the text column's positions 58..68.
std::vector<int> FullAgainstFiveBytes() {
    // Trace: bytes 1..5 are equal, and bytes 6..8 have digits at 17-18, 20-21 and 23-24. Bytes
    // 9..16 have digits at 28-29 up to 49-50. The last line has no separator, so only the '-' at
    // 26 differs while the blank at 25 matches. Its window ends at 57, so the eleven text
    // positions 58..68 have nothing to match.
    std::vector<int> at;
    for (int p = 16; p <= 24; ++p)
        if (p % 3 != 1) at.push_back(p);  // 16, 19, 22 are blanks
    at.push_back(26);                     // the "-" of the group separator
    for (int p = 28; p <= 50; ++p)
        if (p % 3 != 0) at.push_back(p);  // 30, 33, ..., 48 are blanks
    for (int p = 58; p <= 68; ++p) at.push_back(p);
    return at;
}

// The source and subject are whole file contents, line is the 0-based list row clicked, and marks
// are the 1-based positions expected in Edit5.
struct CompareCase {
    const char* name;
    std::string source, subject;
    int line;
    std::vector<int> marks;
};

class CompareLines : public NemtrakTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareLines, MarksTheDifferingPositions) {
    const CompareCase& c = GetParam();
    Open(dir.Write("src.bin", c.source), dir.Write("dump.bin", c.subject));
    // Stale marker text and an enabled "Apply" show that a selection rewrites the marker and
    // disables Button6.
    form->Edit5.SetText("stale");
    form->Button6.SetEnabled(true);
    backend.ClickLine(form->ListBox1, c.line);

    EXPECT_TRUE(backend.Boxes().empty());
    EXPECT_EQ(form->Edit3.Text(), LineWindow(form->ListBox1.Items().View(c.line)));
    EXPECT_EQ(form->Edit4.Text(), LineWindow(form->ListBox2.Items().View(c.line)));
    EXPECT_EQ(form->Edit5.Text(), Marks(c.marks));
    EXPECT_EQ(MarkedPositions(form->Edit5.Text()), c.marks);
    EXPECT_EQ(form->ListBox2.ItemIndex(), c.line);
    EXPECT_FALSE(form->Button6.Enabled());
    // The pairing is one-to-one: an all-equal line checks CheckBox1 and plays 300 Hz, and any
    // difference plays 800 Hz instead.
    const bool equal = c.marks.empty();
    EXPECT_EQ(form->CheckBox1.Checked(), equal);
    EXPECT_EQ(system.Log, std::vector<std::string>{equal ? "beep 300 70" : "beep 800 70"});
}

std::string Line(char fill) { return std::string(16, fill); }

// 'A' against 'B' is 41 against 42: only the low digit at 3 and the character at 53 differ. 00
// against 01 differs only at 3, because both bytes show '.' in the text column. 81 against FF
// differs in both digits of byte 16 (49, 50), and both again show '.'.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareLines,
    ::testing::Values(
        CompareCase{"EqualFullLines", RandomBytes(48, 1), RandomBytes(48, 1), 1, {}},
        CompareCase{"LowDigit", "A" + Line('x').substr(1), "B" + Line('x').substr(1), 0, {3, 53}},
        CompareCase{"ZeroAgainstOne", Line('x') + Bytes({0x00}) + Line('y').substr(1),
                    Line('x') + Bytes({0x01}) + Line('y').substr(1), 1, {3}},
        CompareCase{"EqualShortLastLines", Line('x') + "12345", Line('x') + "12345", 1, {}},
        CompareCase{"FullAgainstFiveBytes", Line('x') + "abcdeFGHIJKLMNOP", Line('x') + "abcde", 1,
                    FullAgainstFiveBytes()},
        CompareCase{"LastByteOfTheSecondGroup", Line('q').substr(0, 15) + "\x81", Line('q').substr(0, 15) + "\xFF", 0,
                    {49, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

// Clearing CheckBox2 silences the comparison but not the marking: 'b' against 'c' (62, 63) still
// marks 16 low digits and 16 characters. The Down key then selects and compares like a click.
TEST_F(NemtrakTest, SoundFollowsTheSoundBox) {
    Open(dir.Write("src.bin", Line('a') + Line('b')), dir.Write("dump.bin", Line('a') + Line('c')));
    backend.Click(form->CheckBox2);
    EXPECT_FALSE(form->SoundOn);
    backend.ClickLine(form->ListBox1, 0);
    backend.ClickLine(form->ListBox1, 1);
    EXPECT_TRUE(system.Log.empty());
    EXPECT_FALSE(form->CheckBox1.Checked());
    EXPECT_EQ(MarkedPositions(form->Edit5.Text()).size(), 32u);  // 16 low digits, 16 characters

    backend.Click(form->CheckBox2);
    EXPECT_TRUE(form->SoundOn);
    backend.ClickLine(form->ListBox1, 0);
    backend.Key(form->ListBox1, ui::VK_DOWN);
    EXPECT_EQ(system.Log, (std::vector<std::string>{"beep 300 70", "beep 800 70"}));
    EXPECT_EQ(form->ListBox2.ItemIndex(), 1);
}

// The handler is called directly with no row selected in ListBox1. Before it fails, it has already
// disabled Button6 and cleared Edit5, but it has not yet touched Edit3, the check box or the tone.
TEST_F(NemtrakTest, SelectionWithoutALineFails) {
    Open(dir.Write("src.bin", Line('a')), dir.Write("dump.bin", Line('a')));
    backend.ClickLine(form->ListBox1, 0);
    // "Open" again removes the selection; a later selection from the program finds none.
    Open(dir / "src.bin", dir / "dump.bin");
    system.Log.clear();
    form->Edit5.SetText("x");
    form->Button6.SetEnabled(true);
    const std::string edit3 = form->Edit3.Text();
    backend.Do([&] { form->ListBox1Click(form.get()); });

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"List index out of bounds (-1)"});
    EXPECT_EQ(backend.Boxes()[0].Caption, ui::Application->Title());
    EXPECT_FALSE(form->Button6.Enabled());
    EXPECT_EQ(form->Edit5.Text(), "");
    EXPECT_EQ(form->Edit3.Text(), edit3);
    EXPECT_TRUE(form->CheckBox1.Checked());
    EXPECT_TRUE(system.Log.empty());
}

// Edit3 is written before ListBox2 is indexed, so row 2 of a one-row right list fails after the
// left window changed. Edit4 and ListBox2's selection keep their old values.
TEST_F(NemtrakTest, RightListShorterThanTheSourceFailsAtItsEnd) {
    Open(dir.Write("src.bin", Line('a') + Line('b') + Line('c')), dir.Write("dump.bin", Line('a')));
    backend.ClickLine(form->ListBox1, 0);
    const std::string edit4 = form->Edit4.Text();
    system.Log.clear();

    backend.ClickLine(form->ListBox1, 2);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"List index out of bounds (2)"});
    EXPECT_EQ(form->Edit3.Text(), LineWindow(form->ListBox1.Items().View(2)));
    EXPECT_EQ(form->Edit4.Text(), edit4);
    EXPECT_EQ(form->Edit5.Text(), "");
    EXPECT_EQ(form->ListBox2.ItemIndex(), 0);
    EXPECT_TRUE(form->CheckBox1.Checked());
    EXPECT_TRUE(system.Log.empty());
    // The change notification of Edit4 stays off until a selection gets through.
    EXPECT_FALSE(form->Edit4.OnChange);
    backend.ClickLine(form->ListBox1, 0);
    EXPECT_TRUE(form->Edit4.OnChange);
    EXPECT_EQ(system.Log, std::vector<std::string>{"beep 300 70"});
}

// The handler is detached while the selection writes Edit4, so a handler in place before the click
// counts no change.
TEST_F(NemtrakTest, ProgramTextInEdit4IsNoEdit) {
    Open(dir.Write("src.bin", Line('a')), dir.Write("dump.bin", Line('b')));
    int changes = 0;
    // Count what reaches Edit4's change notification while the program sets the line.
    form->Edit4.OnChange = [&](ui::TObject*) { ++changes; };
    backend.ClickLine(form->ListBox1, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(form->Edit4.Text(), LineWindow(form->ListBox2.Items().View(0)));
}

}  // namespace
}  // namespace nemtrak_test
