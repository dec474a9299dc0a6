// TFormMain: go to an address, find a byte sequence, help and About.
#include "comparator/Unit1.h"

using namespace ui;

void TFormMain::SBgotoAClick(TObject*) {}
void TFormMain::SBgotoBClick(TObject*) {}
void TFormMain::SBfindAClick(TObject*) {}
void TFormMain::SBfindBClick(TObject*) {}
void TFormMain::MenuHelpClick(TObject*) {}
void TFormMain::MenuAbout2Click(TObject*) {}
