// The dump editor's line editor Edit4 in the real window offscreen, given Right and Left as
// a window system gives them with their time stamps: a key held down and repeated as pairs
// of a release and a press with the same time stamp moves the caret one cell, as does each
// separate press; a release is never lost or put after a later key.
#include <QApplication>
#include <QPushButton>

#include "Nemtrak/Unit1.h"
#include "tests/qt/KeyScripts.h"
#include "tests/qt/QtTestSupport.h"
#include "tests/support/nemtrak_fixture.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

// Qt's font configuration keeps a few allocations until the process ends: not leaks of
// ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace nemtrak_test {
namespace {

using key_scripts::Step;

struct KeyCase {
    const char* name;
    std::vector<Step> steps;
    int cells;  // how far the caret ends up from where it stood
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

std::vector<Step> Concat(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const KeyCase kCases[] = {
    {"HeldRight", key_scripts::HeldAsPairs(Qt::Key_Right, 19), 1},
    {"HeldLeft", key_scripts::HeldAsPairs(Qt::Key_Left, 19), -1},
    {"HeldRightTwice", Concat(key_scripts::HeldAsPairs(Qt::Key_Right, 5, 1000), key_scripts::HeldAsPairs(Qt::Key_Right, 7, 3000)), 2},
    // Separate presses in one batch: their time stamps differ.
    {"TwoTaps",
     {{Step::Press, Qt::Key_Right, 100}, {Step::Release, Qt::Key_Right, 180}, {Step::Press, Qt::Key_Right, 300},
      {Step::Release, Qt::Key_Right, 380}, {Step::EndOfBatch}},
     2},
    // Right's release reaches the editor before Left's press.
    {"RightThenLeft",
     {{Step::Press, Qt::Key_Right, 100}, {Step::Release, Qt::Key_Right, 180}, {Step::Press, Qt::Key_Left, 300},
      {Step::Release, Qt::Key_Left, 380}, {Step::EndOfBatch}},
     0},
    {"TapsInBatchesOfTheirOwn",
     {{Step::Press, Qt::Key_Right, 100}, {Step::Release, Qt::Key_Right, 180}, {Step::EndOfBatch},
      {Step::Press, Qt::Key_Right, 300}, {Step::Release, Qt::Key_Right, 380}, {Step::EndOfBatch},
      {Step::Press, Qt::Key_Right, 500}, {Step::Release, Qt::Key_Right, 580}, {Step::EndOfBatch}},
     3},
};

class HeldKeysQt : public ::testing::TestWithParam<KeyCase> {
protected:
    HeldKeysQt() {
        qt_test::InstallOnce("qt_Nemtrak_HeldKeys");
        form.Show();
        ui::qt::WidgetOf(form)->activateWindow();
        QApplication::processEvents();
    }

    RecordingSystem system;
    ScratchDir dir{"nemtrak_keys"};
    TForm1 form{nullptr};
};

TEST_P(HeldKeysQt, ArrowKeysMoveTheCaretOneCellPerPress) {
    {
        qt_test::DialogUser user({dir.Write("src.bin", std::string(32, 'B')), dir.Write("dump.bin", std::string(32, 'A'))});
        qobject_cast<QPushButton*>(ui::qt::WidgetOf(form.Button1))->click();
        user.Stop();
        ASSERT_EQ(user.Answered, 2u);
    }
    ui::qt::WidgetOf(form)->activateWindow();
    qt_test::Pump();
    qt_test::SendClick(ui::qt::WidgetOf(form.ListBox1), QPointF(20, 2 + 12 + 6));
    ASSERT_EQ(form.Edit4.Text().substr(0, 10), " 41 41 41 ");
    QWidget* edit = ui::qt::WidgetOf(form.Edit4);
    qt_test::Click(edit, QPoint(2 + form.Edit4.CharLeft(5) + 1, 10));
    key_scripts::EndBatch();
    ASSERT_EQ(form.Edit4.SelStart(), 5);

    key_scripts::Run(edit, GetParam().steps);
    EXPECT_EQ(form.Edit4.SelStart(), 5 + GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldKeysQt, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nemtrak_test
