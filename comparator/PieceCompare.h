// Comparing two pieces of bytes: where they first differ, and how many bytes differ.
#pragma once

#include <cstdint>

// First index in [from, to) where a and b differ, or `to`. Equal stretches are skipped a
// block at a time with memcmp.
std::int32_t FindDifference(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to);

// Number of indexes in [0, n) where a and b differ.
std::int64_t CountDifferences(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n);
