// TFormMain: opening files "A" and "B", filling a view from a top address, and the
// whole-file comparison.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "comparator/PieceCompare.h"
#include "comparator/Unit1.h"
#include "ui/Files.h"

using namespace ui;

namespace {

// Opens the name as a stream in the mode ("rb" or "r+b") when it is a regular file; null
// otherwise. A FIFO, socket, device or folder is refused at once: nothing waits for a FIFO's
// writer or reads what it holds.
std::FILE* OpenStream(const String& name, const char* mode) {
    const int fd = OpenRegularFile(name, std::strchr(mode, '+') ? O_RDWR : O_RDONLY);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) ::close(fd);
    return stream;
}

}  // namespace

void TFormMain::SBopenAClick(TObject*) { OpenSide(A); }
void TFormMain::SBopenBClick(TObject*) { OpenSide(B); }

void TFormMain::OpenSide(FileSide& side) {
    CommitPendingEdits();

    TStringGrid& grid = side.Grid;
    grid.SetRowCount(side.Rows + 1);
    for (int r = 1; r <= side.Rows; ++r)
        for (int c = 0; c <= 16; ++c) grid.SetCells(c, r, "");

    // The confirmation handler fills in the name; still empty afterwards means cancelled.
    DialogFileName.clear();
    OpenDialog1.Execute();
    if (DialogFileName.empty()) return;

    if (side.IsOpen() && side.Stream) {
        std::fclose(side.Stream);
        side.Stream = nullptr;
    }
    side.NameField.SetText(DialogFileName);
    side.Attributes = FileGetAttr(DialogFileName);
    // Unreadable attributes (-1) have bit 0 set too: such a name is tried read-only.
    const char* mode = (side.Attributes & faReadOnly) ? "rb" : "r+b";
    side.Stream = OpenStream(DialogFileName, mode);
    if (!side.Stream) {
        side.NameField.SetText("");
        ShowMessage("Ошибка открытия файла");
        return;
    }
    side.Handle = fileno(side.Stream);
    struct stat st {};
    const std::int64_t length = fstat(side.Handle, &st) == 0 ? std::int64_t(st.st_size) : 0;
    if (length > MaxOpenSize) {
        side.NameField.SetText("");
        ShowMessage("Ошибка : очень большой файл");
        std::fclose(side.Stream);
        side.Stream = nullptr;
        return;
    }
    side.Size = static_cast<std::int32_t>(length);
    ShowPairFromTheStart();
}

void TFormMain::ShowPairFromTheStart() {
    // Both files as they are now: the other one may have become shorter since it was opened.
    for (FileSide* side : {&A, &B}) {
        const std::int64_t length = side->CheckLength();
        side->Size = static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, MaxOpenSize));
        side->Shortened = false;
    }

    Screen->SetCursor(crHourGlass);
    // Both views and their scroll bar start at the top together, so that they show the same
    // addresses and move together again.
    for (FileSide* side : {&A, &B}) {
        if (!side->IsOpen()) continue;
        TStringGrid& grid = side->Grid;
        for (int c = 1; c <= 16; ++c) grid.SetCells(c, 0, IntToHex(c - 1, 2));
        grid.SetRowCount(side->Rows + 1);
        LoadViewRows(*side, 0);
    }
    ScrollBar1.SetPosition(0);

    // Show the files before a long comparison starts.
    TControl* shown[] = {&StringGrid1, &StringGrid2, &StringGrid3, &Edit1,   &Edit2,
                         &ScrollBar1,  &ScrollBar2,  &Label3,      &Label4,  &SBopenA,
                         &SBsaveA,     &SBfindA,     &SBgotoA,     &SBopenB, &SBsaveB,
                         &SBfindB,     &SBgotoB};
    for (TControl* c : shown) c->Refresh();

    if (A.IsOpen() && B.IsOpen()) CompareFiles();

    Label2.SetCaption(IntToStr(MismatchCount));
    MaxFileSize = A.Size < B.Size ? B.Size : A.Size;
    ScrollBar1.SetLargeChange(A.Size >= B.Size ? StringGrid1.VisibleRowCount()
                                               : StringGrid2.VisibleRowCount());
    ScrollRows1 = MaxFileSize / 16 + 1;
    ScrollBar1.SetMax(ScrollRows1);
    Screen->SetCursor(crArrow);
}

void TFormMain::CompareAgainIfShortened() {
    if (!A.Shortened && !B.Shortened) return;
    // The cells are loaded anew: an edit open on one of them is finished (it stays pending)
    // and its editor closed; the bytes still pending show as typed where the views now stand.
    for (FileSide* side : {&A, &B}) {
        FinishCellEdit(*side);
        CloseCellEditor(*side);
    }
    ShowPairFromTheStart();
    for (FileSide* side : {&A, &B}) ShowEditedCells(*side, &EditRecord::NewValue);
}

void TFormMain::LoadViewRows(FileSide& side, std::int32_t top) {
    const int rows = side.Rows;
    // Near the end of the file fewer bytes arrive, and fewer still when the file has become
    // shorter since it was opened: the cells past the bytes read stay empty below.
    const auto got = std::int64_t(side.ReadAt(top, side.Buffer.get(), std::size_t(rows) * 16));
    TStringGrid& grid = side.Grid;
    const std::uint8_t* buf = side.Buffer.get();
    side.ShownEnd = std::int64_t(top) + got;
    for (int r = 1; r <= rows; ++r) {
        const std::int64_t a = std::int64_t(top) + std::int64_t(r - 1) * 16;
        grid.SetCells(0, r, a <= side.Size ? IntToHex(a, 8) : String());
        for (int c = 1; c <= 16; ++c) {
            const bool inFile = a + c - 1 < side.Size && (r - 1) * 16 + c - 1 < got;
            grid.SetCells(c, r, inFile ? IntToHex(buf[(r - 1) * 16 + c - 1], 2) : String());
        }
    }
}

void TFormMain::CompareFiles() {
    StringGrid3.SetRowCount(TableRows + 1);
    for (int r = 1; r <= TableRows; ++r)
        for (int c = 0; c <= 2; ++c) StringGrid3.SetCells(c, r, "");

    TableFill = 0;
    MismatchCount = 0;
    CompareLength = std::min(A.Size, B.Size);
    if (CompareLength > 0) {
        A.FirstByte = std::max(A.ReadByteAt(0), 0);
        B.FirstByte = std::max(B.ReadByteAt(0), 0);
        A.LastByte = std::max(A.ReadByteAt(CompareLength - 1), 0);
        B.LastByte = std::max(B.ReadByteAt(CompareLength - 1), 0);
    } else {
        // Nothing is compared: both sentinels stand on offset 0 with equal bytes.
        A.FirstByte = B.FirstByte = A.LastByte = B.LastByte = 0;
    }
    const MismatchRecord endSentinel{std::max(CompareLength - 1, 0), A.LastByte, B.LastByte};
    std::fill_n(MismatchWindow.get(), WindowCapacity, endSentinel);
    MismatchWindow[0] = MismatchRecord{0, A.FirstByte, B.FirstByte};

    ProgressBegin(CompareLength);
    ScanPos = 0;
    std::int32_t remaining = CompareLength;
    std::int64_t k = 0;
    do {
        if (remaining >= ChunkSize) {
            ChunkLen = ChunkSize;
            remaining -= ChunkSize;
        } else {
            ChunkLen = remaining;
        }
        const std::int64_t base = k * ChunkSize;
        // Only the bytes both reads delivered are compared: what a file that has become
        // shorter meanwhile did not deliver is left to the comparison that follows.
        const std::int32_t got = ReadPiecePair(base);

        // The piece goes in runs that end where the progress bar steps.
        std::int32_t i = 0;
        while (i < ChunkLen) {
            const std::int32_t run = std::min(ChunkLen - i, ProgressToNextStep());
            ComparePiece(base, std::min(i, got), std::min(i + run, got));
            ScanPos += run;
            ProgressAdvance(run);
            i += run;
        }
        ++k;
    } while (ScanPos < CompareLength);

    ScanPos = 0;
    ProgressEnd();
    ScrollBar2.SetPosition(0);
    TableScrollPos = 0;
    TableScrollCalc = 0;
    if (MismatchCount > TableRows) {
        ScrollBar2.SetLargeChange(TableRows);
        ScrollBar2.SetMax(MismatchCount - TableRows);
    } else {
        ScrollBar2.SetLargeChange(0);
        ScrollBar2.SetMax(0);
    }
}

// Compares bytes [from, to) of the current piece, whose first byte lies at `base`.
void TFormMain::ComparePiece(std::int64_t base, std::int32_t from, std::int32_t to) {
    const std::uint8_t* a = A.Buffer.get();
    const std::uint8_t* b = B.Buffer.get();
    while (from < to) {
        if (MismatchCount >= WindowCapacity - 1 && TableFill >= TableRows) {
            // The window and the table are full: what is left only counts.
            const auto n = static_cast<std::int32_t>(piece::CountDifferences(a + from, b + from, to - from));
            MismatchCount += n;
            TableFill += n;
            return;
        }
        const std::int32_t i = piece::FindDifference(a, b, from, to);
        if (i == to) return;
        AddMismatch(base + i, a[i], b[i]);
        from = i + 1;
    }
}

void TFormMain::AddMismatch(std::int64_t address, std::uint8_t byteA, std::uint8_t byteB) {
    ++TableFill;
    ++MismatchCount;
    const auto addr = static_cast<std::int32_t>(address);
    if (MismatchCount < WindowCapacity)
        MismatchWindow[MismatchCount] = MismatchRecord{addr, byteA, byteB};
    if (TableFill <= TableRows) {
        StringGrid3.SetCells(0, TableFill, IntToHex(addr, 8));
        StringGrid3.SetCells(1, TableFill, IntToHex(byteA, 2));
        StringGrid3.SetCells(2, TableFill, IntToHex(byteB, 2));
    }
}

// --- long work -------------------------------------------------------------------------

void TFormMain::ProgressBegin(std::int32_t length) {
    ProgressStep = length / 100;
    ProgressCount = 0;
}

std::int32_t TFormMain::ProgressToNextStep() const {
    // With a step of 0 every byte moves the bar.
    return std::max(ProgressStep, 1) - ProgressCount;
}

void TFormMain::ProgressAdvance(std::int32_t bytes) {
    const std::int64_t step = std::max(ProgressStep, 1);
    const std::int64_t total = std::int64_t(ProgressCount) + bytes;
    std::int64_t steps = total / step;
    ProgressCount = static_cast<std::int32_t>(total % step);
    while (steps-- > 0 && ProgressBar1.Position() < ProgressBar1.Max()) {
        ProgressBar1.SetPosition(ProgressBar1.Position() + 10);
        ProgressBar1.Refresh();
    }
}

void TFormMain::ProgressEnd() {
    ProgressBar1.SetPosition(0);
    ProgressCount = 0;
}
