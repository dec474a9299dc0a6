// Modal forms: placed over the main form, the focus on their first control, created by the
// application with arguments, closed by a button's Enter, by its modal result or by the
// close box, and recorded by the scripted user.
#include <gtest/gtest.h>

#include "ui/Application.h"
#include "ui/Edit.h"
#include "ui/headless/Headless.h"

using namespace ui;
using ui::headless::HeadlessBackend;

namespace {

class ModalForms : public ::testing::Test {
protected:
    ModalForms() {
        backend.SetScreen(1000, 800);
        main.SetBounds(100, 50, 625, 450);
        Application->SetMainForm(&main);
    }
    ~ModalForms() override { Application->SetMainForm(nullptr); }

    HeadlessBackend backend;
    TForm main;
};

class Dialog : public TForm {
public:
    Dialog(TComponent* owner, int width, int height) : TForm(owner) {
        Position = TPosition::poMainFormCenter;
        SetBounds(0, 0, width, height);
        edit.TabOrder = 0;
        ok.TabOrder = 1;
        ok.ModalResult = mrOk;
    }
    TEdit edit{this};
    TButton ok{this};
};

}  // namespace

TEST_F(ModalForms, CentredOverTheMainFormWithTheFocusOnTheFirstControl) {
    Dialog* dialog = nullptr;
    Application->CreateForm(dialog, 171, 121);  // owned by the application from now on
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Owner, Application);
    EXPECT_EQ(Application->MainForm(), &main);
    backend.OnModal = [&](TForm& f) {
        EXPECT_EQ(&f, dialog);
        EXPECT_TRUE(dialog->edit.Focused());
        EXPECT_EQ(f.Left(), 100 + (625 - 171) / 2);
        EXPECT_EQ(f.Top(), 50 + (450 - 121) / 2);
        backend.CloseBox(f);
    };
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    ASSERT_EQ(backend.Modals().size(), 1u);
    EXPECT_EQ(backend.Modals()[0].Left, 100 + (625 - 171) / 2);
    EXPECT_EQ(backend.Modals()[0].Width, 171);
    EXPECT_TRUE(backend.Modals()[0].Ended);
    EXPECT_FALSE(backend.QuitRequested());  // closing a dialog does not end the program
}

TEST_F(ModalForms, CentredOnTheScreenWithoutAMainForm) {
    Application->SetMainForm(nullptr);
    Dialog dialog(nullptr, 200, 100);
    backend.OnModal = [](TForm& f) { f.Close(); };
    dialog.ShowModal();
    EXPECT_EQ(dialog.Left(), 400);
    EXPECT_EQ(dialog.Top(), 350);
}

TEST_F(ModalForms, EnterOrSpacePressTheFocusedButton) {
    for (Word key : {Word(VK_RETURN), Word(VK_SPACE)}) {
        Dialog dialog(nullptr, 100, 100);
        int clicks = 0;
        dialog.ok.OnClick = [&](TObject*) { ++clicks; };
        backend.OnModal = [&](TForm&) {
            backend.Key(dialog.edit, key);  // the field keeps the key
            EXPECT_EQ(dialog.ModalResult, mrNone);
            backend.Focus(dialog.ok);
            backend.Key(dialog.ok, VK_TAB);  // not a pressing key
            EXPECT_EQ(clicks, 0);
            backend.Key(dialog.ok, key);
        };
        EXPECT_EQ(dialog.ShowModal(), mrOk) << key;
        EXPECT_EQ(clicks, 1);
    }
}

TEST_F(ModalForms, KeyDownHandlerCanTakeTheKeyFromAButton) {
    Dialog dialog(nullptr, 100, 100);
    dialog.ok.OnKeyDown = [](TObject*, Word& key, TShiftState) { key = 0; };
    backend.OnModal = [&](TForm&) { backend.Key(dialog.ok, VK_RETURN); };
    dialog.ShowModal();
    EXPECT_EQ(dialog.ModalResult, mrNone);
    EXPECT_FALSE(backend.Modals().back().Ended);
}

TEST(MemoLines, LinesStandALineHeightApart) {
    TForm form;
    TMemo memo(&form);
    memo.SetBounds(32, 312, 177, 89);
    EXPECT_EQ(memo.LineHeight(), 13);  // an 11-pixel font
    memo.BorderStyleSingle = false;
    EXPECT_EQ(memo.LineTop(0), 312);
    EXPECT_EQ(memo.LineTop(4), 364);
    memo.BorderStyleSingle = true;
    EXPECT_EQ(memo.LineTop(0), 314);
}
