// Listing a large file into the dump list, side by side with xxd writing the same file to
// /dev/null. Prints the times and the ratios:
//   listing / xxd   (opening the file until every line is in the list, into a fresh list
//                    and into one that held the lines before; target <= 1)
//   format / xxd    (formatting the lines alone, from memory; target <= 0.5)
// and the list's bytes per line (target <= 80).
// Usage: nemtrak_listing [file]   (default: 64 MiB of pseudo-random bytes in /tmp)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Nemtrak/Unit1.h"
#include "ui/Files.h"
#include "ui/headless/Headless.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double Seconds(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class F>
double Best(int runs, F&& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(f));
    return best;
}

std::string MakeFile(std::size_t size) {
    const std::string path = "/tmp/nemtrak_bench_64m.bin";
    std::ifstream probe(path, std::ios::binary | std::ios::ate);
    if (probe && static_cast<std::size_t>(probe.tellg()) == size) return path;
    std::vector<char> bytes(size);
    std::mt19937 gen(64);
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    return path;
}

std::vector<char> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : MakeFile(64u << 20);
    const std::vector<char> bytes = Slurp(path);  // also warms the page cache
    const int runs = 3;

    const std::string xxd = "xxd '" + path + "' > /dev/null";
    const double xxdTime = Best(runs, [&] {
        if (std::system(xxd.c_str()) != 0) std::fprintf(stderr, "xxd failed\n");
    });

    ui::headless::HeadlessBackend backend;
    TForm1 form(nullptr);
    form.Show();
    auto listSource = [&] {
        backend.AnswerDialog(path);
        backend.CancelDialog();
        backend.Click(form.Button1);
    };
    // The first listing fills a fresh list; the next ones refill the list it left.
    const double firstListTime = Seconds(listSource);
    const double listTime = Best(runs, listSource);
    if (!backend.Boxes().empty()) std::fprintf(stderr, "listing failed: %s\n", backend.Boxes()[0].Text.c_str());
    const ui::TStrings& items = form.ListBox1.Items();
    const double bytesPerLine = items.Count() ? static_cast<double>(items.CapacityBytes()) / items.Count() : 0;

    std::size_t total = 0;
    const double formatTime = Best(runs, [&] {
        char line[DumpLineCapacity];
        char buffer[LineBytes];
        for (std::size_t at = 0; at < bytes.size(); at += LineBytes) {
            const int count = static_cast<int>(std::min<std::size_t>(LineBytes, bytes.size() - at));
            std::copy_n(bytes.data() + at, count, buffer);
            total += static_cast<std::size_t>(FormatDumpLine(line, static_cast<std::uint32_t>(at), buffer, count));
        }
    });

    const double readTime = Best(runs, [&] {
        ui::TFileStream stream(path, ui::fmOpenReadWrite | ui::fmShareExclusive);
        char buffer[LineBytes];
        while (stream.Read(buffer, LineBytes) > 0) {
        }
    });

    const std::size_t lines = (bytes.size() + LineBytes - 1) / LineBytes;
    const double pumpTime = Best(runs, [&] {
        for (std::size_t i = 0; i < lines; ++i) ui::Application->ProcessMessages();
    });

    std::printf("file            %s (%zu bytes, %zu lines)\n", path.c_str(), bytes.size(), lines);
    std::printf("xxd             %.3f s\n", xxdTime);
    std::printf("first listing   %.3f s   listing / xxd = %.2f (target <= 1)\n", firstListTime,
                firstListTime / xxdTime);
    std::printf("relisting       %.3f s   listing / xxd = %.2f (target <= 1)\n", listTime, listTime / xxdTime);
    std::printf("format alone    %.3f s   format / xxd  = %.2f (target <= 0.5)\n", formatTime, formatTime / xxdTime);
    std::printf("16-byte reads   %.3f s   reads / xxd   = %.2f\n", readTime, readTime / xxdTime);
    std::printf("message pump    %.3f s   (%.1f ns per line)\n", pumpTime, 1e9 * pumpTime / static_cast<double>(lines));
    std::printf("list memory     %.1f bytes per line (target <= 80)\n", bytesPerLine);
    return total == 0 ? 1 : 0;
}
