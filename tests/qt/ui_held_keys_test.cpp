// A button held down by Enter or Space presses once, however the window system repeats the
// key: as presses alone (an X server asked for repeats without releases) or as pairs of a
// release and a press with the same time stamp. A release waiting for its pair when its
// control goes away reaches nothing. The key-up of a release that waits never runs inside
// another handler, and a release that Qt has marked as a repeat is no key-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/qt/KeyScripts.h"
#include "tests/qt/QtTestSupport.h"
#include "ui/Application.h"
#include "ui/Edit.h"
#include "ui/Grid.h"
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

namespace held_release {

using Log = std::vector<std::string>;

// A form whose handlers note what runs: the key-downs and key-ups of a field and a grid, and
// a busy handler, of the speed button's click or of the window's resizing, that lets the loop
// run. A key-up that runs while the busy handler is under way is counted.
class NotingForm : public TForm {
public:
    TEdit Edit1{this};
    TStringGrid Grid1{this};
    TSpeedButton SpeedButton1{this};  // takes no focus: a click leaves the field focused
    Log log;
    int depth = 0;  // the busy handler is under way
    int keyUpsInside = 0;
    bool armed = false;  // the next resizing runs the busy handler
    std::function<void()> busy;

    NotingForm() {
        SetBounds(10, 20, 300 + FrameWidth(), 200 + FrameHeight());
        Edit1.SetBounds(8, 8, 150, 20);
        Grid1.SetBounds(8, 40, 200, 100);
        SpeedButton1.SetBounds(220, 8, 75, 25);
        const TKeyEvent down = [this](TObject*, Word&, TShiftState) { log.push_back("down"); };
        const TKeyEvent up = [this](TObject*, Word&, TShiftState) {
            log.push_back("up");
            if (depth > 0) ++keyUpsInside;
        };
        Edit1.OnKeyDown = Grid1.OnKeyDown = down;
        Edit1.OnKeyUp = Grid1.OnKeyUp = up;
        SpeedButton1.OnClick = [this](TObject*) { Busy("click"); };
        OnResize = [this](TObject*) {
            if (!armed) return;
            armed = false;
            Busy("resize");
        };
    }

    void Busy(const std::string& what) {
        ++depth;
        log.push_back(what);
        busy();
        log.push_back(what + " ends");
        --depth;
    }
};

class Dialog : public TForm {
public:
    TEdit Edit1{this};
    Dialog() {
        SetBounds(40, 40, 200 + FrameWidth(), 80 + FrameHeight());
        Edit1.SetBounds(8, 8, 150, 20);
    }
};

enum class Trigger { Click, Resize };
// What the busy handler does: it shows a message box or a modal form, or lets the loop wait
// without opening a window (as a box does that the window system leaves unfocused).
enum class Opens { MessageBox, ModalForm, WaitingLoop };

struct InsideCase {
    const char* name;
    Trigger trigger;
    Opens opens;
    bool pairAfter;  // the press of the release's pair comes after the handler
    Log expected;
};

std::ostream& operator<<(std::ostream& os, const InsideCase& c) { return os << c.name; }

// A release waits for the end of its batch, and a handler that starts meanwhile lets the loop
// wait for more (in a message box or a modal form). A click, the user's own next step, comes
// after the key-up; a handler the user did not start with a control (the window resized)
// runs to its end before the key-up. The loop waiting inside a handler is no end of the
// batch: the press of a pair that comes after the handler still makes a repeat.
const InsideCase kInsideCases[] = {
    {"AClickOnAnotherControlShowingABox", Trigger::Click, Opens::MessageBox, false,
     {"down", "up", "click", "click ends"}},
    {"AClickOnAnotherControlShowingAModalForm", Trigger::Click, Opens::ModalForm, false,
     {"down", "up", "click", "click ends"}},
    {"AResizingShowingABox", Trigger::Resize, Opens::MessageBox, false, {"down", "resize", "resize ends", "up"}},
    {"AResizingShowingAModalForm", Trigger::Resize, Opens::ModalForm, false, {"down", "resize", "resize ends", "up"}},
    {"AResizingBeforeThePairWaiting", Trigger::Resize, Opens::WaitingLoop, true,
     {"down", "resize", "resize ends", "down", "up"}},
};

class HeldReleaseTest : public ::testing::TestWithParam<InsideCase> {};

TEST_P(HeldReleaseTest, ItsKeyUpNeverRunsInsideAnotherHandler) {
    const InsideCase& c = GetParam();
    qt_test::InstallOnce("qt_ui_held_keys_test");
    NotingForm form;
    form.Show();
    form.Edit1.SetFocus();
    qt_test::Pump();
    Dialog dialog;
    form.busy = [&] {
        if (c.opens == Opens::MessageBox) {
            qt_test::WhenModal<QMessageBox>([](QMessageBox* box) { box->done(QMessageBox::Ok); });
            ShowMessage("busy");
        } else if (c.opens == Opens::ModalForm) {
            QTimer::singleShot(0, [&] { dialog.ModalResult = mrOk; });
            dialog.ShowModal();
        } else {
            key_scripts::EndBatch();
        }
    };

    key_scripts::Run(qt::WidgetOf(form.Edit1), {{Step::Press, Qt::Key_Right, 100}, {Step::Release, Qt::Key_Right, 180}});
    ASSERT_EQ(form.log, (Log{"down"}));  // the release waits for its batch to end
    if (c.trigger == Trigger::Click) {
        qt_test::Click(qt::WidgetOf(form.SpeedButton1), QPoint(10, 10));
    } else {
        form.armed = true;
        QWidget* window = qt::WidgetOf(form);
        window->resize(window->width() + 20, window->height());
        qt_test::Pump();
    }
    if (c.pairAfter)
        key_scripts::Run(qt::WidgetOf(form.Edit1), {{Step::Press, Qt::Key_Right, 180}, {Step::Release, Qt::Key_Right, 220}});
    key_scripts::EndBatch();
    EXPECT_EQ(form.keyUpsInside, 0);
    EXPECT_EQ(form.log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Handlers, HeldReleaseTest, ::testing::ValuesIn(kInsideCases),
                         [](const ::testing::TestParamInfo<InsideCase>& info) { return std::string(info.param.name); });

// A release held in a modal form's own loop is delivered there, while the form is up.
TEST(HeldKeyRelease, HeldInAModalFormIsDeliveredInItsLoop) {
    qt_test::InstallOnce("qt_ui_held_keys_test");
    NotingForm form;
    form.Show();
    qt_test::Pump();
    Dialog dialog;
    bool upWhileShown = false;
    dialog.Edit1.OnKeyUp = [&](TObject*, Word&, TShiftState) { upWhileShown = dialog.Showing(); };
    form.busy = [&] {
        QTimer::singleShot(0, [&] {
            key_scripts::Run(qt::WidgetOf(dialog.Edit1),
                             {{Step::Press, Qt::Key_Right, 100}, {Step::Release, Qt::Key_Right, 180}, {Step::EndOfBatch}});
            dialog.ModalResult = mrOk;
        });
        dialog.ShowModal();
    };
    qt_test::Click(qt::WidgetOf(form.SpeedButton1), QPoint(10, 10));
    EXPECT_TRUE(upWhileShown);
    EXPECT_EQ(form.log, (Log{"click", "click ends"}));
}

// A release that Qt itself has marked as a repeat (it read the press of its pair already) is
// no key-up, whatever view it reaches; the key held down ends with one.
class RepeatMarkedTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RepeatMarkedTest, AReleaseMarkedAsARepeatIsNoKeyUp) {
    qt_test::InstallOnce("qt_ui_held_keys_test");
    NotingForm form;
    form.Show();
    qt_test::Pump();
    TWinControl& control = std::string(GetParam()) == "Edit" ? static_cast<TWinControl&>(form.Edit1) : form.Grid1;
    control.SetFocus();
    qt_test::Pump();
    QWidget* view = qt::WidgetOf(control);
    auto send = [&](QEvent::Type type, unsigned long time, bool repeat) {
        QKeyEvent e(type, Qt::Key_Right, Qt::NoModifier, QString(), repeat);
        e.setTimestamp(time);
        QCoreApplication::sendEvent(view, &e);
    };
    send(QEvent::KeyPress, 1000, false);
    for (const unsigned long t : {1500ul, 1540ul}) {
        send(QEvent::KeyRelease, t, true);
        key_scripts::EndBatch();  // nothing settles it: it is no release at all
        send(QEvent::KeyPress, t, true);
    }
    EXPECT_EQ(form.log, (Log{"down", "down", "down"}));
    send(QEvent::KeyRelease, 1580, false);
    key_scripts::EndBatch();
    EXPECT_EQ(form.log, (Log{"down", "down", "down", "up"}));
}

INSTANTIATE_TEST_SUITE_P(Views, RepeatMarkedTest, ::testing::Values("Edit", "Grid"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace held_release

}  // namespace
