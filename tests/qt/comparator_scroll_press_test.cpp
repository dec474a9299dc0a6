// A press on a scroll bar of the real comparator window that commits a pending edit: the
// question "Сохранить изменения" opens while the mouse holds the bar down and takes the
// press from it. Answered Yes, the one press has moved the table or the views by one step
// (a row, a page, or to the thumb's place), the bar holds nothing down, and nothing moves
// any more while the event loop runs on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>

#include "comparator/Unit1.h"
#include "tests/qt/ComparatorWindow.h"
#include "tests/qt/QtTestSupport.h"
#include "ui/SysUtils.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

using namespace ui;
using namespace qt_test;

namespace {

enum class Bar { Table, Views };

struct PressCase {
    const char* name;
    char side;                // the view that holds the pending edit
    Bar bar;                  // ScrollBar2 (table) or ScrollBar1 (views)
    QStyle::SubControl part;  // down arrow, track below the thumb, or the thumb
};

std::ostream& operator<<(std::ostream& os, const PressCase& c) { return os << c.name; }

const PressCase kCases[] = {
    {"TableArrowA", 'A', Bar::Table, QStyle::SC_ScrollBarAddLine},
    {"TableArrowB", 'B', Bar::Table, QStyle::SC_ScrollBarAddLine},
    {"TableTrackA", 'A', Bar::Table, QStyle::SC_ScrollBarAddPage},
    {"TableThumbB", 'B', Bar::Table, QStyle::SC_ScrollBarSlider},
    {"ViewsArrowB", 'B', Bar::Views, QStyle::SC_ScrollBarAddLine},
    {"ViewsTrackA", 'A', Bar::Views, QStyle::SC_ScrollBarAddPage},
    {"ViewsThumbA", 'A', Bar::Views, QStyle::SC_ScrollBarSlider},
};

// The middle of one part of a bar as its style lays it out now.
QPoint PartCentre(QScrollBar* bar, QStyle::SubControl part) {
    const QRect r = ScrollBarPart(bar, part);
    EXPECT_TRUE(r.isValid());
    return r.center();
}

// The event loop runs on for longer than a held arrow waits before it repeats.
void RunLoopPastTheRepeatDelay() {
    QEventLoop loop;
    QTimer::singleShot(800, &loop, &QEventLoop::quit);
    loop.exec();
}

class ScrollPressTest : public ::testing::TestWithParam<PressCase>, protected ComparatorWindow {
protected:
    void SetUp() override { ShowWindow("qt_comparator_scroll_press_test"); }
    void TearDown() override { form.reset(); }

    // Retypes the byte at 0x12 in the side's view with real keys: an edit left pending.
    void TypePendingByte(TStringGrid& grid, std::uint8_t byte) {
        QWidget* w = qt::WidgetOf(grid);
        const TRect r = grid.CellRect(3, 2);
        Click(w, QPoint(2 + (r.Left + r.Right) / 2, 2 + (r.Top + r.Bottom) / 2));
        Pump();
        auto key = [&](int k, const QString& text) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
            QCoreApplication::sendEvent(w, &release);
        };
        for (const char digit : IntToHex(byte, 2)) {
            const QChar c = QLatin1Char(digit);
            key(c.isDigit() ? Qt::Key_0 + (digit - '0') : Qt::Key_A + (digit - 'A'), QString(c.toLower()));
        }
        key(Qt::Key_Tab, QStringLiteral("\t"));
        Pump();
    }
};

TEST_P(ScrollPressTest, ACommitAskedDuringAPressEndsThePress) {
    const PressCase& c = GetParam();
    std::string a = Pattern(0x8000), b = a;
    for (int k = 0; k < 200; ++k) b[std::size_t(0x40 * k + 5)] = char(~b[std::size_t(0x40 * k + 5)]);
    Open(form->SBopenA, Write("a.bin", a));
    Open(form->SBopenB, Write("b.bin", b));
    ASSERT_EQ(form->MismatchCount, 200);
    window->activateWindow();
    Pump();

    FileSide& side = c.side == 'A' ? form->A : form->B;
    TypePendingByte(side.Grid, std::uint8_t(a[0x12]));
    ASSERT_EQ(side.PendingCount, 1);
    ASSERT_TRUE(side.Modified);

    TScrollBar& control = c.bar == Bar::Table ? form->ScrollBar2 : form->ScrollBar1;
    auto* bar = qobject_cast<QScrollBar*>(qt::WidgetOf(control));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(control.Position(), 0);
    const int largeChange = control.LargeChange();
    ASSERT_GT(largeChange, 1);

    QStringList asked;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        asked << box->text();
        box->button(QMessageBox::Yes)->click();
    });
    // The press as the window system gives it: the bar takes the focus, then the press. Its
    // release never reaches the bar: the mouse went to the question.
    const QPoint at = PartCentre(bar, c.part);
    bar->setFocus(Qt::MouseFocusReason);
    SendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
    if (c.part == QStyle::SC_ScrollBarSlider)  // the first step of a drag asks the question
        SendMouse(bar, QEvent::MouseMove, at + QPoint(0, 30), Qt::LeftButton);
    ASSERT_EQ(asked, QStringList{QString::fromUtf8("Сохранить изменения")});
    EXPECT_FALSE(side.Modified);
    EXPECT_EQ(side.PendingCount, 0);

    EXPECT_EQ(RepeatOf::Of(bar), QAbstractSlider::SliderNoAction);
    EXPECT_FALSE(bar->isSliderDown());
    const int moved = control.Position();
    switch (c.part) {
        case QStyle::SC_ScrollBarAddLine: EXPECT_EQ(moved, 1); break;
        case QStyle::SC_ScrollBarAddPage: EXPECT_EQ(moved, largeChange); break;
        default: EXPECT_GT(moved, 0); break;  // the thumb's place after its first move
    }
    const String firstRow = c.bar == Bar::Table ? form->StringGrid3.Cells(0, 1) : form->StringGrid1.Cells(0, 1);
    if (c.bar == Bar::Table) {
        EXPECT_EQ(form->TableScrollPos, moved);
        EXPECT_EQ(firstRow, IntToHex(0x40 * moved + 5, 8));
    } else {
        EXPECT_EQ(firstRow, IntToHex(moved * 16, 8));
        EXPECT_EQ(form->StringGrid2.Cells(0, 1), firstRow);
    }

    // The mouse goes on moving with the button held (a drag), the loop runs on: nothing moves.
    if (c.part == QStyle::SC_ScrollBarSlider)
        SendMouse(bar, QEvent::MouseMove, at + QPoint(0, 90), Qt::LeftButton);
    RunLoopPastTheRepeatDelay();
    EXPECT_EQ(control.Position(), moved);
    EXPECT_EQ(bar->value(), moved);
    EXPECT_EQ(c.bar == Bar::Table ? form->StringGrid3.Cells(0, 1) : form->StringGrid1.Cells(0, 1), firstRow);
    EXPECT_EQ(RepeatOf::Of(bar), QAbstractSlider::SliderNoAction);
}

INSTANTIATE_TEST_SUITE_P(Presses, ScrollPressTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

}  // namespace
