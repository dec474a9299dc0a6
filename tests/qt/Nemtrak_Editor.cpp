// The dump editor's line editor and track bars in the real window under the offscreen
// platform: real key events typed into Edit4 at the real caret, "Apply", and the sliders
// pushing each other along.
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "Nemtrak/Unit1.h"
#include "tests/qt/QtTestSupport.h"
#include "tests/support/nemtrak_fixture.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

// Qt's font configuration keeps a few allocations until the process ends: not leaks of
// ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace nemtrak_test {
namespace {

// A key pressed and released as the window system sends it to the focused widget.
void SendKey(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
    QCoreApplication::processEvents();
}

int DigitKey(char c) { return c >= '0' && c <= '9' ? Qt::Key_0 + (c - '0') : Qt::Key_A + (c - 'a'); }

void TypeDigit(QWidget* w, char c) { SendKey(w, DigitKey(c), QString(QChar(c))); }

// A key held down as the window system repeats it: between the real press and the real
// release, pairs of a release and a press marked as repeats.
void HoldKey(QWidget* w, int key, int repeats, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    for (int i = 0; i < repeats; ++i) {
        QKeyEvent repeatRelease(QEvent::KeyRelease, key, Qt::NoModifier, text, /*autorep=*/true);
        QCoreApplication::sendEvent(w, &repeatRelease);
        QKeyEvent repeatPress(QEvent::KeyPress, key, Qt::NoModifier, text, /*autorep=*/true);
        QCoreApplication::sendEvent(w, &repeatPress);
        QCoreApplication::processEvents();
    }
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
    QCoreApplication::processEvents();
}

class NemtrakQt : public ::testing::Test {
protected:
    NemtrakQt() {
        qt_test::InstallOnce("qt_Nemtrak_Editor");
        form.Show();
        QWidget* window = ui::qt::WidgetOf(form);
        window->activateWindow();
        QApplication::processEvents();
    }
    // "Open" through the real dialogs.
    void Open(const std::string& source, const std::string& subject) {
        qt_test::DialogUser user({source, subject});
        qobject_cast<QPushButton*>(ui::qt::WidgetOf(form.Button1))->click();
        user.Stop();
        ASSERT_EQ(user.Answered, 2u);
        ASSERT_TRUE(user.Boxes.empty()) << user.Boxes.value(0).toStdString();
        ASSERT_TRUE(user.Refused.empty()) << user.Refused.value(0).toStdString();
        // The window is active again once the dialogs have gone.
        ui::qt::WidgetOf(form)->activateWindow();
        qt_test::Pump();
    }

    RecordingSystem system;
    ScratchDir dir{"nemtrak"};
    TForm1 form{nullptr};
};

TEST_F(NemtrakQt, DigitsTypedIntoEdit4ReplaceTheDigitRightOfTheCaret) {
    std::string subject(32, 'A');  // bytes 41
    const std::string source = dir.Write("src.bin", std::string(32, 'B'));
    Open(source, dir.Write("dump.bin", subject));
    qt_test::SendClick(ui::qt::WidgetOf(form.ListBox1), QPointF(20, 2 + 12 + 6));
    ASSERT_EQ(form.ListBox1.ItemIndex(), 1);
    const std::string line = form.Edit4.Text();
    ASSERT_EQ(line.substr(0, 7), " 41 41 ");

    // The field's real font: one character cell is one character's advance.
    QWidget* edit = ui::qt::WidgetOf(form.Edit4);
    ASSERT_NE(edit, nullptr);
    const int advance = QFontMetrics(ui::qt::MapFont(form.Edit4.Font())).horizontalAdvance(QLatin1Char('4'));
    ASSERT_GT(advance, 0);
    EXPECT_EQ(form.Edit4.CharLeft(1), 1 + advance);
    EXPECT_EQ(form.Edit4.CharLeft(68) - form.Edit4.CharLeft(0), 68 * advance);
    EXPECT_LE(form.Edit4.CharLeft(68), form.Edit4.ClientWidth());

    // A click on the left part of the first byte's high digit puts the caret before it.
    const int border = 2;
    qt_test::Click(edit, QPoint(border + form.Edit4.CharLeft(1) + advance / 3, 10));
    ASSERT_TRUE(edit->hasFocus());
    ASSERT_EQ(form.Edit4.SelStart(), 1);
    const QImage focused = qt_test::Grab(edit);

    TypeDigit(edit, 'a');
    EXPECT_EQ(form.Edit4.Text(), " A1" + line.substr(3));
    EXPECT_EQ(form.Edit4.SelStart(), 2);
    EXPECT_TRUE(ui::qt::WidgetOf(form.Button6)->isEnabled());
    TypeDigit(edit, '7');
    EXPECT_EQ(form.Edit4.Text(), " A7" + line.substr(3));
    EXPECT_EQ(form.Edit4.SelStart(), 3);
    // The blank between two bytes refuses the digit; Right moves over it.
    TypeDigit(edit, '5');
    EXPECT_EQ(form.Edit4.Text(), " A7" + line.substr(3));
    SendKey(edit, Qt::Key_Right);
    EXPECT_EQ(form.Edit4.SelStart(), 4);
    TypeDigit(edit, '5');
    EXPECT_EQ(form.Edit4.Text(), " A7 51" + line.substr(6));
    SendKey(edit, Qt::Key_Left);
    SendKey(edit, Qt::Key_Left);
    EXPECT_EQ(form.Edit4.SelStart(), 3);
    // No ordinary typing reaches the field.
    const std::string edited = form.Edit4.Text();
    SendKey(edit, Qt::Key_Backspace, QStringLiteral("\b"));
    SendKey(edit, Qt::Key_Delete);
    SendKey(edit, Qt::Key_X, QStringLiteral("x"));
    SendKey(edit, Qt::Key_Space, QStringLiteral(" "));
    SendKey(edit, Qt::Key_End);
    EXPECT_EQ(form.Edit4.Text(), edited);
    EXPECT_EQ(form.Edit4.SelStart(), 3);

    // The focused field draws its caret: one column of the caret's place changes when the
    // field loses the focus.
    const int caretColumn = border + form.Edit4.CharLeft(1);
    form.Edit3.SetFocus();
    QApplication::processEvents();
    const QImage unfocused = qt_test::Grab(edit);
    int caretPixels = 0;
    for (int y = 0; y < focused.height(); ++y)
        if (focused.pixel(caretColumn, y) != unfocused.pixel(caretColumn, y)) ++caretPixels;
    EXPECT_GE(caretPixels, 8);

    qobject_cast<QPushButton*>(ui::qt::WidgetOf(form.Button6))->click();
    subject[16] = '\xA7';
    subject[17] = '\x51';
    EXPECT_EQ(ReadFile(dir / "dumpEdit.bin"), subject);
    EXPECT_EQ(form.Edit4.Text(), LineWindow(ModelLine(16, subject.substr(16))));
    EXPECT_FALSE(ui::qt::WidgetOf(form.Button6)->isEnabled());
    EXPECT_EQ(ReadFile(source), std::string(32, 'B'));
    EXPECT_EQ(ReadFile(dir / "dump.bin"), std::string(32, 'A'));
}

// Held down, Right and Left move the caret one cell, when they are released, however often
// the window system repeats them meanwhile. A held digit types on over the digits that
// follow: each repeat is a key-down and a key-press of its own.
TEST_F(NemtrakQt, HeldKeysInEdit4MoveOneCellAndHeldDigitsTypeOn) {
    Open(dir.Write("src.bin", std::string(32, 'B')), dir.Write("dump.bin", std::string(32, 'A')));
    qt_test::SendClick(ui::qt::WidgetOf(form.ListBox1), QPointF(20, 2 + 12 + 6));
    const std::string line = form.Edit4.Text();
    ASSERT_EQ(line.substr(0, 10), " 41 41 41 ");
    QWidget* edit = ui::qt::WidgetOf(form.Edit4);
    qt_test::Click(edit, QPoint(2 + form.Edit4.CharLeft(1) + 1, 10));
    ASSERT_EQ(form.Edit4.SelStart(), 1);

    HoldKey(edit, Qt::Key_Right, 19);
    EXPECT_EQ(form.Edit4.SelStart(), 2);
    TypeDigit(edit, '5');
    EXPECT_EQ(form.Edit4.Text(), " 45" + line.substr(3));
    HoldKey(edit, Qt::Key_Left, 19);
    EXPECT_EQ(form.Edit4.SelStart(), 2);
    TypeDigit(edit, '6');
    EXPECT_EQ(form.Edit4.Text(), " 46" + line.substr(3));

    HoldKey(edit, Qt::Key_Right, 5);
    ASSERT_EQ(form.Edit4.SelStart(), 4);
    HoldKey(edit, DigitKey('c'), 2, QStringLiteral("c"));  // the third press meets the blank
    EXPECT_EQ(form.Edit4.Text(), " 46 CC" + line.substr(6));
    EXPECT_EQ(form.Edit4.SelStart(), 6);
}

TEST_F(NemtrakQt, SlidersPushEachOtherAlong) {
    auto* first = qobject_cast<QSlider*>(ui::qt::WidgetOf(form.TrackBar1));
    auto* last = qobject_cast<QSlider*>(ui::qt::WidgetOf(form.TrackBar2));
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->minimum(), 0);
    EXPECT_EQ(first->maximum(), 15);
    EXPECT_EQ(first->value(), 0);
    EXPECT_EQ(last->value(), 15);

    last->setFocus();
    for (int i = 0; i < 8; ++i) SendKey(last, Qt::Key_Left);
    ASSERT_EQ(form.TrackBar2.Position(), 7);
    first->setFocus();
    for (int i = 0; i < 10; ++i) SendKey(first, Qt::Key_Right);

    EXPECT_EQ(form.TrackBar1.Position(), 10);
    EXPECT_EQ(form.TrackBar2.Position(), 10);
    EXPECT_EQ(first->value(), 10);
    EXPECT_EQ(last->value(), 10);
    EXPECT_EQ(form.Label3.Caption(), "11");
    EXPECT_EQ(form.Label4.Caption(), "11");

    // Dragging the last one below the first pushes it back.
    last->setSliderDown(true);
    last->setSliderPosition(2);
    last->setSliderDown(false);
    QApplication::processEvents();
    EXPECT_EQ(form.TrackBar1.Position(), 2);
    EXPECT_EQ(first->value(), 2);
    EXPECT_EQ(form.Label3.Caption(), "3");
    EXPECT_EQ(form.Label4.Caption(), "3");
}

}  // namespace
}  // namespace nemtrak_test
