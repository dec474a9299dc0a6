// Test bench of the comparator's dialogs: the main window registered as the application's
// main form (the dialogs stand over it), the dialogs' kept state reset, and a scripted
// user for the next modal dialog.
#pragma once

#include <functional>

#include "comparator/Unit3.h"
#include "comparator/Unit4.h"
#include "tests/support/comparator_fixture.h"

namespace comparator_test {

class ComparatorDialogTest : public ComparatorTest {
protected:
    ComparatorDialogTest() {
        GotoState = {};
        SearchState = {};
    }
    ~ComparatorDialogTest() override { ui::Application->SetMainForm(nullptr); }

    void Start(int screenHeight = 768, int screenWidth = 1024) {
        ComparatorTest::Start(screenHeight, screenWidth);
        ui::Application->SetMainForm(form.get());
    }

    // The next modal dialog runs the script; then the control is clicked.
    template <class Form>
    void ClickWithDialog(ui::TControl& control, std::function<void(Form&)> script) {
        ui.OnModal = [script](ui::TForm& f) {
            auto* dialog = dynamic_cast<Form*>(&f);
            ASSERT_NE(dialog, nullptr) << "an unexpected dialog: " << f.Caption();
            script(*dialog);
        };
        ui.Click(control);
        ui.OnModal = nullptr;
    }

    ui::TSpeedButton& GotoButton(Side s) { return s == Side::A ? form->SBgotoA : form->SBgotoB; }
    ui::TSpeedButton& FindButton(Side s) { return s == Side::A ? form->SBfindA : form->SBfindB; }

    // Both views' single selected cell (column, row), when both show the same one.
    ui::TGridRect Selection(Side s) { return SideOf(s).Grid.Selection(); }
};

}  // namespace comparator_test
