// The go-to dialog: the address typed in hexadecimal, checked while it is typed against
// the chosen file's size, moves both views to its row and selects its byte.
#include <gtest/gtest.h>

#include "tests/support/comparator_dialogs.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using namespace ui;

namespace {

const char* const HexMessage = "Необходимо ввести шестнадцатеричный код";
const char* const LimitMessage = "Адрес превышает допустимое значение";

class GotoTest : public ComparatorDialogTest {
protected:
    // Opens the dialog with the side's button, types the text and confirms it with OK (or
    // Enter); returns what the field showed before the confirmation.
    std::string GoTo(Side s, const std::string& text, bool enter = false) {
        std::string shown;
        ClickWithDialog<TFormGoto>(GotoButton(s), [&](TFormGoto& d) {
            ui.Type(d.Edit1, text);
            shown = d.Edit1.Text();
            if (enter) ui.Key(d.Edit1, VK_RETURN);
            else ui.Click(d.Button1);
        });
        return shown;
    }

    // Row 1 of both views starts at `top` and cell (col, 1) is the one selected cell of both.
    void ExpectAt(std::int64_t top, int col) {
        for (Side s : {Side::A, Side::B}) {
            SCOPED_TRACE(SideName(s));
            if (SideOf(s).IsOpen() && top <= SideOf(s).Size) {
                EXPECT_EQ(SideOf(s).Grid.Cells(0, 1), IntToHex(top, 8));
            }
            EXPECT_EQ(Selection(s), (TGridRect{col, 1, col, 1}));
        }
        EXPECT_EQ(form->ScrollBar1.Position(), top / 16);
    }
};

// The button of either side, confirmed by OK or by Enter.
class GotoBothSidesTest : public GotoTest, public ::testing::WithParamInterface<std::tuple<Side, bool>> {};

}  // namespace

TEST_P(GotoBothSidesTest, MovesBothViewsToTheAddressRow) {
    const auto [side, enter] = GetParam();
    Start();
    const std::string a = RandomBytes(0x2000, 1), b = RandomBytes(0x1800, 2);
    OpenBytes(Side::A, a);
    OpenBytes(Side::B, b);

    EXPECT_EQ(GoTo(side, "1234", enter), "1234");
    ExpectAt(0x1230, 5);
    EXPECT_EQ(ViewMarkup(Side::A), ModelView(a, 0x2000, 0x1230, 17));
    // Past the end of the shorter file its view is blank.
    EXPECT_EQ(ViewMarkup(Side::B), ModelView(b, 0x1800, 0x1230, 17));
    EXPECT_TRUE(ui.Boxes().empty());
    ASSERT_EQ(ui.Modals().size(), 1u);
    EXPECT_TRUE(ui.Modals()[0].Ended);

    GoTo(side, "0");
    ExpectAt(0, 1);
    GoTo(side, "00000000", enter);
    ExpectAt(0, 1);
}

INSTANTIATE_TEST_SUITE_P(Sides, GotoBothSidesTest,
                         ::testing::Combine(::testing::Values(Side::A, Side::B), ::testing::Bool()));

// An address beyond the chosen file's last byte is replaced at once by the largest one.
struct LimitCase {
    const char* name;
    std::int64_t size;   // file A
    Side button;
    const char* typed;
    bool pasted;         // put into the field at once, not typed a character at a time
    const char* shown;   // the field afterwards
    int limitMessages;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class GotoLimitTest : public GotoTest, public ::testing::WithParamInterface<LimitCase> {};

const LimitCase LimitCases[] = {
    {"LastByteAccepted", 256, Side::A, "FF", false, "FF", 0},
    {"OnePastTheEnd", 256, Side::A, "100", false, "0000FF", 1},
    {"EmptyFileTakesZero", 0, Side::A, "0", false, "0", 0},
    {"EmptyFileRefusesOne", 0, Side::A, "1", false, "000000", 1},
    {"NoFileOnTheSideTakesZero", 256, Side::B, "0", false, "0", 0},
    {"NoFileOnTheSideRefusesOne", 256, Side::B, "1", false, "000000", 1},
    {"TopBitSet", 256, Side::A, "80000000", true, "0000FF", 1},
    {"AllBitsSet", 256, Side::A, "FFFFFFFF", true, "0000FF", 1},
    {"LargeFile", 0x7FFFFFD0, Side::A, "FFFFFFFF", false, "7FFFFFCF", 1},
    {"LowerCaseTurnsUpper", 256, Side::A, "a", false, "A", 0},
};

TEST_P(GotoLimitTest, CorrectsAnAddressBeyondTheFile) {
    const LimitCase& c = GetParam();
    Start();
    if (c.size > (1 << 20)) Open(Side::A, dir.Sparse("big.bin", c.size));
    else Open(Side::A, dir.Write("a.bin", std::string(std::size_t(c.size), '\x5A')));
    std::string shown;
    ClickWithDialog<TFormGoto>(GotoButton(c.button), [&](TFormGoto& d) {
        if (c.pasted) ui.Do([&] { d.Edit1.SetText(c.typed); });
        else ui.Type(d.Edit1, c.typed);
        shown = d.Edit1.Text();
        ui.Click(d.Button1);
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(std::size_t(c.limitMessages), LimitMessage));
    for (const auto& box : ui.Boxes()) {
        EXPECT_EQ(box.Caption, "Ошибка");
        EXPECT_EQ(box.Flags, 16);
    }
    const std::int64_t addr = StrToInt("0X" + std::string(c.shown));
    ExpectAt(addr & ~15, int(addr % 16) + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, GotoLimitTest, ::testing::ValuesIn(LimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GotoTest, WrongCharactersAreTakenBackOneMessageEach) {
    Start();
    OpenBytes(Side::A, RandomBytes(0x4000, 3));
    ClickWithDialog<TFormGoto>(form->SBgotoA, [&](TFormGoto& d) {
        ui.Type(d.Edit1, "G");
        EXPECT_EQ(d.Edit1.Text(), "");
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{HexMessage});

        ui.ClearRecords();
        ui.Type(d.Edit1, "1234");
        ui.Key(d.Edit1, VK_HOME);
        ui.Key(d.Edit1, VK_RIGHT);
        ui.Type(d.Edit1, "X");  // 1X234
        EXPECT_EQ(d.Edit1.Text(), "1");
        EXPECT_EQ(BoxTexts(), std::vector<std::string>(4, HexMessage));
        ui.Click(d.Button1);
    });
    ExpectAt(0, 2);
}

TEST_F(GotoTest, EmptyFieldKeepsTheDialogOpen) {
    Start();
    OpenBytes(Side::A, RandomBytes(0x4000, 4));
    GoTo(Side::A, "2A5");
    ClickWithDialog<TFormGoto>(form->SBgotoA, [&](TFormGoto& d) {
        EXPECT_EQ(d.Edit1.Text(), "");  // a new dialog starts empty
        ui.Click(d.Button1);
        ui.Key(d.Edit1, VK_RETURN);
        EXPECT_TRUE(d.Showing());
    });
    ASSERT_EQ(ui.Modals().size(), 2u);
    EXPECT_FALSE(ui.Modals()[1].Ended);
    ExpectAt(0x2A0, 6);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(GotoTest, CloseBoxMovesNothing) {
    Start();
    OpenBytes(Side::A, RandomBytes(0x4000, 5));
    OpenBytes(Side::B, RandomBytes(0x4000, 6));
    GoTo(Side::B, "1000");
    ClickWithDialog<TFormGoto>(form->SBgotoB, [&](TFormGoto& d) {
        ui.Type(d.Edit1, "2000");
        ui.CloseBox(d);
    });
    ExpectAt(0x1000, 1);
    ClickWithDialog<TFormGoto>(form->SBgotoA, [&](TFormGoto& d) { EXPECT_EQ(d.Edit1.Text(), ""); });
}

TEST_F(GotoTest, OnlyFileAOpenMovesViewAAndTheBar) {
    Start();
    const std::string a = RandomBytes(0x3000, 7);
    OpenBytes(Side::A, a);
    // The limit of a dialog for B is B's size, 0: only address 0 is allowed.
    EXPECT_EQ(GoTo(Side::B, "1"), "000000");
    ExpectAt(0, 1);
    EXPECT_TRUE(ViewBlank(Side::B));
    GoTo(Side::A, "2FFF");
    ExpectAt(0x2FF0, 16);
    EXPECT_EQ(ViewMarkup(Side::A), ModelView(a, 0x3000, 0x2FF0, 17));
    EXPECT_TRUE(ViewBlank(Side::B));
}

TEST_F(GotoTest, NoFileAtAllSetsTheBarToZero) {
    Start();
    form->ScrollBar1.SetMax(100);
    form->ScrollBar1.SetPosition(7);
    GoTo(Side::A, "0");
    EXPECT_EQ(form->ScrollBar1.Position(), 0);
    EXPECT_EQ(Selection(Side::A), (TGridRect{1, 1, 1, 1}));
}

TEST_F(GotoTest, DialogLooksAsDescribedOverTheMainWindow) {
    Start();
    OpenBytes(Side::A, RandomBytes(0x100, 8));
    ClickWithDialog<TFormGoto>(form->SBgotoA, [&](TFormGoto& d) {
        EXPECT_EQ(d.Caption(), "Введите адрес");
        EXPECT_EQ(d.BorderStyle, TFormBorderStyle::bsDialog);
        EXPECT_EQ(d.BorderIcons, biSystemMenu);
        EXPECT_EQ(d.ClientWidth(), 162);
        EXPECT_EQ(d.ClientHeight(), 91);
        EXPECT_EQ(d.Font().PixelHeight(), 14);
        EXPECT_EQ(d.Button1.Caption(), "ОК");
        EXPECT_EQ((TRect{d.Edit1.Left(), d.Edit1.Top(), d.Edit1.Width(), d.Edit1.Height()}), (TRect{30, 10, 99, 24}));
        EXPECT_EQ((TRect{d.Button1.Left(), d.Button1.Top(), d.Button1.Width(), d.Button1.Height()}),
                  (TRect{39, 49, 83, 31}));
        EXPECT_EQ(d.Edit1.MaxLength, 8);
        EXPECT_TRUE(d.Edit1.Focused());
        // Centred over the main window.
        EXPECT_EQ(d.Left() + d.Width() / 2, form->Left() + form->Width() / 2);
        EXPECT_EQ(d.Top() + d.Height() / 2, form->Top() + form->Height() / 2);
        // The main window's table scroll bar took the focus first.
        EXPECT_TRUE(form->ScrollBar2.Focused());
        ui.Type(d.Edit1, "123456789");
        EXPECT_EQ(d.Edit1.Text(), "0000FF");
    });
}

TEST_F(GotoTest, PendingEditsAreCommittedFirst) {
    Start();
    const std::string path = OpenBytes(Side::A, std::string(0x100, '\x33'));
    ui.ClickCell(form->StringGrid1, 3, 1);
    ui.Type(form->StringGrid1, "7");  // an edit open on offset 2
    ui.AnswerBox(IDYES);
    ClickWithDialog<TFormGoto>(form->SBgotoA, [&](TFormGoto&) {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Сохранить изменения"});
        EXPECT_EQ(ReadFile(path)[2], '\x07');
        EXPECT_FALSE(form->A.Modified);
    });
}

TEST_F(GotoTest, CellEmptyFollowsViewA) {
    Start();
    OpenBytes(Side::A, RandomBytes(0x100, 10));
    OpenBytes(Side::B, RandomBytes(0x300, 11));
    form->CellEmpty = true;
    GoTo(Side::A, "FF");
    EXPECT_FALSE(form->CellEmpty);
    GoTo(Side::B, "2F0");  // beyond the end of A: view A's cell is empty
    ExpectAt(0x2F0, 1);
    EXPECT_TRUE(form->CellEmpty);
}
