// The comparator's real window offscreen: laid out for the screen, two files opened
// through the file dialog, the views moved by the scroll bar, and a grab that shows the
// differing bytes inverted in exactly their cells.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <set>

#include "comparator/Unit1.h"
#include "tests/qt/ComparatorWindow.h"
#include "tests/qt/QtTestSupport.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

using namespace ui;
using namespace qt_test;

namespace {

class ComparatorWindowTest : public ::testing::Test, protected ComparatorWindow {
protected:
    void SetUp() override { ShowWindow("qt_comparator_window_test"); }
    void TearDown() override { form.reset(); }

    // A cell's rectangle in the window's pixels.
    QRect CellRect(const TStringGrid& g, int col, int row) {
        const TRect r = g.CellRect(col, row);
        return QRect(qt::WidgetOf(g)->mapTo(window, QPoint(2 + r.Left, 2 + r.Top)), QSize(r.Width(), r.Height()));
    }
};

}  // namespace

TEST_F(ComparatorWindowTest, OpensTwoFilesThroughTheDialogAndShowsThem) {
    const int h = Screen->Height();
    const int rows = h >= 768 ? 17 : h >= 600 ? 12 : 9;
    EXPECT_EQ(form->A.Rows, rows);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Dovetta v2.20"));
    EXPECT_EQ(window->width(), form->ClientWidth());
    EXPECT_EQ(qt::WidgetOf(form->StringGrid2)->mapTo(window, QPoint(0, 0)).x(), form->StringGrid2.Left());

    std::string a = Pattern(40), b = a;
    b[3] = char(~b[3]);
    const QString pathA = Write("a.bin", a), pathB = Write("b.bin", b);
    Open(form->SBopenA, pathA);
    Open(form->SBopenB, pathB);
    EXPECT_EQ(form->Edit1.Text(), pathA.toStdString());
    EXPECT_EQ(form->Edit2.Text(), pathB.toStdString());
    EXPECT_EQ(form->Label2.Caption(), "1");
    EXPECT_EQ(form->StringGrid3.Cells(0, 1), "00000003");
    EXPECT_EQ(form->StringGrid1.Cells(9, 3), "");  // past the end of 40 bytes

    const QImage shot = Grab(window);
    ASSERT_TRUE(shot.save(QDir::current().filePath("comparator_window.png")));
    // The byte cells of the file hold drawn text; cells past its end are plain.
    auto inked = [&](const QRect& r) {
        std::set<QRgb> colours;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) colours.insert(shot.pixel(x, y) & 0xFFFFFF);
        return colours.size() > 1;
    };
    EXPECT_TRUE(inked(CellRect(form->StringGrid1, 1, 1)));
    EXPECT_TRUE(inked(CellRect(form->StringGrid2, 8, 3)));
    EXPECT_FALSE(inked(CellRect(form->StringGrid1, 9, 3)));
    EXPECT_TRUE(inked(CellRect(form->StringGrid3, 0, 1)));
}

TEST_F(ComparatorWindowTest, ScrollBarClicksMoveBothViews) {
    const std::string a = Pattern(0x4000), b = Pattern(0x4000);
    Open(form->SBopenA, Write("a.bin", a));
    Open(form->SBopenB, Write("b.bin", b));
    auto* bar = qobject_cast<QScrollBar*>(qt::WidgetOf(form->ScrollBar1));
    ASSERT_NE(bar, nullptr);

    Click(bar, QPoint(bar->width() / 2, bar->height() - 4));  // the down arrow
    Pump();
    EXPECT_EQ(form->ScrollBar1.Position(), 1);
    EXPECT_EQ(form->StringGrid1.Cells(0, 1), "00000010");
    EXPECT_EQ(form->StringGrid2.Cells(0, 1), "00000010");

    Click(bar, QPoint(bar->width() / 2, bar->height() - 40));  // the track below the thumb
    Pump();
    const int pos = form->ScrollBar1.Position();
    EXPECT_EQ(pos, 1 + form->A.Rows);
    EXPECT_EQ(form->StringGrid1.Cells(0, 1), IntToHex(pos * 16, 8));
    EXPECT_EQ(form->StringGrid2.Cells(0, 1), IntToHex(pos * 16, 8));
}

TEST_F(ComparatorWindowTest, ThumbDragMovesBothViewsToWhereItIsLetGo) {
    Open(form->SBopenA, Write("a.bin", Pattern(0x8000)));
    Open(form->SBopenB, Write("b.bin", Pattern(0x6000)));
    auto* bar = qobject_cast<QScrollBar*>(qt::WidgetOf(form->ScrollBar1));
    ASSERT_NE(bar, nullptr);
    const QRect thumb = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
    ASSERT_TRUE(thumb.isValid());

    const QPoint from = thumb.center(), to = from + QPoint(0, 120);
    auto mouse = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), QPointF(bar->mapToGlobal(p)), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &e);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int dy = 20; dy <= 120; dy += 20) mouse(QEvent::MouseMove, from + QPoint(0, dy), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    Pump();

    const int pos = form->ScrollBar1.Position();
    EXPECT_GT(pos, 0);
    EXPECT_LE(pos, form->ScrollBar1.Max());
    EXPECT_EQ(form->StringGrid1.Cells(0, 1), IntToHex(pos * 16, 8));
    EXPECT_EQ(form->StringGrid2.Cells(0, 1), IntToHex(pos * 16, 8));
    EXPECT_EQ(bar->value(), pos);
}

TEST_F(ComparatorWindowTest, GrabInvertsExactlyTheDifferingCells) {
    std::string a = Pattern(0x100), b = a;
    const std::set<int> diffs{0, 5, 17, 0x2F, 0x30};
    for (int d : diffs) b[std::size_t(d)] = char(~b[std::size_t(d)]);
    Open(form->SBopenA, Write("a.bin", a));
    Open(form->SBopenB, Write("b.bin", b));

    // Views at different addresses show nothing inverted: the plain picture.
    const String address = form->StringGrid2.Cells(0, 1);
    form->StringGrid2.SetCells(0, 1, "00000000 ");
    form->StringGrid1.Refresh();
    form->StringGrid2.Refresh();
    const QImage plain = Grab(window);
    form->StringGrid2.SetCells(0, 1, address);
    form->StringGrid1.Refresh();
    form->StringGrid2.Refresh();
    const QImage marked = Grab(window);
    ASSERT_TRUE(marked.save(QDir::current().filePath("comparator_inverted.png")));

    for (TStringGrid* g : {&form->StringGrid1, &form->StringGrid2})
        for (int r = 1; r <= form->A.Rows; ++r)
            for (int c = 1; c <= 16; ++c) {
                const QRect rect = CellRect(*g, c, r);
                const bool differs = diffs.count((r - 1) * 16 + c - 1) > 0;
                int inverted = 0, kept = 0;
                for (int y = rect.top(); y <= rect.bottom(); ++y)
                    for (int x = rect.left(); x <= rect.right(); ++x) {
                        inverted += (marked.pixel(x, y) & 0xFFFFFF) == (~plain.pixel(x, y) & 0xFFFFFF);
                        kept += marked.pixel(x, y) == plain.pixel(x, y);
                    }
                const int all = rect.width() * rect.height();
                if (differs) EXPECT_EQ(inverted, all) << g->Name << " cell " << c << "," << r;
                else EXPECT_EQ(kept, all) << g->Name << " cell " << c << "," << r;
            }
}

// Real keys typed over a byte of view A, the question "Сохранить изменения" answered Yes in
// the real box when view B is clicked: the byte is in file A and the count follows.
TEST_F(ComparatorWindowTest, TypedBytesReachTheFileThroughTheRealQuestion) {
    std::string a = Pattern(0x100), b = a;
    b[0x12] = char(0x5C);
    const QString pathA = Write("a.bin", a);
    Open(form->SBopenA, pathA);
    Open(form->SBopenB, Write("b.bin", b));
    ASSERT_EQ(form->Label2.Caption(), a[0x12] == char(0x5C) ? "0" : "1");

    auto clickCell = [&](TStringGrid& g, int col, int row) {
        const QRect r = CellRect(g, col, row);
        QWidget* w = qt::WidgetOf(g);
        Click(w, w->mapFrom(window, r.center()));
        Pump();
    };
    auto key = [&](int k, const QString& text) {
        QWidget* w = qt::WidgetOf(form->StringGrid1);
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &release);
    };
    clickCell(form->StringGrid1, 3, 2);  // offset 0x12
    key(Qt::Key_5, "5");
    key(Qt::Key_C, "c");
    key(Qt::Key_Tab, "\t");
    EXPECT_EQ(form->StringGrid1.Cells(3, 2), "5C");
    EXPECT_EQ(form->A.PendingCount, 1);

    QStringList asked;
    QString title;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        asked << box->text();
        title = box->windowTitle();
        box->button(QMessageBox::Yes)->click();
    });
    clickCell(form->StringGrid2, 5, 5);
    EXPECT_EQ(asked, QStringList{QString::fromUtf8("Сохранить изменения")});
    // The question has an empty caption: its title shows nothing. (A window system given an
    // empty title shows the program's name there instead.)
    EXPECT_TRUE(title.trimmed().isEmpty()) << title.toStdString();
    EXPECT_FALSE(title.isEmpty());
    std::ifstream in(pathA.toStdString(), std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    a[0x12] = char(0x5C);
    EXPECT_EQ(onDisk, a);
    EXPECT_EQ(form->Label2.Caption(), "0");
}

// The mismatch table in the real window: keys page it, a click on its scroll bar's arrow
// takes the focus before it scrolls, and a double click brings both real views to the
// mismatch with its byte selected.
TEST_F(ComparatorWindowTest, TableKeysBarAndDoubleClickMoveTheRealViews) {
    std::string a = Pattern(0x8000), b = a;
    for (int k = 0; k < 200; ++k) b[std::size_t(0x40 * k + 5)] = char(~b[std::size_t(0x40 * k + 5)]);
    Open(form->SBopenA, Write("a.bin", a));
    Open(form->SBopenB, Write("b.bin", b));
    ASSERT_EQ(form->MismatchCount, 200);
    const int rows = form->TableRows;
    QWidget* table = qt::WidgetOf(form->StringGrid3);
    auto* bar = qobject_cast<QScrollBar*>(qt::WidgetOf(form->ScrollBar2));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(bar, nullptr);
    auto cellCenter = [&](int col, int row) {
        const TRect r = form->StringGrid3.CellRect(col, row);
        return QPoint(2 + (r.Left + r.Right) / 2, 2 + (r.Top + r.Bottom) / 2);
    };
    auto key = [&](Qt::Key k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &release);
        Pump();
    };

    // The file dialogs had the activation: the window takes it back, as a user's click would.
    window->activateWindow();
    Pump();
    Click(table, cellCenter(1, 1));
    Pump();
    ASSERT_TRUE(form->StringGrid3.Focused());
    for (int i = 0; i < 3; ++i) key(Qt::Key_Down);
    EXPECT_EQ(form->StringGrid3.Row(), 4);
    EXPECT_EQ(bar->value(), 3);
    key(Qt::Key_PageDown);
    EXPECT_EQ(form->StringGrid3.Row(), rows);
    EXPECT_EQ(form->TableScrollPos, rows);
    EXPECT_EQ(form->StringGrid3.Cells(0, 1), IntToHex(0x40 * rows + 5, 8));
    EXPECT_EQ(bar->value(), 2 * rows - 1);
    key(Qt::Key_Up);
    EXPECT_EQ(bar->value(), 2 * rows - 2);

    // A double click on row 5: both views jump to its row, the byte selected.
    const std::int32_t address = 0x40 * (rows + 4) + 5;
    const QPoint at = cellCenter(2, 5);
    SendClick(table, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(table->mapToGlobal(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table, &dbl);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(table->mapToGlobal(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table, &release);
    Pump();
    const std::int32_t top = address & ~15;
    EXPECT_EQ(form->StringGrid1.Cells(0, 1), IntToHex(top, 8));
    EXPECT_EQ(form->StringGrid2.Cells(0, 1), IntToHex(top, 8));
    EXPECT_EQ(form->StringGrid1.Selection(), (TGridRect{6, 1, 6, 1}));
    EXPECT_EQ(form->StringGrid2.Cells(6, 1), IntToHex(std::uint8_t(b[std::size_t(address)]), 2));
    auto* viewBar = qobject_cast<QScrollBar*>(qt::WidgetOf(form->ScrollBar1));
    ASSERT_NE(viewBar, nullptr);
    EXPECT_EQ(viewBar->value(), top / 16);
    const QImage shot = Grab(window);
    ASSERT_TRUE(shot.save(QDir::current().filePath("comparator_table_jump.png")));

    // The bar's down arrow: the bar takes the focus first, then the table moves by one.
    Click(bar, QPoint(bar->width() / 2, bar->height() - 4));
    Pump();
    EXPECT_TRUE(form->ScrollBar2.Focused());
    EXPECT_EQ(form->TableScrollPos, rows + 1);
    EXPECT_EQ(form->StringGrid3.Cells(0, 1), IntToHex(0x40 * (rows + 1) + 5, 8));
    EXPECT_EQ(bar->value(), rows + 1);
}
