// The grid's in-place editor in a real window (offscreen): real Qt keys and clicks give the
// same editor events, in the same order, as the scripted user of the headless tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <string>
#include <vector>

#include "tests/qt/QtTestSupport.h"
#include "ui/Application.h"
#include "ui/Grid.h"
#include "ui/qt/QtViews.h"

using namespace ui;
using namespace qt_test;

namespace {

using Events = std::vector<std::string>;

// A 4x4 string grid with editing and Tab moves turned on. Each handler adds one line to Log, so a
// test can compare the exact order of the grid's editor, selection, click and key events.
class TEditorForm : public TForm {
public:
    TStringGrid Grid{this};
    Events Log;

    TEditorForm() {
        SetBounds(10, 20, 300 + FrameWidth(), 200 + FrameHeight());
        Grid.SetColCount(4);
        Grid.SetRowCount(4);
        Grid.SetDefaultColWidth(30);
        Grid.DefaultRowHeight = 16;
        Grid.Options |= goEditing | goTabs;
        Grid.SetBounds(8, 8, 140, 80);
        auto at = [](int c, int r) { return std::to_string(c) + "," + std::to_string(r); };
        Grid.OnGetEditMask = [this, at](TObject*, int c, int r, String& mask) {
            Log.push_back("mask " + at(c, r));
            // The first test shows what this mask does: letters come in as upper case, and only
            // two characters fit. Each key that the mask takes fires OnSetEditText.
            mask = ">AA;0";
        };
        Grid.OnGetEditText = [this, at](TObject*, int c, int r, String& v) { Log.push_back("get " + at(c, r) + "=" + v); };
        Grid.OnSetEditText = [this, at](TObject*, int c, int r, const String& v) {
            // The suffix is added only when the cell does not already hold the edited text at the
            // moment the handler runs. None of the expected logs contain it.
            Log.push_back("set " + at(c, r) + "=" + v + (Grid.Cells(c, r) == v ? "" : " (cell differs)"));
            // Putting "41" back into the cell while the editor is open makes the grid fire
            // OnGetEditText again. The second test relies on that reload.
            if (v.find('G') != String::npos) Grid.SetCells(c, r, "41");  // refused: the old text again
        };
        Grid.OnSelectCell = [this, at](TObject*, int c, int r, bool&) {
            // Records whether the editor is still open when a new cell is selected. Tab reports
            // "open" here, and the editor closes only after this handler.
            Log.push_back("select " + at(c, r) + (Grid.EditorMode() ? " open" : " closed"));
        };
        Grid.OnClick = [this, at](TObject*) { Log.push_back("click " + at(Grid.Col(), Grid.Row())); };
        Grid.OnKeyDown = [this](TObject*, Word& k, TShiftState) {
            // Records the editor state at key-down, before the grid handles Enter itself. The
            // first Enter logs "closed" and then opens the editor; the next Enter logs "open" and
            // then closes it.
            if (k == VK_RETURN) Log.push_back(std::string("enter ") + (Grid.EditorMode() ? "open" : "closed"));
        };
    }
};

class QtGridEditorTest : public ::testing::Test {
protected:
    // The form is shown and the grid is given focus before selecting (1,1). Clearing the log
    // afterwards keeps setup events out of every test.
    void SetUp() override {
        InstallOnce("qt_ui_grid_editor_test");
        // Cells (1..3, 1..3) all hold "41", so "get" entries show a known starting text.
        for (int c = 1; c < 4; ++c)
            for (int r = 1; r < 4; ++r) form.Grid.SetCells(c, r, "41");
        form.Show();
        Pump();
        grid = qt::WidgetOf(form.Grid);
        ASSERT_NE(grid, nullptr);
        qt::WidgetOf(form)->activateWindow();
        grid->setFocus(Qt::OtherFocusReason);
        Pump();
        form.Grid.SetSelection({1, 1, 1, 1});
        form.Log.clear();
    }

    // sendEvent delivers both events synchronously to the grid widget, so a test can check the log
    // right after Key returns, with no event pump.
    void Key(int key, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, m, text);
        QCoreApplication::sendEvent(grid, &press);
        QKeyEvent release(QEvent::KeyRelease, key, m, text);
        QCoreApplication::sendEvent(grid, &release);
    }
    void ClickCell(int col, int row) {
        const TRect r = form.Grid.CellRect(col, row);
        Click(grid, QPoint(2 + (r.Left + r.Right) / 2, 2 + (r.Top + r.Bottom) / 2));
    }

    TEditorForm form;
    QWidget* grid = nullptr;
};

}  // namespace

// The first key opens the editor (mask, then get with "41") and replaces the whole text. "b" finds
// no slot left and "-" is refused, so neither logs a set.
TEST_F(QtGridEditorTest, TypedCharactersGoThroughTheMaskInUpperCase) {
    Key(Qt::Key_5, "5");
    Key(Qt::Key_A, "a");
    Key(Qt::Key_B, "b");  // no third slot
    Key(Qt::Key_Minus, "-");
    EXPECT_EQ(form.Log, (Events{"mask 1,1", "get 1,1=41", "set 1,1=5", "set 1,1=5A"}));
    EXPECT_EQ(form.Grid.Cells(1, 1), "5A");
    EXPECT_EQ(form.Grid.EditorText(), "5A");
    EXPECT_EQ(form.Grid.EditMask(), ">AA;0");
}

// After the reload, the editor stays open, so "7" logs only a set, with no new mask or get.
TEST_F(QtGridEditorTest, TheProgramSettingTheCellReloadsTheEditor) {
    Key(Qt::Key_G, "g");
    EXPECT_EQ(form.Log, (Events{"mask 1,1", "get 1,1=41", "set 1,1=G", "get 1,1=41"}));
    EXPECT_EQ(form.Grid.EditorText(), "41");
    form.Log.clear();
    Key(Qt::Key_7, "7");  // the reloaded text is replaced
    EXPECT_EQ(form.Log, (Events{"set 1,1=7"}));
}

// Backspace turns the loaded "41" into "4" before the second Enter.
TEST_F(QtGridEditorTest, EnterReachesTheHandlerWithTheEditorOpenThenClosesIt) {
    Key(Qt::Key_Return, "\r");
    EXPECT_EQ(form.Log, (Events{"enter closed", "mask 1,1", "get 1,1=41"}));
    EXPECT_TRUE(form.Grid.EditorMode());
    form.Log.clear();
    Key(Qt::Key_Backspace, "\b");
    Key(Qt::Key_Return, "\r");
    EXPECT_EQ(form.Log, (Events{"set 1,1=4", "enter open"}));
    EXPECT_FALSE(form.Grid.EditorMode());
}

// The typed "1" is never followed by a set when Tab leaves the cell.
TEST_F(QtGridEditorTest, TabMovesToTheNextCellAndClosesTheEditor) {
    Key(Qt::Key_1, "1");
    form.Log.clear();
    Key(Qt::Key_Tab, "\t");
    EXPECT_EQ(form.Log, (Events{"select 2,1 open", "click 2,1"}));
    EXPECT_FALSE(form.Grid.EditorMode());
    EXPECT_EQ(form.Grid.Col(), 2);
    form.Log.clear();
    Key(Qt::Key_Backtab, "", Qt::ShiftModifier);
    EXPECT_EQ(form.Log, (Events{"select 1,1 closed", "click 1,1"}));
    EXPECT_EQ(QApplication::focusWidget(), grid);  // Tab stays in the grid
}

// A click on the edited cell closes the editor and reopens it, which logs mask and get again. A
// click elsewhere only moves the selection, and the editor stays closed.
TEST_F(QtGridEditorTest, AClickClosesTheEditorFirstThenMovesOrReopens) {
    Key(Qt::Key_7, "7");
    form.Log.clear();
    ClickCell(1, 1);
    EXPECT_EQ(form.Log, (Events{"mask 1,1", "get 1,1=7", "click 1,1"}));
    EXPECT_TRUE(form.Grid.EditorMode());
    form.Log.clear();
    ClickCell(3, 2);
    EXPECT_EQ(form.Log, (Events{"select 3,2 closed", "click 3,2"}));
    EXPECT_FALSE(form.Grid.EditorMode());
}
