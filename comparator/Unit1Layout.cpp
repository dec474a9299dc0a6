// TFormMain: layout by screen height, window placement, the hint rule for long file
// names, the file dialogs' name hand-over and the exit command.
#include "comparator/Unit1.h"

using namespace ui;

namespace {

// One layout band: window height, top of view B, heights of the views and of the table,
// and the data rows of the views and of the table.
struct LayoutBand {
    std::int32_t FormHeight, GridBTop, ViewHeight, TableHeight, Rows, TableRows;
};

constexpr LayoutBand Band480{450, 221, 174, 310, 9, 17};
constexpr LayoutBand Band600{555, 273, 225, 412, 12, 23};
constexpr LayoutBand Band768{729, 360, 310, 582, 17, 33};

}  // namespace

void TFormMain::ApplyLayout() {
    // Views: the address column and sixteen byte columns.
    for (TStringGrid* g : {&StringGrid1, &StringGrid2}) {
        g->SetColWidths(0, 67);
        g->SetWidth(16 * g->ColWidths(1) + 88);
    }
    StringGrid3.SetColWidths(0, 66);
    StringGrid3.SetWidth(2 * StringGrid3.ColWidths(1) + 73);
    StringGrid3.SetCells(1, 0, "\"A\"");
    StringGrid3.SetCells(2, 0, "\"B\"");

    // The band. Below 480 pixels no test holds and the initial values stay.
    const int h = Screen->Height();
    const LayoutBand* band = nullptr;
    if (h >= 480 && h < 600) band = &Band480;
    if (h >= 600 && h < 768) band = &Band600;
    if (h >= 768) band = &Band768;
    if (band) {
        FormHeight = band->FormHeight;
        GridBTop = band->GridBTop;
        ViewHeight = band->ViewHeight;
        TableHeight = band->TableHeight;
        A.Rows = band->Rows;
        B.Rows = band->Rows;
        TableRows = band->TableRows;
        StringGrid1.SetRowCount(A.Rows + 1);
        StringGrid2.SetRowCount(B.Rows + 1);
        StringGrid3.SetRowCount(TableRows + 1);
    }
    SetHeight(FormHeight);

    StringGrid1.SetTop(24);
    StringGrid3.SetTop(85);
    Label1.SetTop(StringGrid3.Top() - 45);
    Label2.SetTop(StringGrid3.Top() - 45);

    ScrollBar2.SetTop(StringGrid3.Top());
    ScrollBar2.SetLeft(StringGrid3.Left() + StringGrid3.Width() + 5);
    ScrollBar2.SetHeight(TableHeight);

    StringGrid2.SetTop(GridBTop);
    StringGrid1.SetHeight(ViewHeight);
    StringGrid2.SetHeight(ViewHeight);
    StringGrid3.SetHeight(TableHeight);

    SBsaveNesov.SetTop(StringGrid3.Top() - 28);

    TSpeedButton* buttonsA[] = {&SBopenA, &SBsaveA, &SBfindA, &SBgotoA, &SBsaveSelectA};
    TSpeedButton* buttonsB[] = {&SBopenB, &SBsaveB, &SBfindB, &SBgotoB, &SBsaveSelectB};
    SBopenA.SetTop(StringGrid1.Top());
    SBopenB.SetTop(GridBTop);
    for (int i = 1; i < 5; ++i) {
        buttonsA[i]->SetTop(buttonsA[i - 1]->Top() + buttonsA[i - 1]->Height() + 2);
        buttonsB[i]->SetTop(buttonsB[i - 1]->Top() + buttonsB[i - 1]->Height() + 2);
    }

    ProgressBar1.SetWidth(ScrollBar2.Left() + ScrollBar2.Width() - 5);
    // The width, not the right edge, of the progress bar.
    for (int i = 0; i < 5; ++i) {
        buttonsA[i]->SetLeft(ProgressBar1.Width() + 15);
        buttonsB[i]->SetLeft(ProgressBar1.Width() + 15);
    }

    Label3.SetTop(4);
    Label3.SetLeft(SBopenA.Left());
    Edit1.SetTop(4);
    Edit1.SetLeft(Label3.Left() + Label3.Width() + 1);
    Label4.SetTop(StringGrid2.Top() - 20);
    Label4.SetLeft(SBopenA.Left());
    Edit2.SetTop(StringGrid2.Top() - 20);
    Edit2.SetLeft(Label4.Left() + Label4.Width() + 1);

    StringGrid1.SetLeft(SBopenA.Left() + SBopenA.Width() + 5);
    StringGrid2.SetLeft(SBopenA.Left() + SBopenA.Width() + 5);

    ScrollBar1.SetLeft(StringGrid1.Left() + StringGrid1.Width() + 5);
    ScrollBar1.SetTop(StringGrid1.Top());
    ScrollBar1.SetHeight(GridBTop + ViewHeight - StringGrid1.Top());

    // Both name fields end at the right edge of view A.
    const int d = Edit1.Left() - StringGrid1.Left();
    Edit1.SetWidth(StringGrid1.Width() - d);
    Edit2.SetWidth(StringGrid1.Width() - d);
}

void TFormMain::FormResize(TObject*) {
    // 630, not the window's width: the window sits slightly left of the centre.
    const int left = (Screen->Width() - 630) / 2;
    const int top = (Screen->Height() - FormHeight) / 2;
    SetBounds(left, top, Width(), FormHeight);
}

void TFormMain::ApplicationEvents1ShowHint(String& HintStr, bool&, THintInfo& HintInfo) {
    TControl* control = HintInfo.HintControl;
    if (!control || !control->ClassNameIs("TEdit")) return;
    const String& text = static_cast<TEdit*>(control)->Text();
    if (TextWidth(text) > control->ClientWidth()) HintStr = text;
}

void TFormMain::OpenDialog1CanClose(TObject*, bool&) { DialogFileName = OpenDialog1.FileName; }

void TFormMain::SaveDialog1CanClose(TObject*, bool&) {
    A.SaveName = SaveDialog1.FileName;
    B.SaveName = SaveDialog1.FileName;
}

void TFormMain::OpenDialog1Close(TObject*) {
    // The work that follows runs inside the same handler: draw now what the dialog covered.
    StringGrid1.Refresh();
    StringGrid2.Refresh();
    StringGrid3.Refresh();
    Edit1.Refresh();
    Edit2.Refresh();
    Label3.Refresh();
    Label4.Refresh();
    ScrollBar1.Refresh();
    ScrollBar2.Refresh();
}

void TFormMain::MenuExitClick(TObject*) {
    CommitPendingEdits();
    // The program ends: a file that the commit found shorter is not compared again first.
    A.Shortened = B.Shortened = false;
    Application->Terminate();
}
