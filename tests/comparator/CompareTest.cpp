// The whole-file comparison against a plain list of every difference: count, window
// slots, table rows, the table's scroll bar and the progress bar's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tests/support/GridMarkup.h"
#include "tests/support/comparator_fixture.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using namespace ui;

namespace {

// Offsets (below the compared length) where file B is made to differ, from the compared
// length and the table's rows.
using Offsets = std::function<std::vector<std::int64_t>(std::int64_t compared, int tableRows)>;

// One comparison scenario: the two file sizes, the offsets where B is changed, and whether B's
// tail past the compared length is also changed. The offsets are computed only when the test runs,
// because they depend on the compared length and the table's row count.
struct PairCase {
    const char* name;
    std::int64_t sizeA, sizeB;
    Offsets offsets;
    bool differBeyond = false;  // also change the longer file past the compared length
};

// Cuts the compared length into `count` equal steps and picks one offset inside each. The offsets
// come out distinct and rising. Example: compared 199 and count 40 gives step 4, so offset i falls
// in [4i, 4i+3] and the last one is at most 159. It needs count no greater than compared, so that
// step is non-zero.
std::vector<std::int64_t> Spread(std::int64_t compared, std::int64_t count, unsigned seed) {
    std::mt19937 gen(seed);
    const std::int64_t step = compared / count;
    std::vector<std::int64_t> out;
    for (std::int64_t i = 0; i < count; ++i) out.push_back(i * step + std::int64_t(gen() % step));
    return out;
}

Offsets Count(std::int64_t count) {
    // The count doubles as the seed, so each case gets the same offsets on every run.
    return [count](std::int64_t compared, int) { return Spread(compared, count, unsigned(count)); };
}

Offsets List(std::vector<std::int64_t> offsets) {
    // Fixed offsets; the compared length and the row count are ignored.
    return [offsets](std::int64_t, int) { return offsets; };
}

// The DiffsNNNNN cases sit on both sides of the 99999 differences that Model records. Diffs100000
// also has lengths that differ by one byte.
const PairCase Pairs[] = {
    {"Equal", 3000, 3000, List({})},
    {"OneEmpty", 0, 100, List({})},
    {"BothEmpty", 0, 0, List({})},
    {"DifferentLengths", 1000, 1500,
     [](std::int64_t compared, int) {
         std::vector<std::int64_t> v;
         // Offsets 3, 10, 17, … stay below the compared 1000 bytes. The `true` that follows
         // inverts B's last 500 bytes, and those must not be counted.
         for (std::int64_t i = 3; i < compared; i += 7) v.push_back(i);
         return v;
     },
     true},
    {"FirstAndLastOffset", 5000, 5000, [](std::int64_t c, int) { return std::vector<std::int64_t>{0, c - 1}; }},
    {"ExactlyTableRows", 4000, 4100, [](std::int64_t c, int rows) { return Spread(c, rows, 5); }},
    {"OneMoreThanTableRows", 4000, 4000, [](std::int64_t c, int rows) { return Spread(c, rows + 1, 6); }},
    {"BlockEdges", 20000, 20000, List({255, 256, 257, 4351, 4352, 8447, 12543, 12544, 19999})},
    {"PieceBoundaries", 2 * ChunkSize + 100, 2 * ChunkSize + 100,
     List({ChunkSize - 1, ChunkSize, 2 * ChunkSize - 1, 2 * ChunkSize, 2 * ChunkSize + 99})},
    {"Diffs99998", 1200000, 1200000, Count(99998)},
    {"Diffs99999", 1200000, 1200000, Count(99999)},
    {"Diffs100000", 1200000, 1200001, Count(100000)},
    {"Diffs150000", 1200000, 1200000, Count(150000)},
    {"DenseThenSparse", ChunkSize + 5000, ChunkSize + 7000,
     [](std::int64_t c, int) {
         std::vector<std::int64_t> v;
         // 120000 consecutive differences overflow the 99999 recorded ones, then every 997th byte
         // differs.
         for (std::int64_t i = 0; i < 120000; ++i) v.push_back(i);
         for (std::int64_t i = 120000; i < c; i += 997) v.push_back(i);
         return v;
     }},
    {"EveryByteShort", 50, 50, [](std::int64_t c, int) {
         std::vector<std::int64_t> v;
         // Every compared byte differs.
         for (std::int64_t i = 0; i < c; ++i) v.push_back(i);
         return v;
     }},
    {"Length199", 199, 300, Count(40)},
};

// Makes gtest print the case's name instead of its bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

struct Expected {
    std::int64_t compared = 0;
    std::vector<MismatchRecord> diffs;  // the first 99999
    // The total number of differences, including those past the recorded 99999.
    std::int32_t count = 0;
    // The bytes at offset 0 and at the last compared offset. They are left default-constructed
    // when nothing is compared.
    MismatchRecord start, end;
    // Every position the progress bar is set to, in order.
    std::vector<int> progress;
};

// Byte by byte, as the comparison is described.
Expected Model(const std::string& a, const std::string& b) {
    Expected e;
    e.compared = std::int64_t(std::min(a.size(), b.size()));
    for (std::int64_t i = 0; i < e.compared; ++i) {
        const auto x = std::uint8_t(a[std::size_t(i)]), y = std::uint8_t(b[std::size_t(i)]);
        // The count keeps rising, but the 100000th difference brings it to 100000 and is not
        // stored. With 150000 differences, count is 150000 and diffs holds 99999.
        if (x != y && ++e.count < 100000) e.diffs.push_back({std::int32_t(i), x, y});
    }
    if (e.compared > 0) {
        e.start = {0, std::uint8_t(a[0]), std::uint8_t(b[0])};
        const auto last = std::size_t(e.compared - 1);
        e.end = {std::int32_t(last), std::uint8_t(a[last]), std::uint8_t(b[last])};
    }
    // The bar steps by 10 every `step` bytes and stops at 1000. With compared 1000, step is 10,
    // giving 100 steps. With compared 57, step is 0, so ++counter >= 0 holds at every byte, giving
    // 57 steps. With compared 199, step is 1 and the cap stops it after 100 steps.
    const std::int64_t step = e.compared / 100;
    std::int64_t counter = 0;
    int position = 0;
    for (std::int64_t i = 0; i < e.compared; ++i)
        if (++counter >= step) {
            counter = 0;
            if (position < 1000) e.progress.push_back(position += 10);
        }
    // The closing 0 appears only if the bar moved. An empty comparison logs nothing.
    if (position != 0) e.progress.push_back(0);
    return e;
}

std::string TableModel(const Expected& e, int rows) {
    // Uses the same row format as GridMarkup: an 8-digit address, then the two bytes in hex. Rows
    // past the differences show the ".. | .. .." filler.
    std::string out;
    for (int j = 0; j < rows; ++j) {
        if (j < int(e.diffs.size())) {
            const MismatchRecord& d = e.diffs[std::size_t(j)];
            out += IntToHex(d.Address, 8) + " | " + IntToHex(d.ByteA, 2) + " " + IntToHex(d.ByteB, 2) + "\n";
        } else {
            out += ".. | .. ..\n";
        }
    }
    return out;
}

class CompareTest : public ComparatorTest,
                    public ::testing::WithParamInterface<std::tuple<PairCase, Side>> {};

}  // namespace

TEST_P(CompareTest, MatchesTheListOfDifferences) {
    const auto& [pair, openedLast] = GetParam();
    Start(480);
    const int tableRows = form->TableRows;

    // Both files are cut from one random base, so they are equal except where B is changed below.
    const std::int64_t longer = std::max(pair.sizeA, pair.sizeB);
    const std::int64_t compared = std::min(pair.sizeA, pair.sizeB);
    const std::string base = RandomBytes(std::size_t(longer), 11);
    std::string a = base.substr(0, std::size_t(pair.sizeA));
    std::string b = base.substr(0, std::size_t(pair.sizeB));
    std::mt19937 gen(17);
    for (const std::int64_t at : pair.offsets(compared, tableRows))
        b[std::size_t(at)] = char(std::uint8_t(b[std::size_t(at)]) ^ (1 + gen() % 255));
    if (pair.differBeyond)
        for (std::size_t i = std::size_t(compared); i < b.size(); ++i) b[i] = char(~b[i]);
    const Expected e = Model(a, b);

    // Either side may be opened last; byte A always comes from file A.
    const Side first = openedLast == Side::A ? Side::B : Side::A;
    OpenBytes(first, first == Side::A ? a : b);
    OpenBytes(openedLast, openedLast == Side::A ? a : b);

    EXPECT_EQ(form->CompareLength, e.compared);
    EXPECT_EQ(form->MismatchCount, e.count);
    EXPECT_EQ(form->TableFill, e.count);
    EXPECT_EQ(form->Label2.Caption(), std::to_string(e.count));
    EXPECT_EQ(form->A.FirstByte, e.start.ByteA);
    EXPECT_EQ(form->B.FirstByte, e.start.ByteB);
    EXPECT_EQ(form->A.LastByte, e.end.ByteA);
    EXPECT_EQ(form->B.LastByte, e.end.ByteB);

    // Slot 0 the start sentinel, then the first differences, then end sentinels.
    const MismatchRecord* window = form->MismatchWindow.get();
    EXPECT_EQ(window[0], e.start);
    std::size_t wrong = 0;
    // Slot k holds difference k-1, and once the differences run out each remaining slot holds the
    // end sentinel. Only the first five mismatches are reported, because the window is large.
    for (std::int32_t slot = 1; slot < form->WindowCapacity; ++slot) {
        const MismatchRecord want = std::size_t(slot) <= e.diffs.size() ? e.diffs[std::size_t(slot - 1)] : e.end;
        if (!(window[slot] == want) && wrong++ < 5)
            ADD_FAILURE() << "slot " << slot << ": " << window[slot].Address << " " << window[slot].ByteA << " "
                          << window[slot].ByteB << ", expected " << want.Address;
    }
    EXPECT_EQ(wrong, 0u);

    // One header row plus the table's rows. GridMarkup reads rows 1 to tableRows.
    EXPECT_EQ(form->StringGrid3.RowCount(), tableRows + 1);
    EXPECT_EQ(GridMarkup(form->StringGrid3, 1, tableRows), TableModel(e, tableRows));

    // The bar covers only the rows that do not fit. Diffs150000 gives Max = 150000 - tableRows;
    // when everything fits, both Max and LargeChange are 0.
    const int more = e.count > tableRows ? e.count - tableRows : 0;
    EXPECT_EQ(form->ScrollBar2.Max(), more);
    EXPECT_EQ(form->ScrollBar2.LargeChange(), more ? tableRows : 0);
    EXPECT_EQ(form->ScrollBar2.Position(), 0);
    EXPECT_EQ(form->TableScrollPos, 0);
    // The comparison leaves every table scroll state at its start.
    EXPECT_EQ(form->TableScrollCalc, 0);
    EXPECT_EQ(form->ScanPos, 0);

    // The bar steps where counting byte by byte steps it, and ends at 0.
    EXPECT_EQ(ui.ProgressLog(form->ProgressBar1), e.progress);
    EXPECT_EQ(form->ProgressBar1.Position(), 0);
    EXPECT_EQ(ui.Cursor(), crArrow);

    // The views' scroll bar follows the longer file.
    EXPECT_EQ(form->MaxFileSize, longer);
    // One step per 16 bytes of the longer file, plus one. For example, 1500 bytes gives 94.
    EXPECT_EQ(form->ScrollBar1.Max(), longer / 16 + 1);
}

INSTANTIATE_TEST_SUITE_P(Pairs, CompareTest,
                         ::testing::Combine(::testing::ValuesIn(Pairs), ::testing::Values(Side::A, Side::B)),
                         [](const auto& info) {
                             // Names look like "Equal_LastA".
                             return std::string(std::get<0>(info.param).name) + "_Last" +
                                    SideName(std::get<1>(info.param));
                         });

// Every step of the bar is drawn at once: the comparison runs inside the handler, so the
// message loop would draw nothing until it ends.
TEST_F(ComparatorTest, ComparisonRepaintsTheBarAtEveryStep) {
    Start();
    for (const std::size_t length : {std::size_t(1000), std::size_t(57), std::size_t(2 * ChunkSize + 999)}) {
        SCOPED_TRACE(length);
        const std::string a = RandomBytes(length, 5);
        OpenBytes(Side::A, a);
        // These are baselines, because the log and the repaint count already hold entries from
        // earlier opens.
        const int refreshes = ui.RefreshCount(form->ProgressBar1);
        const std::size_t steps = ui.ProgressLog(form->ProgressBar1).size();
        OpenBytes(Side::B, RandomBytes(length, 6));
        const std::vector<int>& log = ui.ProgressLog(form->ProgressBar1);
        // Positions 10, 20, ... 1000 (or fewer), then 0 at the end.
        const std::size_t advanced = log.size() - steps - 1;
        // 57 bytes step once per byte; 1000 bytes and longer step 100 times.
        EXPECT_EQ(advanced, std::min<std::size_t>(length, 100));
        EXPECT_EQ(ui.RefreshCount(form->ProgressBar1) - refreshes, int(advanced));
    }
}

TEST_F(ComparatorTest, ComparisonReadsOnlyTheComparedLengthAndShowsLargeCounts) {
    // Two sparse files far beyond a piece: equal holes, differences written into them.
    Start(768);
    // Unwritten parts of a sparse file read as zero bytes, so A reads as zeros throughout.
    const std::int64_t size = 9 * std::int64_t(ChunkSize) + 3;
    const std::string pathA = dir.Sparse("a.bin", size), pathB = dir.Sparse("b.bin", size + 500);
    {
        std::FILE* f = std::fopen(pathB.c_str(), "r+b");
        // Three of these writes fall inside A's length. The one at size + 10 lies past it, so the
        // count is 3.
        for (const std::int64_t at : {std::int64_t(0), std::int64_t(ChunkSize), size - 1, size + 10}) {
            fseeko(f, at, SEEK_SET);
            std::fputc(0x5A, f);
        }
        std::fclose(f);
    }
    Open(Side::A, pathA);
    Open(Side::B, pathB);
    EXPECT_EQ(form->MismatchCount, 3);
    // The three differences, then filler rows.
    EXPECT_EQ(GridMarkup(form->StringGrid3, 1, 4),
              "00000000 | 00 5A\n00080000 | 00 5A\n" + IntToHex(size - 1, 8) + " | 00 5A\n.. | .. ..\n");
    // The last difference is also the last compared byte, so the end sentinel equals it. That is
    // why slot 4 and slot 99999 hold the same record.
    EXPECT_EQ(form->MismatchWindow[4], (MismatchRecord{std::int32_t(size - 1), 0, 0x5A}));
    EXPECT_EQ(form->MismatchWindow[99999], (MismatchRecord{std::int32_t(size - 1), 0, 0x5A}));
    // 100 steps plus the closing 0.
    EXPECT_EQ(ui.ProgressLog(form->ProgressBar1).size(), 101u);
}
