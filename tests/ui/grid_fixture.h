// A shown form holding a table grid (3 columns, 10 data rows, all rows visible) and an
// edit field, on the headless backend. LogEvents makes the grid's handlers write what
// they see into `events`, one short line per event.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Edit.h"
#include "ui/Grid.h"
#include "ui/headless/Headless.h"

namespace gridtest {

using namespace ui;

// Each test gets its own backend, form and controls, and the constructor leaves the form shown, so
// the controls can take the focus and be painted before any test code runs.
class GridTest : public ::testing::Test {
protected:
    static constexpr int DataRows = 10;

    GridTest() {
        grid.SetColCount(3);
        grid.SetRowCount(DataRows + 1);
        grid.DefaultRowHeight = 16;
        grid.SetDefaultColWidth(24);
        grid.SetColWidths(0, 66);
        // The height fits the header row plus all 10 data rows at 17 pixels a row (16 of row
        // height and one of grid line), plus 4: (10 + 1) * 17 + 4 = 191. The width is 66 + 1 + 24
        // + 1 + 24 + 1 = 117, plus the same 4.
        grid.SetBounds(0, 0, 121, (DataRows + 1) * 17 + 4);
        field.SetBounds(0, 200, 80, 20);
        // Showing the form gives each control its view, which focus, clicks and painting need.
        form.Show();
    }

    // Formats a cell the way the logs spell it, e.g. At(2, 4) gives "2,4".
    static std::string At(int col, int row) { return std::to_string(col) + "," + std::to_string(row); }

    // Each assignment replaces the grid's handler, so a test that sets its own handler after this
    // call changes just that one line of the log.
    void LogEvents() {
        grid.OnSelectCell = [this](TObject*, int c, int r, bool&) { events.push_back("select " + At(c, r)); };
        grid.OnClick = [this](TObject*) { events.push_back("click " + At(grid.Col(), grid.Row())); };
        grid.OnDblClick = [this](TObject*) { events.push_back("dblclick"); };
        grid.OnEnter = [this](TObject*) { events.push_back("enter"); };
        // Key codes are logged as numbers, e.g. VK_DOWN logs "down 40".
        grid.OnKeyDown = [this](TObject*, Word& k, TShiftState) { events.push_back("down " + std::to_string(k)); };
        grid.OnKeyUp = [this](TObject*, Word& k, TShiftState) { events.push_back("up " + std::to_string(k)); };
        grid.OnKeyPress = [this](TObject*, char& k) { events.push_back(std::string("press ") + k); };
        grid.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("mousedown"); };
        grid.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("mouseup"); };
        grid.OnGetEditMask = [this](TObject*, int c, int r, String& mask) {
            events.push_back("mask " + At(c, r));
            // The handler hands the grid whatever Mask holds when the grid asks, so a test may
            // change Mask first.
            mask = Mask;
        };
        grid.OnGetEditText = [this](TObject*, int c, int r, String& v) { events.push_back("get " + At(c, r) + "=" + v); };
        grid.OnSetEditText = [this](TObject*, int c, int r, const String& v) {
            events.push_back("set " + At(c, r) + "=" + v);
        };
    }

    // Places anchor and current cell without events.
    void Place(int col, int row) { grid.SetSelection({col, row, col, row}); }

    headless::HeadlessBackend backend;
    TForm form;
    TStringGrid grid{&form};
    TEdit field{&form};
    String Mask = ">AA;0";
    // Nothing clears this between steps; tests that check several steps clear it themselves.
    std::vector<std::string> events;
};

}  // namespace gridtest
