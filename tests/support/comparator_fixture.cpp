/*
 * Drives the comparator's main window through a headless user and reads back what its views show.
 * Start must run first, because every other helper works on the window it builds. Open and
 * OpenBytes queue the dialog's answer and then click the side's open button. ModelView works out a
 * view's expected markup from the file's bytes alone.
 */
#include "tests/support/comparator_fixture.h"

#include "tests/support/GridMarkup.h"
#include "ui/SysUtils.h"

namespace comparator_test {

// Rows at or below the file's size get their address. For example, with fileSize 32, top 16 and
// two rows, row 0 shows 00000010 and 16 bytes, and row 1 shows 00000020 with every cell "..".
// Cells at or past fileSize are "..", and bytes past file.size() but below fileSize read 00.
std::string ModelView(const std::string& file, std::int64_t fileSize, std::int64_t top, int rows) {
    std::string out;
    for (int r = 0; r < rows; ++r) {
        const std::int64_t a = top + std::int64_t(r) * 16;
        out += a <= fileSize ? ui::IntToHex(a, 8) : "..";
        out += " |";
        for (int c = 0; c < 16; ++c) {
            const std::int64_t at = a + c;
            std::string cell = "..";
            if (at < fileSize) {
                const auto byte = at < std::int64_t(file.size()) ? std::uint8_t(file[std::size_t(at)]) : 0;
                cell = ui::IntToHex(byte, 2);
            }
            out += " " + cell;
        }
        out += "\n";
    }
    return out;
}

const char* SideName(Side s) { return s == Side::A ? "A" : "B"; }
void PrintTo(Side s, std::ostream* os) { *os << SideName(s); }

ComparatorTest::ComparatorTest() { ui::Application->SetTitle("comparator"); }

ComparatorTest::~ComparatorTest() { form.reset(); }

void ComparatorTest::Start(int screenHeight, int screenWidth) {
    ui.SetScreen(screenWidth, screenHeight);
    form = std::make_unique<TFormMain>(nullptr);
    form->Show();
}

void ComparatorTest::Open(Side s, const std::string& path) {
    ui.AnswerDialog(path);
    ui.Click(OpenButton(s));
}

void ComparatorTest::OpenCancelled(Side s) {
    ui.CancelDialog();
    ui.Click(OpenButton(s));
}

std::string ComparatorTest::OpenBytes(Side s, const std::string& bytes) {
    // The counter gives each file a new name: file1.bin, file2.bin, and so on.
    const std::string path = dir.Write("file" + std::to_string(++files_) + ".bin", bytes);
    Open(s, path);
    return path;
}

std::vector<std::string> ComparatorTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : ui.Boxes()) texts.push_back(b.Text);
    return texts;
}

std::string ComparatorTest::ViewMarkup(Side s) {
    FileSide& side = SideOf(s);
    return GridMarkup(side.Grid, 1, side.Rows);
}

std::vector<std::string> ComparatorTest::SelectedRows(Side s) {
    std::vector<std::string> rows;
    const FileSide& side = SideOf(s);
    const auto painted = ui.Paint(side.Grid);
    for (int r = 1; r <= side.Rows; ++r) {
        int first = 0, last = 0;
        for (int c = 1; c <= 16; ++c)
            if (painted[std::size_t(r)][std::size_t(c)].Selected) {
                // Columns start at 1, so 0 means the row has no selected cell yet.
                if (!first) first = c;
                last = c;
            }
        if (first) rows.push_back(std::to_string(r) + ":" + std::to_string(first) + ".." + std::to_string(last));
    }
    return rows;
}

bool ComparatorTest::ViewBlank(Side s) {
    FileSide& side = SideOf(s);
    for (int r = 1; r <= side.Rows; ++r)
        for (int c = 0; c <= 16; ++c)
            if (!side.Grid.Cells(c, r).empty()) return false;
    return true;
}

}  // namespace comparator_test
