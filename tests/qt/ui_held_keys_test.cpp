// A button held down by Enter or Space presses once, however the window system repeats the
// key: as presses alone (an X server asked for repeats without releases) or as pairs of a
// release and a press with the same time stamp. A release waiting for its pair when its
// control goes away reaches nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <memory>

#include "tests/qt/KeyScripts.h"
#include "tests/qt/QtTestSupport.h"
#include "ui/Application.h"
#include "ui/Edit.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

using namespace ui;
using key_scripts::Step;

namespace {

class ButtonForm : public TForm {
public:
    TButton Button1{this};
    int clicks = 0;
    ButtonForm() {
        SetBounds(10, 20, 200 + FrameWidth(), 100 + FrameHeight());
        Button1.SetBounds(8, 8, 75, 25);
        Button1.SetCaption("OK");
        Button1.OnClick = [this](TObject*) { ++clicks; };
    }
};

struct HoldCase {
    const char* name;
    std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& os, const HoldCase& c) { return os << c.name; }

const HoldCase kCases[] = {
    {"PressesAlone",
     {{Step::Press, Qt::Key_Return, 1000}, {Step::Press, Qt::Key_Return, 1500}, {Step::Press, Qt::Key_Return, 1540},
      {Step::Press, Qt::Key_Return, 1580}, {Step::Release, Qt::Key_Return, 1600}, {Step::EndOfBatch}}},
    {"Pairs", key_scripts::HeldAsPairs(Qt::Key_Return, 4)},
    {"SpacePresses",
     {{Step::Press, Qt::Key_Space, 1000}, {Step::Press, Qt::Key_Space, 1500}, {Step::Release, Qt::Key_Space, 1600},
      {Step::EndOfBatch}}},
};

class HeldButtonTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HeldButtonTest, PressesOnce) {
    qt_test::InstallOnce("qt_ui_held_keys_test");
    ButtonForm form;
    form.Show();
    qt_test::Pump();
    QWidget* button = qt::WidgetOf(form.Button1);
    ASSERT_NE(button, nullptr);
    key_scripts::Run(button, GetParam().steps);
    EXPECT_EQ(form.clicks, 1);
    // The next press is a press of its own.
    key_scripts::Run(button, {{Step::Press, Qt::Key_Return, 5000}, {Step::Release, Qt::Key_Return, 5080},
                              {Step::EndOfBatch}});
    EXPECT_EQ(form.clicks, 2);
}

class EditForm : public TForm {
public:
    TEdit Edit1{this};
    int* keyUps = nullptr;
    EditForm() {
        SetBounds(10, 20, 200 + FrameWidth(), 100 + FrameHeight());
        Edit1.SetBounds(8, 8, 150, 20);
        Edit1.OnKeyUp = [this](TObject*, Word&, TShiftState) { ++*keyUps; };
    }
};

TEST(HeldKeyRelease, WaitingWhenItsControlGoesAwayReachesNothing) {
    qt_test::InstallOnce("qt_ui_held_keys_test");
    int keyUps = 0;
    auto form = std::make_unique<EditForm>();
    form->keyUps = &keyUps;
    form->Show();
    form->Edit1.SetFocus();
    qt_test::Pump();
    key_scripts::Run(qt::WidgetOf(form->Edit1), {{Step::Press, Qt::Key_Right, 100}, {Step::Release, Qt::Key_Right, 180}});
    EXPECT_EQ(keyUps, 0);  // waits for the end of the batch
    form.reset();
    key_scripts::EndBatch();
    EXPECT_EQ(keyUps, 0);
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldButtonTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

}  // namespace
