// The About box and the help window: fixed texts and pictures, shown modally over the
// main window, closed by their OK button, Enter or the close box, and never committing.
#include <gtest/gtest.h>

#include "comparator/Unit2.h"
#include "comparator/Unit5.h"
#include "tests/support/comparator_dialogs.h"

using namespace comparator_test;
using namespace ui;

namespace {

class AboutHelpTest : public ComparatorDialogTest {
protected:
    // Pending edits as the cell editor leaves them: A with an edit open, B with two
    // finished ones.
    void MakeEditsPending() {
        // Both files hold 0x40 bytes, all 0x11 in A and all 0x22 in B, so each typed byte stands
        // out in the file read back after the commit.
        pathA = OpenBytes(Side::A, std::string(0x40, '\x11'));
        pathB = OpenBytes(Side::B, std::string(0x40, '\x22'));
        // Column 2 of row 1 is offset 1. Each Tab ends the edit it follows and moves on, so "AB"
        // and "CD" leave two finished edits at offsets 1 and 2. That is why B later reads
        // "\x22\xAB\xCD\x22".
        ui.ClickCell(form->StringGrid2, 2, 1);
        ui.Type(form->StringGrid2, "AB");
        ui.Key(form->StringGrid2, VK_TAB);
        ui.Type(form->StringGrid2, "CD");
        ui.Key(form->StringGrid2, VK_TAB);
        // The keyboard into view A (a click into it would commit B), to offset 4.
        ui.Focus(form->StringGrid1);
        // Column 5 is offset 4. The selection is set directly and no Tab or Enter follows, so A's
        // edit stays open. The single digit "7" commits as 0x07.
        ui.Do([&] { form->StringGrid1.SetSelection(TGridRect{5, 1, 5, 1}); });
        ui.Type(form->StringGrid1, "7");
        ASSERT_TRUE(form->A.Editing);
        // Clears what was recorded during setup, so the checks that follow see only what the
        // dialog did.
        ui.ClearRecords();
    }
    // Checks the dialog changed nothing: flags, counts, cells and files are as set up, and no
    // message box was shown. It then commits to prove the edits were still live.
    void ExpectEditsPending() {
        EXPECT_TRUE(form->A.Modified && form->A.Editing);
        EXPECT_TRUE(form->B.Modified);
        EXPECT_FALSE(form->B.Editing);
        EXPECT_EQ(form->B.PendingCount, 2);
        EXPECT_EQ(form->StringGrid1.Cells(5, 1), "7");
        EXPECT_EQ(form->StringGrid2.Cells(3, 1), "CD");
        EXPECT_EQ(ReadFile(pathA), std::string(0x40, '\x11'));
        EXPECT_EQ(ReadFile(pathB), std::string(0x40, '\x22'));
        // Any box recorded since the setup means the dialog asked something. Closing it must never
        // ask.
        for (const auto& box : ui.Boxes()) ADD_FAILURE() << "asked: " << box.Text;
        // They are still there to commit.
        ui.AnswerBox(IDYES);
        ui.AnswerBox(IDYES);
        ui.Do([&] { form->CommitPendingEdits(); });
        EXPECT_EQ(ReadFile(pathA).substr(0, 5), "\x11\x11\x11\x11\x07");
        EXPECT_EQ(ReadFile(pathB).substr(0, 4), "\x22\xAB\xCD\x22");
    }
    std::string pathA, pathB;
};

// A label's name, position on Panel1 and caption, read while the box is shown.
struct LabelText {
    const char* name;
    int left, top;
    const char* caption;
};

// Keeps Panel1's labels in Controls() order and skips any other control, such as the icon. The
// comparisons with the expected list depend on that order.
std::vector<LabelText> AboutLabels(TAboutBox& box) {
    std::vector<LabelText> out;
    for (TControl* c : box.Panel1.Controls())
        if (auto* l = dynamic_cast<TLabel*>(c)) out.push_back({l->Name.c_str(), l->Left(), l->Top(), l->Caption().c_str()});
    return out;
}

// How the About box is closed.
enum class Closer { OkButton, Enter, CloseBox };
// Gives each parameter a readable name in gtest's output.
void PrintTo(Closer c, std::ostream* os) { *os << (c == Closer::OkButton ? "OK" : c == Closer::Enter ? "Enter" : "CloseBox"); }

class AboutCloseTest : public AboutHelpTest, public ::testing::WithParamInterface<Closer> {};

}  // namespace

TEST_P(AboutCloseTest, ClosesTheBoxAndLeavesEditsPending) {
    Start();
    MakeEditsPending();
    std::vector<std::string> seen;
    // Opens the box twice, so the second showing can be compared with the first: its texts must
    // not change between showings.
    for (int i = 0; i < 2; ++i) {
        // Runs while the box is modal. It records the caption and every label caption joined by
        // "|", then closes the box the way the parameter names.
        ui.OnModal = [&](TForm& f) {
            auto& box = dynamic_cast<TAboutBox&>(f);
            std::string content = box.Caption();
            for (const LabelText& l : AboutLabels(box)) content += "|" + std::string(l.caption);
            seen.push_back(content);
            // The OK button has the focus, so the Enter case reaches it.
            EXPECT_TRUE(box.OKButton.Focused());
            switch (GetParam()) {
                case Closer::OkButton: ui.Click(box.OKButton); break;
                case Closer::Enter: ui.Key(box.OKButton, VK_RETURN); break;
                case Closer::CloseBox: ui.CloseBox(box); break;
            }
        };
        ui.Choose(form->MenuAbout2);
        // Reset so that a modal shown later does not run this handler.
        ui.OnModal = nullptr;
    }
    ASSERT_EQ(ui.Modals().size(), 2u);
    // Each showing must have ended, whichever way it was closed.
    for (const auto& m : ui.Modals()) EXPECT_TRUE(m.Ended);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]);
    ExpectEditsPending();
}

INSTANTIATE_TEST_SUITE_P(Closers, AboutCloseTest, ::testing::Values(Closer::OkButton, Closer::Enter, Closer::CloseBox));

TEST_F(AboutHelpTest, AboutBoxTexts) {
    Start();
    ui.OnModal = [&](TForm& f) {
        auto& box = dynamic_cast<TAboutBox&>(f);
        EXPECT_EQ(box.Caption(), "О программе \"Dovetta\"");
        EXPECT_EQ(box.BorderStyle, TFormBorderStyle::bsDialog);
        EXPECT_EQ(box.ClientWidth(), 298);
        EXPECT_EQ(box.ClientHeight(), 213);
        EXPECT_EQ(box.Font().PixelHeight(), 11);
        // The box is centred over the main form: the midpoints of left plus half the width are
        // equal, in integer division. The next check does the same vertically.
        EXPECT_EQ(box.Left() + box.Width() / 2, form->Left() + form->Width() / 2);
        EXPECT_EQ(box.Top() + box.Height() / 2, form->Top() + form->Height() / 2);
        // Every TRect here is built as left, top, width and height, not right and bottom.
        EXPECT_EQ((TRect{box.Panel1.Left(), box.Panel1.Top(), box.Panel1.Width(), box.Panel1.Height()}),
                  (TRect{8, 8, 281, 161}));
        const std::vector<std::tuple<std::string, int, int, std::string>> expected = {
            {"Label2", 88, 8, "Brakkel"},
            {"ProductName", 88, 24, "Разработано для WIN32"},
            {"Version", 88, 56, "Версия 2.20     700416 байт"},
            {"Label1", 40, 80, "Шестнадцатеричный редактор файлов"},
            {"Comments", 65, 104, "Техническая поддержка :"},
            {"Label3", 72, 124, "E-mail : support@brakkel.example"},
        };
        std::vector<std::tuple<std::string, int, int, std::string>> shown;
        for (const LabelText& l : AboutLabels(box)) shown.emplace_back(l.name, l.left, l.top, l.caption);
        EXPECT_EQ(shown, expected);
        // The icon sits on Panel1, so its position is relative to the panel.
        EXPECT_EQ(box.ProgramIcon.Parent(), &box.Panel1);
        EXPECT_EQ((TRect{box.ProgramIcon.Left(), box.ProgramIcon.Top(), box.ProgramIcon.Width(), box.ProgramIcon.Height()}),
                  (TRect{8, 8, 65, 65}));
        EXPECT_TRUE(box.ProgramIcon.Stretch);
        EXPECT_FALSE(box.ProgramIcon.Picture.Empty());
        EXPECT_EQ(box.OKButton.Caption(), "OK");
        // Default lets Enter press the button, and mrOk ends the modal loop with that result.
        EXPECT_TRUE(box.OKButton.Default);
        EXPECT_EQ(box.OKButton.ModalResult, mrOk);
        EXPECT_EQ((TRect{box.OKButton.Left(), box.OKButton.Top(), box.OKButton.Width(), box.OKButton.Height()}),
                  (TRect{111, 180, 75, 25}));
        ui.Click(box.OKButton);
        EXPECT_EQ(box.ModalResult, mrOk);
    };
    ui.Choose(form->MenuAbout2);
    // at(0) fails the test with an exception if no modal was recorded.
    EXPECT_TRUE(ui.Modals().at(0).Ended);
}

namespace {

// Reads pixel (x, y) from Pixels in row-major order, width per row. A pixel counts as drawn when
// the top byte of its 32-bit value is nonzero.
bool Opaque(const TBitmap& b, int x, int y) { return (b.Pixels[std::size_t(y * b.Width + x)] >> 24) != 0; }

}  // namespace

TEST_F(AboutHelpTest, HelpTextsAndPicturesLevelWithTheirLegendLines) {
    Start();
    MakeEditsPending();
    ui.OnModal = [&](TForm& f) {
        auto& help = dynamic_cast<TFormHelp&>(f);
        EXPECT_EQ(help.Caption(), "Помощь");
        EXPECT_EQ(help.ClientWidth(), 452);
        EXPECT_EQ(help.ClientHeight(), 413);
        // Only the horizontal centre is checked for the help window.
        EXPECT_EQ(help.Left() + help.Width() / 2, form->Left() + form->Width() / 2);

        EXPECT_EQ(help.Memo2.Lines(), (std::vector<String>{"Открыть файл", "", "Сохранить файл", "",
                                                           "Найти строку  данных ( до ", "восьми байт)", "", ""}));
        EXPECT_EQ(help.Memo3.Lines(),
                  (std::vector<String>{"Переход на указанный адрес", "", "Сохранить выделенный ", "фрагмент"}));
        const std::vector<String>& text = help.Memo1.Lines();
        // The first 20 lines are the body text; the 6 lines after them are a fixed tail.
        ASSERT_EQ(text.size(), 26u);
        int paragraphs = 0;
        // Every body line is nonempty. A paragraph opens with exactly 8 spaces, so its ninth
        // character is not a space; any other line starts with text. Exactly 3 openings are
        // expected.
        for (std::size_t i = 0; i < 20; ++i) {
            const bool opens = text[i].rfind("        ", 0) == 0;
            paragraphs += opens;
            ASSERT_FALSE(text[i].empty());
            if (opens) EXPECT_NE(text[i][8], ' ') << i;
            else EXPECT_NE(text[i][0], ' ') << i;
        }
        EXPECT_EQ(paragraphs, 3);
        EXPECT_EQ(text[0].rfind("        Программа \" DOVETTA \"", 0), 0u);
        // Each phrase may appear on any line of the body or the tail.
        for (const char* phrase : {"2Гб", "\"A\"", "\"B\"", "100000", "\"СОХРАНИТЬ ФАЙЛ\"", "\" SHIFT \"", "СОХРАНИТЬ ФРАГМЕНТ"}) {
            bool found = false;
            for (const String& line : text) found = found || line.find(phrase) != String::npos;
            EXPECT_TRUE(found) << phrase;
        }
        // The tail is a line of 22 spaces, then the heading indented 28 spaces, then three empty
        // lines and one single space.
        EXPECT_EQ(text[20], String(22, ' '));
        EXPECT_EQ(text[21], String(28, ' ') + "Назначение кнопок быстрого доступа.");
        EXPECT_EQ(text[22], "");
        EXPECT_EQ(text[23], "");
        EXPECT_EQ(text[24], "");
        EXPECT_EQ(text[25], " ");
        // All three memos are read-only, borderless and painted clBtnFace.
        for (const TMemo* m : {&help.Memo1, &help.Memo2, &help.Memo3}) {
            EXPECT_TRUE(m->ReadOnly);
            EXPECT_FALSE(m->BorderStyleSingle);
            EXPECT_EQ(m->Color(), clBtnFace);
        }
        EXPECT_FALSE(help.Memo2.WordWrap);
        EXPECT_EQ((TRect{help.Memo1.Left(), help.Memo1.Top(), help.Memo1.Width(), help.Memo1.Height()}),
                  (TRect{0, 0, 452, 297}));

        // Each picture beside its legend line: the line's text lies within the picture's rows.
        const struct {
            TImage& image;
            TMemo& legend;
            int line;
            int left, top;
        } pictures[] = {
            {help.Image1, help.Memo2, 0, 8, 312},   {help.Image2, help.Memo2, 2, 8, 336},
            {help.Image3, help.Memo2, 4, 8, 360},   {help.Image4, help.Memo3, 0, 216, 312},
            {help.Image5, help.Memo3, 2, 216, 336},
        };
        for (const auto& p : pictures) {
            SCOPED_TRACE(p.legend.Lines()[std::size_t(p.line)]);
            EXPECT_EQ(p.image.Left(), p.left);
            EXPECT_EQ(p.image.Top(), p.top);
            EXPECT_EQ(p.image.Width(), 17);
            EXPECT_EQ(p.image.Height(), 17);
            // The legend line must lie inside the image's rows. For example, an image at top 312
            // with height 17 needs the line's top at 312 or below and its bottom at 329 or above.
            const int top = p.legend.LineTop(p.line);
            EXPECT_GE(top, p.image.Top());
            EXPECT_LE(top + p.legend.LineHeight(), p.image.Top() + p.image.Height());
            // The picture ends left of the memo's text. For example, left 8 plus width 17 gives
            // 25.
            EXPECT_LT(p.image.Left() + p.image.Width(), p.legend.Left() + 8);
            const TBitmap& b = p.image.Picture;
            ASSERT_EQ(b.Width, 17);
            ASSERT_EQ(b.Height, 17);
            int inked = 0;
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 17; ++x) inked += Opaque(b, x, y);
            // More than 40 of the 289 pixels must be drawn, so the picture is not blank.
            EXPECT_GT(inked, 40);
        }
        ui.CloseBox(help);
    };
    // Shown twice; the handler checks both showings and closes each through its close box.
    ui.Choose(form->MenuHelp);
    ui.Choose(form->MenuHelp);
    ASSERT_EQ(ui.Modals().size(), 2u);
    EXPECT_TRUE(ui.Modals()[1].Ended);
    ExpectEditsPending();
}
