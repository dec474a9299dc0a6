// TFormMain: typing bytes into the views' cells and the pending-edit log.
#include "comparator/Unit1.h"

using namespace ui;

void TFormMain::StringGrid1Click(TObject*) {}
void TFormMain::StringGrid2Click(TObject*) {}
void TFormMain::StringGrid1Exit(TObject*) {}
void TFormMain::StringGrid2Exit(TObject*) {}
void TFormMain::StringGrid1GetEditMask(TObject*, int, int, String&) {}
void TFormMain::StringGrid2GetEditMask(TObject*, int, int, String&) {}
void TFormMain::StringGrid1GetEditText(TObject*, int, int, String&) {}
void TFormMain::StringGrid2GetEditText(TObject*, int, int, String&) {}
void TFormMain::StringGrid1SetEditText(TObject*, int, int, const String&) {}
void TFormMain::StringGrid2SetEditText(TObject*, int, int, const String&) {}
void TFormMain::StringGrid1SelectCell(TObject*, int, int, bool&) {}
void TFormMain::StringGrid2SelectCell(TObject*, int, int, bool&) {}

void TFormMain::FinishCellEdit(FileSide&) {}
