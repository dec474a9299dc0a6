// The speed buttons' pictures, 16 × 16 pixels each.
#pragma once

#include "ui/Controls.h"

ui::TBitmap OpenGlyph();        // open folder with a curved arrow
ui::TBitmap SaveGlyph();        // floppy disk
ui::TBitmap FindGlyph();        // binoculars
ui::TBitmap GotoGlyph();        // hand at a dotted line, then its greyed twin (32 × 16)
ui::TBitmap SaveSelectGlyph();  // two pages
