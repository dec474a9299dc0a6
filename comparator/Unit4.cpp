// TFormSearch: the field's validation, and the search of one file piece by piece with the
// position kept between searches.
#include "comparator/Unit4.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

#include "comparator/Unit1.h"
#include "ui/SysUtils.h"

using namespace ui;

SearchUnitState SearchState;
TFormSearch* FormSearch = nullptr;

TFormSearch::TFormSearch(TComponent* owner, TFormMain& mainWindow)
    : THexEntryDialog(owner, mainWindow, HexEntryLook{"Искать строку", 218, 90, 20, 178, 16, 69, 80, "OK"}) {
    Name = "FormSearch";
    Edit1.OnChange = Bind(this, &TFormSearch::Edit1Change);
    Edit1.OnKeyDown = Bind(this, &TFormSearch::Edit1KeyDown);
    Button1.OnClick = Bind(this, &TFormSearch::Button1Click);
    Edit1.SetText(SearchState.SearchText);
}

void TFormSearch::Edit1Change(TObject*) {
    const String text = Edit1.Text();
    for (char c : text) {
        if (IsHexDigit(c)) continue;
        Application->MessageBox("Необходимо ввести шестнадцатеричный код", "Ошибка", MB_OK | MB_ICONERROR);
        // The shorter text runs this handler again, which goes on taking characters back.
        Edit1.SetText(text.substr(0, text.size() - 1));
        return;
    }
}

void TFormSearch::Edit1KeyDown(TObject*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) FindSequence();
}

void TFormSearch::Button1Click(TObject*) { FindSequence(); }

// --- finding the bytes in memory ----------------------------------------------------------

namespace {

// Candidates are the places where the pattern's first and last bytes both match; only
// those are compared in full.
const std::uint8_t* FindBytesScalar(const std::uint8_t* hay, std::size_t size, const std::uint8_t* pattern,
                                    std::size_t n, std::size_t i) {
    for (; i + n <= size; ++i)
        if (hay[i] == pattern[0] && hay[i + n - 1] == pattern[n - 1] && std::memcmp(hay + i, pattern, n) == 0)
            return hay + i;
    return nullptr;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) const std::uint8_t* FindBytesAvx2(const std::uint8_t* hay, std::size_t size,
                                                                  const std::uint8_t* pattern, std::size_t n) {
    const __m256i first = _mm256_set1_epi8(static_cast<char>(pattern[0]));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(pattern[n - 1]));
    std::size_t i = 0;
    // 64 starting places a step; the loads of the last byte reach n - 1 further.
    for (; i + 64 + n - 1 <= size; i += 64) {
        const auto* p = reinterpret_cast<const __m256i*>(hay + i);
        const auto* q = reinterpret_cast<const __m256i*>(hay + i + n - 1);
        const __m256i m0 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(p), first),
                                            _mm256_cmpeq_epi8(_mm256_loadu_si256(q), last));
        const __m256i m1 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(p + 1), first),
                                            _mm256_cmpeq_epi8(_mm256_loadu_si256(q + 1), last));
        if (_mm256_testz_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m0, m1))) continue;
        std::uint64_t mask = std::uint32_t(_mm256_movemask_epi8(m0)) |
                             (std::uint64_t(std::uint32_t(_mm256_movemask_epi8(m1))) << 32);
        for (; mask; mask &= mask - 1) {
            const std::size_t at = i + std::size_t(std::countr_zero(mask));
            if (std::memcmp(hay + at, pattern, n) == 0) return hay + at;
        }
    }
    return FindBytesScalar(hay, size, pattern, n, i);
}
#endif

#if defined(__SSE2__)
const std::uint8_t* FindBytesSse2(const std::uint8_t* hay, std::size_t size, const std::uint8_t* pattern,
                                  std::size_t n) {
    const __m128i first = _mm_set1_epi8(static_cast<char>(pattern[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(pattern[n - 1]));
    std::size_t i = 0;
    for (; i + 16 + n - 1 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + n - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        for (; mask; mask &= mask - 1) {
            const std::size_t at = i + std::size_t(std::countr_zero(mask));
            if (std::memcmp(hay + at, pattern, n) == 0) return hay + at;
        }
    }
    return FindBytesScalar(hay, size, pattern, n, i);
}
#endif

}  // namespace

const std::uint8_t* FindBytes(const std::uint8_t* hay, std::size_t size, const std::uint8_t* pattern,
                              std::size_t n) {
    if (n == 0 || size < n) return nullptr;
    if (n == 1) return static_cast<const std::uint8_t*>(std::memchr(hay, pattern[0], size));
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return FindBytesAvx2(hay, size, pattern, n);
#endif
#if defined(__SSE2__)
    return FindBytesSse2(hay, size, pattern, n);
#else
    return FindBytesScalar(hay, size, pattern, n, 0);
#endif
}

// --- the search -----------------------------------------------------------------------------

namespace {

// Counts `n` more bytes examined: the bar steps by 10, repainted, at exactly the bytes where
// counting them one by one steps it (a byte steps it when the count reaches ProgressStep,
// every byte when that is 0, and the first byte at once when the count carried over from
// a search of a larger file is already there).
void CountExamined(TFormMain& main, SearchUnitState& s, std::int64_t n) {
    if (n <= 0) return;
    const std::int64_t step = std::max(main.ProgressStep, 1);
    std::int64_t count = s.SearchProgress;
    std::int64_t steps = 0;
    if (count >= step) {
        ++steps;
        count = 0;
        --n;
    }
    count += n;
    steps += count / step;
    s.SearchProgress = static_cast<std::int32_t>(count % step);
    TProgressBar& bar = main.ProgressBar1;
    for (; steps > 0 && bar.Position() < bar.Max(); --steps) {
        bar.SetPosition(bar.Position() + 10);
        bar.Refresh();
    }
}

// Scans the side's file from the search position for SearchPattern. Returns the file
// offset of the first occurrence that begins at or after the position, or -1 at the end of
// the file; the position then stands after the occurrence's last byte, or at the end.
std::int64_t ScanFromPosition(TFormMain& main, FileSide& side, SearchUnitState& s) {
    const std::int32_t size = side.Size;
    const auto n = std::size_t(s.SearchTextLen / 2);
    const std::uint8_t* pattern = s.SearchPattern.data();
    std::uint8_t* buf = side.Buffer.get();
    // The last bytes (at most n - 1) examined before the current piece, followed by the
    // first bytes of the piece: an occurrence that crosses the boundary lies in there.
    std::array<std::uint8_t, 16> joint{};
    std::size_t tail = 0;
    for (;;) {
        s.SearchChunkBase = std::int64_t(s.SearchChunk) * ChunkSize;
        if (s.SearchChunkBase >= size) return -1;
        main.ChunkLen = static_cast<std::int32_t>(std::min<std::int64_t>(ChunkSize, size - s.SearchChunkBase));
        // Only the bytes that arrived are examined: a file that has become shorter since it
        // was opened leaves the rest of the buffer as an earlier piece left it.
        const auto len =
            static_cast<std::int32_t>(side.ReadAt(s.SearchChunkBase, buf, std::size_t(main.ChunkLen)));

        const std::int32_t from = s.SearchResume;
        std::int64_t end = -1;  // index in this piece of the occurrence's last byte
        if (tail > 0) {
            const std::size_t head = std::min(n - 1, std::size_t(len));
            std::memcpy(joint.data() + tail, buf, head);
            if (const std::uint8_t* p = FindBytes(joint.data(), tail + head, pattern, n))
                end = std::int64_t(p - joint.data()) + std::int64_t(n) - 1 - std::int64_t(tail);
        }
        if (end < 0 && from < len)
            if (const std::uint8_t* p = FindBytes(buf + from, std::size_t(len - from), pattern, n))
                end = std::int64_t(p - buf) + std::int64_t(n) - 1;
        if (end >= 0) {
            const std::int64_t examined = end - from + 1;
            CountExamined(main, s, examined);
            s.SearchScanned += examined;
            s.SearchResume = static_cast<std::int32_t>(end + 1);
            return s.SearchChunkBase + end - std::int64_t(n - 1);
        }

        const std::int64_t examined = std::max(len - from, 0);
        CountExamined(main, s, examined);
        s.SearchScanned += examined;
        // Keep the last n - 1 bytes examined so far for the next piece.
        std::array<std::uint8_t, 32> all{};
        std::memcpy(all.data(), joint.data(), tail);
        const auto fresh = std::size_t(std::min<std::int64_t>(examined, std::int64_t(n)));
        std::memcpy(all.data() + tail, buf + (len - std::int32_t(fresh)), fresh);
        const std::size_t kept = std::min(tail + fresh, n - 1);
        std::memcpy(joint.data(), all.data() + (tail + fresh - kept), kept);
        tail = kept;

        ++s.SearchChunk;
        s.SearchResume = 0;
        if (s.SearchScanned >= size) return -1;
    }
}

}  // namespace

void FindSequence() {
    TFormSearch& dialog = *FormSearch;
    TFormMain& main = dialog.MainWindow;
    SearchUnitState& s = SearchState;
    FileSide* side = main.A.SearchIn == 1 ? &main.A : main.B.SearchIn == 1 ? &main.B : nullptr;
    if (dialog.Edit1.Text().empty() || !side || !side->IsOpen()) return;

    if (dialog.Edit1.Text() != s.SearchText) {
        s.SearchResume = 0;
        s.SearchChunkBase = 0;
        s.SearchChunk = 0;
        s.SearchScanned = 0;
    }
    s.SearchText = dialog.Edit1.Text();
    s.SearchTextLen = static_cast<std::int32_t>(s.SearchText.size());
    if (s.SearchTextLen % 2 != 0) {
        s.SearchText += '0';
        ++s.SearchTextLen;
        dialog.Edit1.SetText(s.SearchText);
    }
    s.SearchPattern.fill(0);
    for (std::int32_t k = 0; k < s.SearchTextLen / 2; ++k)
        s.SearchPattern[std::size_t(k)] =
            static_cast<std::uint8_t>(StrToInt("0X" + s.SearchText.substr(std::size_t(2 * k), 2)));

    Screen->SetCursor(crHourGlass);
    const std::int32_t size = side->Size;
    main.ProgressStep = size / 100;
    const std::int64_t hit = ScanFromPosition(main, *side, s);
    if (hit >= 0) {
        const auto top = static_cast<std::int32_t>(hit & ~std::int64_t(15));
        const auto col = static_cast<int>(hit - top);
        main.A.Rows = main.StringGrid1.VisibleRowCount();
        main.LoadOpenViews(top);
        main.A.Rows = main.StringGrid2.VisibleRowCount();
        main.ScrollBar1.SetMax(size / 16);
        main.ScrollBar1.SetPosition(top / 16);
        main.SelectTopRowCell(col + 1);
    }
    main.ProgressBar1.SetPosition(0);
    Screen->SetCursor(crArrow);
    main.A.SearchIn = 0;
    main.B.SearchIn = 0;
    dialog.Close();
}
