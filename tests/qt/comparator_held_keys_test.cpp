// The comparator's views in the real window offscreen, given a held key as a window system
// that repeats it as pairs of a release and a press with the same time stamp gives it: the
// view's key-down handler runs for every press, its key-up handler once, at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>

#include <fstream>

#include "comparator/Unit1.h"
#include "tests/qt/ComparatorWindow.h"
#include "tests/qt/KeyScripts.h"
#include "tests/qt/QtTestSupport.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

using namespace ui;
using namespace qt_test;

namespace {

class HeldKeysTest : public ::testing::TestWithParam<char>, protected ComparatorWindow {
protected:
    void SetUp() override { ShowWindow("qt_comparator_held_keys_test"); }
    void TearDown() override { form.reset(); }
};

TEST_P(HeldKeysTest, AHeldKeyRunsTheKeyUpHandlerOnce) {
    Open(form->SBopenA, Write("a.bin", std::string(0x400, 'A')));
    Open(form->SBopenB, Write("b.bin", std::string(0x400, 'A')));
    qt::WidgetOf(*form)->activateWindow();
    Pump();
    TStringGrid& grid = GetParam() == 'A' ? form->StringGrid1 : form->StringGrid2;
    QWidget* w = qt::WidgetOf(grid);
    const TRect r = grid.CellRect(1, 2);
    Click(w, QPoint(2 + (r.Left + r.Right) / 2, 2 + (r.Top + r.Bottom) / 2));
    key_scripts::EndBatch();
    ASSERT_TRUE(grid.Focused());
    ASSERT_EQ(grid.Col(), 1);

    int downs = 0, ups = 0;
    const TKeyEvent keyDown = grid.OnKeyDown, keyUp = grid.OnKeyUp;
    ASSERT_TRUE(keyDown && keyUp);
    grid.OnKeyDown = [&](TObject* sender, Word& key, TShiftState shift) {
        ++downs;
        keyDown(sender, key, shift);
    };
    grid.OnKeyUp = [&](TObject* sender, Word& key, TShiftState shift) {
        ++ups;
        keyUp(sender, key, shift);
    };
    key_scripts::Run(w, key_scripts::HeldAsPairs(Qt::Key_Right, 6));
    EXPECT_EQ(downs, 7);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(grid.Col(), 8);  // the grid's own move, once per key-down
    grid.OnKeyDown = keyDown;
    grid.OnKeyUp = keyUp;
}

INSTANTIATE_TEST_SUITE_P(Views, HeldKeysTest, ::testing::Values('A', 'B'),
                         [](const ::testing::TestParamInfo<char>& info) { return std::string(1, info.param); });

}  // namespace
