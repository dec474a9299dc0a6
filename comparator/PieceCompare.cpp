#include "comparator/PieceCompare.h"

#include <algorithm>

namespace piece {

namespace {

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

// Index (0..7) of the highest-addressed differing byte of a non-zero xor of two words.
[[maybe_unused]] int LastDifferingByte(Word64 x) {
    if constexpr (std::endian::native == std::endian::little)
        return (63 - std::countl_zero(x)) / 8;
    else
        return 7 - std::countr_zero(x) / 8;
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

// Last index in [from, end) where a and b differ, or from - 1: for short stretches.
std::int32_t LocateLastDifference(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t end) {
#if defined(__SSE2__)
    for (; end - 16 >= from; end -= 16) {
        const unsigned m = detail::DiffMask16(a, b, end - 16);
        if (m) return end - 16 + 31 - std::countl_zero(m);
    }
#else
    for (; end - 8 >= from; end -= 8) {
        const Word64 x = Load64(a + end - 8) ^ Load64(b + end - 8);
        if (x) return end - 8 + LastDifferingByte(x);
    }
#endif
    for (--end; end >= from; --end)
        if (a[end] != b[end]) return end;
    return from - 1;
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

#if defined(__x86_64__) || defined(__i386__)
// 64 bytes a step with AVX2: the first differing index in [i, end), or -1 when the steps
// that fit found none (i is then where they stopped).
__attribute__((target("avx2"))) std::int32_t FirstDifferenceAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                                  std::int32_t& i, std::int32_t end) {
    for (; i + 64 <= end; i += 64) {
        const __m256i e0 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
        const __m256i e1 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 32)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 32)));
        const unsigned m0 = ~unsigned(_mm256_movemask_epi8(e0)), m1 = ~unsigned(_mm256_movemask_epi8(e1));
        if (m0 | m1) return m0 ? i + std::countr_zero(m0) : i + 32 + std::countr_zero(m1);
    }
    return -1;
}

// The mirror: the last differing index in [from, end), or -1 (end is then where the steps stopped).
__attribute__((target("avx2"))) std::int32_t LastDifferenceAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                                 std::int32_t from, std::int32_t& end) {
    for (; end - 64 >= from; end -= 64) {
        const std::int32_t i = end - 64;
        const __m256i e0 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
        const __m256i e1 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 32)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 32)));
        const unsigned m0 = ~unsigned(_mm256_movemask_epi8(e0)), m1 = ~unsigned(_mm256_movemask_epi8(e1));
        if (m0 | m1) return m1 ? i + 32 + 31 - std::countl_zero(m1) : i + 31 - std::countl_zero(m0);
    }
    return -1;
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

// First index in [from, to) where a and b differ, or `to`. Equal stretches are skipped a
// block at a time with memcmp.
std::int32_t FindDifference(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2) {
        const std::int32_t found = FirstDifferenceAvx2(a, b, from, to);
        return found >= 0 ? found : LocateDifference(a, b, from, to);
    }
#endif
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

std::int32_t FindLastDifference(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2) {
        const std::int32_t found = LastDifferenceAvx2(a, b, from, to);
        return found >= 0 ? found : LocateLastDifference(a, b, from, to);
    }
#endif
    constexpr std::int32_t Near = 256, Block = 4096;
    std::int32_t i = std::max(from, to - Near);
    const std::int32_t near = LocateLastDifference(a, b, i, to);
    if (near >= i) return near;
    while (i > from) {
        const std::int32_t len = std::min(Block, i - from);
        if (std::memcmp(a + i - len, b + i - len, std::size_t(len)) != 0) return LocateLastDifference(a, b, i - len, i);
        i -= len;
    }
    return from - 1;
}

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


}  // namespace piece
