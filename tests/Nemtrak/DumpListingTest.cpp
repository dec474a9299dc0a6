// The dump lines of a listing, checked against a formatter of the test's own, and the
// line windows cut from them.
#include "tests/support/nemtrak_fixture.h"

namespace nemtrak_test {
namespace {

class ListingSizes : public NemtrakTest, public ::testing::WithParamInterface<std::size_t> {};

// The seed differs per size, so each size lists different bytes. A short last line is 58
// characters plus one per byte, plus one more once the offset needs five digits: 0x10005 bytes
// give 58 + 5 + 1 = 64.
TEST_P(ListingSizes, LinesMatchTheModelAndTheBarEndsFull) {
    const std::size_t size = GetParam();
    const std::string bytes = RandomBytes(size, static_cast<unsigned>(size) + 7);
    OpenSource(dir.Write("src.bin", bytes));

    EXPECT_TRUE(backend.Boxes().empty());
    const auto lines = Lines(form->ListBox1);
    const auto model = ModelLines(bytes);
    ASSERT_EQ(lines.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(lines[i], model[i]) << "line " << i;
    if (size % 16 != 0) {
        EXPECT_EQ(lines.back().size(), 58 + size % 16 + (size > 0xFFFF ? 1 : 0));
    }
    EXPECT_EQ(form->ProgressBar1.Max(), static_cast<int>(size));
    EXPECT_EQ(form->ProgressBar1.Position(), static_cast<int>(size));
}

// The sizes cover an empty file and both sides of the group separator (8, 9). They also cover both
// sides of a full line (15, 16, 17), a last full line at FFF0, and a short line at offset 10000.
INSTANTIATE_TEST_SUITE_P(Sizes, ListingSizes,
                         ::testing::Values(0, 1, 8, 9, 15, 16, 17, 0xFFF0 + 16, 0x10000 + 5));

TEST_F(NemtrakTest, ListingShowsTheDocumentedLines) {
    std::string bytes;
    for (int b = 0x41; b <= 0x50; ++b) bytes.push_back(static_cast<char>(b));
    bytes += Bytes({0x00, 0x20, 0x7F, 0x80, 0xFF});
    OpenSource(dir.Write("src.bin", bytes));
    const auto lines = Lines(form->ListBox1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0000 - 41 42 43 44 45 46 47 48 - 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP");
    // 00, 20 and FF show as '.', while 7F and 80 show as themselves. After the last byte, 35
    // blanks fill out the hex column of the line.
    EXPECT_EQ(lines[1], "0010 - 00 20 7F 80 FF" + std::string(35, ' ') + "  ..\x7F\x80.");
}

TEST_F(NemtrakTest, TextColumnShowsOnlyBytesFrom21To80) {
    struct Case {
        int byte;
        char shown;
    };
    const Case cases[] = {{0x20, '.'}, {0x00, '.'}, {0x0A, '.'}, {0x81, '.'}, {0xFF, '.'},
                          {0x21, '!'}, {0x41, 'A'}, {0x7F, '\x7F'}, {0x80, '\x80'}};
    std::string bytes;
    for (const Case& c : cases) bytes.push_back(static_cast<char>(c.byte));
    OpenSource(dir.Write("src.bin", bytes));
    const std::string line = form->ListBox1.Items().Strings(0);
    // The nine bytes fit on one line, so the last nine characters are exactly their text column.
    const std::string text = line.substr(line.size() - std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(text[i], cases[i].shown) << "byte " << std::hex << cases[i].byte;
}

TEST_F(NemtrakTest, ShortLastLinesHaveTheirFill) {
    // Eight bytes: no separator, 26 blanks of fill; nine: the separator and 21 blanks.
    OpenSource(dir.Write("eight.bin", std::string(16, 'x') + std::string(8, 'y')));
    EXPECT_EQ(form->ListBox1.Items().Strings(1),
              "0010 - 79 79 79 79 79 79 79 79" + std::string(26, ' ') + "  yyyyyyyy");
    OpenSource(dir.Write("nine.bin", std::string(9, 'z')));
    EXPECT_EQ(form->ListBox1.Items().Strings(0),
              "0000 - 7A 7A 7A 7A 7A 7A 7A 7A - 7A" + std::string(21, ' ') + "  zzzzzzzzz");
}

TEST_F(NemtrakTest, OffsetFieldWidensAt10000) {
    OpenSource(dir.Write("src.bin", std::string(0x10000 + 16, 'Q')));
    const auto& items = form->ListBox1.Items();
    // 0x10010 bytes make 0x1001 lines; the line at 0x1000 is the first with a five-digit offset,
    // one character longer.
    ASSERT_EQ(items.Count(), 0x1001);
    EXPECT_EQ(items.Strings(0xFFF).substr(0, 6), "FFF0 -");
    EXPECT_EQ(items.Strings(0xFFF).size(), 74u);
    const std::string wide = items.Strings(0x1000);
    EXPECT_EQ(wide.substr(0, 7), "10000 -");
    EXPECT_EQ(wide.size(), 75u);
    // The window is cut after the offset field whatever its width, so two all-'Q' lines give the
    // same 68 characters.
    EXPECT_EQ(LineWindow(wide), LineWindow(items.View(0xFFF)));
    EXPECT_EQ(LineWindow(wide).size(), 68u);
}

TEST_F(NemtrakTest, LineWindowPositions) {
    // Bytes A0..AF put 'A' at every high digit and 0..F at the low one, so each byte's position
    // can be read off directly.
    std::string bytes;
    for (int b = 0; b < 16; ++b) bytes.push_back(static_cast<char>(0xA0 + b));
    bytes += std::string(5, 'k');
    OpenSource(dir.Write("src.bin", bytes));

    const std::string full = LineWindow(form->ListBox1.Items().View(0));
    ASSERT_EQ(full.size(), 68u);
    auto at = [&](const std::string& w, int p) { return w[static_cast<std::size_t>(p - 1)]; };
    for (int k = 1; k <= 16; ++k) {
        const int high = k <= 8 ? 3 * k - 1 : 3 * k + 1;
        EXPECT_EQ(at(full, high), 'A') << "byte " << k;
        EXPECT_EQ(at(full, high + 1), "0123456789ABCDEF"[k - 1]) << "byte " << k;
        EXPECT_EQ(at(full, high - 1), ' ') << "byte " << k;
    }
    EXPECT_EQ(full.substr(24, 2), " -");
    EXPECT_EQ(full.substr(50, 2), "  ");
    EXPECT_EQ(full.substr(52), "................");

    const std::string last = LineWindow(form->ListBox1.Items().View(1));
    // A five-byte line ends its window at 52 + 5 = 57 and has blanks where the separator would
    // stand.
    EXPECT_EQ(last.size(), 52u + 5);
    EXPECT_EQ(last.substr(24, 2), "  ");
    EXPECT_EQ(last.substr(52), "kkkkk");
}

TEST(BufToStr, EndsAtTheFirstZero) {
    struct Case {
        int zeroAt;  // -1: none
        std::size_t length;
    };
    // Without a zero, all 16 bytes are taken; with a zero at index 0, the result is empty.
    for (const Case c : {Case{-1, 16}, Case{0, 0}, Case{5, 5}, Case{15, 15}}) {
        char buffer[16];
        for (int i = 0; i < 16; ++i) buffer[i] = static_cast<char>('a' + i);
        if (c.zeroAt >= 0) buffer[c.zeroAt] = 0;
        EXPECT_EQ(BufToStr(buffer), std::string("abcdefghijklmnop").substr(0, c.length)) << c.zeroAt;
    }
}

TEST_F(NemtrakTest, RelistingReplacesTheLinesAndAFailedOneKeepsThem) {
    OpenSource(dir.Write("long.bin", std::string(100, 'a')));
    OpenSource(dir.Write("short.bin", std::string(20, 'b')));
    EXPECT_EQ(Lines(form->ListBox1), ModelLines(std::string(20, 'b')));
    EXPECT_EQ(form->ProgressBar1.Position(), 20);

    // A missing file shows the open error and leaves the previous lines and progress bar as they
    // were.
    backend.AnswerDialog(dir / "missing.bin");
    backend.Click(form->Button1);
    EXPECT_EQ(Lines(form->ListBox1), ModelLines(std::string(20, 'b')));
    EXPECT_EQ(form->ProgressBar1.Max(), 20);
    EXPECT_EQ(form->ProgressBar1.Position(), 20);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "Cannot open file \"" + dir / "missing.bin" + "\". No such file or directory."});
}

TEST_F(NemtrakTest, ProgressBarAdvancesLineByLine) {
    OpenSource(dir.Write("src.bin", std::string(40, 'c')));
    // The bar is set after each listed line: 16 and 32 for the full lines, then 40 for the
    // eight-byte rest.
    EXPECT_EQ(backend.ProgressLog(form->ProgressBar1), (std::vector<int>{16, 32, 40}));
}

}  // namespace
}  // namespace nemtrak_test
