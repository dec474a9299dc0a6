// The mismatch report, byte for byte against one built from `cmp -l` of the same files:
// right after the comparison, once the window holds a later run, and after a commit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "tests/support/LargeText.h"
#include "tests/support/table_fixture.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using test_support::SameText;
using namespace ui;

namespace {

// Every difference of the two files as `cmp -l` lists them.
std::vector<Difference> CmpList(const std::string& a, const std::string& b) {
    std::vector<Difference> out;
    const std::string command = "cmp -l '" + a + "' '" + b + "' 2>/dev/null";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    long long offset = 0;
    unsigned x = 0, y = 0;
    while (std::fscanf(p, "%lld %o %o", &offset, &x, &y) == 3)
        out.push_back({std::int32_t(offset - 1), std::int32_t(x), std::int32_t(y)});
    ::pclose(p);
    return out;
}

// The report's header texts in Windows-1251.
const std::string LineA = "\xF4\xE0\xE9\xEB\x20\xC0\x20\x2D\x20";  // "файл А - ", Cyrillic А
const std::string LineB = "\xF4\xE0\xE9\xEB\x20\x42\x20\x2D\x20";  // "файл B - ", Latin B
const std::string LineCount = "\xED\xE5\xF1\xEE\xE2\xEF\xE0\xE4\xE5\xED\xE8\xE9\x20\x2D\x20";  // "несовпадений - "
const std::string LineColumns = "\x20\xE0\xE4\xF0\xE5\xF1      A   B  ";  // " адрес      A   B  "

// What the report of the files must hold: its names already in Windows-1251.
std::string ExpectedReport(const std::string& nameA, const std::string& nameB, std::int64_t count,
                           const std::vector<Difference>& differences) {
    std::string r = LineA + nameA + "\r\n" + LineB + nameB + "\r\n" + LineCount + std::to_string(count) +
                    "\r\n\r\n" + LineColumns + "\r\n" + std::string(18, '-') + "\r\n";
    const std::size_t listed = std::min<std::size_t>(differences.size(), 99999);
    for (std::size_t i = 0; i < listed; ++i) {
        const Difference& d = differences[i];
        r += IntToHex(d.Address, 8) + "   " + IntToHex(d.ByteA, 2) + "  " + IntToHex(d.ByteB, 2) + " \r\n";
    }
    return r;
}

// "файлА.bin" and "файлБ.bin", and their names in Windows-1251.
const char* const NameA = "файлА.bin";
const char* const NameB = "файлБ.bin";
const std::string NameA1251 = "\xF4\xE0\xE9\xEB\xC0.bin";
const std::string NameB1251 = "\xF4\xE0\xE9\xEB\xC1.bin";

class ReportTest : public TableTest, public ::testing::WithParamInterface<std::int64_t> {
protected:
    void SetUp() override { Start(); }

    // Files A and B of the length, differing at `count` offsets, opened.
    void OpenNamedPair(std::int64_t length, std::int64_t count) {
        const std::string a = RandomBytes(std::size_t(length), 21);
        std::string b = a;
        std::mt19937 gen{static_cast<unsigned>(count)};
        std::set<std::int64_t> offsets;
        while (std::int64_t(offsets.size()) < count) offsets.insert(std::int64_t(gen() % std::uint64_t(length)));
        for (std::int64_t at : offsets) b[std::size_t(at)] = char(std::uint8_t(b[std::size_t(at)]) ^ (1 + gen() % 255));
        pathA = dir.Write(NameA, a);
        pathB = dir.Write(NameB, b);
        Open(Side::A, pathA);
        Open(Side::B, pathB);
        ASSERT_EQ(form->MismatchCount, count);
    }
    std::string Report() {
        ui.AnswerDialog(dir / "report.txt");
        ui.Click(form->SBsaveNesov);
        return ReadFile(dir / "report.txt");
    }
    // The user makes B's byte at the address equal to A's: the views moved to its row, the
    // byte typed into view B and written by B's save command.
    void TypeEqualByteIntoB(std::int32_t address) {
        ui.Do([&] { form->ScrollBar1.UserDragThumb({address / 16}); });
        ui.ClickCell(form->StringGrid2, address % 16 + 1, 1);
        ui.Type(form->StringGrid2, form->StringGrid1.Cells(address % 16 + 1, 1));
        ui.Click(form->SBsaveB);
        ASSERT_EQ(ReadFile(pathB)[std::size_t(address)], ReadFile(pathA)[std::size_t(address)]);
    }
    std::string Expected() {
        const auto diffs = CmpList(pathA, pathB);
        return ExpectedReport(dir.Path() + "/" + NameA1251, dir.Path() + "/" + NameB1251, std::int64_t(diffs.size()),
                              diffs);
    }
};

constexpr std::int64_t PairLength = 3 * ChunkSize + 123;

}  // namespace

TEST_P(ReportTest, RightAfterTheComparisonListsTheFirstDifferences) {
    OpenNamedPair(PairLength, GetParam());
    ui.ClearCursorLog();
    const std::string report = Report();
    EXPECT_TRUE(SameText(report, Expected()));
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(ui.CursorLog(), (std::vector<TCursor>{crHourGlass, crDefault}));
    EXPECT_EQ(ui.Dialogs().back().Filter, "все файлы|*.*");
    EXPECT_FALSE(ui.Dialogs().back().Save);
}

TEST_P(ReportTest, AfterPagingPastTheFirstWindowStillListsFromOffsetZero) {
    OpenNamedPair(PairLength, GetParam());
    // The table dragged to its end: beyond the window's first run the walk rescans it.
    ui.Do([&] { form->ScrollBar2.UserDragThumb({form->MismatchCount - form->TableRows}); });
    if (GetParam() >= 100000) {
        ASSERT_NE(form->MismatchWindow[0].Address, 0);
        EXPECT_FALSE(form->WindowListsFirstDifferences());
    }
    EXPECT_TRUE(SameText(Report(), Expected()));
}

TEST_P(ReportTest, AfterACommitListsTheRealDifferencesWithoutStaleRecords) {
    OpenNamedPair(PairLength, GetParam());
    // The commit leaves the second difference's record in the window, stale.
    TypeEqualByteIntoB(form->MismatchWindow[2].Address);
    EXPECT_EQ(form->MismatchCount, GetParam() - 1);
    EXPECT_FALSE(form->WindowListsFirstDifferences());  // the files are read again
    EXPECT_TRUE(SameText(Report(), Expected()));
    // And once the table was paged on, too.
    ui.Do([&] { form->ScrollBar2.UserDragThumb({form->MismatchCount / 2}); });
    TypeEqualByteIntoB(form->MismatchWindow[1].Address);
    EXPECT_TRUE(SameText(Report(), Expected()));
    EXPECT_TRUE(ui.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, ReportTest, ::testing::Values(5, 99998, 99999, 100000, 150000));

TEST_F(ReportTest, FiveDifferencesMakeElevenLines) {
    OpenNamedPair(4096, 5);
    const std::string report = Report();
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 11);
    EXPECT_EQ(std::count(report.begin(), report.end(), '\r'), 11);
}

TEST_F(ReportTest, NameCharactersOutsideTheCodePageBecomeQuestionMarks) {
    const std::string a = RandomBytes(300, 22);
    std::string b = a;
    b[7] = char(~b[7]);
    Open(Side::A, dir.Write("漢字-А.bin", a));
    Open(Side::B, dir.Write("b\xFF.bin", b));  // not UTF-8
    const std::string report = Report();
    EXPECT_EQ(report.substr(0, report.find('\n') + 1), LineA + dir.Path() + "/?" "?-\xC0.bin\r\n");
    const std::size_t second = report.find('\n') + 1;
    EXPECT_EQ(report.substr(second, report.find('\n', second) + 1 - second), LineB + dir.Path() + "/b?.bin\r\n");
}

TEST_F(ReportTest, NoDifferencesNoDialog) {
    Open(Side::A, dir.Write("a.bin", "same"));
    Open(Side::B, dir.Write("b.bin", "same"));
    ui.Click(form->SBsaveNesov);
    EXPECT_EQ(ui.Dialogs().size(), 2u);
}

TEST_F(ReportTest, CancelledReportWritesNothing) {
    OpenNamedPair(4096, 5);
    ui.CancelDialog();
    ui.Click(form->SBsaveNesov);
    EXPECT_FALSE(test_support::Exists(dir / "report.txt"));
    EXPECT_TRUE(ui.Boxes().empty());
}

// Another program cuts a file short before the report: the report has the pair compared
// again first and lists the files as they now are, whether it would have listed the window
// as it stood (right after the comparison) or read the files (after paging). An older report
// in its place is replaced.
TEST_F(ReportTest, AFileCutBeforeTheReportIsComparedAgainFirst) {
    for (const Side cut : {Side::A, Side::B}) {
        for (const bool paged : {false, true}) {
            SCOPED_TRACE(std::string(SideName(cut)) + (paged ? " after paging" : " right after the comparison"));
            form.reset();
            Start();
            OpenNamedPair(PairLength, 100000);
            if (paged) ui.Do([&] { form->ScrollBar2.UserDragThumb({form->MismatchCount - form->TableRows}); });
            ASSERT_EQ(form->WindowListsFirstDifferences(), !paged);
            ASSERT_EQ(::truncate((cut == Side::A ? pathA : pathB).c_str(), ChunkSize + 5), 0);
            const std::string existing = dir.Write("report.txt", "older report");
            ui.ClearRecords();
            ui.AnswerDialog(existing);
            ui.Click(form->SBsaveNesov);
            EXPECT_TRUE(ui.Boxes().empty());
            const auto differences = CmpList(pathA, pathB);
            EXPECT_LT(differences.size(), 100000u);
            EXPECT_EQ(form->MismatchCount, std::int32_t(differences.size()));
            EXPECT_EQ(form->Label2.Caption(), std::to_string(differences.size()));
            EXPECT_TRUE(SameText(ReadFile(existing), Expected()));
            EXPECT_EQ(form->ProgressBar1.Position(), 0);
            EXPECT_EQ(ui.Cursor(), crDefault);
        }
    }
}

TEST_F(ReportTest, WithoutFileBTheLastComparisonIsListed) {
    OpenNamedPair(4096, 5);
    const std::string expected = Expected();
    // Opening another B fails: its name field is emptied, the window stays.
    Open(Side::B, dir / "missing.bin");
    ASSERT_TRUE(form->Edit2.Text().empty());
    ui.ClearRecords();
    const std::string report = Report();
    const std::string lineB = LineB + dir.Path() + "/" + NameB1251 + "\r\n";
    std::string want = expected;
    want.replace(want.find(lineB), lineB.size(), LineB + "\r\n");
    EXPECT_TRUE(SameText(report, want));
}
