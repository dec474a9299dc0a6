// Listing a large file into the dump list, side by side with xxd writing the same file to
// /dev/null. Every time is taken over several runs and printed as minimum and median:
//   first listing / xxd  (a fresh process lists the file into a fresh list, from opening it
//                         until every line is in the list; target <= 0.5)
//   relisting / xxd      (listing it again into the list that held its lines, a fresh
//                         process each; target <= 0.4)
//   format / xxd         (formatting the lines alone, from memory)
// then the list's bytes a line (target <= 80), and a run under `ulimit -v` of three times
// the list's size that lists the file into both lists ("Open" with a source and a test
// subject) and says whether it held.
// Usage: nemtrak_listing [file]   (default: 64 MiB of pseudo-random bytes in /tmp)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Nemtrak/Unit1.h"
#include "ui/Files.h"
#include "ui/headless/Headless.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;

template <class F>
double Seconds(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Times {
    double min, median;
};

Times Summary(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2]};
}

template <class F>
Times Runs(int runs, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) t.push_back(Seconds(f));
    return Summary(std::move(t));
}

std::string MakeFile(const std::string& path, std::size_t size, unsigned seed) {
    std::ifstream probe(path, std::ios::binary | std::ios::ate);
    if (probe && static_cast<std::size_t>(probe.tellg()) == size) return path;
    std::vector<char> bytes(size);
    std::mt19937 gen(seed);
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

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command and returns its standard output.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// The child runs, each in a process of its own.

// "--first file": lists the file into a fresh list; "--relist file": lists it, then lists it
// again into the same list. Prints the seconds of the (last) listing and the list's bytes.
int Listing(const std::string& path, bool relist) {
    ui::headless::HeadlessBackend backend;
    TForm1 form(nullptr);
    form.Show();
    auto listSource = [&] {
        backend.AnswerDialog(path);
        backend.CancelDialog();
        backend.Click(form.Button1);
    };
    if (relist) listSource();
    const double t = Seconds(listSource);
    const ui::TStrings& items = form.ListBox1.Items();
    if (!backend.Boxes().empty() || items.Count() == 0) {
        std::fprintf(stderr, "listing failed: %s\n", backend.Boxes().empty() ? "" : backend.Boxes()[0].Text.c_str());
        return 1;
    }
    std::printf("%.6f %.3f %zu\n", t, static_cast<double>(items.CapacityBytes()) / items.Count(), items.CapacityBytes());
    return 0;
}

// "--both source subject": "Open" lists the source and the test subject into both lists
// (and makes the working copy); prints what the lists hold and the boxes shown.
int BothLists(const std::string& source, const std::string& subject) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    ui::headless::HeadlessBackend backend;
    TForm1 form(nullptr);
    form.Show();
    backend.AnswerDialog(source);
    backend.AnswerDialog(subject);
    backend.Click(form.Button1);
    const ui::TStrings& a = form.ListBox1.Items();
    const ui::TStrings& b = form.ListBox2.Items();
    std::printf("address-space limit %.0f MB: ListBox1 %d lines (%.0f MB held, %.0f MB reserved), ListBox2 %d lines "
                "(%.0f MB held, %.0f MB reserved)\n",
                limit.rlim_cur == RLIM_INFINITY ? 0.0 : limit.rlim_cur / 1e6, a.Count(), a.CapacityBytes() / 1e6,
                a.ReservedBytes() / 1e6, b.Count(), b.CapacityBytes() / 1e6, b.ReservedBytes() / 1e6);
    for (const auto& box : backend.Boxes()) std::printf("box: %s\n", box.Text.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0) return Listing(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--relist") == 0) return Listing(argv[2], true);
    if (argc == 4 && std::strcmp(argv[1], "--both") == 0) return BothLists(argv[2], argv[3]);

    const std::string path = argc > 1 ? argv[1] : MakeFile("/tmp/nemtrak_bench_64m.bin", 64u << 20, 64);
    const std::string self = Quoted("/proc/" + std::to_string(::getpid()) + "/exe");
    const std::vector<char> bytes = Slurp(path);  // also warms the page cache
    const std::size_t lines = (bytes.size() + LineBytes - 1) / LineBytes;

    const std::string xxd = "xxd " + Quoted(path) + " > /dev/null";
    const Times xxdTime = Runs(kRuns, [&] {
        if (std::system(xxd.c_str()) != 0) std::fprintf(stderr, "xxd failed\n");
    });

    // Each listing in a process of its own, so that every run finds the same memory (and
    // the headless backend's records start empty).
    double bytesPerLine = 0;
    std::size_t listBytes = 0;
    auto listings = [&](const char* mode) {
        std::vector<double> t;
        for (int i = 0; i < kRuns; ++i) {
            double seconds = 0;
            if (std::sscanf(Output(self + " " + mode + " " + Quoted(path)).c_str(), "%lf %lf %zu", &seconds,
                            &bytesPerLine, &listBytes) != 3)
                std::exit(1);
            t.push_back(seconds);
        }
        return Summary(std::move(t));
    };
    const Times firstTime = listings("--first");
    const Times relistTime = listings("--relist");

    std::size_t total = 0;
    const Times formatTime = Runs(kRuns, [&] {
        char line[DumpLineCapacity];
        char buffer[LineBytes];
        for (std::size_t at = 0; at < bytes.size(); at += LineBytes) {
            const int count = static_cast<int>(std::min<std::size_t>(LineBytes, bytes.size() - at));
            std::copy_n(bytes.data() + at, count, buffer);
            total += static_cast<std::size_t>(FormatDumpLine(line, static_cast<std::uint32_t>(at), buffer, count));
        }
    });

    const Times readTime = Runs(kRuns, [&] {
        ui::TFileStream stream(path, ui::fmOpenReadWrite | ui::fmShareExclusive);
        char buffer[LineBytes];
        while (stream.Read(buffer, LineBytes) > 0) {
        }
    });

    ui::headless::HeadlessBackend backend;
    const Times pumpTime = Runs(kRuns, [&] {
        for (std::size_t i = 0; i < lines; ++i) ui::Application->ProcessMessages();
    });

    auto row = [&](const char* what, Times t, const char* ratio, const char* target) {
        std::printf("%-15s min %.3f s  median %.3f s   %s = %.2f (median %.2f)%s\n", what, t.min, t.median, ratio,
                    t.min / xxdTime.min, t.median / xxdTime.median, target);
    };
    std::printf("file            %s (%zu bytes, %zu lines), %d runs each\n", path.c_str(), bytes.size(), lines, kRuns);
    std::printf("xxd             min %.3f s  median %.3f s\n", xxdTime.min, xxdTime.median);
    row("first listing", firstTime, "listing / xxd", " (target <= 0.5; a fresh process each)");
    row("relisting", relistTime, "listing / xxd", " (target <= 0.4; a fresh process each)");
    row("format alone", formatTime, "format / xxd ", "");
    row("16-byte reads", readTime, "reads / xxd  ", "");
    std::printf("message pump    min %.3f s  (%.1f ns per line)\n", pumpTime.min,
                1e9 * pumpTime.min / static_cast<double>(lines));
    std::printf("list memory     %.1f bytes per line (target <= 80), %.0f MB\n", bytesPerLine, listBytes / 1e6);

    // Both lists under an address-space limit of three times one list's size.
    const std::string subject = MakeFile("/tmp/nemtrak_bench_64m_subject.bin", bytes.size(), 65);
    const std::size_t limitKiB = 3 * listBytes / 1024;
    std::printf("ulimit -v %zu:  ", limitKiB);
    std::fflush(stdout);
    const std::string report = Output("ulimit -v " + std::to_string(limitKiB) + " && " + self + " --both " +
                                      Quoted(path) + " " + Quoted(subject) + " 2>&1");
    std::printf("%s", report.c_str());
    char expected[64];
    std::snprintf(expected, sizeof expected, "ListBox1 %zu lines", lines);
    char expected2[64];
    std::snprintf(expected2, sizeof expected2, "ListBox2 %zu lines", lines);
    const bool held = report.find(expected) != std::string::npos && report.find(expected2) != std::string::npos &&
                      report.find("box:") == std::string::npos;
    std::printf("under the limit  %s\n", held ? "held: both lists complete" : "FAILED");
    return total == 0 || !held ? 1 : 0;
}
