// Capital hexadecimal digits typed with Shift held: each goes into the byte the user chose,
// as the same digit typed without Shift does, while Shift still selects whole rows.
#include <gtest/gtest.h>

#include "tests/support/LargeText.h"
#include "tests/support/comparator_fixture.h"

using namespace comparator_test;
using test_support::SameText;
using namespace ui;

namespace {

// How the user's keyboard gives the capitals.
enum class Capitals {
    // Shift pressed and released for each letter (as a typing tool does); the release of
    // Shift carries Shift in its shift state, as it does on an X server ...
    ShiftEachReleasedWithShift,
    // ... or it does not, as it does elsewhere.
    ShiftEachReleasedWithout,
    // Shift held over all the letters.
    ShiftHeldOverAll,
};

void PrintTo(Capitals c, std::ostream* os);

const char* CapitalsName(Capitals c) {
    switch (c) {
        case Capitals::ShiftEachReleasedWithShift: return "ShiftEachReleasedWithShift";
        case Capitals::ShiftEachReleasedWithout: return "ShiftEachReleasedWithout";
        case Capitals::ShiftHeldOverAll: return "ShiftHeldOverAll";
    }
    return "";
}

void PrintTo(Capitals c, std::ostream* os) { *os << CapitalsName(c); }

class ShiftTypingTest : public ComparatorTest, public ::testing::WithParamInterface<std::tuple<Side, Capitals>> {
protected:
    void SetUp() override { Start(480); }  // 9 rows a view

    Side MySide() const { return std::get<0>(GetParam()); }
    Capitals Style() const { return std::get<1>(GetParam()); }
    FileSide& Me() { return SideOf(MySide()); }
    TStringGrid& Grid() { return Me().Grid; }

    // Both files open, 0x100 bytes each; returns the path of the side tested.
    std::string OpenPair() {
        a = RandomBytes(0x100, 41);
        b = RandomBytes(0x100, 42);
        const std::string pathA = OpenBytes(Side::A, a);
        const std::string pathB = OpenBytes(Side::B, b);
        return MySide() == Side::A ? pathA : pathB;
    }
    const std::string& MyBytes() const { return MySide() == Side::A ? a : b; }

    // Types the capitals key by key as the style gives them: key-down of Shift, then down,
    // press and up of the letter with Shift, then the release of Shift. With `holdOn`
    // Shift is down afterwards (pressed anew when the style released it).
    void TypeCapitals(const std::string& text, bool holdOn = false) {
        const TShiftState release = Style() == Capitals::ShiftEachReleasedWithShift ? ssShift : 0;
        if (Style() == Capitals::ShiftHeldOverAll) {
            ui.KeyDown(Grid(), VK_SHIFT, ssShift);
            for (char c : text) ui.Key(Grid(), Word(c), ssShift);
            if (!holdOn) ui.KeyUp(Grid(), VK_SHIFT, 0);
            return;
        }
        for (char c : text) {
            ui.KeyDown(Grid(), VK_SHIFT, ssShift);
            ui.Key(Grid(), Word(c), ssShift);
            ui.KeyUp(Grid(), VK_SHIFT, release);
        }
        if (holdOn) ui.KeyDown(Grid(), VK_SHIFT, ssShift);
    }

    std::vector<std::string> SelectedRows() { return ComparatorTest::SelectedRows(MySide()); }

    std::string a, b;
};

}  // namespace

// Each pair into a cell of its own; the commit by a click into the other view writes the
// chosen bytes, and the last byte of each row (column 0F, where the current cell stands
// while Shift is held) keeps its value.
TEST_P(ShiftTypingTest, CapitalsGoIntoTheChosenByte) {
    const std::string path = OpenPair();
    struct Typed {
        int col, row;
        const char* text;
        std::size_t at;
        char value;
    };
    const Typed typed[] = {{5, 2, "AB", 0x14, '\xAB'}, {9, 3, "CD", 0x28, '\xCD'}, {2, 4, "EF", 0x31, '\xEF'}};
    std::string expected = MyBytes();
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        const std::string lastOfRow = Grid().Cells(16, t.row);
        ui.ClickCell(Grid(), t.col, t.row);
        TypeCapitals(t.text);
        EXPECT_EQ(Grid().Cells(t.col, t.row), t.text);
        EXPECT_EQ(Grid().Cells(16, t.row), lastOfRow);
        EXPECT_TRUE(Grid().EditorMode());
        EXPECT_EQ(Grid().EditorText(), t.text);
        EXPECT_EQ(Grid().Col(), t.col);
        EXPECT_EQ(Grid().Row(), t.row);
        // The edit is the chosen cell's all along.
        EXPECT_TRUE(Me().Editing);
        EXPECT_EQ(Me().EditCol, t.col);
        EXPECT_EQ(Me().EditRow, t.row);
        EXPECT_EQ(Me().EditAddr, std::int32_t(t.at));
        EXPECT_EQ(Me().EditLog[std::size_t(Me().PendingCount)].NewValue, std::uint8_t(t.value));
        expected[t.at] = t.value;
    }
    EXPECT_TRUE(ui.Boxes().empty());

    ui.AnswerBox(IDYES);
    ui.ClickCell(Me().Other->Grid, 3, 3);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Сохранить изменения"});
    const std::string disk = ReadFile(path);
    ASSERT_EQ(disk.size(), MyBytes().size());
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(std::uint8_t(disk[t.at]), std::uint8_t(t.value));
        const std::size_t last = t.at / 16 * 16 + 0xF;
        EXPECT_EQ(std::uint8_t(disk[last]), std::uint8_t(MyBytes()[last]));
    }
    EXPECT_TRUE(SameText(disk, expected));
}

// A capital past F is refused in the chosen cell, which gets its old byte back; the capitals
// typed next replace it there, as they would without Shift.
TEST_P(ShiftTypingTest, ARefusedCapitalPutsBackTheChosenByte) {
    const std::string path = OpenPair();
    const std::string old = Grid().Cells(5, 2), lastOfRow = Grid().Cells(16, 2);
    ui.ClickCell(Grid(), 5, 2);  // 0x14
    TypeCapitals("G");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Необходимо ввести шестнадцатеричный код"});
    EXPECT_EQ(Grid().Cells(5, 2), old);
    EXPECT_EQ(Grid().EditorText(), old);
    EXPECT_EQ(Grid().Cells(16, 2), lastOfRow);
    EXPECT_TRUE(Me().Editing);
    EXPECT_EQ(Me().EditCol, 5);
    EXPECT_EQ(Me().EditRow, 2);
    const int oldValue = std::uint8_t(MyBytes()[0x14]);
    EXPECT_EQ(Me().EditLog[std::size_t(Me().PendingCount)], (EditRecord{0x14, oldValue, oldValue}));

    TypeCapitals("AB");
    EXPECT_EQ(Grid().Cells(5, 2), "AB");
    EXPECT_EQ(Grid().Cells(16, 2), lastOfRow);
    EXPECT_EQ(Me().EditLog[std::size_t(Me().PendingCount)], (EditRecord{0x14, oldValue, 0xAB}));
    ui.Click(MySide() == Side::A ? form->SBsaveA : form->SBsaveB);
    std::string expected = MyBytes();
    expected[0x14] = '\xAB';
    EXPECT_TRUE(SameText(ReadFile(path), expected));
}

// Rows selected by Shift and Down after capitals were typed (with Shift released in between
// or held on): the rows show selected across, and the fragment holds them with the typed
// byte where it was typed.
TEST_P(ShiftTypingTest, RowsSelectedAfterCapitalsAreSavedAsTheFragment) {
    const std::string path = OpenPair();
    ui.ClickCell(Grid(), 5, 2);  // 0x14
    TypeCapitals("AB", true);
    for (int i = 0; i < 3; ++i) ui.Key(Grid(), VK_DOWN, ssShift);
    EXPECT_EQ(SelectedRows(), (std::vector<std::string>{"2:1..16", "3:1..16", "4:1..16", "5:1..16"}));
    EXPECT_EQ(Grid().Col(), 16);
    EXPECT_EQ(Grid().Row(), 5);
    ui.KeyUp(Grid(), VK_SHIFT, 0);
    EXPECT_EQ(Me().SelStart, 0x10);
    EXPECT_EQ(Me().SelEnd, 0x40);
    EXPECT_TRUE(Me().SelectionMade);

    ui.AnswerBox(IDYES);
    ui.AnswerDialog(dir / "part.bin");
    ui.Click(MySide() == Side::A ? form->SBsaveSelectA : form->SBsaveSelectB);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Сохранить изменения"});
    std::string committed = MyBytes();
    committed[0x14] = '\xAB';
    EXPECT_TRUE(SameText(ReadFile(path), committed));
    const std::string fragment = ReadFile(dir / "part.bin");
    ASSERT_EQ(fragment.size(), 0x40u);
    EXPECT_EQ(std::uint8_t(fragment[0x4]), 0xAB);
    EXPECT_EQ(std::uint8_t(fragment[0xF]), std::uint8_t(MyBytes()[0x1F]));
    EXPECT_TRUE(SameText(fragment, committed.substr(0x10, 0x40)));
}

// After capitals, a Shift press alone starts the selection on the row of the chosen cell,
// from that cell, and highlights the row. Over a closed editor the highlight comes with the
// press; over the editor still open on the typed cell it comes with the release, so that a
// capital typed meanwhile goes on in that editor.
TEST_P(ShiftTypingTest, AShiftPressAloneAfterCapitalsSelectsTheRow) {
    OpenPair();
    const TShiftState release = Style() == Capitals::ShiftEachReleasedWithShift ? ssShift : 0;

    ui.ClickCell(Grid(), 5, 2);
    TypeCapitals("AB");
    ui.Key(Grid(), VK_RETURN);  // the edit ends, the editor closes
    ASSERT_FALSE(Grid().EditorMode());
    ui.KeyDown(Grid(), VK_SHIFT, ssShift);
    EXPECT_TRUE(Me().Selecting);
    EXPECT_TRUE(Me().SelectionMade);
    EXPECT_EQ(Me().SelStart, 0x10);
    EXPECT_EQ(Me().SelAnchorRow, 2);
    EXPECT_EQ(Me().EditCol, 5);
    EXPECT_EQ(Me().EditRow, 2);
    EXPECT_EQ(Grid().Col(), 16);
    EXPECT_EQ(SelectedRows(), std::vector<std::string>{"2:1..16"});
    ui.KeyUp(Grid(), VK_SHIFT, release);
    EXPECT_EQ(SelectedRows(), std::vector<std::string>{"2:1..16"});

    // Where every release carried Shift, the selection begun on row 2 is still under way.
    const bool goesOn = Style() == Capitals::ShiftEachReleasedWithShift;
    ui.ClickCell(Grid(), 9, 3);
    TypeCapitals("CD");
    ui.KeyDown(Grid(), VK_SHIFT, ssShift);
    EXPECT_TRUE(Me().Selecting);
    EXPECT_EQ(Me().SelStart, goesOn ? 0x10 : 0x20);
    EXPECT_EQ(Me().SelAnchorRow, goesOn ? 2 : 3);
    EXPECT_EQ(Me().EditCol, 9);
    EXPECT_EQ(Me().EditRow, 3);
    EXPECT_TRUE(Grid().EditorMode());
    EXPECT_EQ(Grid().EditorText(), "CD");
    ui.KeyUp(Grid(), VK_SHIFT, release);
    EXPECT_EQ(SelectedRows(), goesOn ? (std::vector<std::string>{"2:1..16", "3:1..16"})
                                     : (std::vector<std::string>{"3:1..16"}));
    EXPECT_EQ(Grid().Col(), 16);
    EXPECT_EQ(Grid().Row(), 3);
    EXPECT_EQ(Grid().Cells(9, 3), "CD");
    EXPECT_EQ(Me().EditAddr, 0x28);
    EXPECT_EQ(Me().EditLog[std::size_t(Me().PendingCount)].NewValue, 0xCD);
}

INSTANTIATE_TEST_SUITE_P(Styles, ShiftTypingTest,
                         ::testing::Combine(::testing::Values(Side::A, Side::B),
                                            ::testing::Values(Capitals::ShiftEachReleasedWithShift,
                                                              Capitals::ShiftEachReleasedWithout,
                                                              Capitals::ShiftHeldOverAll)),
                         [](const auto& info) {
                             return std::string(SideName(std::get<0>(info.param))) + "_" +
                                    CapitalsName(std::get<1>(info.param));
                         });
