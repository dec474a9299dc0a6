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

void TFormMain::ReadTableRows() {}
void TFormMain::WriteTableRows() {}
TFormMain::PageResult TFormMain::PageTableForward(std::int32_t) { return {}; }
TFormMain::PageResult TFormMain::PageTableBackward(std::int32_t) { return {}; }
std::int32_t TFormMain::RefillForward(std::int32_t) { return 0; }
std::int32_t TFormMain::RefillBackward(std::int32_t) { return 0; }
void TFormMain::RecountTableScroll(RecountFrom, int, std::int32_t, std::int32_t, bool) {}
void TFormMain::FillTableFromAbove() {}
