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

#include "bench/ComparatorBench.h"
#include "comparator/Unit1.h"
#include "ui/headless/Headless.h"

namespace {

using namespace bench;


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
    bool cmpFull = false;
    const std::int64_t size = SizeArgument(argc, argv, "--cmp-full", &cmpFull);
    if (size == 0) return 2;
    const std::int64_t cmpCap = cmpFull ? size : std::min<std::int64_t>(size, 128 << 20);

    Bench bench("comparison", size);
    const std::string &pathA = bench.pathA, &pathB = bench.pathB;
    TFormMain& form = bench.form;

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
                bench.OpenB();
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
