// TFormMain: save-as copies, saved fragments and the mismatch report.
#include "comparator/Unit1.h"

using namespace ui;

void TFormMain::MenuSave_A_asClick(TObject*) {}
void TFormMain::MenuSave_B_asClick(TObject*) {}
void TFormMain::SBsaveSelectAClick(TObject*) {}
void TFormMain::SBsaveSelectBClick(TObject*) {}
void TFormMain::SBsaveNesovClick(TObject*) {}
