// Typing bytes over the cells of either view: the checks of every character, the pending-edit
// log, padding when an edit ends, the limit of the log and which clicks commit which side.
#include <gtest/gtest.h>

#include "tests/support/comparator_fixture.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using namespace ui;

namespace {

class EditTest : public ComparatorTest, public ::testing::WithParamInterface<Side> {
protected:
    void SetUp() override { Start(480); }

    // Both files open: A and B of 0x200 bytes that differ at a few offsets.
    void OpenPair() {
        a = RandomBytes(0x200, 5);
        b = a;
        for (std::size_t at : {3u, 0x40u, 0x1FFu}) b[at] = char(~b[at]);
        pathA = OpenBytes(Side::A, a);
        pathB = OpenBytes(Side::B, b);
    }
    FileSide& Me() { return SideOf(GetParam()); }
    FileSide& Other() { return *Me().Other; }
    TStringGrid& Grid() { return Me().Grid; }
    const std::string& MyBytes() const { return GetParam() == Side::A ? a : b; }
    const std::string& MyPath() const { return GetParam() == Side::A ? pathA : pathB; }
    // The byte cell's text as the file holds it.
    std::string Byte(std::size_t at) const { return IntToHex(std::uint8_t(MyBytes()[at]), 2); }
    // Moves to the cell (a click, unless it is current already) and types the text.
    void TypeAt(int col, int row, const std::string& text) {
        if (Grid().Col() != col || Grid().Row() != row) ui.ClickCell(Grid(), col, row);
        ui.Type(Grid(), text);
    }
    EditRecord Record(int i) { return Me().EditLog[std::size_t(i)]; }

    std::string a, b, pathA, pathB;
};

}  // namespace

TEST_P(EditTest, ADigitIsPaddedWhenTheEditEndsAndLoggedWithTheOldByte) {
    OpenPair();
    TypeAt(5, 2, "5");  // offset 0x14
    EXPECT_TRUE(Me().Editing);
    EXPECT_TRUE(Me().Modified);
    EXPECT_EQ(Grid().Cells(5, 2), "5");
    EXPECT_EQ(Me().PendingCount, 0);
    ui.Key(Grid(), VK_RIGHT);  // the editor's caret
    EXPECT_TRUE(Me().Editing);
    ui.Key(Grid(), VK_TAB);
    EXPECT_EQ(Grid().Cells(5, 2), "05");
    EXPECT_FALSE(Me().Editing);
    ASSERT_EQ(Me().PendingCount, 1);
    EXPECT_EQ(Record(0), (EditRecord{0x14, std::uint8_t(MyBytes()[0x14]), 5}));
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_P(EditTest, ACellEmptiedAndEnterGivesZero) {
    OpenPair();
    ui.ClickCell(Grid(), 3, 1);
    ui.Key(Grid(), VK_RETURN);  // opens the editor with the text kept
    ui.Key(Grid(), VK_BACK);
    ui.Key(Grid(), VK_BACK);
    EXPECT_EQ(Grid().Cells(3, 1), "");
    ui.Key(Grid(), VK_RETURN);
    EXPECT_EQ(Grid().Cells(3, 1), "00");
    EXPECT_FALSE(Grid().EditorMode());
    ASSERT_EQ(Me().PendingCount, 1);
    EXPECT_EQ(Record(0).NewValue, 0);
}

TEST_P(EditTest, ALetterIsTurnedToUpperCase) {
    OpenPair();
    TypeAt(2, 1, "a");
    EXPECT_EQ(Grid().EditorText(), "A");
    ui.Key(Grid(), VK_DOWN);
    EXPECT_EQ(Grid().Cells(2, 1), "0A");
    EXPECT_EQ(Record(0).NewValue, 0x0A);
}

TEST_P(EditTest, ANonHexadecimalCharacterIsRefusedWithTheOldByteBack) {
    OpenPair();
    for (const char* typed : {"G", "5G"}) {
        SCOPED_TRACE(typed);
        ui.ClearRecords();
        const int before = Me().PendingCount;
        TypeAt(4, 3, typed);  // offset 0x23
        ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Необходимо ввести шестнадцатеричный код"});
        EXPECT_EQ(ui.Boxes()[0].Caption, "Ошибка");
        EXPECT_EQ(ui.Boxes()[0].Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(Grid().Cells(4, 3), Byte(0x23));
        EXPECT_EQ(Grid().EditorText(), Byte(0x23));
        EXPECT_TRUE(Me().Editing);  // the user may type again
        ui.Key(Grid(), VK_LEFT);
        ui.ClickCell(Grid(), 6, 3);
        ASSERT_EQ(Me().PendingCount, before + 1);
        const int old = std::uint8_t(MyBytes()[0x23]);
        EXPECT_EQ(Record(before), (EditRecord{0x23, old, old}));
    }
}

TEST_P(EditTest, AnEditorOpenedAndLeftCountsTheOldByteOverItself) {
    OpenPair();
    ui.ClickCell(Grid(), 7, 4);
    ui.Key(Grid(), VK_RETURN);
    ui.Key(Grid(), VK_RETURN);
    ui.ClickCell(Grid(), 8, 4);
    ui.ClickCell(Grid(), 8, 4);  // a click on the current cell opens the editor
    ui.Key(Grid(), VK_TAB);
    ASSERT_EQ(Me().PendingCount, 2);
    const int at7 = std::uint8_t(MyBytes()[0x36]), at8 = std::uint8_t(MyBytes()[0x37]);
    EXPECT_EQ(Record(0), (EditRecord{0x36, at7, at7}));
    EXPECT_EQ(Record(1), (EditRecord{0x37, at8, at8}));
    EXPECT_EQ(Grid().Col(), 9);
    ui.Click(GetParam() == Side::A ? form->SBsaveA : form->SBsaveB);
    EXPECT_EQ(ReadFile(MyPath()), MyBytes());
}

TEST_P(EditTest, TheSameByteEditedTwiceMakesTwoRecords) {
    OpenPair();
    TypeAt(2, 2, "11");
    ui.Key(Grid(), VK_TAB);
    ui.Key(Grid(), VK_TAB, ssShift);
    ui.Type(Grid(), "22");
    ui.Key(Grid(), VK_RETURN);
    ASSERT_EQ(Me().PendingCount, 2);
    EXPECT_EQ(Record(0), (EditRecord{0x11, std::uint8_t(MyBytes()[0x11]), 0x11}));
    EXPECT_EQ(Record(1), (EditRecord{0x11, 0x11, 0x22}));
}

TEST_P(EditTest, TheHundredAndFirstEditAsksAtOnce) {
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        ui.ClearRecords();
        OpenPair();
        ui.ClickCell(Grid(), 1, 1);
        for (int i = 0; i < 100; ++i) {
            ui.Type(Grid(), "7");
            ui.Key(Grid(), VK_TAB);  // on to the next byte, the next row after the last column
        }
        ASSERT_EQ(Me().PendingCount, 100);
        EXPECT_TRUE(ui.Boxes().empty());
        ui.Type(Grid(), "7");
        ui.AnswerBox(answer);
        ui.Key(Grid(), VK_RETURN);  // the 101st
        ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Сохранить изменения"});
        EXPECT_EQ(Me().PendingCount, 0);
        EXPECT_FALSE(Me().Editing);
        EXPECT_FALSE(Me().Modified);
        std::string expected = MyBytes();
        if (answer == IDYES)
            for (int i = 0; i < 101; ++i) expected[std::size_t(i)] = 0x07;
        EXPECT_EQ(ReadFile(MyPath()), expected);
        EXPECT_EQ(Grid().Cells(5, 7), answer == IDYES ? "07" : Byte(0x64));
    }
}

TEST_P(EditTest, AnEditStaysOpenOverEmptyCellsUntilAByteIsSelected) {
    a = RandomBytes(0x28, 1);  // rows 1 to 3, the last with 8 bytes
    b = a;
    pathA = OpenBytes(Side::A, a);
    pathB = OpenBytes(Side::B, b);
    TypeAt(2, 3, "9");  // offset 0x21
    ui.ClickCell(Grid(), 12, 3);  // past the end
    EXPECT_TRUE(form->CellEmpty);
    EXPECT_TRUE(Me().Editing);
    EXPECT_EQ(Me().PendingCount, 0);
    ui.Type(Grid(), "4");  // taken back
    EXPECT_EQ(Grid().Cells(12, 3), "");
    EXPECT_TRUE(Me().Editing);
    ui.ClickCell(Grid(), 1, 1);
    EXPECT_EQ(Grid().Cells(2, 3), "09");
    ASSERT_EQ(Me().PendingCount, 1);
    EXPECT_EQ(Record(0), (EditRecord{0x21, std::uint8_t(MyBytes()[0x21]), 9}));
}

TEST_P(EditTest, AClickIntoTheOtherViewCommitsThisSideOnly) {
    OpenPair();
    TypeAt(3, 1, "AB");
    ui.ClickCell(Grid(), 3, 2);  // the same view: nothing asked
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(Me().PendingCount, 1);
    ui.AnswerBox(IDYES);
    ui.ClickCell(Other().Grid, 5, 5);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Сохранить изменения"});
    std::string expected = MyBytes();
    expected[2] = char(0xAB);
    EXPECT_EQ(ReadFile(MyPath()), expected);
    EXPECT_EQ(Me().PendingCount, 0);
}

TEST_P(EditTest, TypingWithoutAFileWarnsAndLeavesNothingToCommit) {
    ui.Type(Grid(), "5");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Для редактирования необходимо загрузить файл"});
    EXPECT_EQ(ui.Boxes()[0].Caption, "Предупреждение");
    EXPECT_EQ(ui.Boxes()[0].Flags, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(Grid().Cells(1, 1), "");
    EXPECT_FALSE(Me().Modified);
    ui.ClearRecords();
    OpenBytes(Side::A, RandomBytes(64, 2));  // would ask first if anything were pending
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_P(EditTest, TypingPastTheEndOfTheFileBeginsNoEdit) {
    a = b = RandomBytes(0x25, 4);  // row 3 holds 5 bytes
    pathA = OpenBytes(GetParam(), a);
    for (const bool flagKnown : {true, false}) {
        SCOPED_TRACE(flagKnown);
        ui.ClickCell(Grid(), 5, 3);
        ui.Key(Grid(), VK_RIGHT);  // onto the first cell past the end
        EXPECT_TRUE(form->CellEmpty);
        // The program may also have put the current cell there without a cell selection.
        if (!flagKnown) form->CellEmpty = false;
        ui.Type(Grid(), "5");
        EXPECT_EQ(Grid().Cells(6, 3), "");
        EXPECT_FALSE(Me().Modified);
        EXPECT_FALSE(Me().Editing);
        EXPECT_TRUE(ui.Boxes().empty());
    }
}

// Typing past the end leaves no editor open on the empty cell for bytes loaded there later,
// and PgDn into a short last page sets the flag for the cell it leaves past the end.
TEST_P(EditTest, TheEmptyCellFlagFollowsTheViewsLoadedUnderIt) {
    a = b = RandomBytes(0x205, 6);
    pathA = OpenBytes(GetParam(), a);
    ui.Do([&] { form->ScrollBar1.UserDragThumb({0x18}); });  // top 0x180: row 9 holds 0x200..0x204
    ui.ClickCell(Grid(), 9, 9);
    ui.Type(Grid(), "C");  // past the end: taken back
    EXPECT_EQ(Grid().Cells(9, 9), "");
    EXPECT_FALSE(Grid().EditorMode());
    ui.Do([&] { form->ScrollBar1.UserDragThumb({0x10}); });  // top 0x100: the cell holds 0x188
    ui.ClickCell(Grid(), 9, 9);
    EXPECT_FALSE(form->CellEmpty);
    ui.Type(Grid(), "3");
    EXPECT_EQ(Record(0), (EditRecord{0x188, std::uint8_t(a[0x188]), 3}));
    ui.AnswerBox(IDNO);

    // PgDn into a short last page leaves the current cell past the end without a selection.
    ui.Do([&] { form->ScrollBar1.UserDragThumb({0x10}); });
    ui.ClickCell(Grid(), 14, 9);
    ui.Key(Grid(), VK_NEXT);  // top 0x190: row 9 would be 0x210
    ASSERT_EQ(Grid().Cells(0, 1), "00000190");
    ASSERT_EQ(Grid().Cells(0, 9), "");
    EXPECT_TRUE(form->CellEmpty);
    ui.Type(Grid(), "7");
    EXPECT_EQ(Grid().Cells(14, 9), "");
    EXPECT_FALSE(Me().Modified);
}

// A Shift selection moves the current cell without a cell selection; typing there must not
// change the record of the edit left behind.
TEST_P(EditTest, TypingAfterTheCurrentCellWasMovedBeginsANewEdit) {
    OpenPair();
    TypeAt(2, 4, "1");  // offset 0x31
    ui.KeyDown(Grid(), VK_SHIFT, ssShift);
    ui.KeyUp(Grid(), VK_SHIFT, 0);
    EXPECT_EQ(Grid().Col(), 16);
    ui.Type(Grid(), "E");  // offset 0x3F
    ui.Key(Grid(), VK_LEFT);
    ui.ClickCell(Grid(), 1, 1);
    ASSERT_EQ(Me().PendingCount, 2);
    EXPECT_EQ(Record(0), (EditRecord{0x31, std::uint8_t(MyBytes()[0x31]), 1}));
    EXPECT_EQ(Record(1), (EditRecord{0x3F, std::uint8_t(MyBytes()[0x3F]), 0x0E}));
    EXPECT_EQ(Grid().Cells(2, 4), "01");
    EXPECT_EQ(Grid().Cells(16, 4), "0E");
}

// The old platform's editor reports its text once more when it closes, after the key-down
// handler has finished the edit: the finished record and the cell stay as Enter left them.
TEST_P(EditTest, AnEditTextReportedAfterEnterChangesNothing) {
    OpenPair();
    for (const char* reported : {"7", "G"}) {
        SCOPED_TRACE(reported);
        ui.ClearRecords();
        const std::int32_t old = HexValue(Grid().Cells(6, 2));
        TypeAt(6, 2, "12");  // offset 0x15
        ui.Key(Grid(), VK_RETURN);
        ASSERT_FALSE(Me().Editing);
        const int count = Me().PendingCount;
        ASSERT_EQ(Record(count - 1), (EditRecord{0x15, old, 0x12}));
        const auto log = Me().EditLog;
        const std::int32_t newValue = Me().NewValue;
        ui.Do([&] { Grid().OnSetEditText(&Grid(), 6, 2, reported); });
        EXPECT_TRUE(ui.Boxes().empty());
        EXPECT_EQ(Me().EditLog, log);
        EXPECT_EQ(Me().NewValue, newValue);
        EXPECT_EQ(Me().PendingCount, count);
        EXPECT_FALSE(Me().Editing);
        EXPECT_EQ(Grid().Cells(6, 2), "12");
    }
    ui.Click(GetParam() == Side::A ? form->SBsaveA : form->SBsaveB);
    std::string saved = MyBytes();
    saved[0x15] = 0x12;
    EXPECT_EQ(ReadFile(MyPath()), saved);
}

INSTANTIATE_TEST_SUITE_P(BothSides, EditTest, ::testing::Values(Side::A, Side::B),
                         [](const auto& info) { return SideName(info.param); });
