// TFormMain: opening files "A" and "B", filling a view from a top address, and the
// whole-file comparison.
#include <sys/stat.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

#include "comparator/Unit1.h"

using namespace ui;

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
    side.Stream = std::fopen(DialogFileName.c_str(), mode);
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

    Screen->SetCursor(crHourGlass);
    for (int c = 1; c <= 16; ++c) grid.SetCells(c, 0, IntToHex(c - 1, 2));
    grid.SetRowCount(side.Rows + 1);
    LoadViewRows(side, 0);
    // Both views and their scroll bar start at the top together, so that they show the same
    // addresses and move together again.
    if (side.Other->IsOpen()) LoadViewRows(*side.Other, 0);
    ScrollBar1.SetPosition(0);

    // Show the new file before a long comparison starts.
    TControl* shown[] = {&StringGrid1, &StringGrid2, &StringGrid3, &Edit1,   &Edit2,
                         &ScrollBar1,  &ScrollBar2,  &Label3,      &Label4,  &SBopenA,
                         &SBsaveA,     &SBfindA,     &SBgotoA,     &SBopenB, &SBsaveB,
                         &SBfindB,     &SBgotoB};
    for (TControl* c : shown) c->Refresh();

    if (side.Other->IsOpen()) CompareFiles();

    Label2.SetCaption(IntToStr(MismatchCount));
    MaxFileSize = A.Size < B.Size ? B.Size : A.Size;
    ScrollBar1.SetLargeChange(A.Size >= B.Size ? StringGrid1.VisibleRowCount()
                                               : StringGrid2.VisibleRowCount());
    ScrollRows1 = MaxFileSize / 16 + 1;
    ScrollBar1.SetMax(ScrollRows1);
    Screen->SetCursor(crArrow);
}

void TFormMain::LoadViewRows(FileSide& side, std::int32_t top) {
    const int rows = side.Rows;
    fseeko(side.Stream, top, SEEK_SET);
    // Near the end of the file fewer bytes arrive; those cells stay empty below.
    (void)std::fread(side.Buffer.get(), 1, std::size_t(rows) * 16, side.Stream);
    TStringGrid& grid = side.Grid;
    const std::uint8_t* buf = side.Buffer.get();
    for (int r = 1; r <= rows; ++r) {
        const std::int64_t a = std::int64_t(top) + std::int64_t(r - 1) * 16;
        grid.SetCells(0, r, a <= side.Size ? IntToHex(a, 8) : String());
        for (int c = 1; c <= 16; ++c) {
            const bool inFile = a + c - 1 < side.Size;
            grid.SetCells(c, r, inFile ? IntToHex(buf[(r - 1) * 16 + c - 1], 2) : String());
        }
    }
}

namespace {

std::int32_t ReadByteAt(std::FILE* f, std::int64_t offset) {
    fseeko(f, offset, SEEK_SET);
    const int c = std::fgetc(f);
    return c == EOF ? 0 : c;
}

using Word64 = std::uint64_t;

[[maybe_unused]] Word64 Load64(const std::uint8_t* p) {
    Word64 w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Index (0..7) of the lowest-addressed differing byte of a non-zero xor of two words.
[[maybe_unused]] int FirstDifferingByte(Word64 x) {
    if constexpr (std::endian::native == std::endian::little)
        return std::countr_zero(x) / 8;
    else
        return std::countl_zero(x) / 8;
}

// First index in [i, end) where a and b differ, or `end`: for short stretches.
std::int32_t LocateDifference(const std::uint8_t* a, const std::uint8_t* b, std::int32_t i, std::int32_t end) {
#if defined(__SSE2__)
    for (; i + 16 <= end; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const unsigned equal = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (equal != 0xFFFF) return i + std::countr_zero(~equal);
    }
#else
    for (; i + 8 <= end; i += 8) {
        const Word64 x = Load64(a + i) ^ Load64(b + i);
        if (x) return i + FirstDifferingByte(x);
    }
#endif
    for (; i < end; ++i)
        if (a[i] != b[i]) return i;
    return end;
}

// First index in [from, to) where a and b differ, or `to`. Equal stretches are skipped a
// block at a time with memcmp.
std::int32_t FindDifference(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to) {
    constexpr std::int32_t Near = 256, Block = 4096;
    // Differences often come close together: look at the next few bytes directly.
    std::int32_t i = std::min(to, from + Near);
    const std::int32_t near = LocateDifference(a, b, from, i);
    if (near < i) return near;
    while (i < to) {
        const std::int32_t len = std::min(Block, to - i);
        if (std::memcmp(a + i, b + i, std::size_t(len)) != 0) return LocateDifference(a, b, i, i + len);
        i += len;
    }
    return to;
}

#if defined(__x86_64__) || defined(__i386__)
// Equal bytes among n, 32 a step: each equal byte adds 1 to its lane; 255 steps fit a lane.
__attribute__((target("avx2"))) std::int64_t CountEqualAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                             std::int32_t& i, std::int32_t n) {
    std::int64_t equal = 0;
    const __m256i zero = _mm256_setzero_si256();
    while (n - i >= 32) {
        const std::int32_t steps = std::min<std::int32_t>((n - i) / 32, 255);
        __m256i lanes = zero;
        for (std::int32_t s = 0; s < steps; ++s, i += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
            const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
            lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(x, y));
        }
        const __m256i sums = _mm256_sad_epu8(lanes, zero);
        equal += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) + _mm256_extract_epi64(sums, 2) +
                 _mm256_extract_epi64(sums, 3);
    }
    return equal;
}
#endif

// Number of indexes in [0, n) where a and b differ.
std::int64_t CountDifferences(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) {
    std::int64_t equal = 0;
    std::int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) equal += CountEqualAvx2(a, b, i, n);
#endif
#if defined(__SSE2__)
    // Sixteen bytes a step, as above.
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 16) {
        const std::int32_t steps = std::min<std::int32_t>((n - i) / 16, 255);
        __m128i lanes = zero;
        for (std::int32_t s = 0; s < steps; ++s, i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(x, y));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        equal += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#else
    constexpr Word64 Low7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr Word64 Lanes16 = 0x00FF00FF00FF00FFULL;
    // Each word adds 1 to a byte lane per differing byte; 255 words fit a lane.
    std::int64_t differing = 0;
    const std::int32_t start = i;
    while (n - i >= 8) {
        const std::int32_t words = std::min<std::int32_t>((n - i) / 8, 255);
        Word64 lanes = 0;
        for (std::int32_t w = 0; w < words; ++w, i += 8) {
            const Word64 x = Load64(a + i) ^ Load64(b + i);
            // High bit of each byte set exactly when the byte is not zero.
            const Word64 nonzero = (((x & Low7) + Low7) | x) & ~Low7;
            lanes += nonzero >> 7;
        }
        const Word64 pairs = (lanes & Lanes16) + ((lanes >> 8) & Lanes16);
        differing += std::int64_t((pairs * 0x0001000100010001ULL) >> 48);
    }
    equal += (i - start) - differing;
#endif
    for (; i < n; ++i) equal += a[i] == b[i];
    return n - equal;
}

}  // namespace

void TFormMain::CompareFiles() {
    StringGrid3.SetRowCount(TableRows + 1);
    for (int r = 1; r <= TableRows; ++r)
        for (int c = 0; c <= 2; ++c) StringGrid3.SetCells(c, r, "");

    TableFill = 0;
    MismatchCount = 0;
    CompareLength = std::min(A.Size, B.Size);
    if (CompareLength > 0) {
        A.FirstByte = ReadByteAt(A.Stream, 0);
        B.FirstByte = ReadByteAt(B.Stream, 0);
        A.LastByte = ReadByteAt(A.Stream, CompareLength - 1);
        B.LastByte = ReadByteAt(B.Stream, CompareLength - 1);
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
        fseeko(A.Stream, base, SEEK_SET);
        (void)std::fread(A.Buffer.get(), 1, std::size_t(ChunkLen), A.Stream);
        fseeko(B.Stream, base, SEEK_SET);
        (void)std::fread(B.Buffer.get(), 1, std::size_t(ChunkLen), B.Stream);

        // The piece goes in runs that end where the progress bar steps.
        std::int32_t i = 0;
        while (i < ChunkLen) {
            const std::int32_t run = std::min(ChunkLen - i, ProgressToNextStep());
            ComparePiece(base, i, i + run);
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
            const auto n = static_cast<std::int32_t>(CountDifferences(a + from, b + from, to - from));
            MismatchCount += n;
            TableFill += n;
            return;
        }
        const std::int32_t i = FindDifference(a, b, from, to);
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
