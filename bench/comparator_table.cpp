// Speed of the mismatch window's rescans and of paging the mismatch table, measured through
// the program's own routines and handlers on the headless backend, side by side with the
// plain reader (512 KiB pieces and memcmp) over the same bytes in the same run.
//
//   comparator_table [MiB]
//
// Makes a file A of MiB mebibytes (default 1024) and, one after the other, files B:
//   1 per 4 KiB  RefillForward(0) and RefillBackward(CompareLength - 1): each reads until
//                the window of 100000 records is full (about 400 MB)
//   equal        the same two rescans: each runs to the end of the files
//   10% differ   the thumb of the table's scroll bar dragged from the top to the bottom in
//                one move (one thumb-track event to Max, then the end of scrolling) and
//                back, passing about 107 million differences and a thousand windows
// Every pair is read once into the page cache first; times are the best of three, the
// plain reader and the comparator taking turns. The files live in a temporary folder that
// is removed at the end.
#include <cstdio>

#include "bench/ComparatorBench.h"
#include "comparator/Unit1.h"
#include "ui/headless/Headless.h"

using namespace bench;

namespace {

struct Row {
    const char* what;
    double plain, comp, goal;
};

void Print(const Row& r, bool& allRight) {
    const double ratio = r.comp / r.plain;
    const bool ok = ratio <= r.goal;
    allRight = allRight && ok;
    std::printf("%-34s %9.3f %9.3f %9.2f %7.2f %s\n", r.what, r.plain, r.comp, ratio, r.goal, ok ? "ok" : "SLOW");
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t size = SizeArgument(argc, argv);
    if (size == 0) return 2;
    Bench bench("mismatch table", size);
    const std::string &pathA = bench.pathA, &pathB = bench.pathB;
    ui::headless::HeadlessBackend& headless = bench.headless;
    TFormMain& form = bench.form;

    std::vector<std::uint8_t> ba(PieceBufferSize), bb(PieceBufferSize);
    volatile std::int64_t sink = 0;
    bool allRight = true;
    const long rssBefore = MaxRssKiB();
    std::printf("\n%-34s %9s %9s %9s %7s\n", "work", "plain s", "comp s", "comp/plain", "goal");

    for (const Kind kind : {Kind::Every4K, Kind::Equal}) {
        WriteFile(pathB, size, true, kind);
        ReadThrough(pathA);
        ReadThrough(pathB);
        bench.OpenB();
        const std::int32_t last = form.CompareLength - 1;
        for (const bool up : {true, false}) {
            // The bytes the rescan compares, for the plain reader.
            std::int64_t from = 0, length = 0;
            double plain = 1e300, comp = 1e300;
            std::int32_t stored = 0;
            for (int run = 0; run < 3; ++run) {
                comp = std::min(comp, Seconds([&] { stored = up ? form.RefillForward(0) : form.RefillBackward(last); }));
                if (up) {
                    length = std::int64_t(form.ScanPos) - 1;
                } else {
                    from = std::int64_t(form.ScanPos) + 2;
                    length = std::int64_t(last) + 1 - from;
                }
                plain = std::min(plain, Seconds([&] { sink = sink + PlainCompareRange(pathA, pathB, from, length, ba, bb); }));
            }
            const bool full = kind == Kind::Every4K;
            if (full ? stored != form.WindowCapacity : stored != 0) {
                std::printf("  stored %d records\n", stored);
                allRight = false;
            }
            char what[80];
            std::snprintf(what, sizeof what, "%s %s (%lld MB)", up ? "RefillForward(0)" : "RefillBackward(last)",
                          full ? "1/4KiB" : "equal", static_cast<long long>(length / 1000000));
            Print({what, plain, comp, full ? 1.5 : 1.25}, allRight);
        }
        std::filesystem::remove(pathB);
    }

    {
        WriteFile(pathB, size, true, Kind::TenPercent);
        ReadThrough(pathA);
        ReadThrough(pathB);
        bench.OpenB();
        ui::TScrollBar& bar = form.ScrollBar2;
        headless.Focus(bar);
        const std::int32_t max = bar.Max();
        const std::int32_t rows = form.TableRows, total = form.MismatchCount;
        double plain = 1e300, down = 1e300, up = 1e300;
        for (int run = 0; run < 3; ++run) {
            plain = std::min(plain, Seconds([&] { sink = sink + PlainCompare(pathA, pathB, ba, bb); }));
            down = std::min(down, Seconds([&] {
                headless.Do([&] {
                    bar.UserScrollStep(ui::TScrollCode::scTrack, max);
                    bar.UserEndScroll();
                });
            }));
            if (form.TableScrollPos != total - rows || bar.Position() != max) {
                std::printf("  down: TableScrollPos %d, bar %d, expected %d\n", form.TableScrollPos, bar.Position(),
                            total - rows);
                allRight = false;
            }
            up = std::min(up, Seconds([&] {
                headless.Do([&] {
                    bar.UserScrollStep(ui::TScrollCode::scTrack, 0);
                    bar.UserEndScroll();
                });
            }));
            if (form.TableScrollPos != 0 || bar.Position() != 0) {
                std::printf("  up: TableScrollPos %d, bar %d\n", form.TableScrollPos, bar.Position());
                allRight = false;
            }
        }
        std::printf("(%d differences)\n", total);
        Print({"thumb top to bottom, 10% differ", plain, down, 5.0}, allRight);
        Print({"thumb bottom to top, 10% differ", plain, up, 5.0}, allRight);
    }
    std::printf("\npeak memory grew by %ld KiB during the runs\n", MaxRssKiB() - rssBefore);
    return allRight ? 0 : 1;
}
