// The rescans of the mismatch window against a plain byte-by-byte rendering of them: every
// slot, the count stored, where ScanPos and ChunkLen end and every step of the progress
// bar; then what a rescan must never do: compare bytes a short read did not deliver, or act
// on an offset outside the compared range.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include "tests/support/table_fixture.h"

using namespace comparator_test;

namespace {

struct Expected {
    std::vector<MismatchRecord> window;
    std::int32_t stored = 0, scanPos = 0, chunkLen = 0;
    std::vector<int> progress;
};

// The bar as the rescan steps it, one byte at a time.
struct Bar {
    std::int32_t step, counter = 0;
    int position = 0;
    std::vector<int> log;
    void Byte() {
        if (++counter >= step) {
            counter = 0;
            const int next = std::min(position + 10, 1000);
            if (next != position) log.push_back(position = next);
        }
    }
};

Expected RescanUp(const FilePair& p, std::int32_t length, std::int32_t c, std::int32_t cap) {
    const MismatchRecord end{length - 1, std::uint8_t(p.a[std::size_t(length - 1)]),
                             std::uint8_t(p.b[std::size_t(length - 1)])};
    Expected e;
    e.window.assign(std::size_t(cap), end);
    std::int32_t remaining = length - c - 1;
    Bar bar{length / 100, 0, 0, {}};
    e.scanPos = c + 1;
    for (std::int64_t k = 0;; ++k) {
        const std::int64_t base = c + k * ChunkSize;
        if (remaining >= ChunkSize) {
            e.chunkLen = ChunkSize;
            remaining -= ChunkSize;
        } else {
            e.chunkLen = remaining;
        }
        for (std::int32_t q = 0; q < e.chunkLen; ++q) {
            ++e.scanPos;
            bar.Byte();
            const auto x = std::uint8_t(p.a[std::size_t(base + q)]), y = std::uint8_t(p.b[std::size_t(base + q)]);
            if (x != y && e.stored < cap) e.window[std::size_t(e.stored++)] = {std::int32_t(base + q), x, y};
        }
        if (e.scanPos >= length || e.stored >= cap) break;
    }
    e.progress = bar.log;
    return e;
}

Expected RescanDown(const FilePair& p, std::int32_t length, std::int32_t c, std::int32_t cap) {
    Expected e;
    e.window.assign(std::size_t(cap), MismatchRecord{0, std::uint8_t(p.a[0]), std::uint8_t(p.b[0])});
    std::int32_t remaining = c + 1, free = cap;
    Bar bar{length / 100, 0, 0, {}};
    e.scanPos = c - 1;
    for (std::int64_t k = 0;; ++k) {
        std::int64_t base = 0;
        if (remaining >= ChunkSize) {
            base = std::int64_t(c) + 1 - (k + 1) * ChunkSize;
            e.chunkLen = ChunkSize;
            remaining -= ChunkSize;
        } else {
            e.chunkLen = remaining;
        }
        for (std::int32_t q = e.chunkLen - 1; q >= 0; --q) {
            --e.scanPos;
            bar.Byte();
            const auto x = std::uint8_t(p.a[std::size_t(base + q)]), y = std::uint8_t(p.b[std::size_t(base + q)]);
            if (x != y && free > 0) e.window[std::size_t(--free)] = {std::int32_t(base + q), x, y};
        }
        if (base == 0 || free == 0) break;
    }
    e.stored = cap - free;
    e.progress = bar.log;
    return e;
}

struct RescanCase {
    const char* name;
    std::int64_t size;
    std::vector<std::int64_t> differing;
    std::vector<std::int32_t> from;  // the offsets c; negative: counted from the compared length
};

void PrintTo(const RescanCase& c, std::ostream* os) { *os << c.name; }

constexpr std::int64_t Big = 3 * std::int64_t(ChunkSize) + 5000;

const RescanCase Cases[] = {
    // A dense run that fills the window on its own, then sparse differences to the end;
    // both sentinel offsets differ.
    {"DenseThenSparse", Big,
     Join({{0, Big - 1}, Every(1000, 131000, 1), Every(131000, Big, 97)}),
     {0, 1000, 5000, ChunkSize - 1, ChunkSize, ChunkSize + 1, 2 * ChunkSize + 3, -2, -1}},
    // Both sentinel offsets equal.
    {"EqualSentinels", Big, Join({Every(1, 131000, 1), Every(131000, Big - 1, 89)}),
     {0, 1, 130999, ChunkSize, -3, -2, -1}},
    // Differences on both sides of every piece edge of the rescans from the ends.
    {"PieceEdges", Big,
     Join({{0, 4, 5, 6, ChunkSize + 4, ChunkSize + 5, 2 * ChunkSize + 4, 2 * ChunkSize + 5, 3 * ChunkSize + 4,
            3 * ChunkSize + 5, 2 * ChunkSize - 1, 2 * ChunkSize, ChunkSize - 1, ChunkSize},
           Every(7, Big, 4093)}),
     {0, 3 * ChunkSize + 4, 2 * ChunkSize - 1, 2 * ChunkSize, 6, -1}},
    // A difference at the last offset a rescan compares, reached by rescans whose last piece
    // is that one byte.
    {"LastComparedOffsetInAPieceOfItsOwn", Big, Join({{Big - 2}, Every(11, Big, 5003)}),
     {-2 - ChunkSize, -2 - 2 * ChunkSize, -3 - ChunkSize, -2}},
    // The first piece of a rescan holds one difference less than the window has slots, and
    // more follow in the next piece.
    {"FirstPieceFillsAllButOneSlot", 3 * std::int64_t(ChunkSize),
     Join({Every(0, 5 * 99999, 5), Every(ChunkSize, 2 * ChunkSize, 997),
           Every(2 * ChunkSize, 2 * ChunkSize + 5 * 99999, 5)}),
     {0, -1}},
    {"ShorterThanAPiece", 20000, Join({{0, 19999}, Every(3, 20000, 7)}), {0, 2, 3, 10000, 19998, 19999}},
    // Below 100 bytes every byte steps the progress bar.
    {"BelowOneHundredBytes", 60, {0, 5, 58, 59}, {0, 1, 30, 58, 59}},
    {"Equal", 5000, {}, {0, 2500, 4999}},
};

class RescanTest : public TableTest, public ::testing::WithParamInterface<RescanCase> {
protected:
    void Check(bool up, std::int32_t c, const FilePair& pair) {
        SCOPED_TRACE((up ? "RefillForward(" : "RefillBackward(") + std::to_string(c) + ")");
        const std::int32_t length = form->CompareLength;
        const Expected e = up ? RescanUp(pair, length, c, form->WindowCapacity)
                              : RescanDown(pair, length, c, form->WindowCapacity);
        form->ProgressBar1.SetPosition(0);
        const std::size_t logged = ui.ProgressLog(form->ProgressBar1).size();
        const std::int32_t stored = up ? form->RefillForward(c) : form->RefillBackward(c);
        EXPECT_EQ(stored, e.stored);
        EXPECT_EQ(form->ScanPos, e.scanPos);
        EXPECT_EQ(form->ChunkLen, e.chunkLen);
        const auto& log = ui.ProgressLog(form->ProgressBar1);
        EXPECT_EQ(std::vector<int>(log.begin() + std::ptrdiff_t(logged), log.end()), e.progress);
        const std::vector<MismatchRecord> window = Window();
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < window.size(); ++i)
            if (!(window[i] == e.window[i]) && wrong++ < 3)
                ADD_FAILURE() << "slot " << i << ": " << window[i].Address << " " << window[i].ByteA << " "
                              << window[i].ByteB << ", expected " << e.window[i].Address << " " << e.window[i].ByteA
                              << " " << e.window[i].ByteB;
        EXPECT_EQ(wrong, 0u);
    }
};

}  // namespace

TEST_P(RescanTest, UpwardAndDownwardGiveWhatByteByByteGives) {
    const RescanCase& c = GetParam();
    const FilePair pair = MakePair(c.size, c.differing);
    OpenPair(pair);
    for (std::int32_t from : c.from) {
        const std::int32_t at = from < 0 ? form->CompareLength + from : from;
        Check(true, at, pair);
        Check(false, at, pair);
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, RescanTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableTest, RescanOutsideTheComparedRangeChangesNothing) {
    OpenPair(MakePair(50000, Every(0, 50000, 3)));
    const std::vector<MismatchRecord> before = Window();
    form->ScanPos = 11;
    form->ChunkLen = 12;
    for (std::int32_t c : {-1, -ChunkSize, form->CompareLength, form->CompareLength + 5}) {
        EXPECT_EQ(form->RefillForward(c), 0) << c;
        EXPECT_EQ(form->RefillBackward(c), 0) << c;
    }
    EXPECT_TRUE(Window() == before);
    EXPECT_EQ(form->ScanPos, 11);
    EXPECT_EQ(form->ChunkLen, 12);
    EXPECT_TRUE(ui.ProgressLog(form->ProgressBar1).size() <= 101u);
}

TEST_F(TableTest, RescanComparesOnlyTheBytesAShortReadDelivered) {
    // B loses its second half after the comparison; the buffers still hold other bytes.
    const std::int64_t size = 2 * std::int64_t(ChunkSize) + 1000;
    const FilePair pair = MakePair(size, Every(0, size, 1000));
    OpenPair(pair);
    const std::int64_t kept = ChunkSize + 300;
    ASSERT_EQ(::truncate(pathB.c_str(), kept), 0);
    auto differencesBelowKept = [&] {
        std::vector<std::int32_t> v;
        for (std::int64_t o = 0; o < kept; o += 1000) v.push_back(std::int32_t(o));
        return v;
    };
    for (bool up : {true, false}) {
        std::fill_n(form->B.Buffer.get(), PieceBufferSize, std::uint8_t(0x5A));
        std::fill_n(form->A.Buffer.get(), PieceBufferSize, std::uint8_t(0xA5));
        const std::int32_t stored = up ? form->RefillForward(0) : form->RefillBackward(form->CompareLength - 1);
        std::vector<std::int32_t> addresses;
        const std::int32_t first = up ? 0 : form->WindowCapacity - stored;
        for (std::int32_t i = first; i < first + stored; ++i) addresses.push_back(form->MismatchWindow[i].Address);
        EXPECT_EQ(addresses, differencesBelowKept()) << (up ? "upward" : "downward");
    }
}
