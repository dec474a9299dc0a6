// What the comparator's benchmarks share: timing, a scratch folder, reading a file into the
// page cache, and the plain reader that the comparator's whole-file work is measured against.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "comparator/Unit1.h"

namespace bench {

inline double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A folder of its own under TMPDIR (or /tmp), removed with everything in it.
struct Folder {
    explicit Folder(const std::string& prefix) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// Reads the whole file once, so that the timed runs find it in the page cache.
inline void ReadThrough(const std::string& path) {
    std::vector<char> buf(1 << 20);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    while (std::fread(buf.data(), 1, buf.size(), f) > 0) {
    }
    std::fclose(f);
}

// The plain program: both files from `from` on in 512 KiB pieces, one memcmp a piece.
// Returns the number of differing pieces.
inline std::int64_t PlainCompare(const std::string& a, const std::string& b, std::vector<std::uint8_t>& ba,
                                 std::vector<std::uint8_t>& bb, std::int64_t from = 0) {
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    fseeko(fa, from, SEEK_SET);
    fseeko(fb, from, SEEK_SET);
    std::int64_t differingPieces = 0;
    for (;;) {
        const std::size_t na = std::fread(ba.data(), 1, ChunkSize, fa);
        const std::size_t nb = std::fread(bb.data(), 1, ChunkSize, fb);
        const std::size_t n = std::min(na, nb);
        if (n == 0) break;
        differingPieces += std::memcmp(ba.data(), bb.data(), n) != 0;
    }
    std::fclose(fa);
    std::fclose(fb);
    return differingPieces;
}

}  // namespace bench
