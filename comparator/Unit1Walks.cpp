// TFormMain: the mismatch table as a view onto the mismatch window: its rows read back and
// written, the walks of the table through the window, the rescans of both files into the
// window, the recount of the table's scroll position and the fill from above.
#include <algorithm>
#include <bit>

#include "comparator/PieceCompare.h"
#include "comparator/Unit1.h"

using namespace ui;

namespace {

bool Stale(const MismatchRecord& r) { return r.ByteA == r.ByteB; }

// A cell read as hexadecimal, or false when it does not hold one.
bool CellHex(const String& text, std::int32_t& value) {
    int v = 0;
    if (text.empty() || !TryStrToInt("0X" + text, v)) return false;
    value = v;
    return true;
}

std::int32_t CellValue(const String& text) {
    std::int32_t v = 0;
    return CellHex(text, v) ? v : 0;
}

// Where a walk puts the records it passes: the m-th at m mod Size.
struct Ring {
    MismatchRecord* Records;
    std::int32_t Size;
    std::int32_t At = 0;
    void Push(const MismatchRecord& r) {
        Records[At] = r;
        if (++At == Size) At = 0;
    }
    void Skip(std::int32_t n) { At = (At + n) % Size; }
    // Shows r unless it is stale; true when that makes the n-th record moved.
    bool Show(const MismatchRecord& r, std::int32_t& moved, std::int32_t n) {
        if (Stale(r)) return false;
        Push(r);
        return ++moved == n;
    }
};

// Rows 1 .. count of the table from rows[0 .. count - 1].
void WriteRows(TStringGrid& grid, const MismatchRecord* rows, int count) {
    for (int j = 1; j <= count; ++j) {
        const MismatchRecord& r = rows[j - 1];
        grid.SetCells(0, j, IntToHex(r.Address, 8));
        grid.SetCells(1, j, IntToHex(r.ByteA, 2));
        grid.SetCells(2, j, IntToHex(r.ByteB, 2));
    }
}

}  // namespace

// --- the table's rows ----------------------------------------------------------------------

void TFormMain::ReadTableRows() {
    for (int j = 1; j <= TableRows; ++j)
        TableCache[std::size_t(j)] = MismatchRecord{CellValue(StringGrid3.Cells(0, j)), CellValue(StringGrid3.Cells(1, j)),
                                                    CellValue(StringGrid3.Cells(2, j))};
}

void TFormMain::WriteTableRows() { WriteRows(StringGrid3, &TableCache[1], TableRows); }

bool TFormMain::TableRowsHoldRecords(int rows) const {
    std::int32_t v = 0;
    for (int j = 1; j <= rows; ++j)
        for (int c = 0; c <= 2; ++c)
            if (!CellHex(StringGrid3.Cells(c, j), v)) return false;
    return true;
}

// --- the window ------------------------------------------------------------------------------

MismatchRecord TFormMain::StartSentinel() const { return {0, A.FirstByte, B.FirstByte}; }
MismatchRecord TFormMain::EndSentinel() const { return {CompareLength - 1, A.LastByte, B.LastByte}; }
bool TFormMain::WindowTouchesStart() const { return MismatchWindow[0].Address == 0; }
bool TFormMain::WindowTouchesEnd() const { return MismatchWindow[WindowCapacity - 1].Address == CompareLength - 1; }

void TFormMain::ShowHourGlass() {
    if (Screen->Cursor() != crHourGlass) Screen->SetCursor(crHourGlass);
}

std::int32_t TFormMain::ReadPiecePair(std::int64_t base) {
    const auto len = std::size_t(ChunkLen);
    const std::size_t gotA = A.ReadAt(base, A.Buffer.get(), len);
    const std::size_t gotB = B.ReadAt(base, B.Buffer.get(), len);
    // What a short read left in a buffer is from an earlier piece: never compared.
    return static_cast<std::int32_t>(std::min(gotA, gotB));
}

std::int32_t TFormMain::RefillForward(std::int32_t c) { return ScanUp(c, ScanMode::Refill); }
std::int32_t TFormMain::RefillBackward(std::int32_t c) { return ScanDown(c, ScanMode::Refill); }

// A skim reads and counts as the rescan does (the same pieces, ScanPos, ChunkLen and
// progress) for a walk that passes the whole window: it stores only what the walk looks at
// afterwards, the records of the last TableRows slots and of the last slot (or, downward,
// the first ones). A piece that fills the window is stored in full.
std::int32_t TFormMain::ScanUp(std::int32_t c, ScanMode mode) {
    if (c < 0 || c >= CompareLength || !A.Stream || !B.Stream) return 0;
    MismatchRecord* w = MismatchWindow.get();
    const std::uint8_t* a = A.Buffer.get();
    const std::uint8_t* b = B.Buffer.get();
    // The bytes c .. CompareLength - 2: the last compared byte is the EndSentinel itself.
    std::int32_t remaining = CompareLength - c - 1;
    ProgressBegin(CompareLength);
    std::int32_t stored = 0;
    ScanPos = c + 1;
    std::int64_t k = 0;
    do {
        const std::int64_t base = c + k * ChunkSize;
        if (remaining >= ChunkSize) {
            ChunkLen = ChunkSize;
            remaining -= ChunkSize;
        } else {
            ChunkLen = remaining;
        }
        const std::int32_t got = ReadPiecePair(base);
        if (k == 0) skimStartDiffers_ = got > 0 && a[0] != b[0];  // the byte at c
        const std::int64_t inPiece =
            mode == ScanMode::Skim && stored < WindowCapacity ? piece::CountDifferences(a, b, got) : 0;
        if (mode == ScanMode::Skim && stored + inPiece < WindowCapacity) {
            // The piece's last records, into the slots they take.
            std::int32_t left = std::min<std::int32_t>(std::int32_t(inPiece), TableRows);
            MismatchRecord* slot = w + stored + inPiece;
            piece::ForEachDifferenceBlockDown(a, b, 0, got, [&](std::int32_t start, std::uint64_t m) {
                std::int32_t at[64];
                std::int32_t count = 0;
                for (; m; m &= m - 1) at[count++] = start + std::countr_zero(m);
                while (count > 0 && left > 0) {
                    const std::int32_t p = at[--count];
                    *--slot = MismatchRecord{static_cast<std::int32_t>(base + p), a[p], b[p]};
                    --left;
                }
                return left > 0;
            });
            stored += std::int32_t(inPiece);
        } else if (stored < WindowCapacity) {
            piece::ForEachDifferenceBlock(a, b, 0, got, [&](std::int32_t start, std::uint64_t m) {
                MismatchRecord* slot = w + stored;
                MismatchRecord* const full = w + WindowCapacity;
                for (; m && slot < full; m &= m - 1) {
                    const std::int32_t p = start + std::countr_zero(m);
                    *slot++ = MismatchRecord{static_cast<std::int32_t>(base + p), a[p], b[p]};
                }
                stored = static_cast<std::int32_t>(slot - w);
                return slot < full;
            });
        }
        // The piece in which the window fills counts to its end.
        ScanPos += ChunkLen;
        ProgressAdvance(ChunkLen);
        ++k;
    } while (ScanPos < CompareLength && stored < WindowCapacity);
    if (mode == ScanMode::Refill || (mode == ScanMode::KeepWhenNone && stored > 0))
        std::fill(w + stored, w + WindowCapacity, EndSentinel());
    return stored;
}

std::int32_t TFormMain::ScanDown(std::int32_t c, ScanMode mode) {
    if (c < 0 || c >= CompareLength || !A.Stream || !B.Stream) return 0;
    MismatchRecord* w = MismatchWindow.get();
    const std::uint8_t* a = A.Buffer.get();
    const std::uint8_t* b = B.Buffer.get();
    std::int32_t remaining = c + 1;  // the bytes c down to 0
    ProgressBegin(CompareLength);
    std::int32_t free = WindowCapacity;
    ScanPos = c - 1;
    std::int64_t base = 0, k = 0;
    do {
        if (remaining >= ChunkSize) {
            base = std::int64_t(c) + 1 - (k + 1) * ChunkSize;
            ChunkLen = ChunkSize;
            remaining -= ChunkSize;
        } else {
            base = 0;
            ChunkLen = remaining;
        }
        const std::int32_t got = ReadPiecePair(base);
        if (k == 0) skimStartDiffers_ = got == ChunkLen && got > 0 && a[got - 1] != b[got - 1];  // the byte at c
        const std::int64_t inPiece = mode == ScanMode::Skim && free > 0 ? piece::CountDifferences(a, b, got) : 0;
        if (mode == ScanMode::Skim && free - inPiece > 0) {
            // The piece's first records, into the slots they take.
            std::int32_t left = std::min<std::int32_t>(std::int32_t(inPiece), TableRows);
            MismatchRecord* slot = w + free - inPiece;
            piece::ForEachDifferenceBlock(a, b, 0, got, [&](std::int32_t start, std::uint64_t m) {
                for (; m && left > 0; m &= m - 1, --left) {
                    const std::int32_t p = start + std::countr_zero(m);
                    *slot++ = MismatchRecord{static_cast<std::int32_t>(base + p), a[p], b[p]};
                }
                return left > 0;
            });
            free -= std::int32_t(inPiece);
        } else if (free > 0) {
            // Downward, the differences of a stretch fill the slots just below the ones
            // taken, in address order; when fewer slots are free, its highest ones take them.
            piece::ForEachDifferenceBlockDown(a, b, 0, got, [&](std::int32_t start, std::uint64_t m) {
                std::int32_t at[64];
                std::int32_t count = 0;
                for (; m; m &= m - 1) at[count++] = start + std::countr_zero(m);
                const std::int32_t n = std::min(count, free);
                MismatchRecord* slot = w + free - n;
                for (std::int32_t j = count - n; j < count; ++j) {
                    const std::int32_t p = at[j];
                    *slot++ = MismatchRecord{static_cast<std::int32_t>(base + p), a[p], b[p]};
                }
                free -= n;
                return free > 0;
            });
        }
        ScanPos -= ChunkLen;
        ProgressAdvance(ChunkLen);
        ++k;
    } while (base > 0 && free > 0);
    if (mode != ScanMode::Skim) std::fill(w, w + free, StartSentinel());
    return WindowCapacity - free;
}

std::int32_t TFormMain::CountDifferencesBelow(std::int32_t c) {
    if (c <= 0 || !A.Stream || !B.Stream) return 0;
    c = std::min(c, CompareLength);
    ShowHourGlass();
    ProgressBegin(CompareLength);
    std::int64_t count = 0;
    std::int32_t remaining = c;
    ScanPos = 0;
    for (std::int64_t base = 0; remaining > 0; base += ChunkSize) {
        ChunkLen = std::min(remaining, ChunkSize);
        remaining -= ChunkLen;
        count += piece::CountDifferences(A.Buffer.get(), B.Buffer.get(), ReadPiecePair(base));
        ScanPos += ChunkLen;
        ProgressAdvance(ChunkLen);
    }
    ScanPos = 0;
    ProgressEnd();
    return static_cast<std::int32_t>(count);
}

// --- the walks -----------------------------------------------------------------------------

void TFormMain::TakeFromRing(std::int32_t moved, std::int32_t k, MismatchRecord* to, bool newestFirst) const {
    const std::int32_t size = TableRows;
    // The record passed last stands just before position moved mod size.
    std::int32_t at = ((moved - k) % size + size) % size;
    for (std::int32_t j = 0; j < k; ++j) {
        to[newestFirst ? k - 1 - j : j] = walkRing_[std::size_t(at)];
        if (++at == size) at = 0;
    }
}

// The walks pass records by the million when the scroll bar's thumb is dragged: a stretch
// of the window that the walk passes whole is only counted, and only its last TableRows
// records go into the ring. walkRing_ keeps the record passed as m-th at m mod TableRows.

TFormMain::PageResult TFormMain::WalkUp(std::int32_t n, std::int64_t ahead) {
    PageResult result;
    const MismatchRecord* w = MismatchWindow.get();
    const std::int32_t last = CompareLength - 1;
    const std::int32_t cap = WindowCapacity;
    if (n <= 0 || TableCursor < 0 || TableCursor > last) return result;
    Ring ring{walkRing_.data(), TableRows};
    // The lowest slot whose address is not below a (cap: none).
    auto lowestFrom = [&](std::int32_t a) {
        return std::int32_t(
            std::lower_bound(w, w + cap, a, [](const MismatchRecord& r, std::int32_t x) { return r.Address < x; }) - w);
    };

    std::int32_t i = lowestFrom(TableCursor);  // the lowest slot of the cursor's address
    bool runOff = i == cap || w[i].Address != TableCursor;
    for (;;) {
        if (runOff) {
            ShowHourGlass();
            // More than a window still to pass, and more than a window of differences ahead:
            // this window is passed whole, so a skim of it does.
            if (ahead >= 0 && n - result.Moved > cap && ahead - result.Moved > std::int64_t(cap) + 1 &&
                ScanUp(TableCursor, ScanMode::Skim) == cap) {
                const std::int32_t passed = cap - (skimStartDiffers_ ? 1 : 0);
                const std::int32_t take = std::min(passed, ring.Size);
                ring.Skip(passed - take);
                for (std::int32_t k = cap - take; k < cap; ++k) ring.Push(w[k]);
                result.Moved += passed;
                TableCursor = w[cap - 1].Address;
                continue;
            }
            RefillForward(TableCursor);
            if (WindowTouchesEnd()) result.Reached = true;
            // The rescan starts at the cursor's own offset. When that record is no longer a
            // difference, slot 0 holds the next one: it is looked at, not passed.
            i = w[0].Address == TableCursor ? 0 : -1;
        }
        // Slot i holds the cursor's address (i = -1: the cursor stands before slot 0). On
        // the last compared offset the walk ends, so no slot above the first that holds it
        // is looked at.
        if ((i >= 0 ? w[i].Address : TableCursor) == last) {
            TableCursor = last;
            return result;
        }
        const std::int32_t endAt = lowestFrom(last);
        const std::int32_t bound = endAt < cap ? endAt + 1 : cap;
        const std::int32_t want = n - result.Moved;
        std::int32_t j = i + 1;
        if (bound - j <= want) {
            std::int32_t count = 0;
            for (std::int32_t k = j; k < bound; ++k) count += !Stale(w[k]);
            const std::int32_t take = std::min(count, ring.Size);
            std::int32_t from = bound;
            for (std::int32_t found = 0; found < take;) found += !Stale(w[--from]);
            ring.Skip(count - take);
            for (std::int32_t k = from; k < bound; ++k)
                if (!Stale(w[k])) ring.Push(w[k]);
            result.Moved += count;
            if (count == want) {
                std::int32_t at = bound - 1;
                while (Stale(w[at])) --at;
                TableCursor = w[at].Address;
                return result;
            }
        } else {
            for (; j < bound; ++j)
                if (ring.Show(w[j], result.Moved, n)) {
                    TableCursor = w[j].Address;
                    return result;
                }
        }
        if (endAt < cap) {
            TableCursor = last;
            return result;
        }
        TableCursor = w[cap - 1].Address;
        runOff = true;
    }
}

TFormMain::PageResult TFormMain::WalkDown(std::int32_t n, std::int64_t ahead) {
    PageResult result;
    const MismatchRecord* w = MismatchWindow.get();
    const std::int32_t cap = WindowCapacity;
    if (n <= 0 || TableCursor < 0 || TableCursor > CompareLength - 1) return result;
    Ring ring{walkRing_.data(), TableRows};
    // The highest slot whose address is not above a (-1: none).
    auto highestTo = [&](std::int32_t a) {
        return std::int32_t(
                   std::upper_bound(w, w + cap, a, [](std::int32_t x, const MismatchRecord& r) { return x < r.Address; }) -
                   w) -
               1;
    };

    std::int32_t i = highestTo(TableCursor);  // the highest slot of the cursor's address
    bool runOff = i < 0 || w[i].Address != TableCursor;
    for (;;) {
        if (runOff) {
            ShowHourGlass();
            if (ahead >= 0 && n - result.Moved > cap && ahead - result.Moved > std::int64_t(cap) + 1 &&
                ScanDown(TableCursor, ScanMode::Skim) == cap && w[0].Address != 0) {
                const std::int32_t passed = cap - (skimStartDiffers_ ? 1 : 0);
                const std::int32_t take = std::min(passed, ring.Size);
                ring.Skip(passed - take);
                for (std::int32_t k = take - 1; k >= 0; --k) ring.Push(w[k]);
                result.Moved += passed;
                TableCursor = w[0].Address;
                continue;
            }
            RefillBackward(TableCursor);
            if (WindowTouchesStart()) result.Reached = true;
            // As upward: a last slot that is not the cursor's record is looked at.
            i = w[cap - 1].Address == TableCursor ? cap - 1 : cap;
        }
        if ((i < cap ? w[i].Address : TableCursor) == 0) {
            TableCursor = 0;
            return result;
        }
        // On offset 0 the walk ends: no slot below the highest that holds it is looked at.
        const std::int32_t startAt = w[0].Address == 0 ? highestTo(0) : -1;
        const std::int32_t bound = startAt >= 0 ? startAt : 0;
        const std::int32_t want = n - result.Moved;
        std::int32_t j = i - 1;
        if (j - bound + 1 <= want) {
            std::int32_t count = 0;
            for (std::int32_t k = bound; k <= j; ++k) count += !Stale(w[k]);
            const std::int32_t take = std::min(count, ring.Size);
            std::int32_t from = bound - 1;
            for (std::int32_t found = 0; found < take;) found += !Stale(w[++from]);
            ring.Skip(count - take);
            for (std::int32_t k = from; k >= bound; --k)
                if (!Stale(w[k])) ring.Push(w[k]);
            result.Moved += count;
            if (count == want) {
                std::int32_t at = bound;
                while (Stale(w[at])) ++at;
                TableCursor = w[at].Address;
                return result;
            }
        } else {
            for (; j >= bound; --j)
                if (ring.Show(w[j], result.Moved, n)) {
                    TableCursor = w[j].Address;
                    return result;
                }
        }
        if (startAt >= 0) {
            TableCursor = 0;
            return result;
        }
        TableCursor = w[0].Address;
        runOff = true;
    }
}

TFormMain::PageResult TFormMain::PageTableForward(std::int32_t n) {
    // The rows are the walk's starting point: without a record in each there is none.
    if (!TableRowsHoldRecords(TableRows)) return {};
    TableCursor = HexValue(StringGrid3.Cells(0, TableRows));
    ReadTableRows();
    const PageResult result = WalkUp(n, std::int64_t(MismatchCount) - TableScrollPos - TableRows);
    const std::int32_t k = std::min(result.Moved, TableRows);
    MismatchRecord* rows = &TableCache[1];
    // The records of the first k rows drop out; the walk's last k records follow.
    std::copy(rows + k, rows + TableRows, rows);
    TakeFromRing(result.Moved, k, rows + TableRows - k, false);
    TableScrollPos += result.Moved;
    ScanPos = 0;
    ProgressBar1.SetPosition(0);
    WriteTableRows();
    return result;
}

TFormMain::PageResult TFormMain::PageTableBackward(std::int32_t n) {
    if (!TableRowsHoldRecords(TableRows)) return {};
    TableCursor = HexValue(StringGrid3.Cells(0, 1));
    ReadTableRows();
    const PageResult result = WalkDown(n, TableScrollPos);
    const std::int32_t k = std::min(result.Moved, TableRows);
    MismatchRecord* rows = &TableCache[1];
    std::copy_backward(rows, rows + TableRows - k, rows + TableRows);
    TakeFromRing(result.Moved, k, rows, true);
    TableScrollPos -= result.Moved;
    ScanPos = 0;
    ProgressBar1.SetPosition(0);
    WriteTableRows();
    return result;
}

// --- the recount -----------------------------------------------------------------------------

void TFormMain::RecountTableScroll(RecountFrom from, int row, std::int32_t start, std::int32_t limit,
                                   bool setTableScrollPos) {
    std::int32_t a = 0;
    if (!CellHex(StringGrid3.Cells(0, row), a)) return;
    const MismatchRecord* w = MismatchWindow.get();
    const std::int32_t cap = WindowCapacity;
    std::int32_t calc = start;
    bool matched = false;
    // Each differing address counts once, however many slots hold it.
    if (from == RecountFrom::Start) {
        for (std::int32_t i = 0; i < cap; ++i) {
            if (w[i].Address == a) {
                matched = true;
                break;
            }
            if (!Stale(w[i]) && (i == 0 || w[i - 1].Address != w[i].Address)) ++calc;
        }
        if (matched && calc >= MismatchCount) calc = limit;
    } else {
        for (std::int32_t i = cap - 1; i >= 1; --i) {
            if (w[i].Address == a) {
                matched = true;
                break;
            }
            if (!Stale(w[i]) && (i == cap - 1 || w[i + 1].Address != w[i].Address)) --calc;
        }
        if (matched && calc < 0) calc = 0;
    }
    if (!matched) return;
    TableScrollCalc = calc;
    ScrollBar2.SetPosition(calc);
    if (setTableScrollPos) TableScrollPos = calc;
}

// --- the fill from above ---------------------------------------------------------------------

std::int32_t TFormMain::FilledTableRows() const {
    std::int32_t filled = TableRows;
    while (filled > 0 && StringGrid3.Cells(0, filled).empty()) --filled;
    return filled;
}

void TFormMain::FillTableFromAbove() {
    std::int32_t filled = FilledTableRows();
    const std::int32_t wanted = std::min(MismatchCount, TableRows) - filled;
    if (wanted <= 0 || !TableRowsHoldRecords(filled)) {
        Screen->SetCursor(crArrow);
        return;
    }
    ReadTableRows();  // rows 1 .. filled are the ones used
    MismatchRecord* rows = &TableCache[1];
    TableFill = 0;
    // With no row left (a commit turned every record of the window stale and none was found
    // above it), the walk starts from the window's first record: the differences nearest to
    // it lie below.
    TableCursor = filled > 0 ? rows[0].Address : MismatchWindow[0].Address;
    const PageResult result = WalkDown(wanted, -1);
    TableFill = result.Moved;
    // The rows move down by the records taken; none drops out.
    std::copy_backward(rows, rows + filled, rows + filled + TableFill);
    TakeFromRing(TableFill, TableFill, rows, true);
    filled += TableFill;
    ScanPos = 0;
    ProgressBar1.SetPosition(0);
    WriteRows(StringGrid3, rows, filled);  // the rows below stay empty
    if (result.Reached) RecountTableScroll(RecountFrom::Start, 1, 0, MismatchCount - 1, false);
    Screen->SetCursor(crArrow);
}
