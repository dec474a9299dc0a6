// The hexadecimal line editor Edit4: an overtype editor of fixed layout over the working
// copy's line, and "Apply", which writes its digits into the working copy.
#include <algorithm>

#include "Nemtrak/Unit1.h"
#include "ui/Files.h"

using namespace ui;

namespace {

// Positions of the line window (counted from 1) up to which digits are edited and read.
constexpr int LastEditablePosition = 50;
constexpr int LastAppliedPosition = 51;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Every key is taken: the field's own handling moves no caret and changes no text.
void TForm1::Edit4KeyDown(TObject*, Word& Key, TShiftState) {
    CaretPos = Edit4.CaretPos();
    Key = 0;
}

// A hexadecimal digit replaces the digit right of the caret, and the caret then stands
// after it. Blanks, "-", the gap and the text column refuse digits. The character cell
// under the caret follows the field's font.
void TForm1::Edit4KeyPress(TObject*, char& Key) {
    if (Key >= 'a' && Key <= 'f') Key = static_cast<char>(Key - 'a' + 'A');
    if (HexValue(Key) >= 0) {
        const int p = Edit4.CharAt(CaretPos.X) + 1;
        String text = Edit4.Text();
        if (p >= 1 && p <= LastEditablePosition && p <= static_cast<int>(text.size())) {
            char& c = text[static_cast<std::size_t>(p - 1)];
            if (c != ' ' && c != '-') {
                c = Key;
                Edit4.SetText(text);  // its change notification enables "Apply"
                CaretPos.X = Edit4.CharLeft(p);
                // Setting the text moved the caret; a key held down types again before the
                // key-up puts it back.
                Edit4.SetCaretPos(CaretPos);
            }
        }
    }
    Key = 0;
}

// The caret goes back to where the editor keeps it, then one character cell further for
// Right or back for Left.
void TForm1::Edit4KeyUp(TObject*, Word& Key, TShiftState) {
    Edit4.SetCaretPos(CaretPos);
    const int cell = Edit4.CharAt(CaretPos.X);
    if (Key == VK_RIGHT) Edit4.SetCaretPos(TPoint{Edit4.CharLeft(cell + 1), CaretPos.Y});
    if (Key == VK_LEFT) Edit4.SetCaretPos(TPoint{Edit4.CharLeft(cell - 1), CaretPos.Y});
    Key = 0;
}

void TForm1::Edit4Change(TObject*) { Button6.SetEnabled(true); }

// Writes the digit pairs of the line editor into the working copy at the left list's
// selected line, lists the working copy again and selects the line anew.
void TForm1::Button6Click(TObject*) {
    RefuseWritingWorkingCopy();
    const String& text = Edit4.Text();
    std::uint8_t bytes[LineBytes];
    int count = 0, high = -1;
    const std::size_t end = std::min<std::size_t>(text.size(), LastAppliedPosition);
    for (std::size_t p = 0; p < end && count < LineBytes; ++p) {
        const int v = HexValue(text[p]);
        if (v < 0) continue;  // blanks and "-"
        if (high < 0) {
            high = v;
        } else {
            bytes[count++] = static_cast<std::uint8_t>(16 * high + v);
            high = -1;
        }
    }

    TByteFile copy;
    copy.AssignFile(EditFileName, /*followLinks=*/false, WorkingCopyCheck(HeldFiles()));
    copy.Reset();
    // No line selected (-1) gives an offset before the start, which fails before any byte.
    copy.Seek(std::int64_t{LineBytes} * ListBox1.ItemIndex());
    for (int k = 0; k < count; ++k) copy.Write(bytes[k]);
    copy.CloseFile();

    ListWorkingCopy();
    ListBox1Click(this);
    Button6.SetEnabled(false);
}

void TForm1::DropPendingEdit() {
    const TNotifyEvent change = Edit4.OnChange;
    Edit4.OnChange = nullptr;
    Edit4.SetText("");
    Edit4.OnChange = change;
    Button6.SetEnabled(false);
}
