// Speed of a commit whose rebuilt table needs a rescan of both files, measured through the
// save button on the headless backend, side by side with the rescan alone and a plain reader.
//
//   comparator_commit [MiB]
//
// Makes a pair of MiB mebibytes (default 1024) that differs in 101 bytes at the start and in
// 16 bytes near the end. The window is given the state that earlier commits leave behind:
// after its first 101 differences every slot holds a record of a byte that was made equal.
// The user types the 101 bytes of A equal to B's; the timed save then writes them and
// rebuilds the table, which finds no difference left in the window and rescans both files
// up to the 16 at the end. Best of three runs each:
//   plain    a program that reads both files from there to the end in 512 KiB pieces and
//            memcmps them
//   rescan   RefillForward from the same offset
//   commit   the save command with its 101 writes, count, window update and rebuilt table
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
#include "ui/SysUtils.h"
#include "ui/headless/Headless.h"

namespace {

using bench::Folder;
using bench::PlainCompareRange;
using bench::ReadThrough;
using bench::Seconds;

constexpr int Edits = 101;
constexpr std::int64_t FirstEdit = 0x10;  // offsets 0x10 .. 0x74: view rows 2 to 8

// Writes A (pseudo-random) or B (A but for the 101 bytes at the start and 16 near the end).
void WriteFile(const std::string& path, std::int64_t size, bool b) {
    bench::WriteMarked(path, size, [&](std::uint8_t* buf, std::int64_t at, std::size_t n) {
        if (!b) return;
        for (std::int64_t o = FirstEdit; o < FirstEdit + Edits; ++o)
            if (o >= at && o < at + std::int64_t(n)) buf[std::size_t(o - at)] ^= 0x5A;
        for (int k = 1; k <= 16; ++k) {
            const std::int64_t o = size - 4096 * k;
            if (o >= at && o < at + std::int64_t(n)) buf[std::size_t(o - at)] ^= 0xA5;
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const std::int64_t size = mib << 20;
    if (size <= (1 << 20) || size > MaxOpenSize) {
        std::fprintf(stderr, "usage: %s [MiB (2..2047)]\n", argv[0]);
        return 2;
    }
    Folder folder;
    const std::string pathA = folder.path + "/a.bin", pathB = folder.path + "/b.bin";
    std::printf("commit of %d edits on a %lld MiB pair (folder %s)\n", Edits, static_cast<long long>(mib),
                folder.path.c_str());
    WriteFile(pathA, size, false);
    WriteFile(pathB, size, true);
    const std::string original = [&] {
        std::string bytes(std::size_t(Edits), '\0');
        std::FILE* f = std::fopen(pathA.c_str(), "rb");
        fseeko(f, FirstEdit, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) throw std::runtime_error("read failed");
        std::fclose(f);
        return bytes;
    }();

    ui::headless::HeadlessBackend headless;
    ui::Application->SetTitle("comparator");
    TFormMain form(nullptr);
    form.Show();
    headless.AnswerDialog(pathB);
    headless.Click(form.SBopenB);

    std::vector<std::uint8_t> ba(PieceBufferSize), bb(PieceBufferSize);
    double plain = 1e300, rescan = 1e300, commit = 1e300;
    std::int32_t rescanFrom = 0;
    bool allRight = true;
    volatile std::int64_t differingPieces = 0;
    for (int run = 0; run < 3; ++run) {
        // A as written, opened anew: the comparison fills the window with the 117 differences.
        {
            std::FILE* f = std::fopen(pathA.c_str(), "r+b");
            fseeko(f, FirstEdit, SEEK_SET);
            std::fwrite(original.data(), 1, original.size(), f);
            std::fclose(f);
        }
        ReadThrough(pathA);
        ReadThrough(pathB);
        headless.AnswerDialog(pathA);
        headless.Click(form.SBopenA);
        // Every slot after the first 101 differences: a byte made equal by an earlier commit.
        MismatchRecord* w = form.MismatchWindow.get();
        const std::int32_t firstStale = Edits + 1;
        for (std::int32_t i = firstStale; i < form.WindowCapacity; ++i) {
            const std::int32_t address = 0x1000 + i;
            w[i] = MismatchRecord{address, 0, 0};
        }
        rescanFrom = w[form.WindowCapacity - 1].Address;
        form.MismatchCount = Edits + 16;

        // The user types B's bytes over the 101 bytes of A.
        for (int k = 0; k < Edits; ++k) {
            const std::int64_t o = FirstEdit + k;
            const int col = int(o % 16) + 1, row = int(o / 16) + 1;
            if (form.StringGrid1.Col() != col || form.StringGrid1.Row() != row) headless.ClickCell(form.StringGrid1, col, row);
            headless.Type(form.StringGrid1, ui::IntToHex(std::uint8_t(original[std::size_t(k)]) ^ 0x5A, 2));
            if (k + 1 < Edits) headless.Key(form.StringGrid1, ui::VK_TAB);
        }
        commit = std::min(commit, Seconds([&] { headless.Click(form.SBsaveA); }));
        if (form.MismatchCount != 16 || form.StringGrid3.Cells(0, 1) != ui::IntToHex(size - 16 * 4096, 8) ||
            !headless.Boxes().empty()) {
            std::printf("  run %d: %d mismatches, first row %s, %zu boxes\n", run, form.MismatchCount,
                        form.StringGrid3.Cells(0, 1).c_str(), headless.Boxes().size());
            allRight = false;
        }
        plain = std::min(plain, Seconds([&] { differingPieces = PlainCompareRange(pathA, pathB, rescanFrom, size - rescanFrom, ba, bb); }));
        rescan = std::min(rescan, Seconds([&] { form.RefillForward(rescanFrom); }));
    }
    std::printf("\n%9s %9s %9s | %14s %14s\n", "plain s", "rescan s", "commit s", "commit/rescan", "commit/plain");
    std::printf("%9.3f %9.3f %9.3f | %14.2f %14.2f\n", plain, rescan, commit, commit / rescan, commit / plain);
    std::printf("goal: commit/rescan <= 1.05 (the commit's own work is small beside the rescan)\n");
    (void)differingPieces;
    return allRight ? 0 : 1;
}
