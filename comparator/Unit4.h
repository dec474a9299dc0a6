// The search dialog: a sequence of up to eight bytes, typed as hexadecimal digits, is
// found in one file and shown in both views. Searching again for the same text goes on
// after the last hit, also in the other file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "comparator/DialogForms.h"

// What the search dialogs keep between searches, for both files.
struct SearchUnitState {
    // The text of the last search, made even; a new dialog opens with it.
    ui::String SearchText;
    // Hexadecimal digits of the text being searched (even, 2 to 16).
    std::int32_t SearchTextLen = 0;
    // The search position: the piece where the next search resumes, its file offset, the
    // offset within it of the next byte to examine, and the bytes examined since the
    // position was last reset. Offsets are 64-bit: the piece after the last one of a file
    // near the size limit starts beyond 2^31.
    std::int32_t SearchChunk = 0;
    std::int64_t SearchChunkBase = 0;
    std::int32_t SearchResume = 0;
    std::int64_t SearchScanned = 0;
    // Bytes examined since the progress bar last stepped; carried from search to search.
    std::int32_t SearchProgress = 0;
    std::array<std::uint8_t, 8> SearchPattern{};
};
extern SearchUnitState SearchState;

class TFormSearch : public THexEntryDialog {
public:
    // Opens with the text of the last search in its field.
    TFormSearch(ui::TComponent* owner, TFormMain& mainWindow);
    const char* ClassName() const override { return "TFormSearch"; }

    void Edit1Change(ui::TObject* Sender);
    void Edit1KeyDown(ui::TObject* Sender, ui::Word& Key, ui::TShiftState Shift);
    void Button1Click(ui::TObject* Sender);
};

// The dialog created last.
extern TFormSearch* FormSearch;

// Searches the side that FormSearch's main window has chosen for the field's bytes from
// the search position on, shows a hit in both views, and closes the dialog. Nothing while
// the field is empty, no side is chosen or the chosen side has no file.
void FindSequence();

// The first occurrence of the n-byte pattern (1 to 8 bytes) in [hay, hay + size), or null.
const std::uint8_t* FindBytes(const std::uint8_t* hay, std::size_t size, const std::uint8_t* pattern,
                              std::size_t n);
