// What the comparator's benchmarks share: timing, a temporary folder, generated file
// pairs (equal, one differing byte every 4 KiB, about 10% differing bytes, all differing)
// and the plain reader they are measured against.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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
#include "ui/headless/Headless.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline double Best(int runs, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(f));
    return best;
}

inline long MaxRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The size of a benchmark's files: the argument in MiB, 1024 by default; 0 after a usage
// message when it is out of range. With a flag, an argument equal to it sets *given
// instead, before or after the size.
inline std::int64_t SizeArgument(int argc, char** argv, const char* flag = nullptr, bool* given = nullptr) {
    std::int64_t mib = 1024;
    for (int i = 1; i < argc; ++i) {
        if (flag && std::strcmp(argv[i], flag) == 0) *given = true;
        else mib = std::atoll(argv[i]);
    }
    if (mib <= 0 || (mib << 20) > MaxOpenSize) {
        std::fprintf(stderr, "usage: %s [MiB (1..2047)]%s%s%s\n", argv[0], flag ? " [" : "", flag ? flag : "",
                     flag ? "]" : "");
        return 0;
    }
    return mib << 20;
}

// A folder "<prefix>-XXXXXX" under $TMPDIR (or /tmp), removed with everything in it.
struct Folder {
    explicit Folder(const std::string& prefix = "comparator-bench") {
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

// The bytes of A: a fast pseudo-random sequence, the same on every call.
class Stream {
public:
    void Fill(std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; i += 8) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            std::memcpy(p + i, &state_, 8);
        }
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// Writes `size` bytes of the Stream sequence; `mark` may change each 1 MiB piece (its bytes
// at file offsets at .. at + n - 1) before it is written.
inline void WriteMarked(const std::string& path, std::int64_t size,
                        const std::function<void(std::uint8_t* piece, std::int64_t at, std::size_t n)>& mark) {
    constexpr std::size_t Piece = 1 << 20;
    std::vector<std::uint8_t> buf(Piece);
    Stream bytes;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    for (std::int64_t at = 0; at < size; at += Piece) {
        const std::size_t n = std::size_t(std::min<std::int64_t>(Piece, size - at));
        bytes.Fill(buf.data(), Piece);
        mark(buf.data(), at, n);
        if (std::fwrite(buf.data(), 1, n, f) != n) throw std::runtime_error("write failed: " + path);
    }
    std::fclose(f);
}

enum class Kind { Equal, Every4K, TenPercent, All };

// Writes A (when b is false) or B of the kind; returns the number of differing bytes.
inline std::int64_t WriteFile(const std::string& path, std::int64_t size, bool b, Kind kind) {
    constexpr std::size_t Piece = 1 << 20;
    std::vector<std::uint8_t> buf(Piece);
    Stream bytes;
    std::uint64_t pick = 0x2545F4914F6CDD1DULL;
    std::int64_t differing = 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    for (std::int64_t at = 0; at < size; at += Piece) {
        const std::size_t n = std::size_t(std::min<std::int64_t>(Piece, size - at));
        bytes.Fill(buf.data(), Piece);
        if (b) {
            switch (kind) {
                case Kind::Equal: break;
                case Kind::Every4K:
                    for (std::size_t i = 4095; i < n; i += 4096, ++differing) buf[i] ^= 0xFF;
                    break;
                case Kind::TenPercent:
                    for (std::size_t i = 0; i < n; i += 8) {
                        pick ^= pick << 13;
                        pick ^= pick >> 7;
                        pick ^= pick << 17;
                        for (std::size_t k = 0; k < 8 && i + k < n; ++k)
                            if (((pick >> (8 * k)) & 0xFF) < 26) {
                                buf[i + k] ^= 0xFF;
                                ++differing;
                            }
                    }
                    break;
                case Kind::All:
                    for (std::size_t i = 0; i < n; ++i) buf[i] ^= 0xFF;
                    differing += std::int64_t(n);
                    break;
            }
        }
        if (std::fwrite(buf.data(), 1, n, f) != n) throw std::runtime_error("write failed: " + path);
    }
    std::fclose(f);
    return differing;
}

inline void ReadThrough(const std::string& path) {
    std::vector<char> buf(1 << 20);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    while (std::fread(buf.data(), 1, buf.size(), f) > 0) {
    }
    std::fclose(f);
}

// Runs a shell command and returns the number its output starts with (-1 without one).
inline std::int64_t Run(const std::string& command) {
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + command);
    long long value = -1;
    if (std::fscanf(p, "%lld", &value) != 1) value = -1;
    pclose(p);
    return value;
}

// The plain program: both files in 512 KiB pieces, one memcmp a piece.
inline std::int64_t PlainCompare(const std::string& a, const std::string& b, std::vector<std::uint8_t>& ba,
                          std::vector<std::uint8_t>& bb) {
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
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

// The plain reader over bytes [from, from + length) of both files: 512 KiB pieces, one
// memcmp a piece.
inline std::int64_t PlainCompareRange(const std::string& a, const std::string& b, std::int64_t from,
                                      std::int64_t length, std::vector<std::uint8_t>& ba,
                                      std::vector<std::uint8_t>& bb) {
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    std::int64_t differingPieces = 0;
    for (std::int64_t at = from; at < from + length; at += ChunkSize) {
        const auto n = std::size_t(std::min<std::int64_t>(ChunkSize, from + length - at));
        fseeko(fa, at, SEEK_SET);
        fseeko(fb, at, SEEK_SET);
        const std::size_t na = std::fread(ba.data(), 1, n, fa);
        const std::size_t nb = std::fread(bb.data(), 1, n, fb);
        differingPieces += std::memcmp(ba.data(), bb.data(), std::min(na, nb)) != 0;
    }
    std::fclose(fa);
    std::fclose(fb);
    return differingPieces;
}

// A temporary folder with a file A of `size` bytes, and the main window on the headless
// backend with A opened.
struct Bench {
    Bench(const char* what, std::int64_t size) {
        std::printf("%s of %lld MiB pairs (folder %s)\n", what, static_cast<long long>(size >> 20), folder.path.c_str());
        WriteFile(pathA, size, false, Kind::Equal);
        ui::Application->SetTitle("comparator");
        form.Show();
        headless.AnswerDialog(pathA);
        headless.Click(form.SBopenA);
    }
    void OpenB() {
        headless.AnswerDialog(pathB);
        headless.Click(form.SBopenB);
    }
    Folder folder;
    const std::string pathA = folder.path + "/a.bin", pathB = folder.path + "/b.bin";
    ui::headless::HeadlessBackend headless;
    TFormMain form{nullptr};
};

}  // namespace bench
