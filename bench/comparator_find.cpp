// Speed of the find command, measured through the real search dialog on the headless
// backend, side by side with a plain reader running memmem and with grep.
//
//   comparator_find [MiB]
//
// Makes a file of MiB mebibytes (default 1024) of pseudo-random bytes whose last eight
// bytes are the sequence searched for (it occurs nowhere else), reads it once into the
// page cache, then times (best of five, the plain reader and the comparator taking turns;
// grep best of three):
//   reads   the 512 KiB pieces read and nothing else: what no search can go below
//   plain   a program that reads the file in 512 KiB pieces and runs memmem over them,
//           keeping the last seven bytes of a piece for an occurrence across the boundary
//   find    the search dialog of file A: the text typed, OK, the hit shown in the view
//   grep    `grep -c -a -F -f pattern file` (LC_ALL=C)
// and prints the ratios. The comparator's result is checked against a byte-by-byte search:
// the offset, the view's top row and selected cell, the resume position and the progress
// bar's positions. The file lives in a temporary folder that is removed at the end.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ComparatorBench.h"
#include "comparator/Unit1.h"
#include "comparator/Unit4.h"
#include "ui/SysUtils.h"
#include "ui/headless/Headless.h"

namespace {

using bench::Folder;
using bench::ReadThrough;
using bench::Run;
using bench::Seconds;

const std::uint8_t Sequence[8] = {0x5A, 0xA5, 0x3C, 0xC3, 0x96, 0x69, 0x0F, 0xF1};
const char* const SequenceText = "5AA53CC396690FF1";

void WriteFile(const std::string& path, std::int64_t size) {
    bench::WriteMarked(path, size, [&](std::uint8_t* buf, std::int64_t at, std::size_t n) {
        if (at + std::int64_t(n) == size) std::memcpy(buf + n - 8, Sequence, 8);
    });
}

// The plain program: 512 KiB pieces, memmem over each, the last 7 bytes of a piece put in
// front of the next one. Returns the offset of the first occurrence, or -1.
std::int64_t PlainFind(const std::string& path, std::vector<std::uint8_t>& buf) {
    constexpr std::size_t Keep = sizeof Sequence - 1;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::int64_t base = 0;  // file offset of buf[Keep]
    std::size_t kept = 0;
    std::int64_t found = -1;
    for (;;) {
        const std::size_t n = std::fread(buf.data() + Keep, 1, ChunkSize, f);
        if (n == 0) break;
        const std::uint8_t* from = buf.data() + Keep - kept;
        if (const void* p = memmem(from, kept + n, Sequence, sizeof Sequence)) {
            found = base - std::int64_t(kept) + (static_cast<const std::uint8_t*>(p) - from);
            break;
        }
        kept = std::min(Keep, kept + n);
        std::memmove(buf.data() + Keep - kept, buf.data() + Keep + n - kept, kept);
        base += std::int64_t(n);
    }
    std::fclose(f);
    return found;
}

// Only the reads: 512 KiB pieces into one buffer, as every search must read them.
void ReadPieces(const std::string& path, std::vector<std::uint8_t>& buf) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    while (std::fread(buf.data(), 1, ChunkSize, f) == std::size_t(ChunkSize)) {
    }
    std::fclose(f);
}

// The search byte by byte from offset 0 in pieces, as the plain loop counts it: the hit,
// the resume position within its piece, and the progress bar's positions.
struct Expected {
    std::int64_t hit = -1;
    std::int64_t chunk = 0, resume = 0;
    std::vector<int> bar;
};

Expected ByteByByte(const std::string& path, std::int64_t size) {
    Expected e;
    std::vector<std::uint8_t> buf(ChunkSize);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const std::int64_t step = size / 100;
    const std::int64_t n = sizeof Sequence;
    std::int64_t progress = 0;
    int bar = 0;
    std::uint8_t window[8] = {};
    for (std::int64_t base = 0; base < size && e.hit < 0; base += ChunkSize, ++e.chunk) {
        const std::size_t len = std::fread(buf.data(), 1, ChunkSize, f);
        for (std::size_t pos = 0; pos < len; ++pos) {
            if (++progress >= step) {
                if (bar < 1000) e.bar.push_back(bar += 10);
                progress = 0;
            }
            std::memmove(window, window + 1, 7);
            window[7] = buf[pos];
            if (base + std::int64_t(pos) + 1 >= n && std::memcmp(window, Sequence, 8) == 0) {
                e.hit = base + std::int64_t(pos) - n + 1;
                e.resume = std::int64_t(pos) + 1;
                break;
            }
        }
        if (e.hit >= 0) break;
    }
    std::fclose(f);
    e.bar.push_back(0);
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t size = bench::SizeArgument(argc, argv);
    if (size == 0) return 2;
    const std::int64_t mib = size >> 20;
    Folder folder("comparator-find");
    const std::string path = folder.path + "/a.bin", patternFile = folder.path + "/pattern";
    std::printf("find 8 bytes at the end of %lld MiB (folder %s)\n", static_cast<long long>(mib), folder.path.c_str());
    WriteFile(path, size);
    {
        std::FILE* p = std::fopen(patternFile.c_str(), "wb");
        std::fwrite(Sequence, 1, sizeof Sequence, p);
        std::fputc('\n', p);
        std::fclose(p);
    }
    ReadThrough(path);

    ui::headless::HeadlessBackend headless;
    ui::Application->SetTitle("comparator");
    TFormMain form(nullptr);
    form.Show();
    ui::Application->SetMainForm(&form);
    headless.AnswerDialog(path);
    headless.Click(form.SBopenA);
    if (form.Edit1.Text() != path) throw std::runtime_error("the file did not open");

    auto find = [&] {
        SearchState = {};
        headless.OnModal = [&](ui::TForm&) {
            FormSearch->Edit1.SetText(SequenceText);
            headless.Click(FormSearch->Button1);
        };
        headless.Click(form.SBfindA);
    };

    std::vector<std::uint8_t> plainBuf(ChunkSize + 16);
    double plain = 1e300, comp = 1e300, reads = 1e300;
    std::int64_t plainHit = -1;
    for (int i = 0; i < 5; ++i) {
        plain = std::min(plain, Seconds([&] { plainHit = PlainFind(path, plainBuf); }));
        comp = std::min(comp, Seconds(find));
        reads = std::min(reads, Seconds([&] { ReadPieces(path, plainBuf); }));
    }
    const std::size_t logFrom = headless.ProgressLog(form.ProgressBar1).size();
    find();
    const std::vector<int>& log = headless.ProgressLog(form.ProgressBar1);
    const std::vector<int> lastBar(log.begin() + std::ptrdiff_t(logFrom), log.end());

    double grep = 1e300;
    std::int64_t grepCount = -1;
    const std::string command = "LC_ALL=C grep -c -a -F -f '" + patternFile + "' '" + path + "'";
    for (int i = 0; i < 3; ++i) grep = std::min(grep, Seconds([&] { grepCount = Run(command); }));

    // The result against the byte-by-byte search.
    const Expected e = ByteByByte(path, size);
    const ui::TGridRect sel = form.StringGrid1.Selection();
    const std::int64_t top = e.hit & ~15;
    const bool same = plainHit == e.hit && form.StringGrid1.Cells(0, 1) == ui::IntToHex(top, 8) &&
                      sel.Left == int(e.hit - top) + 1 && sel.Top == 1 && SearchState.SearchChunk == e.chunk &&
                      SearchState.SearchResume == e.resume && lastBar == e.bar;

    const double mbs = double(size) / (1 << 20);
    std::printf("  hit at %s (expected %s), grep counts %lld line(s); result %s\n",
                ui::IntToHex(e.hit, 8).c_str(), ui::IntToHex(e.hit, 8).c_str(), static_cast<long long>(grepCount),
                same ? "equals the byte-by-byte search" : "DIFFERS from the byte-by-byte search");
    std::printf("  reads  %8.3f s  %8.0f MiB/s   (the pieces read, nothing searched: the floor)\n", reads,
                mbs / reads);
    std::printf("  plain  %8.3f s  %8.0f MiB/s\n", plain, mbs / plain);
    std::printf("  find   %8.3f s  %8.0f MiB/s   find/plain %.2f (at most 1.25)\n", comp, mbs / comp, comp / plain);
    std::printf("  grep   %8.3f s  %8.0f MiB/s   grep/find  %.2f (at least 5)\n", grep, mbs / grep, grep / comp);
    ui::Application->SetMainForm(nullptr);
    return same ? 0 : 1;
}
