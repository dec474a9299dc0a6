// The comparator's views in the real window offscreen, given capital digits as the key
// events of a keyboard with Shift: each goes into the byte clicked, and the save command
// writes it there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <fstream>
#include <iterator>

#include "comparator/Unit1.h"
#include "tests/qt/ComparatorWindow.h"
#include "tests/qt/QtTestSupport.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

using namespace ui;
using namespace qt_test;

namespace {

// The view, and the modifiers the release of Shift itself carries (an X server reports the
// state before the event, with Shift; other window systems without).
class ShiftTypingTest : public ::testing::TestWithParam<std::tuple<char, bool>>, protected ComparatorWindow {
protected:
    void SetUp() override { ShowWindow("qt_comparator_shift_typing_test"); }
    void TearDown() override { form.reset(); }

    static void Send(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers m, const QString& text = {}) {
        QKeyEvent e(type, key, m, text);  // no time stamp: a release is delivered at once
        QCoreApplication::sendEvent(w, &e);
        QCoreApplication::processEvents();
    }
    // Shift down, the letter down and up, Shift up: for each letter.
    void TypeCapitals(QWidget* w, const char* text, bool releaseWithShift) {
        for (const char* c = text; *c; ++c) {
            const int key = Qt::Key_A + (*c - 'A');
            Send(w, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            Send(w, QEvent::KeyPress, key, Qt::ShiftModifier, QString(QChar(*c)));
            Send(w, QEvent::KeyRelease, key, Qt::ShiftModifier, QString(QChar(*c)));
            Send(w, QEvent::KeyRelease, Qt::Key_Shift, releaseWithShift ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }
};

std::string ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_P(ShiftTypingTest, CapitalsGoIntoTheClickedByte) {
    const auto [view, releaseWithShift] = GetParam();
    const std::string bytes = Pattern(0x100);
    const QString pathA = Write("a.bin", bytes), pathB = Write("b.bin", bytes);
    Open(form->SBopenA, pathA);
    Open(form->SBopenB, pathB);
    qt::WidgetOf(*form)->activateWindow();
    Pump();
    TStringGrid& grid = view == 'A' ? form->StringGrid1 : form->StringGrid2;
    QWidget* w = qt::WidgetOf(grid);
    const TRect r = grid.CellRect(5, 2);  // 0x14
    Click(w, QPoint(2 + (r.Left + r.Right) / 2, 2 + (r.Top + r.Bottom) / 2));
    Pump();
    ASSERT_TRUE(grid.Focused());
    ASSERT_EQ(grid.Col(), 5);
    ASSERT_EQ(grid.Row(), 2);
    const std::string lastOfRow = grid.Cells(16, 2);

    TypeCapitals(w, "AB", releaseWithShift);
    EXPECT_EQ(grid.Cells(5, 2), "AB");
    EXPECT_EQ(grid.Cells(16, 2), lastOfRow);
    EXPECT_TRUE(grid.EditorMode());
    EXPECT_EQ(grid.EditorText(), "AB");

    QWidget* save = qt::WidgetOf(view == 'A' ? form->SBsaveA : form->SBsaveB);
    Click(save, QPoint(save->width() / 2, save->height() / 2));
    Pump();
    std::string expected = bytes;
    expected[0x14] = '\xAB';
    const std::string disk = ReadAll(view == 'A' ? pathA : pathB);
    ASSERT_EQ(disk.size(), bytes.size());
    EXPECT_EQ(std::uint8_t(disk[0x14]), 0xAB);
    EXPECT_EQ(std::uint8_t(disk[0x1F]), std::uint8_t(bytes[0x1F]));
    EXPECT_TRUE(disk == expected);
}

INSTANTIATE_TEST_SUITE_P(Views, ShiftTypingTest,
                         ::testing::Combine(::testing::Values('A', 'B'), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(1, std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_ReleaseWithShift" : "_ReleaseWithoutShift");
                         });
