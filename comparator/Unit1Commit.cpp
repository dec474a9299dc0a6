// TFormMain: committing the pending edits of the views into files "A" and "B".
#include <stdio_ext.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "comparator/Unit1.h"
#include "ui/SysUtils.h"

using namespace ui;

void TFormMain::CommitPendingEdits() {
    // Only a side on which an edit was begun has anything to commit.
    for (FileSide* side : {&A, &B})
        if (side->Modified) CommitSide(*side);
}

void TFormMain::CommitSide(FileSide& side) {
    side.Modified = false;
    if (side.Editing) ++side.PendingCount;  // the edit still open is counted
    AskSaveChanges(side);
}

void TFormMain::AskSaveChanges(FileSide& side) {
    PadEditedCell(side);
    FoldPendingEdits(side);
    side.Modified = false;
    if (RefuseReadOnly(side)) return;
    if (Application->MessageBox("Сохранить изменения", "", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        DropPendingEdits(side);
        return;
    }
    Screen->SetCursor(crHourGlass);
    WriteEdits(side, false);
}

void TFormMain::SBsaveAClick(TObject*) { SaveSide(A); }
void TFormMain::SBsaveBClick(TObject*) { SaveSide(B); }

void TFormMain::SaveSide(FileSide& side) {
    if (!side.IsOpen()) return;
    if (side.Editing) PadEditedCell(side);
    side.Modified = false;
    if (side.Editing) ++side.PendingCount;
    FoldPendingEdits(side);
    if (RefuseReadOnly(side)) return;  // also when nothing is pending
    if (side.PendingCount == 0) {
        Screen->SetCursor(crArrow);
        return;
    }
    WriteEdits(side, true);
}

bool TFormMain::RefuseReadOnly(FileSide& side) {
    if (!(side.Attributes & faReadOnly)) return false;
    DropPendingEdits(side);
    ShowMessage("Файл только для чтения - запись запрещена");
    return true;
}

void TFormMain::DropPendingEdits(FileSide& side) {
    RestoreEditedCells(side);
    side.PendingCount = 0;
    side.Editing = false;
    side.Other->Grid.Refresh();
    CloseCellEditor(side);
}

// An editor left open after its edit was committed or put back would take typing that no
// record keeps: it closes. (At the edit limit the grid is closing it already.)
void TFormMain::CloseCellEditor(FileSide& side) {
    if (!finishingEdit_ && side.Grid.EditorMode()) side.Grid.SetEditorMode(false);
}

void TFormMain::PadEditedCell(FileSide& side) {
    if (!side.Editing) return;
    if (side.TypedLen == 0) {
        side.NewCellText = "00";
    } else if (side.TypedLen == 1) {
        side.NewCellText = "0" + side.NewCellText;
    } else {
        return;
    }
    side.TypedLen = 2;
    int col = 0, row = 0;
    if (CellOfAddress(side, side.EditAddr, col, row)) side.Grid.SetCells(col, row, side.NewCellText);
}

void TFormMain::FoldPendingEdits(FileSide& side) {
    auto& log = side.EditLog;
    const int n = std::min<int>(side.PendingCount, int(log.size()));
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (log[std::size_t(i)].Address == log[std::size_t(j)].Address) {
                log[std::size_t(i)].NewValue = log[std::size_t(i)].OldValue;
                log[std::size_t(j)].OldValue = log[std::size_t(i)].OldValue;
            }
}

void TFormMain::RestoreEditedCells(FileSide& side) { ShowEditedCells(side, &EditRecord::OldValue); }

void TFormMain::ShowEditedCells(FileSide& side, std::int32_t EditRecord::*value) {
    const int n = std::min<int>(side.PendingCount, int(side.EditLog.size()));
    for (int k = 0; k < n; ++k) {
        const EditRecord& rec = side.EditLog[std::size_t(k)];
        int col = 0, row = 0;
        // A cell past the bytes the view read stays empty.
        if (rec.Address < side.ShownEnd && CellOfAddress(side, rec.Address, col, row))
            side.Grid.SetCells(col, row, IntToHex(rec.*value, 2));
    }
}

namespace {

// Writes one byte at the offset and hands it to the system at once.
bool WriteByte(std::FILE* f, std::int32_t offset, int value) {
    return f && fseeko(f, offset, SEEK_SET) == 0 && std::fputc(value & 0xFF, f) != EOF && std::fflush(f) == 0;
}

// Why the side's name no longer leads to the file open on its descriptor (deleted, renamed
// away, or another file put in its place), or empty while it does. `length` takes the open
// file's length as it is now.
String NameLeavesTheFile(const FileSide& side, std::int64_t& length) {
    struct stat opened {}, named {};
    if (fstat(side.Handle, &opened) != 0) return SysErrorMessage(errno);
    length = opened.st_size;
    if (stat(side.NameField.Text().c_str(), &named) != 0) return SysErrorMessage(errno);
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return "Под этим именем теперь другой файл";
    return String();
}

}  // namespace

void TFormMain::AbandonCommit(FileSide& side, const std::exception& error) {
    DropPendingEdits(side);
    Screen->SetCursor(crArrow);
    Application->ShowException(error);
}

void TFormMain::WriteEdits(FileSide& side, bool bySaveCommand) {
    FileSide& other = *side.Other;
    const bool otherOpen = other.IsOpen();
    const int n = std::min<int>(side.PendingCount, int(side.EditLog.size()));
    auto& log = side.EditLog;
    const String writeError = "Ошибка записи файла \"" + side.NameField.Text() + "\". ";

    // Only the file the side's name still names is written.
    std::int64_t length = 0;
    if (const String why = NameLeavesTheFile(side, length); !why.empty()) {
        AbandonCommit(side, EWriteError(writeError + why));
        return;
    }
    if (length < side.Size) side.Shortened = true;
    // The compared range as the other file now is: a file that has become shorter has no
    // byte to read past its end (and the pair is compared again once the command ends).
    const std::int64_t otherEnd = otherOpen ? std::min<std::int64_t>({other.Size, CompareLength, other.CheckLength()}) : 0;

    // The other file's bytes first: a commit that cannot know them writes nothing.
    for (int k = 0; k < n; ++k) {
        const std::int32_t address = log[std::size_t(k)].Address;
        commitCompared_[std::size_t(k)] = otherOpen && address >= 0 && address < otherEnd;
        if (!commitCompared_[std::size_t(k)]) continue;
        const int b = other.ReadByteAt(address);
        if (b < 0) {
            const int error = errno;
            AbandonCommit(side, EReadError("Ошибка чтения файла \"" + other.NameField.Text() + "\". " +
                                           SysErrorMessage(error ? error : EIO)));
            return;
        }
        commitOtherByte_[std::size_t(k)] = b;
        commitOtherAfter_[std::size_t(k)] = b;
    }

    // The writes, each checked and handed to the system; the first failure ends them. A
    // record that was not written leaves the file's byte as it was, and the commit goes on
    // with that byte. A file never grows: a record at or past its length as it is now (it
    // became shorter while open) is not written. After each write the other file's byte is
    // read again: where both sides are one file it is the byte just written.
    int failure = 0;
    bool pastEnd = false;
    for (int k = 0; k < n; ++k) {
        EditRecord& rec = log[std::size_t(k)];
        if (rec.Address >= length) pastEnd = true;
        if (failure == 0 && rec.Address >= 0 && rec.Address < side.Size && rec.Address < length) {
            errno = 0;
            if (WriteByte(side.Stream, rec.Address, rec.NewValue)) {
                if (commitCompared_[std::size_t(k)])
                    if (const int b = other.ReadByteAt(rec.Address); b >= 0) commitOtherAfter_[std::size_t(k)] = b;
                continue;
            }
            failure = errno ? errno : EIO;
            // What the stream still holds must not reach the file later.
            __fpurge(side.Stream);
            clearerr(side.Stream);
        }
        rec.NewValue = rec.OldValue;
    }

    // Cells that show a byte of the file show it as written, also where the view was loaded
    // again from the file while the edit was pending. The other view shows what the writes
    // changed in its file.
    for (int k = 0; k < n; ++k) {
        const EditRecord& rec = log[std::size_t(k)];
        int col = 0, row = 0;
        if (rec.Address < length && CellOfAddress(side, rec.Address, col, row)) {
            const String text = IntToHex(rec.NewValue, 2);
            if (side.Grid.Cells(col, row) != text) side.Grid.SetCells(col, row, text);
        }
        const std::int32_t theirs = commitOtherAfter_[std::size_t(k)];
        if (commitCompared_[std::size_t(k)] && theirs != commitOtherByte_[std::size_t(k)] &&
            other.PendingCount == 0 && !other.Editing && CellOfAddress(other, rec.Address, col, row))
            other.Grid.SetCells(col, row, IntToHex(theirs, 2));
    }
    // A file that has become shorter: the whole view shows what it still holds.
    if (length < side.Size && !side.Grid.Cells(0, 1).empty()) LoadViewRows(side, HexValue(side.Grid.Cells(0, 1)));
    side.Editing = false;
    other.Grid.Refresh();

    // With a file that has become shorter the pair is compared again once the command has
    // ended; the count, the window and the table are not worked out for sizes that no longer
    // hold.
    if (!A.Shortened && !B.Shortened) FollowWrittenEdits(side, n, bySaveCommand);

    side.PendingCount = 0;
    ProgressBar1.SetPosition(0);
    Screen->SetCursor(crArrow);
    StringGrid1.Refresh();
    StringGrid2.Refresh();
    CloseCellEditor(side);
    if (failure != 0)
        Application->ShowException(EWriteError(writeError + SysErrorMessage(failure)));
    else if (pastEnd)
        Application->ShowException(EWriteError(writeError + "Файл стал короче, байты за его концом не записаны"));
}

void TFormMain::FollowWrittenEdits(FileSide& side, int n, bool bySaveCommand) {
    FileSide& other = *side.Other;
    const bool otherOpen = other.IsOpen();
    const auto& log = side.EditLog;

    // The count follows every record of the compared range.
    const bool isA = &side == &A;
    for (int k = 0; k < n; ++k) {
        if (!commitCompared_[std::size_t(k)]) continue;
        const EditRecord& rec = log[std::size_t(k)];
        const bool differed = rec.OldValue != commitOtherByte_[std::size_t(k)];
        const std::int32_t theirs = commitOtherAfter_[std::size_t(k)];
        if (differed && rec.NewValue == theirs) --MismatchCount;
        if (!differed && rec.NewValue != theirs) ++MismatchCount;
        if (rec.Address == 0) {
            side.FirstByte = rec.NewValue;
            other.FirstByte = theirs;
        }
        if (rec.Address == CompareLength - 1) {
            side.LastByte = rec.NewValue;
            other.LastByte = theirs;
        }
    }
    Label2.SetCaption(IntToStr(MismatchCount));
    ScanPos = 0;

    // The window follows each record in log order.
    MismatchRecord* window = MismatchWindow.get();
    const std::int32_t last = WindowCapacity - 1;
    if (otherOpen) {
        for (int k = 0; k < n; ++k) {
            if (!commitCompared_[std::size_t(k)]) continue;
            const EditRecord& rec = log[std::size_t(k)];
            if (rec.Address < window[0].Address || rec.Address > window[last].Address) continue;
            MismatchRecord* slot = std::lower_bound(
                window, window + WindowCapacity, rec.Address,
                [](const MismatchRecord& r, std::int32_t a) { return r.Address < a; });
            if (slot->Address == rec.Address) {
                (isA ? slot->ByteA : slot->ByteB) = rec.NewValue;
                continue;
            }
            // In address order, right after the last lower address; the last slot drops out.
            std::move_backward(slot, window + last, window + WindowCapacity);
            const std::int32_t theirs = commitOtherAfter_[std::size_t(k)];
            *slot = isA ? MismatchRecord{rec.Address, rec.NewValue, theirs}
                        : MismatchRecord{rec.Address, theirs, rec.NewValue};
        }
    }

    // Every copy of the first and last compared offsets shows their bytes.
    for (std::int32_t s = 0; s < WindowCapacity; ++s) {
        MismatchRecord& r = window[s];
        if (r.Address == 0) {
            r.ByteA = A.FirstByte;
            r.ByteB = B.FirstByte;
        }
        if (r.Address == CompareLength - 1) {
            r.ByteA = A.LastByte;
            r.ByteB = B.LastByte;
        }
    }

    bool fromStart = false, filledFromAbove = false;
    if (otherOpen) {
        fromStart = WindowTouchesStart();
        RebuildTable();
        // Fewer rows than there are differences to show: the rebuilt rows end with the last
        // difference, and the earlier ones go above them. With no row left at all (every
        // record of the window turned stale) they are the nearest below the window.
        if (FilledTableRows() < std::min(MismatchCount, TableRows)) {
            FillTableFromAbove();
            filledFromAbove = true;
        }
    }

    // The table's scroll bar.
    if (bySaveCommand) {
        const bool paging = MismatchCount > TableRows;
        ScrollBar2.SetMax(paging ? MismatchCount - 1 : 0);
        ScrollBar2.SetLargeChange(paging ? TableRows - 1 : 0);
    } else {
        const bool paging = MismatchCount > TableRows;
        ScrollBar2.SetMax(paging ? MismatchCount - TableRows : 0);
        ScrollBar2.SetLargeChange(paging ? TableRows : 0);
        if (StringGrid3.Focused() && paging) {
            ScrollBar2.SetMax(MismatchCount - 1);
            ScrollBar2.SetLargeChange(TableRows);
        }
    }
    if (otherOpen) SetTableIndexAfterCommit(fromStart, filledFromAbove);
}

void TFormMain::RebuildTable() {
    MismatchRecord* window = MismatchWindow.get();
    const std::int32_t last = WindowCapacity - 1;
    const std::int32_t end = CompareLength - 1;
    TableCursor = window[0].Address;
    StringGrid3.SetRowCount(TableRows + 1);
    for (int r = 1; r <= TableRows; ++r)
        for (int c = 0; c <= 2; ++c) StringGrid3.SetCells(c, r, "");
    TableFill = 0;

    for (;;) {
        // A sentinel copied into several front slots is seen once.
        std::int32_t s = 0;
        if (window[0].Address == 0)
            while (s < last && window[s + 1].Address == 0) ++s;
        const std::int32_t first = s;
        bool done = false;
        for (;; ++s) {
            // Past the record of the last compared offset: the walk ends.
            if (s > first && window[s - 1].Address == end) {
                done = true;
                break;
            }
            // The window's last slot is left for the rescan, unless it is that record.
            if (s == last && window[s].Address != end) break;
            const MismatchRecord& r = window[s];
            if (r.ByteA != r.ByteB) {
                TableCache[std::size_t(++TableFill)] = r;
                if (TableFill == TableRows) {
                    done = true;
                    break;
                }
            }
            if (s == last) {
                done = true;
                break;
            }
            TableCursor = window[s + 1].Address;
        }
        if (done) break;
        // The window ran out before the table was full: it is filled anew from its last
        // record upward, and the walk starts again at its first slot. A rescan that finds
        // nothing keeps the window and ends the walk, unless the last compared offset
        // differs: the end sentinel copies of a window filled anew show that difference.
        const std::int32_t from = window[last].Address;
        TableCursor = from;
        Screen->SetCursor(crHourGlass);
        ScanUp(from, A.LastByte != B.LastByte ? ScanMode::Refill : ScanMode::KeepWhenNone);
        if (window[last].Address <= from && window[last].Address != end) break;  // nothing further
        TableCursor = window[0].Address;
    }

    for (int j = 1; j <= TableFill; ++j) {
        const MismatchRecord& r = TableCache[std::size_t(j)];
        StringGrid3.SetCells(0, j, IntToHex(r.Address, 8));
        StringGrid3.SetCells(1, j, IntToHex(r.ByteA, 2));
        StringGrid3.SetCells(2, j, IntToHex(r.ByteB, 2));
    }
    ScanPos = 0;
    ProgressBar1.SetPosition(0);
}

void TFormMain::SetTableIndexAfterCommit(bool fromStart, bool filledFromAbove) {
    const std::int32_t shown = FilledTableRows();
    std::int32_t first = 0;
    if (shown == 0 || (fromStart && !filledFromAbove)) {
        // Rows rebuilt from a window that starts at offset 0: no difference lies before them.
        first = 0;
    } else if (filledFromAbove || shown < TableRows) {
        // The rows end with the last difference.
        first = std::max(MismatchCount - shown, 0);
    } else if (WindowTouchesEnd() && HexValue(StringGrid3.Cells(0, 1)) >= MismatchWindow[0].Address) {
        // Every difference from row 1 to the end is in the window: counted from the end.
        RecountTableScroll(RecountFrom::End, TableRows, MismatchCount - TableRows, 0, true);
        first = TableScrollPos;
    } else {
        // Neither end of the window tells: the files are counted up to row 1.
        first = CountDifferencesBelow(HexValue(StringGrid3.Cells(0, 1)));
    }
    TableScrollPos = first;
    TableScrollCalc = first;
    ScrollBar2.SetPosition(StringGrid3.Focused() ? first + StringGrid3.Row() - 1 : first);
}
