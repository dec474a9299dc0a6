// Test bench of the comparator: a headless user on a screen of a chosen size, a scratch
// folder for the files, and the main window TFormMain, shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comparator/Unit1.h"
#include "tests/support/ScratchFiles.h"
#include "ui/headless/Headless.h"

namespace comparator_test {

using test_support::RandomBytes;
using test_support::ReadFile;
using test_support::ScratchDir;

// What the view of a file shows with the given top address: one markup line a row, as
// GridMarkup writes it (rows past the end of the file blank, the row at the end address
// only).
std::string ModelView(const std::string& file, std::int64_t fileSize, std::int64_t top, int rows);

// The sides by letter, for tables of cases that run for both.
enum class Side { A, B };
const char* SideName(Side s);
void PrintTo(Side s, std::ostream* os);

class ComparatorTest : public ::testing::Test {
protected:
    ComparatorTest();
    ~ComparatorTest() override;

    // Builds and shows the main window on a screen of the size.
    void Start(int screenHeight = 768, int screenWidth = 1024);

    FileSide& SideOf(Side s) { return s == Side::A ? form->A : form->B; }
    ui::TSpeedButton& OpenButton(Side s) { return s == Side::A ? form->SBopenA : form->SBopenB; }
    // Opens the file for the side through its open button and the dialog.
    void Open(Side s, const std::string& path);
    void OpenCancelled(Side s);
    // Writes the bytes to a scratch file and opens it for the side.
    std::string OpenBytes(Side s, const std::string& bytes);

    // The texts of the boxes shown so far.
    std::vector<std::string> BoxTexts() const;
    // Data rows 1..Rows of the side's view as markup.
    std::string ViewMarkup(Side s);
    // No data cell of the side's view holds text.
    bool ViewBlank(Side s);
    // The data rows of the side's view shown selected, each as "row:first..last column".
    std::vector<std::string> SelectedRows(Side s);

    ui::headless::HeadlessBackend ui;
    ScratchDir dir{"comparator"};
    std::unique_ptr<TFormMain> form;

private:
    int files_ = 0;
};

}  // namespace comparator_test
