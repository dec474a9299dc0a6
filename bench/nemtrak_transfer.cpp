// The line transfers and "Apply" on a large working copy, against a relisting of it alone.
// Each of them writes a few bytes and then lists the whole working copy again; the byte
// copy and the reselection should add next to nothing. Prints each time and its ratio to
// the relisting (target <= 1.2), by the wall clock and by the thread's processor time, and
// the fixed part each command adds to its relisting, measured on a one-line working copy,
// with the ratio it gives: on a loaded machine the direct ratios scatter far more than that.
// Usage: nemtrak_transfer [MiB, default 64] [runs, default 5]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Nemtrak/Unit1.h"
#include "ui/headless/Headless.h"

namespace {

// Processor time of this thread: on a loaded machine it varies far less than the wall
// clock, and the work is all on this thread.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Times {
    double wall = 1e30, cpu = 1e30;
};

void Measure(Times& best, const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    f();
    best.cpu = std::min(best.cpu, ThreadSeconds() - cpuStart);
    best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void WriteRandom(const std::string& path, std::size_t size, unsigned seed) {
    std::vector<char> bytes(size);
    std::mt19937 gen(seed);
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

struct Case {
    const char* name;
    std::function<void()> act;
    Times best;
};

// Opens a generated source and test subject of the size in the folder, selects the middle
// line and times each command, the runs interleaved (the machine's load falls on all
// alike). Cases: the relisting alone, then the five commands. False when one failed.
bool Run(ui::headless::HeadlessBackend& backend, const std::string& folder, std::size_t size, int runs,
         std::vector<Case>& cases) {
    const std::string source = folder + "/src.bin", subject = folder + "/dump.bin";
    WriteRandom(source, size, 1);
    WriteRandom(subject, size, 2);
    backend.ClearRecords();
    TForm1 form(nullptr);
    form.Show();
    backend.Click(form.CheckBox2);  // no tones: they would only add their 70 ms
    backend.AnswerDialog(source);
    backend.AnswerDialog(subject);
    backend.Click(form.Button1);
    backend.ClickLine(form.ListBox1, form.ListBox1.Items().Count() / 2);
    backend.Do([&] {
        form.TrackBar1.UserSetPosition(3);
        form.TrackBar2.UserSetPosition(11);
    });

    cases = {
        {"relisting", [&] { backend.Do([&] { form.ShowVorn(form.ListBox2, form.EditFileName, form.ProgressBar2); }); }, {}},
        {">Copy>", [&] { backend.Click(form.Button2); }, {}},
        {"Undo", [&] { backend.Click(form.Button3); }, {}},
        {"CopyS", [&] { backend.Click(form.Button4); }, {}},
        {"UndoS", [&] { backend.Click(form.Button5); }, {}},
        {"Apply", [&] {
             // A digit other than the one there, so that the field changes.
             backend.ClickAt(form.Edit4, form.Edit4.CharLeft(1));
             backend.Type(form.Edit4, form.Edit4.Text()[1] == '5' ? "6" : "5");
             backend.Click(form.Button6);
         },
         {}},
    };
    for (int r = 0; r < runs; ++r)
        for (Case& c : cases) {
            backend.ClearProgressLogs();  // the scripted user's log of the bar grows a line a line
            Measure(c.best, c.act);
        }
    for (Case& c : cases) c.act = nullptr;  // they refer to the form

    const bool ok = backend.Boxes().empty() && !form.Button6.Enabled();
    if (!backend.Boxes().empty()) std::fprintf(stderr, "failed: %s\n", backend.Boxes()[0].Text.c_str());
    std::remove(source.c_str());
    std::remove(subject.c_str());
    std::remove(form.EditFileName.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    char folderTemplate[] = "/tmp/nemtrak_transfer-XXXXXX";
    if (!mkdtemp(folderTemplate)) return 1;
    const std::string folder = folderTemplate;
    ui::headless::HeadlessBackend backend;

    std::vector<Case> large, small;
    bool ok = Run(backend, folder, mib << 20, runs, large);
    // The same commands on a working copy of one line: what each adds to its relisting
    // (files opened, bytes copied, the selection), measured where the relisting costs
    // next to nothing.
    ok = Run(backend, folder, 16, 200, small) && ok;
    std::remove(folder.c_str());

    const Times relist = large[0].best;
    std::printf("working copy of %zu MiB, the middle line\n", mib);
    std::printf("                wall clock          processor time of the thread   fixed part (1-line copy)\n");
    std::printf("relisting       %.3f s             %.3f s\n", relist.wall, relist.cpu);
    for (std::size_t i = 1; i < large.size(); ++i) {
        const double fixed = small[i].best.cpu - small[0].best.cpu;
        std::printf("%-15s %.3f s (%.2f)      %.3f s / relisting = %.2f     %6.1f us -> %.4f (target <= 1.2)\n",
                    large[i].name, large[i].best.wall, large[i].best.wall / relist.wall, large[i].best.cpu,
                    large[i].best.cpu / relist.cpu, 1e6 * fixed, (relist.cpu + fixed) / relist.cpu);
    }
    return ok ? 0 : 1;
}
