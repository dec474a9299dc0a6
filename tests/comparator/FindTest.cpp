// The search dialog: up to eight bytes typed as hexadecimal digits are found in the chosen
// file piece by piece, shown in both views, and searched again after the last hit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <tuple>

#include "tests/support/comparator_dialogs.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using namespace ui;

namespace {

// A file of `size` zero bytes with the given bytes at the given offsets.
std::string Bytes(std::size_t size, std::initializer_list<std::pair<std::size_t, std::string>> at) {
    std::string s(size, '\0');
    for (const auto& [offset, bytes] : at) s.replace(offset, bytes.size(), bytes);
    return s;
}

class FindTest : public ComparatorDialogTest {
protected:
    // Opens the search dialog of the side; puts `text` into the field unless it is null
    // (the field then holds the last search's text) and presses OK. Returns the field's
    // text when OK was pressed.
    std::string Find(Side s, const char* text = nullptr) {
        std::string shown;
        ClickWithDialog<TFormSearch>(FindButton(s), [&](TFormSearch& d) {
            if (text) ui.Do([&] { d.Edit1.SetText(text); });
            ui.Click(d.Button1);
            shown = d.Edit1.Text();
        });
        return shown;
    }

    // The hit both views show: row 1's address plus the selected column, when the
    // selections of both views agree.
    std::optional<std::int64_t> Shown(Side s) {
        const TGridRect a = form->StringGrid1.Selection(), b = form->StringGrid2.Selection();
        if (!(a == b) || a.Top != 1 || a.Left != a.Right || a.Left < 1) return std::nullopt;
        const String top = SideOf(s).Grid.Cells(0, 1);
        if (top.empty()) return std::nullopt;
        return std::int64_t(StrToInt("0X" + top)) + a.Left - 1;
    }

    // What the views and both scroll bars show, to tell that a search changed nothing. (The
    // focus moved to the table's scroll bar before every search runs its enter handler, which
    // clears the views' selections and sets that bar's range.)
    std::string Look() {
        return ViewMarkup(Side::A) + ViewMarkup(Side::B) + std::to_string(form->ScrollBar1.Position()) + "/" +
               std::to_string(form->ScrollBar1.Max()) + " " + std::to_string(form->ScrollBar2.Position());
    }

    // Searches the side again and again with the dialog's kept text and expects the hits,
    // then one search that finds nothing and changes nothing.
    void ExpectHits(Side s, const char* text, const std::vector<std::int64_t>& hits) {
        for (std::size_t i = 0; i <= hits.size(); ++i) {
            SCOPED_TRACE("search " + std::to_string(i + 1));
            const std::string before = Look();
            Find(s, i == 0 ? text : nullptr);
            ASSERT_TRUE(ui.Modals().back().Ended);
            if (i == hits.size()) {
                EXPECT_EQ(Look(), before);
                break;
            }
            EXPECT_EQ(Shown(s), hits[i]);
            EXPECT_EQ(form->ScrollBar1.Position(), hits[i] / 16);
        }
        EXPECT_EQ(form->ProgressBar1.Position(), 0);
        EXPECT_EQ(form->A.SearchIn + form->B.SearchIn, 0);
    }
};

struct HitCase {
    const char* name;
    std::string file;
    const char* text;
    std::vector<std::int64_t> hits;
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t Piece = 0x80000;

const HitCase HitCases[] = {
    {"TwoPairs", Bytes(0x40, {{0x10, "\x12\x34"}, {0x35, "\x12\x34"}}), "1234", {0x10, 0x35}},
    {"OddLengthIsPadded", Bytes(0x40, {{0x08, "\xAB\xC1"}, {0x20, "\xAB\xC0"}}), "ABC", {0x20}},
    {"SixteenDigits", Bytes(0x100, {{0x07, "\x01\x23\x45\x67\x89\xAB\xCD"}, {0x77, "\x01\x23\x45\x67\x89\xAB\xCD\xEF"}}),
     "0123456789ABCDEF", {0x77}},
    {"FifteenDigits", Bytes(0x100, {{0x30, "\x12\x34\x56\x78\x9A\xBC\xDE\xF1"}, {0x90, "\x12\x34\x56\x78\x9A\xBC\xDE\xF0"}}),
     "123456789ABCDEF", {0x90}},
    {"OneByte", Bytes(0x20, {{0x00, "\x7F"}, {0x1F, "\x7F"}}), "7F", {0, 0x1F}},
    {"AcrossAPieceBoundary", Bytes(Piece + 0x100, {{Piece - 1, "\x41\x42"}}), "4142", {0x7FFFF}},
    {"StartsInsideAFailedPartialMatch", Bytes(0x10, {{0, "\x41\x41\x42"}}), "4142", {1}},
    {"PartialMatchAcrossAPieceBoundary", Bytes(Piece + 0x10, {{Piece - 2, "\x41\x41\x42"}}), "4142", {0x7FFFF}},
    {"LongPartialMatchAcrossAPieceBoundary", Bytes(Piece + 0x10, {{Piece - 4, "\x41\x41\x41\x41\x42"}}), "41414142",
     {0x7FFFD}},
    {"EndsOnThePieceBoundary", Bytes(Piece + 0x10, {{Piece - 8, "\x11\x22\x33\x44\x55\x66\x77\x88"}}),
     "1122334455667788", {0x7FFF8}},
    {"OverlapsAreSkipped", "\xAA\xAA\xAA\xAA", "AAAA", {0, 2}},
    {"AtTheLastBytes", Bytes(0x31, {{0x2F, "\x5A\x5B"}}), "5A5B", {0x2F}},
    {"NotThere", Bytes(0x40, {{0x3F, "\x12"}}), "1234", {}},
};

class FindHitsTest : public FindTest, public ::testing::WithParamInterface<std::tuple<HitCase, Side>> {};

}  // namespace

TEST_P(FindHitsTest, FindsEachOccurrenceThenNothing) {
    const auto& [c, side] = GetParam();
    Start();
    const Side other = side == Side::A ? Side::B : Side::A;
    OpenBytes(side, c.file);
    const std::string otherFile = RandomBytes(0x20, 5);
    OpenBytes(other, otherFile);
    ExpectHits(side, c.text, c.hits);
    if (!c.hits.empty()) {
        // The other view stands at the same row, blank past its end.
        const std::int64_t top = c.hits.back() & ~15;
        EXPECT_EQ(ViewMarkup(side), ModelView(c.file, std::int64_t(c.file.size()), top, 17));
        EXPECT_EQ(ViewMarkup(other), ModelView(otherFile, 0x20, top, 17));
        EXPECT_EQ(form->ScrollBar1.Max(), std::int32_t(c.file.size() / 16));
    }
    // Every later search of the same text finds nothing too.
    const std::string before = Look();
    Find(side);
    EXPECT_EQ(Look(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindHitsTest,
                         ::testing::Combine(::testing::ValuesIn(HitCases), ::testing::Values(Side::A, Side::B)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param));
                         });

TEST_F(FindTest, FieldShowsThePaddedText) {
    Start();
    OpenBytes(Side::A, Bytes(0x40, {{0x20, "\xAB\xC0"}}));
    EXPECT_EQ(Find(Side::A, "ABC"), "ABC0");
    EXPECT_EQ(SearchState.SearchText, "ABC0");
    ClickWithDialog<TFormSearch>(form->SBfindA, [&](TFormSearch& d) {
        EXPECT_EQ(d.Edit1.Text(), "ABC0");
        ui.Do([&] { d.Edit1.SetText(""); });
        ui.CloseBox(d);
    });
    // An emptied field closed by its close box leaves the last search's text.
    ClickWithDialog<TFormSearch>(form->SBfindB, [&](TFormSearch& d) {
        EXPECT_EQ(d.Edit1.Text(), "ABC0");
        ui.CloseBox(d);
    });
    EXPECT_EQ(form->B.SearchIn, 1);  // as its button set it
    EXPECT_EQ(form->A.SearchIn, 0);
}

TEST_F(FindTest, NewTextStartsAgainAtZeroAndTheSameTextGoesOn) {
    Start();
    OpenBytes(Side::A, Bytes(0x80, {{0x10, "\xAB\xC0"}, {0x30, "\xAB\xC0"}, {0x50, "\xAB\xC0"}}));
    Find(Side::A, "ABC");
    EXPECT_EQ(Shown(Side::A), 0x10);
    Find(Side::A);  // ABC0 unchanged in the field
    EXPECT_EQ(Shown(Side::A), 0x30);
    Find(Side::A, "ABC");  // differs from ABC0: from the start again
    EXPECT_EQ(Shown(Side::A), 0x10);
    Find(Side::A, "AB");
    EXPECT_EQ(Shown(Side::A), 0x10);
    Find(Side::A, "AB");
    EXPECT_EQ(Shown(Side::A), 0x30);
}

TEST_F(FindTest, SameTextInTheOtherFileGoesOnAfterTheHit) {
    Start();
    OpenBytes(Side::A, Bytes(0x100, {{0x10, "\x55\x66"}, {0x90, "\x55\x66"}}));
    OpenBytes(Side::B, Bytes(0x100, {{0x11, "\x55\x66"}, {0x40, "\x55\x66"}}));
    Find(Side::A, "5566");
    EXPECT_EQ(Shown(Side::A), 0x10);
    Find(Side::B);
    EXPECT_EQ(Shown(Side::B), 0x40);
    Find(Side::A);
    EXPECT_EQ(Shown(Side::A), 0x90);
}

TEST_F(FindTest, OnlyFileAOpen) {
    Start();
    OpenBytes(Side::A, Bytes(0x1234, {{0x1001, "\x99"}}));
    ClickWithDialog<TFormSearch>(form->SBfindB, [&](TFormSearch& d) {
        ui.Type(d.Edit1, "99");
        ui.Click(d.Button1);
        ui.Key(d.Edit1, VK_RETURN);
        EXPECT_TRUE(d.Showing());  // no file B: nothing happens
    });
    EXPECT_FALSE(ui.Modals().back().Ended);
    EXPECT_EQ(SearchState.SearchText, "");

    ClickWithDialog<TFormSearch>(form->SBfindA, [&](TFormSearch& d) {
        ui.Type(d.Edit1, "99");
        ui.Key(d.Edit1, VK_RETURN);
    });
    EXPECT_EQ(Shown(Side::A), 0x1001);
    EXPECT_EQ(form->ScrollBar1.Position(), 0x100);
    EXPECT_EQ(form->ScrollBar1.Max(), 0x123);
    EXPECT_TRUE(ViewBlank(Side::B));
}

TEST_F(FindTest, NoSideChosenDoesNothing) {
    Start();
    OpenBytes(Side::A, Bytes(0x40, {{0x21, "\x99"}}));
    const std::string before = Look();
    ClickWithDialog<TFormSearch>(form->SBfindA, [&](TFormSearch& d) {
        form->A.SearchIn = 0;
        ui.Type(d.Edit1, "99");
        ui.Click(d.Button1);
        EXPECT_TRUE(d.Showing());
    });
    EXPECT_EQ(Look(), before);
    EXPECT_EQ(SearchState.SearchText, "");
}

TEST_F(FindTest, EmptyFileFindsNothingAndCloses) {
    Start();
    OpenBytes(Side::A, "");
    const std::string before = Look();
    Find(Side::A, "00");
    EXPECT_TRUE(ui.Modals().back().Ended);
    EXPECT_EQ(Look(), before);
}

TEST_F(FindTest, SmallFileStepsTheBarEveryByte) {
    Start();
    OpenBytes(Side::A, Bytes(50, {{20, "\x31\x32"}}));
    ui.ClearCursorLog();
    Find(Side::A, "3132");
    EXPECT_EQ(Shown(Side::A), 20);
    std::vector<int> steps;
    for (int p = 10; p <= 220; p += 10) steps.push_back(p);  // 22 bytes examined
    steps.push_back(0);
    EXPECT_EQ(ui.ProgressLog(form->ProgressBar1), steps);
    EXPECT_EQ(ui.CursorLog(), (std::vector<TCursor>{crHourGlass, crArrow}));
    EXPECT_EQ(SearchState.SearchResume, 22);
    EXPECT_EQ(SearchState.SearchScanned, 22);
}

TEST_F(FindTest, WrongCharactersAreTakenBack) {
    Start();
    OpenBytes(Side::A, Bytes(0x40, {{0x31, "\x12\x34"}}));
    ClickWithDialog<TFormSearch>(form->SBfindA, [&](TFormSearch& d) {
        EXPECT_EQ(d.Caption(), "Искать строку");
        EXPECT_EQ(d.ClientWidth(), 218);
        EXPECT_EQ(d.ClientHeight(), 90);
        EXPECT_EQ(d.Button1.Caption(), "OK");
        EXPECT_EQ((TRect{d.Edit1.Left(), d.Edit1.Top(), d.Edit1.Width(), d.Edit1.Height()}), (TRect{20, 10, 178, 24}));
        EXPECT_EQ((TRect{d.Button1.Left(), d.Button1.Top(), d.Button1.Width(), d.Button1.Height()}),
                  (TRect{69, 49, 80, 31}));
        EXPECT_EQ(d.Edit1.MaxLength, 16);
        EXPECT_TRUE(d.Edit1.Focused());
        EXPECT_EQ(d.Left() + d.Width() / 2, form->Left() + form->Width() / 2);
        ui.Type(d.Edit1, "1g");
        EXPECT_EQ(d.Edit1.Text(), "1");
        ui.Type(d.Edit1, "2345");
        ui.Key(d.Edit1, VK_HOME);
        ui.Key(d.Edit1, VK_RIGHT);
        ui.Key(d.Edit1, VK_RIGHT);
        ui.Type(d.Edit1, "Z");  // 12Z345
        EXPECT_EQ(d.Edit1.Text(), "12");
        EXPECT_EQ(BoxTexts(), std::vector<std::string>(5, "Необходимо ввести шестнадцатеричный код"));
        for (const auto& box : ui.Boxes()) EXPECT_EQ(box.Flags, 16);
        ui.Type(d.Edit1, "34");
        ui.Key(d.Edit1, VK_RETURN);
    });
    EXPECT_EQ(Shown(Side::A), 0x31);
}

TEST_F(FindTest, PendingEditsAreCommittedFirst) {
    Start();
    const std::string path = OpenBytes(Side::B, std::string(0x40, '\x44'));
    ui.ClickCell(form->StringGrid2, 1, 2);
    ui.Type(form->StringGrid2, "99");
    ui.Key(form->StringGrid2, VK_TAB);  // one edit pending
    ui.AnswerBox(IDNO);
    ClickWithDialog<TFormSearch>(form->SBfindB, [&](TFormSearch&) {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Сохранить изменения"});
        EXPECT_FALSE(form->B.Modified);
        EXPECT_EQ(form->StringGrid2.Cells(1, 2), "44");  // No: the old byte again
        EXPECT_TRUE(form->ScrollBar2.Focused());
    });
    EXPECT_EQ(ReadFile(path), std::string(0x40, '\x44'));
}

// A file at the size limit searched to its end, twice: the piece after the last one
// starts at 2^31, which must not turn into a negative seek or read.
TEST_F(FindTest, FileAtTheSizeLimitSearchedToItsEndTwice) {
    Start();
    Open(Side::A, dir.Sparse("limit.bin", MaxOpenSize));
    const std::string before = Look();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Find(Side::A, "01");
        EXPECT_TRUE(ui.Modals().back().Ended);
        EXPECT_EQ(Look(), before);
        EXPECT_EQ(SearchState.SearchScanned, MaxOpenSize);
        EXPECT_EQ(SearchState.SearchChunk, MaxOpenSize / ChunkSize + 1);
        EXPECT_TRUE(ui.Boxes().empty());
    }
    // The second search stopped at once, at the piece beyond 2^31.
    EXPECT_EQ(SearchState.SearchChunkBase, std::int64_t(MaxOpenSize / ChunkSize + 1) * ChunkSize);
}

// --- against a byte-by-byte model ----------------------------------------------------------

namespace {

// The search as the plain loop does it: byte by byte from the position, counting every
// byte for the progress bar, and taking the first occurrence that begins at or after the
// position where the search started.
struct ModelSearch {
    std::string text;
    std::int64_t chunk = 0, resume = 0, scanned = 0;
    std::int64_t progress = 0;
    int bar = 0;
    std::vector<int> log;

    std::optional<std::int64_t> Run(const std::string& file, std::string field) {
        if (field != text) chunk = resume = scanned = 0;
        if (field.size() % 2) field += '0';
        text = field;
        std::string pattern;
        for (std::size_t k = 0; k < text.size(); k += 2) pattern += char(StrToInt("0X" + text.substr(k, 2)));
        const auto size = std::int64_t(file.size());
        const std::int64_t step = size / 100, start = chunk * ChunkSize + resume;
        const auto n = std::int64_t(pattern.size());
        std::optional<std::int64_t> hit;
        for (;;) {
            const std::int64_t base = chunk * ChunkSize;
            if (base >= size) break;
            const std::int64_t len = std::min<std::int64_t>(ChunkSize, size - base);
            for (std::int64_t pos = resume; pos < len && !hit; ++pos) {
                ++scanned;
                if (++progress >= step) {
                    Step(std::min(bar + 10, 1000));
                    progress = 0;
                }
                const std::int64_t first = base + pos - n + 1;
                if (first >= start && file.compare(std::size_t(first), std::size_t(n), pattern) == 0) {
                    hit = first;
                    resume = pos + 1;
                }
            }
            if (hit) break;
            ++chunk;
            resume = 0;
            if (scanned >= size) break;
        }
        Step(0);
        return hit;
    }

    void Step(int to) {
        if (to != bar) log.push_back(to);
        bar = to;
    }
};

}  // namespace

TEST_F(FindTest, MatchesTheByteByByteSearch) {
    Start();
    // Few distinct bytes, so that every pattern length occurs, and three pieces.
    std::string file = RandomBytes(2 * Piece + 0x3456, 21);
    for (char& c : file) c = char(0x40 + (std::uint8_t(c) & 3));
    OpenBytes(Side::A, file);
    ModelSearch model;
    const char* const texts[] = {"41424344", "4", "414", "4142434441424344", "414243444142434", "4342"};
    for (const char* text : texts) {
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(std::string(text) + " search " + std::to_string(i + 1));
            const std::string before = Look();
            const std::size_t logged = ui.ProgressLog(form->ProgressBar1).size();
            Find(Side::A, i == 0 ? text : nullptr);
            const std::optional<std::int64_t> expected = model.Run(file, i == 0 ? text : model.text);
            if (expected) EXPECT_EQ(Shown(Side::A), expected);
            else EXPECT_EQ(Look(), before);
            EXPECT_EQ(SearchState.SearchChunk, model.chunk);
            EXPECT_EQ(SearchState.SearchResume, model.resume);
            EXPECT_EQ(SearchState.SearchScanned, model.scanned);
            EXPECT_EQ(SearchState.SearchProgress, model.progress);
            const auto& log = ui.ProgressLog(form->ProgressBar1);
            EXPECT_EQ(std::vector<int>(log.begin() + std::ptrdiff_t(logged), log.end()), model.log);
            model.log.clear();
        }
    }
}

// The count toward the bar's next step carries from a search of one file into the search of
// another. When it already equals the other file's step, the first byte examined there steps
// the bar, and the count starts again from 0.
TEST_F(FindTest, ACarriedCountEqualToTheNextFilesStepStepsTheBarAtItsFirstByte) {
    Start();
    const std::string a = Bytes(10000, {{35, "\x12\x34"}});  // a step of 100; the hit leaves 37 counted
    const std::string b = Bytes(3700, {{1000, "\x56"}});     // a step of exactly 37
    OpenBytes(Side::A, a);
    OpenBytes(Side::B, b);
    ModelSearch model;
    const std::tuple<Side, const std::string*, const char*> searches[] = {
        {Side::A, &a, "1234"}, {Side::B, &b, "56"}, {Side::B, &b, nullptr}};
    for (const auto& [side, file, text] : searches) {
        SCOPED_TRACE(std::string(SideName(side)) + " " + (text ? text : "again"));
        const std::size_t logged = ui.ProgressLog(form->ProgressBar1).size();
        Find(side, text);
        const std::optional<std::int64_t> expected = model.Run(*file, text ? text : model.text);
        if (expected) EXPECT_EQ(Shown(side), expected);
        if (side == Side::A) ASSERT_EQ(model.progress, 37);
        EXPECT_EQ(SearchState.SearchProgress, model.progress);
        const auto& log = ui.ProgressLog(form->ProgressBar1);
        EXPECT_EQ(std::vector<int>(log.begin() + std::ptrdiff_t(logged), log.end()), model.log);
        model.log.clear();
    }
}

// A file cut short by another program between two searches: the next search looks only at
// the bytes the file still has, never at what an earlier piece left in the buffer. It finds
// nothing, and its short read has the file shown again as it now is, from offset 0.
TEST_F(FindTest, AFileCutShortBetweenTwoSearchesFindsNothingPastItsNewEnd) {
    Start();
    // The only occurrence lies in the first piece, at the offset that a short second piece
    // would leave in the buffer at 0xB0D40.
    const std::string file = Bytes(1 << 20, {{0x30D40, "\x9A\xBC"}});
    const std::string path = OpenBytes(Side::A, file);
    Find(Side::A, "9ABC");
    ASSERT_EQ(Shown(Side::A), 0x30D40);
    ASSERT_EQ(::truncate(path.c_str(), 600000), 0);
    Find(Side::A);
    EXPECT_TRUE(ui.Modals().back().Ended);
    EXPECT_EQ(SearchState.SearchChunk, 2);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(form->A.Size, 600000);
    EXPECT_EQ(ViewMarkup(Side::A), ModelView(file, 600000, 0, form->A.Rows));
    EXPECT_EQ(form->ScrollBar1.Position(), 0);
    EXPECT_EQ(form->ScrollBar1.Max(), 600000 / 16 + 1);
}
