// Comparison of two piece buffers on whole words and blocks: equal stretches are skipped a
// block at a time, differing bytes are found many at a step. Used by the whole-file
// comparison and by the rescans of the mismatch window.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>

namespace piece {

// First index in [from, to) where a and b differ, or `to`.
std::int32_t FindDifference(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to);
// Last index in [from, to) where a and b differ, or `from` - 1.
std::int32_t FindLastDifference(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to);
// Number of indexes in [0, n) where a and b differ.
std::int64_t CountDifferences(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n);

namespace detail {

// Bit k set where a[i + k] differs from b[i + k], for k in 0..15.
inline unsigned DiffMask16(const std::uint8_t* a, const std::uint8_t* b, std::int32_t i) {
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    return ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
#else
    unsigned m = 0;
    for (int k = 0; k < 16; ++k) m |= unsigned(a[i + k] != b[i + k]) << k;
    return m;
#endif
}

// Bit k set where a[i + k] differs from b[i + k], for k in 0..n-1 (n at most 64).
inline std::uint64_t DiffMask(const std::uint8_t* a, const std::uint8_t* b, std::int32_t i, std::int32_t n) {
    std::uint64_t m = 0;
    std::int32_t k = 0;
    for (; k + 16 <= n; k += 16) m |= std::uint64_t(DiffMask16(a, b, i + k)) << k;
    for (; k < n; ++k) m |= std::uint64_t(a[i + k] != b[i + k]) << k;
    return m;
}

}  // namespace detail

// A block at a time: calls g(start, mask) for each stretch of up to 64 bytes
// [start, start + 64) of [from, to) that holds differences, bit k of mask standing for
// start + k, in ascending order of the stretches, until g returns false. Returns false
// when g stopped it.
template <class G>
bool ForEachDifferenceBlock(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to, G&& g) {
    std::int32_t i = from;
    for (;;) {
        i = FindDifference(a, b, i, to);
        // Differences often come in crowds: take 64 bytes a mask while they hold any.
        for (;;) {
            if (i >= to) return true;
            const std::int32_t n = to - i < 64 ? to - i : 64;
            const std::uint64_t m = detail::DiffMask(a, b, i, n);
            if (!m) break;
            if (!g(i, m)) return false;
            i += n;
        }
    }
}

// From the highest index down, a block at a time: calls g(start, mask) for each stretch of
// up to 64 bytes [start, start + 64) that holds differences, bit k of mask standing for
// start + k, in descending order of the stretches, until g returns false. Returns false
// when g stopped it.
template <class G>
bool ForEachDifferenceBlockDown(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to,
                                G&& g) {
    std::int32_t end = to;  // everything at and above end is done
    for (;;) {
        end = FindLastDifference(a, b, from, end) + 1;
        for (;;) {
            if (end <= from) return true;
            const std::int32_t n = end - from < 64 ? end - from : 64;
            const std::int32_t start = end - n;
            const std::uint64_t m = detail::DiffMask(a, b, start, n);
            if (!m) break;
            if (!g(start, m)) return false;
            end = start;
        }
    }
}

}  // namespace piece
