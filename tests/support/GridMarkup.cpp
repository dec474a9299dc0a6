/*
 * Renders rows of a string grid or of painted cells as lines of text through one Markup template,
 * which gets each cell's text from a lambda of its source.
 */
#include "tests/support/GridMarkup.h"

namespace {

template <class CellText>
std::string Markup(int cols, int firstRow, int lastRow, CellText cellText) {
    std::string out;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 0; col < cols; ++col) {
            // The first column is set off by " | ", later ones by one blank: cells "00000010",
            // "41", "42" give "00000010 | 41 42".
            if (col > 0) out += col == 1 ? " | " : " ";
            out += cellText(col, row);
        }
        out += '\n';
    }
    return out;
}

// Empty cells show as "..", so a blank cell keeps a visible place.
std::string Shown(const std::string& text) { return text.empty() ? ".." : text; }

}  // namespace

std::string GridMarkup(const ui::TStringGrid& g, int firstRow, int lastRow) {
    return Markup(g.ColCount(), firstRow, lastRow, [&](int col, int row) { return Shown(g.Cells(col, row)); });
}

std::string PaintMarkup(const std::vector<std::vector<ui::headless::PaintedCell>>& cells, int firstRow,
                        int lastRow) {
    // The column count comes from the first row; at() throws std::out_of_range for a row or column
    // that is not there.
    const int cols = cells.empty() ? 0 : static_cast<int>(cells.front().size());
    return Markup(cols, firstRow, lastRow, [&](int col, int row) {
        const auto& cell = cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col));
        return cell.Inverted ? "[" + Shown(cell.Text) + "]" : Shown(cell.Text);
    });
}
