// TFormMain: the mismatch table's keys, focus, scroll bar and jump to a mismatch.
#include "comparator/Unit1.h"

using namespace ui;

void TFormMain::StringGrid3KeyDown(TObject*, Word&, TShiftState) {}
void TFormMain::StringGrid3Enter(TObject*) {}
void TFormMain::StringGrid3Exit(TObject*) {}
void TFormMain::StringGrid3Click(TObject*) {}
void TFormMain::StringGrid3MouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TFormMain::StringGrid3DblClick(TObject*) {}
void TFormMain::ScrollBar2Enter(TObject*) {}
void TFormMain::ScrollBar2Scroll(TObject*, TScrollCode, int&) {}

