// Speed of the whole-file comparison, measured through the real open handlers on the
// headless backend, side by side with a plain reader and with cmp.
//
//   comparator_compare [MiB] [--cmp-full]
//
// Makes a file A of MiB mebibytes (default 1024) and, one after the other, four files B:
// equal to A, one differing byte every 4 KiB, about 10% differing bytes, every byte
// differing. Each pair is read once into the page cache, then timed (best of five, the
// plain reader and the comparator taking turns; cmp once):
//   plain   a program that reads both files in 512 KiB pieces and memcmps them
//   comp    opening B in the comparator (the comparison with its count, window and table)
//   cmp -l  `cmp -l A B | wc -l` (on the dense pairs over the first 128 MiB only, and the
//           rates compared, unless --cmp-full)
//   cmp -s  `cmp -s A B` (equal pair)
// and the ratios are printed. The files live in a temporary folder that is removed at the
// end.
#include <sys/resource.h>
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

#include "bench/BenchSupport.h"
#include "comparator/Unit1.h"
#include "ui/headless/Headless.h"

namespace {

using bench::Folder;
using bench::PlainCompare;
using bench::ReadThrough;
using bench::Seconds;

double Best(int runs, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(f));
    return best;
}

long MaxRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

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

enum class Kind { Equal, Every4K, TenPercent, All };

// Writes A (when b is false) or B of the kind; returns the number of differing bytes.
std::int64_t WriteFile(const std::string& path, std::int64_t size, bool b, Kind kind) {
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

// Runs a shell command and returns the number its output starts with.
std::int64_t Run(const std::string& command) {
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + command);
    long long value = -1;
    if (std::fscanf(p, "%lld", &value) != 1) value = -1;
    pclose(p);
    return value;
}

const char* Name(Kind k) {
    switch (k) {
        case Kind::Equal: return "equal";
        case Kind::Every4K: return "1 per 4 KiB";
        case Kind::TenPercent: return "10% differ";
        case Kind::All: return "all differ";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t mib = 1024;
    bool cmpFull = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cmp-full") == 0) cmpFull = true;
        else mib = std::atoll(argv[i]);
    }
    const std::int64_t size = mib << 20;
    if (size <= 0 || size > MaxOpenSize) {
        std::fprintf(stderr, "usage: %s [MiB (1..2047)] [--cmp-full]\n", argv[0]);
        return 2;
    }
    const std::int64_t cmpCap = cmpFull ? size : std::min<std::int64_t>(size, 128 << 20);

    Folder folder("comparator-bench");
    const std::string pathA = folder.path + "/a.bin", pathB = folder.path + "/b.bin";
    std::printf("comparison of %lld MiB pairs (folder %s)\n", static_cast<long long>(mib), folder.path.c_str());
    WriteFile(pathA, size, false, Kind::Equal);

    ui::headless::HeadlessBackend headless;
    ui::Application->SetTitle("comparator");
    TFormMain form(nullptr);
    form.Show();
    headless.AnswerDialog(pathA);
    headless.Click(form.SBopenA);

    std::vector<std::uint8_t> ba(PieceBufferSize), bb(PieceBufferSize);
    const long rssBefore = MaxRssKiB();
    std::printf("\n%-12s %9s %9s %9s %9s | %12s %12s %12s\n", "pair", "plain s", "comp s", "cmp -l s", "cmp -s s",
                "plain/comp", "comp/plain", "cmp/comp");
    bool allRight = true;
    for (const Kind kind : {Kind::Equal, Kind::Every4K, Kind::TenPercent, Kind::All}) {
        const std::int64_t differing = WriteFile(pathB, size, true, kind);
        ReadThrough(pathA);
        ReadThrough(pathB);

        // Runs of the two alternate, so that both meet the same state of the machine.
        double plain = 1e300, comp = 1e300;
        volatile std::int64_t differingPieces = 0;  // used, so that the compiler keeps the memcmps
        for (int run = 0; run < 5; ++run) {
            plain = std::min(plain, Seconds([&] { differingPieces = PlainCompare(pathA, pathB, ba, bb); }));
            comp = std::min(comp, Seconds([&] {
                headless.AnswerDialog(pathB);
                headless.Click(form.SBopenB);
            }));
        }
        if ((differingPieces == 0) != (differing == 0)) {
            std::printf("  %s: the plain reader found %lld differing pieces\n", Name(kind),
                        static_cast<long long>(differingPieces));
            allRight = false;
        }
        if (form.MismatchCount != differing || !form.Edit2.Text().size()) {
            std::printf("  %s: comparator counted %d, expected %lld\n", Name(kind), form.MismatchCount,
                        static_cast<long long>(differing));
            allRight = false;
        }

        // cmp through a pipe (with its output on /dev/null it would stop at the first difference).
        const bool dense = kind == Kind::TenPercent || kind == Kind::All;
        const std::int64_t cmpBytes = dense ? cmpCap : size;
        std::int64_t cmpCount = 0;
        const double cmpL = Seconds([&] {
            cmpCount = Run("cmp -l -n " + std::to_string(cmpBytes) + " '" + pathA + "' '" + pathB + "' | wc -l");
        });
        if (cmpBytes == size && cmpCount != form.MismatchCount) {
            std::printf("  %s: cmp -l counted %lld, the comparator %d\n", Name(kind), static_cast<long long>(cmpCount),
                        form.MismatchCount);
            allRight = false;
        }
        // Rates: cmp's time scaled to the whole pair when it ran over a part of it.
        const double cmpLWhole = cmpL * double(size) / double(cmpBytes);
        double cmpS = 0;
        if (kind == Kind::Equal) cmpS = Best(3, [&] { Run("cmp -s '" + pathA + "' '" + pathB + "'; echo $?"); });

        std::printf("%-12s %9.3f %9.3f %9.3f%s %9s | %12.2f %12.2f %12.1f", Name(kind), plain, comp, cmpLWhole,
                    cmpBytes == size ? " " : "*", kind == Kind::Equal ? std::to_string(cmpS).substr(0, 5).c_str() : "-",
                    plain / comp, comp / plain, cmpLWhole / comp);
        if (kind == Kind::Equal) std::printf("   cmp -s/comp %.2f", cmpS / comp);
        std::printf("\n");
        std::filesystem::remove(pathB);
    }
    std::printf("\n* cmp -l timed over the first %lld MiB and scaled to the pair (--cmp-full times it all)\n",
                static_cast<long long>(cmpCap >> 20));
    std::printf("goals: equal plain/comp >= 0.80 and cmp -s/comp >= 4; others comp/plain <= 2 and cmp/comp >= 5\n");
    std::printf("peak memory grew by %ld KiB during the comparisons\n", MaxRssKiB() - rssBefore);
    return allRight ? 0 : 1;
}
