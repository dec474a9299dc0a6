// Speed of the comparator's saved outputs, measured through the real handlers on the
// headless backend, side by side with the shell tools that do the same work.
//
//   comparator_saved [MiB] [--no-fsync]
//
// Makes a file A of MiB mebibytes (default 1024) and a file B with about 10% differing
// bytes, reads both into the page cache and opens them (the comparison runs). Then, best of
// five runs each, the two taking turns:
//   save-as  "Сохранить как ..." of A to a new file     against  `cp A new-file`
//   report   the mismatch report (99999 record lines)     against  `cmp -l A B | head -n 99999 > file`
//   report*  the same once the window no longer lists the first differences, so that the
//            report scans both files from offset 0 itself
// and the ratios are printed. Every target is removed (and the disk synced) before each run.
// A saved output is forced onto the disk before it takes its name, which cp does not do;
// --no-fsync leaves that out (and the folder's sync after it), to show what it costs.
// The files live in a temporary folder that is removed at the end.
#include "bench/ComparatorBench.h"
#include "comparator/SavedFile.h"

using namespace bench;

namespace {

// Runs a shell command; its output goes where the command sends it.
void System(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::int64_t Lines(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::int64_t n = 0;
    for (int c; (c = std::fgetc(f)) != EOF;) n += c == '\n';
    std::fclose(f);
    return n;
}

void Remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

int main(int argc, char** argv) {
    bool noSync = false;
    const std::int64_t size = SizeArgument(argc, argv, "--no-fsync", &noSync);
    if (size == 0) return 2;
    const bool sync = !noSync;
    if (!sync) SetSyncCall([](int) { return 0; });
    Bench bench(sync ? "saved outputs, 10% differing," : "saved outputs without fsync, 10% differing,", size);
    const std::string pathA = bench.pathA, pathB = bench.pathB, folder = bench.folder.path;
    const std::string copySaved = folder + "/saved.bin", copyCp = folder + "/cp.bin";
    const std::string reportSaved = folder + "/report.txt", reportCmp = folder + "/cmp.txt";
    const std::int64_t differing = WriteFile(pathB, size, true, Kind::TenPercent);
    ReadThrough(pathA);
    ReadThrough(pathB);
    bench.OpenB();
    ui::headless::HeadlessBackend& headless = bench.headless;
    TFormMain& form = bench.form;
    bool allRight = form.MismatchCount == differing;
    const long rssBefore = MaxRssKiB();

    // Save-as against cp, each onto a new file.
    // With the sync, also against cp followed by a sync of its copy (coreutils' sync FILE).
    double saveAs = 1e300, cp = 1e300, cpSynced = 1e300;
    for (int run = 0; run < 5; ++run) {
        Remove(copySaved);
        Remove(copyCp);
        System("sync");
        cp = std::min(cp, Seconds([&] { System("cp '" + pathA + "' '" + copyCp + "'"); }));
        if (sync) {
            Remove(copyCp);
            System("sync");
            cpSynced = std::min(cpSynced, Seconds([&] {
                                    System("cp '" + pathA + "' '" + copyCp + "' && sync '" + copyCp + "'");
                                }));
        }
        System("sync");
        saveAs = std::min(saveAs, Seconds([&] {
                              headless.AnswerDialog(copySaved);
                              headless.Choose(form.MenuSave_A_as);
                          }));
    }
    if (std::system(("cmp -s '" + pathA + "' '" + copySaved + "'").c_str()) != 0 || !headless.Boxes().empty()) {
        std::printf("  the saved copy differs from A\n");
        allRight = false;
    }
    Remove(copySaved);
    Remove(copyCp);

    // The report against cmp -l cut to the same lines.
    auto report = [&] {
        headless.AnswerDialog(reportSaved);
        headless.Click(form.SBsaveNesov);
    };
    const std::string cmpCommand = "cmp -l '" + pathA + "' '" + pathB + "' | head -n 99999 > '" + reportCmp + "'";
    double reportTime = 1e300, cmpTime = 1e300, scanTime = 1e300;
    for (int run = 0; run < 5; ++run) {
        cmpTime = std::min(cmpTime, Seconds([&] { System(cmpCommand); }));
        reportTime = std::min(reportTime, Seconds(report));
    }
    allRight = allRight && Lines(reportSaved) == 99999 + 6 && Lines(reportCmp) == 99999;
    // A stale record in the window: the report reads the files again.
    MismatchRecord& slot = form.MismatchWindow[1];
    const MismatchRecord kept = slot;
    slot.ByteB = slot.ByteA;
    for (int run = 0; run < 5; ++run) scanTime = std::min(scanTime, Seconds(report));
    slot = kept;
    allRight = allRight && Lines(reportSaved) == 99999 + 6 && headless.Boxes().empty();

    std::printf("\n%-10s %10s %10s %10s\n", "", "program s", "tool s", "ratio");
    // The goal is against the tool that does the same work: cp and a sync of its copy where
    // the save-as syncs, plain cp where it does not.
    std::printf("%-10s %10.3f %10.3f %10.2f   (cp%s)\n", "save-as", saveAs, cp, saveAs / cp,
                sync ? "; the copy is synced, cp's is not" : "; goal <= 1.25");
    if (sync)
        std::printf("%-10s %10.3f %10.3f %10.2f   (cp && sync FILE; goal <= 1.25)\n", "save-as", saveAs, cpSynced,
                    saveAs / cpSynced);
    std::printf("%-10s %10.4f %10.4f %10.2f   (cmp -l | head; goal <= 1.5)\n", "report", reportTime, cmpTime,
                reportTime / cmpTime);
    std::printf("%-10s %10.4f %10.4f %10.2f   (the report's own scan)\n", "report*", scanTime, cmpTime,
                scanTime / cmpTime);
    std::printf("peak memory grew by %ld KiB during the outputs\n", MaxRssKiB() - rssBefore);
    if (!allRight) std::printf("SOME OUTPUT WAS WRONG\n");
    return allRight ? 0 : 1;
}
