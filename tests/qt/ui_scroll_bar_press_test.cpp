// A press on a scroll bar that a modal window takes from it: the window opens while the mouse
// holds an arrow, the track or the thumb down, either from the bar's own step (its OnScroll
// handler asks) or from the program while the press is held. While the window is up the bar
// repeats nothing, and once the step that opened it (if one did) has returned the press is
// let go as if released: the bar holds nothing down and the action closes with scEndScroll at
// the current position. Two such presses in a row are
// each let go, and a press after them holds the bar until its own release.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTimerEvent>

#include <functional>
#include <string>
#include <vector>

#include "tests/qt/QtTestSupport.h"
#include "ui/Application.h"
#include "ui/ScrollBar.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

using namespace ui;
using namespace qt_test;

namespace {

enum class Opener {
    Step,     // the OnScroll handler of the press's first step shows a message box
    Program,  // the program shows one while the press holds the bar, outside its steps
};

struct LostPressCase {
    const char* name;
    QStyle::SubControl part;  // down arrow, track below the thumb, or the thumb (dragged)
    Opener opener;
};

std::ostream& operator<<(std::ostream& os, const LostPressCase& c) { return os << c.name; }

const LostPressCase kCases[] = {
    {"ArrowStep", QStyle::SC_ScrollBarAddLine, Opener::Step},
    {"TrackStep", QStyle::SC_ScrollBarAddPage, Opener::Step},
    {"ThumbStep", QStyle::SC_ScrollBarSlider, Opener::Step},
    {"ArrowProgram", QStyle::SC_ScrollBarAddLine, Opener::Program},
    {"TrackProgram", QStyle::SC_ScrollBarAddPage, Opener::Program},
    {"ThumbProgram", QStyle::SC_ScrollBarSlider, Opener::Program},
};

const char* const kQuestion = "Сохранить изменения";

std::string Entry(TScrollCode code, int pos) {
    static const char* const names[] = {"scLineUp", "scLineDown", "scPageUp",  "scPageDown", "scPosition",
                                        "scTrack",  "scTop",      "scBottom",  "scEndScroll"};
    return std::string(names[static_cast<int>(code)]) + " " + std::to_string(pos);
}

// The OnScroll calls of one whole action on the part that ended at `pos`: one step (a drag of
// the thumb: one move and the letting go), then scEndScroll.
std::vector<std::string> ActionTo(QStyle::SubControl part, int pos) {
    const std::string end = Entry(TScrollCode::scEndScroll, pos);
    switch (part) {
        case QStyle::SC_ScrollBarAddLine: return {Entry(TScrollCode::scLineDown, pos), end};
        case QStyle::SC_ScrollBarAddPage: return {Entry(TScrollCode::scPageDown, pos), end};
        default: return {Entry(TScrollCode::scTrack, pos), Entry(TScrollCode::scPosition, pos), end};
    }
}

// The bar holds a press: the thumb is down, or an arrow or the track repeats.
bool Held(QScrollBar* bar) { return bar->isSliderDown() || RepeatOf::Of(bar) != QAbstractSlider::SliderNoAction; }

// The timers the widget has running: a held arrow's or track's repeat.
QList<QAbstractEventDispatcher::TimerInfo> TimersOf(QWidget* w) {
    return QAbstractEventDispatcher::instance()->registeredTimers(w);
}

// Delivers now every timer the widget has running, as the event loop does when they fall
// due; returns how many there were.
int FireTimersOf(QWidget* w) {
    const auto timers = TimersOf(w);
    for (const auto& t : timers) {
        QTimerEvent e(t.timerId);
        QCoreApplication::sendEvent(w, &e);
    }
    return int(timers.size());
}

// Answers each message box the event loop shows while it lives, by `act`; once gone it
// answers none (a test that stops early leaves nothing behind that would answer later).
class BoxUser {
public:
    explicit BoxUser(std::function<void(QMessageBox*)> act) {
        QObject::connect(&timer_, &QTimer::timeout, [act] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) act(box);
        });
        timer_.start(0);
    }

private:
    QTimer timer_;
};

class TPressForm : public TForm {
public:
    TScrollBar Bar{this};
    std::vector<std::string> Log;  // every OnScroll of the bar
    bool AskOnNextStep = false;

    TPressForm() {
        SetBounds(10, 20, 200, 300);
        Bar.SetBounds(90, 20, 16, 240);
        Bar.SetMax(100);
        Bar.SetLargeChange(10);
        Bar.OnScroll = [this](TObject*, TScrollCode code, int& pos) {
            Log.push_back(Entry(code, pos));
            if (AskOnNextStep && code != TScrollCode::scEndScroll) {
                AskOnNextStep = false;
                Application->MessageBox(kQuestion, "", MB_OK);
            }
        };
    }
};

class LostPressTest : public ::testing::TestWithParam<LostPressCase> {
protected:
    void SetUp() override {
        InstallOnce("qt_ui_scroll_bar_press_test");
        form.Show();
        Pump();
        QWidget* window = qt::WidgetOf(form);
        ASSERT_NE(window, nullptr);
        window->activateWindow();
        Pump();
        bar = qobject_cast<QScrollBar*>(qt::WidgetOf(form.Bar));
        ASSERT_NE(bar, nullptr);
    }

    // The button goes down on the part as the window system gives it (the bar takes the
    // focus, then the press); the thumb is then dragged down. Returns where the mouse is.
    QPoint Hold(QStyle::SubControl part) {
        const QRect r = ScrollBarPart(bar, part);
        EXPECT_TRUE(r.isValid());
        const QPoint at = r.center();
        bar->setFocus(Qt::MouseFocusReason);
        SendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
        if (part != QStyle::SC_ScrollBarSlider) return at;
        SendMouse(bar, QEvent::MouseMove, at + QPoint(0, 30), Qt::LeftButton);
        return at + QPoint(0, 30);
    }

    // The press was one whole action on the part, from `before`: the bar moved once.
    void ExpectMovedOnce(QStyle::SubControl part, int before) {
        const int now = form.Bar.Position();
        switch (part) {
            case QStyle::SC_ScrollBarAddLine: EXPECT_EQ(now, before + 1); break;
            case QStyle::SC_ScrollBarAddPage: EXPECT_EQ(now, before + 10); break;
            default: EXPECT_GT(now, before); break;
        }
        EXPECT_EQ(bar->value(), now);
        EXPECT_EQ(form.Log, ActionTo(part, now));
    }

    TPressForm form;
    QScrollBar* bar = nullptr;
};

TEST_P(LostPressTest, EachLostPressStopsAndIsLetGo) {
    const LostPressCase& c = GetParam();
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("lost press " + std::to_string(press));
        form.Log.clear();
        const int before = form.Bar.Position();

        // The user looks at the question a while: every timer of the bar falls due.
        QStringList asked;
        int timersWhileUp = -1;
        std::vector<std::string> scrollsWhileUp;
        const BoxUser user([&](QMessageBox* box) {
            asked << box->text();
            const std::size_t logged = form.Log.size();
            timersWhileUp = FireTimersOf(bar);
            Pump();
            scrollsWhileUp.assign(form.Log.begin() + std::ptrdiff_t(logged), form.Log.end());
            box->button(QMessageBox::Ok)->click();
        });
        form.AskOnNextStep = c.opener == Opener::Step;
        Hold(c.part);
        if (c.opener == Opener::Program) {
            ASSERT_TRUE(Held(bar));
            Application->MessageBox(kQuestion, "", MB_OK);
        }
        ASSERT_EQ(asked, QStringList{QString::fromUtf8(kQuestion)});
        EXPECT_EQ(timersWhileUp, 0);
        EXPECT_EQ(scrollsWhileUp, std::vector<std::string>{});
        EXPECT_FALSE(Held(bar));
        ExpectMovedOnce(c.part, before);
    }

    // A press after them holds the bar until its release, and is one action.
    SCOPED_TRACE("a press after them");
    form.Log.clear();
    const int before = form.Bar.Position();
    const QPoint at = Hold(c.part);
    EXPECT_TRUE(Held(bar));
    EXPECT_EQ(TimersOf(bar).size(), c.part == QStyle::SC_ScrollBarSlider ? 0 : 1);  // the repeat
    SendMouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_FALSE(Held(bar));
    ExpectMovedOnce(c.part, before);
}

INSTANTIATE_TEST_SUITE_P(Presses, LostPressTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LostPressCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
