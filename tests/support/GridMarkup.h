// Grid contents as text for test expectations: one line a row, "00000010 | 41 42 43 ..."
// (the first column, " | ", then the other cells joined by blanks; ".." for an empty cell).
#pragma once

#include <string>
#include <vector>

#include "ui/Grid.h"
#include "ui/headless/Headless.h"

// Rows firstRow..lastRow of the grid's cells, each line ending in '\n'.
std::string GridMarkup(const ui::TStringGrid& g, int firstRow, int lastRow);
// The same rows of a painting, with inverted cells in brackets: "[41]".
std::string PaintMarkup(const std::vector<std::vector<ui::headless::PaintedCell>>& cells, int firstRow,
                        int lastRow);
