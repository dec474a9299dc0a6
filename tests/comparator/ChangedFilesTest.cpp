// Files that another program changes while they are open: cut short, deleted or renamed
// away; and one file opened as both "A" and "B". The views show only bytes read from the
// file as it is now, a file found shorter has the pair compared again as it now is, a commit
// writes only the file the side's name names and never makes a file longer, and reads
// through one side see what the other side wrote.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "tests/support/table_fixture.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using namespace ui;

namespace {

class ChangedFileTest : public TableTest {
protected:
    FileSide& On(Side s) { return SideOf(s); }
    const std::string& PathOf(Side s) const { return s == Side::A ? pathA : pathB; }
    std::string& ModelOf(Side s) { return s == Side::A ? pair.a : pair.b; }
    TSpeedButton& SaveButton(Side s) { return s == Side::A ? form->SBsaveA : form->SBsaveB; }

    // Types the byte into the cell of the address (the view at its top address 0) and ends
    // the edit with Enter.
    void TypeByte(Side s, std::int32_t address, int value) {
        TStringGrid& g = On(s).Grid;
        ui.ClickCell(g, address % 16 + 1, address / 16 + 1);
        ui.Type(g, IntToHex(value, 2));
        ui.Key(g, VK_RETURN);
    }
    // A byte other than the one the file holds at the address.
    int OtherThan(Side s, std::int32_t address) { return std::uint8_t(ModelOf(s)[std::size_t(address)]) ^ 0x5A; }
    // The pending edits committed by a command that commits first, the question answered Yes.
    void CommitYes() {
        ui.AnswerBox(IDYES);
        ui.Do([&] { form->ScrollBar1.UserEndScroll(); });
    }
    std::string WriteError(Side s, const std::string& reason) {
        return "Ошибка записи файла \"" + PathOf(s) + "\". " + reason + ".";
    }
    void ExpectErrorBox(const std::string& text) {
        ASSERT_FALSE(ui.Boxes().empty());
        const headless::BoxRecord& box = ui.Boxes().back();
        EXPECT_EQ(box.Text, text);
        EXPECT_EQ(box.Caption, "comparator");
        EXPECT_EQ(box.Flags, MB_OK | MB_ICONERROR);
    }

    // The pair shows as a fresh open of both files shows it: the sizes as the files now are,
    // both views and ScrollBar1 from offset 0, the count and the table from its start as
    // `cmp -l` lists the differences, ScrollBar2 at 0; and the report lists them too.
    // After a scroll of the views ScrollBar1's range is the one that handler sets: pass false.
    // Bytes still pending show as typed: `typed` lists them.
    struct Typed {
        Side side;
        std::int32_t address;
        int value;
    };
    void ExpectComparedAsTheFilesAre(bool openScrollRange = true, const std::vector<Typed>& typed = {}) {
        const std::string a = ReadFile(pathA), b = ReadFile(pathB);
        std::string shownA = a, shownB = b;
        for (const Typed& t : typed) (t.side == Side::A ? shownA : shownB)[std::size_t(t.address)] = char(t.value);
        const auto sizeA = std::int32_t(a.size()), sizeB = std::int32_t(b.size());
        EXPECT_EQ(form->A.Size, sizeA);
        EXPECT_EQ(form->B.Size, sizeB);
        EXPECT_EQ(form->CompareLength, std::min(sizeA, sizeB));
        const std::vector<Difference> all = AllDifferences();
        const auto count = std::int32_t(all.size());
        EXPECT_EQ(form->MismatchCount, count);
        EXPECT_EQ(form->Label2.Caption(), std::to_string(count));
        const std::int32_t rows = form->TableRows;
        EXPECT_EQ(Rows(), std::vector<Difference>(all.begin(), all.begin() + std::min(count, rows)));
        EXPECT_EQ(form->TableScrollPos, 0);
        EXPECT_EQ(form->ScrollBar2.Position(), 0);
        EXPECT_EQ(form->ScrollBar2.Max(), count > rows ? count - rows : 0);
        EXPECT_EQ(ViewMarkup(Side::A), ModelView(shownA, sizeA, 0, form->A.Rows));
        EXPECT_EQ(ViewMarkup(Side::B), ModelView(shownB, sizeB, 0, form->B.Rows));
        EXPECT_EQ(form->ScrollBar1.Position(), 0);
        if (openScrollRange) EXPECT_EQ(form->ScrollBar1.Max(), std::max(sizeA, sizeB) / 16 + 1);

        // The report: nothing to write without differences (no dialog), else every one.
        const std::size_t dialogs = ui.Dialogs().size();
        const std::string report = dir / "report.txt";
        if (all.empty()) {
            ui.Click(form->SBsaveNesov);
            EXPECT_EQ(ui.Dialogs().size(), dialogs);
            return;
        }
        ui.AnswerDialog(report);
        ui.Click(form->SBsaveNesov);
        const std::vector<std::string> lines = ReportLines(ReadFile(report));
        ASSERT_GT(lines.size(), 6u);
        const std::string countText = " - " + std::to_string(count);
        EXPECT_EQ(lines[2].substr(lines[2].size() - countText.size()), countText);
        std::vector<Difference> listed;
        for (std::size_t i = 6; i < lines.size(); ++i) {
            unsigned address = 0, x = 0, y = 0;
            if (std::sscanf(lines[i].c_str(), "%x %x %x", &address, &x, &y) == 3)
                listed.push_back({std::int32_t(address), std::int32_t(x), std::int32_t(y)});
        }
        EXPECT_TRUE(SameDifferences(listed, all));
    }
    // The report's lines without their CR LF.
    static std::vector<std::string> ReportLines(const std::string& text) {
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) break;
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }
    // Equal lists, or their sizes and the first difference.
    static ::testing::AssertionResult SameDifferences(const std::vector<Difference>& got,
                                                      const std::vector<Difference>& want) {
        const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
        if (at.first == got.end() && at.second == want.end()) return ::testing::AssertionSuccess();
        auto result = ::testing::AssertionFailure() << got.size() << " listed, " << want.size() << " expected; first apart at #"
                                                    << (at.first - got.begin());
        if (at.first != got.end()) result << ", listed " << ::testing::PrintToString(*at.first);
        if (at.second != want.end()) result << ", expected " << ::testing::PrintToString(*at.second);
        return result;
    }

    FilePair pair;
};

class CutFileTest : public ChangedFileTest, public ::testing::WithParamInterface<Side> {};

}  // namespace

// Another program cuts the file from 4096 bytes to 80 while it is open: the move of the views
// that finds it shorter has the pair compared again as it now is, and the views show the
// bytes still there and nothing past them, neither what the file held before nor what the
// buffer kept from an earlier row.
TEST_P(CutFileTest, TheViewShowsOnlyTheBytesTheFileStillHas) {
    const Side me = GetParam();
    pair = MakePair(4096, {0x10, 0x60});
    OpenPair(pair);
    ASSERT_EQ(form->MismatchCount, 2);
    ASSERT_EQ(::truncate(PathOf(me).c_str(), 0x50), 0);
    const std::string now = ModelOf(me).substr(0, 0x50);
    const int rows = On(me).Rows;
    // The drag's first step finds the file shorter; the rest of it moves the views over the
    // files as they now are.
    ui.Do([&] { form->ScrollBar1.UserDragThumb({2}); });
    EXPECT_EQ(On(me).Size, 0x50);
    EXPECT_EQ(ViewMarkup(me), ModelView(now, 0x50, 0x20, rows));
    EXPECT_EQ(form->MismatchCount, 1);
    EXPECT_EQ(Rows(), AllDifferences());
    ui.Do([&] { form->ScrollBar1.UserDragThumb({0}); });
    EXPECT_EQ(ViewMarkup(me), ModelView(now, 0x50, 0, rows));
    // A cell left empty shows no byte: what is typed there goes again, no edit begins, and
    // the next command asks nothing.
    ui.ClearRecords();
    TStringGrid& g = On(me).Grid;
    ui.ClickCell(g, 1, 6);
    ui.Type(g, "AB");
    EXPECT_EQ(g.Cells(1, 6), "");
    EXPECT_FALSE(On(me).Modified);
    ui.Do([&] { form->ScrollBar1.UserEndScroll(); });
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(ViewMarkup(me), ModelView(now, 0x50, 0, rows));
    EXPECT_EQ(ReadFile(PathOf(me)), now);
}

INSTANTIATE_TEST_SUITE_P(BothSides, CutFileTest, ::testing::Values(Side::A, Side::B),
                         [](const auto& info) { return SideName(info.param); });

namespace {

struct CutCommitCase {
    const char* name;
    std::int64_t cutTo;                // the file's length once another program cut it
    std::vector<std::int32_t> edits;   // the addresses typed over (before the cut)
    bool bySaveCommand;                // written by the save button, else by Yes to the question
};

void PrintTo(const CutCommitCase& c, std::ostream* os) { *os << c.name; }

const CutCommitCase CutCommitCases[] = {
    {"CutToNothingSaved", 0, {0x20}, true},
    {"CutToTheRecordsAddress", 0x20, {0x1F, 0x20}, false},
    {"CutToTheRecordsAddressSaved", 0x20, {0x20}, true},
    {"CutJustPastTheRecord", 0x21, {0x20}, false},
};

class CutCommitTest : public ChangedFileTest,
                      public ::testing::WithParamInterface<std::tuple<CutCommitCase, Side>> {};

}  // namespace

// A record at or past the file's length as it is now is not written: the file never grows,
// the error box tells why, the cell shows no byte there, and the count and the table stay
// with what the files hold. Records below the new end are written.
TEST_P(CutCommitTest, ACommitNeverMakesTheFileLonger) {
    const auto& [c, me] = GetParam();
    pair = MakePair(4096, {});  // equal files: every written edit is a difference
    OpenPair(pair);
    for (const std::int32_t address : c.edits) TypeByte(me, address, OtherThan(me, address));
    ASSERT_EQ(::truncate(PathOf(me).c_str(), c.cutTo), 0);
    ui.ClearRecords();
    if (c.bySaveCommand) ui.Click(SaveButton(me));
    else CommitYes();

    std::string disk = ModelOf(me).substr(0, std::size_t(c.cutTo));
    std::vector<Difference> written;
    bool pastEnd = false;
    for (const std::int32_t address : c.edits) {
        const int col = address % 16 + 1, row = address / 16 + 1;
        if (address < c.cutTo) {
            const int value = OtherThan(me, address);
            disk[std::size_t(address)] = char(value);
            const int theirs = std::uint8_t(ModelOf(me == Side::A ? Side::B : Side::A)[std::size_t(address)]);
            written.push_back(me == Side::A ? Difference{address, value, theirs} : Difference{address, theirs, value});
            EXPECT_EQ(On(me).Grid.Cells(col, row), IntToHex(value, 2)) << address;
        } else {
            pastEnd = true;
            EXPECT_EQ(On(me).Grid.Cells(col, row), "") << address;
        }
    }
    EXPECT_EQ(ReadFile(PathOf(me)), disk);
    // The commit had the pair compared again: the view shows the file as it now is.
    EXPECT_EQ(ViewMarkup(me), ModelView(disk, c.cutTo, 0, On(me).Rows));
    if (pastEnd) {
        ExpectErrorBox(WriteError(me, "Файл стал короче, байты за его концом не записаны"));
    } else {
        EXPECT_EQ(BoxTexts(), c.bySaveCommand ? std::vector<std::string>{} : std::vector<std::string>{"Сохранить изменения"});
    }
    EXPECT_EQ(form->MismatchCount, std::int32_t(written.size()));
    EXPECT_EQ(form->Label2.Caption(), std::to_string(written.size()));
    EXPECT_EQ(Rows(), written);
    EXPECT_EQ(On(me).PendingCount, 0);
    ExpectComparedAsTheFilesAre();
}

INSTANTIATE_TEST_SUITE_P(Cases, CutCommitTest,
                         ::testing::Combine(::testing::ValuesIn(CutCommitCases), ::testing::Values(Side::A, Side::B)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param));
                         });

namespace {

// What finds the file shorter: a commit of the cut file itself (by Yes or by its save button,
// of a byte typed after the cut), a commit of the other file (by its save button, of a byte
// typed past the cut file's new end before the cut), or a move of the views from 0x1380
// (moved there before the cut) past the new end: PgDn in its view, or one click on the views'
// scroll bar's arrow.
enum class Finds { CommitYes, SaveButton, OtherSidesSave, PageDown, LineDown };

struct ShorterCase {
    const char* name;
    std::int64_t cutTo;
    Finds how;
};

void PrintTo(const ShorterCase& c, std::ostream* os) { *os << c.name; }

const ShorterCase ShorterCases[] = {
    {"ACommitOfAByteItStillHas", 5120, Finds::CommitYes},
    {"ASaveOfAByteItStillHas", 5120, Finds::SaveButton},
    {"ACommitAfterItWasCutToNothing", 0, Finds::CommitYes},
    {"TheOtherSidesSavePastItsNewEnd", 5120, Finds::OtherSidesSave},
    {"APageDownPastItsNewEnd", 5120, Finds::PageDown},
    {"ALineDownPastItsNewEnd", 5120, Finds::LineDown},
};

class FoundShorterTest : public ChangedFileTest,
                         public ::testing::WithParamInterface<std::tuple<ShorterCase, Side>> {};

// Two files of 8192 bytes that differ at 0x64, 0x7D0, 0x1388 and 0x1F40.
const std::vector<std::int64_t> FourDifferences = {0x64, 0x7D0, 0x1388, 0x1F40};

}  // namespace

// Another program cuts one file of the pair while it is open. The first commit or read that
// finds it shorter has the pair compared again as it now is, once the command has ended and
// after its message: the count, the table, the views and the report then follow the files
// on disk, as `cmp -l` lists their differences.
TEST_P(FoundShorterTest, ThePairIsComparedAgainAsItNowIs) {
    const auto& [c, me] = GetParam();
    const Side other = me == Side::A ? Side::B : Side::A;
    pair = MakePair(8192, FourDifferences);
    OpenPair(pair);
    ASSERT_EQ(form->MismatchCount, 4);
    const std::int32_t theirs = 0x1F40;
    if (c.how == Finds::OtherSidesSave) TableTest::TypeByte(other, theirs, IntToHex(OtherThan(other, theirs), 2));
    const bool moved = c.how == Finds::PageDown || c.how == Finds::LineDown;
    if (moved) ui.Do([&] { form->ScrollBar1.UserDragThumb({0x1380 / 16}); });
    const int currentRow = On(me).Grid.Row();
    ASSERT_EQ(::truncate(PathOf(me).c_str(), c.cutTo), 0);
    ui.ClearRecords();
    switch (c.how) {
        case Finds::CommitYes:
            TypeByte(me, 0x10, OtherThan(me, 0x10));
            CommitYes();
            break;
        case Finds::SaveButton:
            TypeByte(me, 0x10, OtherThan(me, 0x10));
            ui.Click(SaveButton(me));
            break;
        case Finds::OtherSidesSave:
            ui.Click(SaveButton(other));
            break;
        case Finds::PageDown:
            ui.Key(On(me).Grid, VK_NEXT);
            // The key moved no cell over the views loaded anew.
            EXPECT_EQ(On(me).Grid.Row(), currentRow);
            break;
        case Finds::LineDown:
            ui.Do([&] { form->ScrollBar1.UserLineDown(); });
            break;
    }

    std::string mine = ModelOf(me).substr(0, std::size_t(c.cutTo));
    std::string others = ModelOf(other);
    if (c.how == Finds::OtherSidesSave) others[std::size_t(theirs)] = char(OtherThan(other, theirs));
    if (c.how == Finds::CommitYes || c.how == Finds::SaveButton) {
        if (c.cutTo > 0x10) mine[0x10] = char(OtherThan(me, 0x10));
    }
    EXPECT_EQ(ReadFile(PathOf(me)), mine);
    EXPECT_EQ(ReadFile(PathOf(other)), others);
    std::vector<std::string> boxes;
    if (c.how == Finds::CommitYes) boxes.push_back("Сохранить изменения");
    if (c.cutTo <= 0x10 && (c.how == Finds::CommitYes || c.how == Finds::SaveButton)) {
        boxes.push_back(WriteError(me, "Файл стал короче, байты за его концом не записаны"));
        ExpectErrorBox(boxes.back());
    }
    EXPECT_EQ(BoxTexts(), boxes);
    EXPECT_EQ(form->A.PendingCount + form->B.PendingCount, 0);
    ExpectComparedAsTheFilesAre(c.how != Finds::LineDown);
}

INSTANTIATE_TEST_SUITE_P(Cases, FoundShorterTest,
                         ::testing::Combine(::testing::ValuesIn(ShorterCases), ::testing::Values(Side::A, Side::B)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param));
                         });

namespace {

// The grid's own work that ends the 101st edit: a click on another byte (the select-cell
// handler ends it), or, after a Shift press has put the current cell on the last column of the
// row without a cell selection, a click on that cell or a byte typed there (the editor opens
// and its get-edit-text handler ends the edit left behind and begins one on that cell).
enum class GridWork { ClickAnotherByte, ClickTheCurrentCell, TypeAByte };

struct GridWorkCase {
    const char* name;
    GridWork how;
};

void PrintTo(const GridWorkCase& c, std::ostream* os) { *os << c.name; }

const GridWorkCase GridWorkCases[] = {
    {"AClickOnAnotherByte", GridWork::ClickAnotherByte},
    {"AClickOnTheCurrentCell", GridWork::ClickTheCurrentCell},
    {"AByteTypedIntoTheCurrentCell", GridWork::TypeAByte},
};

class LimitInTheGridsWorkTest : public ChangedFileTest,
                                public ::testing::WithParamInterface<std::tuple<GridWorkCase, Side>> {};

}  // namespace

// The views stand at 0x10; 100 edits are counted (0x10 to 0x73, each "7") and the 101st is
// open at 0x74 when another program cuts the file to 5120 bytes. The grid's own work ends that
// edit: all 101 are committed at once (Yes), the commit finds the file shorter, and the pair
// is compared again only once the grid has done its work, the editor it opened included. The
// pair then shows as a fresh open shows it, with the bytes still pending as typed, and a byte
// typed reaches the file at the address of the cell it was typed into.
TEST_P(LimitInTheGridsWorkTest, ThePairIsComparedAgainOnceTheGridHasDoneItsWork) {
    const auto& [c, me] = GetParam();
    pair = MakePair(8192, FourDifferences);
    OpenPair(pair);
    TStringGrid& g = On(me).Grid;
    ui.Do([&] { form->ScrollBar1.UserDragThumb({1}); });
    ui.ClickCell(g, 1, 1);
    for (int i = 0; i < 100; ++i) {
        ui.Type(g, "7");
        ui.Key(g, VK_TAB);
    }
    ui.Type(g, "7");  // 0x74, in row 7 at the top 0x10
    ASSERT_EQ(On(me).PendingCount, 100);
    ASSERT_TRUE(g.EditorMode());
    ASSERT_EQ(::truncate(PathOf(me).c_str(), 5120), 0);
    if (c.how != GridWork::ClickAnotherByte) {
        ui.KeyDown(g, VK_SHIFT, ssShift);
        ui.KeyUp(g, VK_SHIFT);
        ASSERT_EQ(g.Col(), 16);
        ASSERT_EQ(g.Row(), 7);
        ASSERT_TRUE(On(me).Editing);
    }
    ui.ClearRecords();
    ui.AnswerBox(IDYES);
    std::vector<Typed> pending;
    switch (c.how) {
        case GridWork::ClickAnotherByte:
            ui.ClickCell(g, 3, 9);
            break;
        case GridWork::ClickTheCurrentCell:
            ui.ClickCell(g, 16, 7);
            // The edit the editor began on 0x7F stays pending, its byte unchanged.
            pending.push_back({me, 0x7F, std::uint8_t(ModelOf(me)[0x7F])});
            break;
        case GridWork::TypeAByte:
            ui.Type(g, "5");
            pending.push_back({me, 0x7F, 0x05});
            break;
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Сохранить изменения"});
    std::string mine = ModelOf(me).substr(0, 5120);
    for (std::int32_t a = 0x10; a <= 0x74; ++a) mine[std::size_t(a)] = 0x07;
    EXPECT_EQ(ReadFile(PathOf(me)), mine);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_FALSE(On(me).Editing);
    EXPECT_EQ(On(me).PendingCount, std::int32_t(pending.size()));
    for (std::size_t k = 0; k < pending.size(); ++k)
        EXPECT_EQ(On(me).EditLog[k], (EditRecord{pending[k].address, std::uint8_t(ModelOf(me)[0x7F]), pending[k].value}));
    ExpectComparedAsTheFilesAre(true, pending);

    // What is typed now belongs to the cell as the views now show it.
    std::int32_t typedAt = 0x7F;
    if (c.how != GridWork::TypeAByte) {
        typedAt = HexValue(g.Cells(0, g.Row())) + g.Col() - 1;
        ui.Type(g, "5");
        ui.Key(g, VK_RETURN);
    }
    CommitYes();
    mine[std::size_t(typedAt)] = 0x05;
    EXPECT_EQ(ReadFile(PathOf(me)), mine);
    EXPECT_EQ(On(me).PendingCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LimitInTheGridsWorkTest,
                         ::testing::Combine(::testing::ValuesIn(GridWorkCases), ::testing::Values(Side::A, Side::B)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param));
                         });

namespace {

// The commit that finds the file shorter: by the save button, or by Yes to the question of the
// views' scroll bar, which commits first; through the user's event, or called directly,
// outside any event.
struct NestedCase {
    const char* name;
    bool bySaveButton;
    bool outsideAnyEvent;
};

void PrintTo(const NestedCase& c, std::ostream* os) { *os << c.name; }

const NestedCase NestedCases[] = {
    {"TheSaveButton", true, false},
    {"TheScrollBarsCommit", false, false},
    {"TheSaveButtonOutsideAnyEvent", true, true},
    {"TheScrollBarsCommitOutsideAnyEvent", false, true},
};

class NestedHandlerTest : public ChangedFileTest,
                          public ::testing::WithParamInterface<std::tuple<NestedCase, Side>> {};

}  // namespace

// A byte is typed at 0x10 and its editor left open; another program cuts the file to 5120
// bytes; a commit writes the byte. It finds the file shorter and loads the view anew, and the
// grid asks its get-edit-text handler for the text of the cell under the open editor: that
// handler runs inside the commit's and returns with the file found shorter. The pair is
// compared again only once the commit's handler has ended, never in the middle of it: the
// byte is written and counted once, and the pair shows as a fresh open shows it.
TEST_P(NestedHandlerTest, TheComparisonWaitsForTheOuterHandler) {
    const auto& [c, me] = GetParam();
    pair = MakePair(8192, FourDifferences);
    OpenPair(pair);
    TStringGrid& g = On(me).Grid;
    ui.ClickCell(g, 1, 2);
    const int typed = OtherThan(me, 0x10);
    ui.Type(g, IntToHex(typed, 2));
    ASSERT_TRUE(g.EditorMode());
    ASSERT_TRUE(On(me).Editing);
    ASSERT_EQ(::truncate(PathOf(me).c_str(), 5120), 0);
    ui.ClearRecords();
    if (!c.bySaveButton) ui.AnswerBox(IDYES);
    const std::function<void()> commit = [&] {
        if (c.bySaveButton) SaveButton(me).UserClick();
        else form->ScrollBar1.UserEndScroll();
    };
    if (c.outsideAnyEvent) {
        ASSERT_FALSE(Application->InEvent());
        commit();
    } else {
        ui.Do(commit);
    }

    std::string mine = ModelOf(me).substr(0, 5120);
    mine[0x10] = char(typed);
    EXPECT_EQ(ReadFile(PathOf(me)), mine);
    EXPECT_EQ(BoxTexts(), c.bySaveButton ? std::vector<std::string>{} : std::vector<std::string>{"Сохранить изменения"});
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(On(me).PendingCount, 0);
    EXPECT_EQ(form->MismatchCount, 4);  // 0x10, and 0x64, 0x7D0 and 0x1388 below the new end
    ExpectComparedAsTheFilesAre();
}

INSTANTIATE_TEST_SUITE_P(Cases, NestedHandlerTest,
                         ::testing::Combine(::testing::ValuesIn(NestedCases), ::testing::Values(Side::A, Side::B)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param));
                         });

// A table of 149936 differences, every fourth byte; the file cut to 300000 bytes. Dragging the
// table's thumb to the bottom walks past the window into the cut part: the rescan finds the
// file shorter, the pair is compared again, and the rest of the drag moves the table over
// the differences the files now have.
TEST_P(CutFileTest, ARescanOfTheTablePastTheNewEnd) {
    const Side me = GetParam();
    pair = MakePair(600000, Every(0x100, 600000, 4));
    OpenPair(pair);
    ASSERT_EQ(form->MismatchCount, 149936);
    ASSERT_EQ(::truncate(PathOf(me).c_str(), 300000), 0);
    ui.Do([&] { form->ScrollBar2.UserDragThumb({form->MismatchCount - form->TableRows}); });
    const std::vector<Difference> all = AllDifferences();
    const auto count = std::int32_t(all.size());
    ASSERT_EQ(count, (300000 - 0x100) / 4);
    EXPECT_EQ(form->MismatchCount, count);
    ExpectRowsFrom(count - form->TableRows, all);
    EXPECT_EQ(form->ScrollBar2.Position(), count - form->TableRows);
    ui.Do([&] { form->ScrollBar2.UserDragThumb({0}); });
    ExpectComparedAsTheFilesAre();
}

// A byte typed into view A or B, its edit still open, when the report finds the other file
// cut short: the edit is finished and stays pending, its editor closes before the views are
// loaded anew, and the next command's commit writes it.
TEST_P(CutFileTest, AnEditOpenWhenThePairIsComparedAgainStaysPending) {
    const Side me = GetParam();
    const Side other = me == Side::A ? Side::B : Side::A;
    pair = MakePair(0x400, {0x30, 0x200});
    OpenPair(pair);
    TStringGrid& g = On(me).Grid;
    ui.ClickCell(g, 0x11 % 16 + 1, 0x11 / 16 + 1);
    ui.Type(g, "C");
    ASSERT_TRUE(g.EditorMode());
    ASSERT_TRUE(On(me).Editing);
    ASSERT_EQ(::truncate(PathOf(other).c_str(), 0x100), 0);
    ui.AnswerDialog(dir / "report.txt");
    ui.Click(form->SBsaveNesov);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_FALSE(On(me).Editing);
    EXPECT_TRUE(On(me).Modified);
    EXPECT_EQ(On(me).PendingCount, 1);
    std::string shown = ModelOf(me);
    shown[0x11] = char(0x0C);  // the byte still pending, as typed
    EXPECT_EQ(ViewMarkup(me), ModelView(shown, 0x400, 0, On(me).Rows));
    EXPECT_EQ(form->MismatchCount, 1);
    CommitYes();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Сохранить изменения"});
    ModelOf(me)[0x11] = char(0x0C);
    EXPECT_EQ(ReadFile(PathOf(me)), ModelOf(me));
    EXPECT_EQ(g.Cells(0x11 % 16 + 1, 0x11 / 16 + 1), "0C");
    ExpectComparedAsTheFilesAre(false);
}

// Bytes typed at 0x0F and 0x11 are pending when another program cuts the file to 0x10 bytes,
// and the report has the pair compared again. 0x0F shows as typed; the row of 0x10 shows its
// address and no byte, and the cell of 0x11 stays empty, like every cell past the bytes the
// view read. The commit then writes 0x0F and not 0x11, and says so.
TEST_P(CutFileTest, ABytePendingPastTheNewEndShowsNoByte) {
    const Side me = GetParam();
    pair = MakePair(0x400, {0x05, 0x30});
    OpenPair(pair);
    const int inside = OtherThan(me, 0x0F), past = OtherThan(me, 0x11);
    TypeByte(me, 0x0F, inside);
    TypeByte(me, 0x11, past);
    ASSERT_EQ(On(me).PendingCount, 2);
    ASSERT_EQ(::truncate(PathOf(me).c_str(), 0x10), 0);
    ui.AnswerDialog(dir / "report.txt");
    ui.Click(form->SBsaveNesov);
    EXPECT_EQ(On(me).Size, 0x10);
    EXPECT_EQ(On(me).PendingCount, 2);
    EXPECT_EQ(On(me).Grid.Cells(0, 2), "00000010");
    EXPECT_EQ(On(me).Grid.Cells(0x11 % 16 + 1, 2), "");
    ExpectComparedAsTheFilesAre(true, {{me, 0x0F, inside}});

    ui.ClearRecords();
    CommitYes();
    std::string mine = ModelOf(me).substr(0, 0x10);
    mine[0x0F] = char(inside);
    EXPECT_EQ(ReadFile(PathOf(me)), mine);
    ExpectErrorBox(WriteError(me, "Файл стал короче, байты за его концом не записаны"));
    EXPECT_EQ(On(me).Grid.Cells(0x11 % 16 + 1, 2), "");
    EXPECT_EQ(On(me).PendingCount, 0);
}

// "Выход" commits into a file that has become shorter and ends the program: the pair is
// not compared again before it ends.
TEST_P(CutFileTest, ExitAfterACommitIntoAShorterFileComparesNothingAgain) {
    const Side me = GetParam();
    pair = MakePair(8192, FourDifferences);
    OpenPair(pair);
    ASSERT_EQ(::truncate(PathOf(me).c_str(), 5120), 0);
    TypeByte(me, 0x10, OtherThan(me, 0x10));
    ui.ClearProgressLogs();
    ui::headless::HeadlessBackend fresh;  // a backend of its own that records the request
    fresh.AnswerBox(IDYES);
    fresh.Choose(form->MenuExit);
    EXPECT_TRUE(fresh.QuitRequested());
    std::string mine = ModelOf(me).substr(0, 5120);
    mine[0x10] = char(OtherThan(me, 0x10));
    EXPECT_EQ(ReadFile(PathOf(me)), mine);
    // The views' controls still paint through the fixture's backend.
    EXPECT_TRUE(ui.ProgressLog(form->ProgressBar1).empty());
}

// The other side is closed (its open failed) when a save finds the file shorter: the view
// shows the file as an open of it shows it, and nothing is worked out for the sizes that no
// longer hold: the count, the table and the table's scroll bar stay as the last comparison
// left them.
TEST_P(CutFileTest, ASaveIntoAShorterFileWithTheOtherSideClosed) {
    const Side me = GetParam();
    const Side other = me == Side::A ? Side::B : Side::A;
    pair = MakePair(0x800, Every(0x100, 0x150, 4));  // 20 differences: the table pages
    OpenPair(pair);
    ASSERT_EQ(form->MismatchCount, 20);
    const std::vector<Difference> rows = Rows();
    const int max = form->ScrollBar2.Max(), largeChange = form->ScrollBar2.LargeChange();
    ASSERT_EQ(max, 20 - form->TableRows);
    Open(other, dir / "missing.bin");
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Ошибка открытия файла"});
    ASSERT_FALSE(On(other).IsOpen());
    TypeByte(me, 0x10, OtherThan(me, 0x10));
    ASSERT_EQ(::truncate(PathOf(me).c_str(), 0x400), 0);
    ui.ClearRecords();
    ui.Click(SaveButton(me));

    std::string mine = ModelOf(me).substr(0, 0x400);
    mine[0x10] = char(OtherThan(me, 0x10));
    EXPECT_EQ(ReadFile(PathOf(me)), mine);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(On(me).Size, 0x400);
    EXPECT_EQ(On(me).PendingCount, 0);
    EXPECT_EQ(ViewMarkup(me), ModelView(mine, 0x400, 0, On(me).Rows));
    EXPECT_TRUE(ViewBlank(other));
    EXPECT_EQ(form->ScrollBar1.Position(), 0);
    EXPECT_EQ(form->MismatchCount, 20);
    EXPECT_EQ(form->Label2.Caption(), "20");
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(form->ScrollBar2.Max(), max);
    EXPECT_EQ(form->ScrollBar2.LargeChange(), largeChange);
}

namespace {

class OpenAfterCutTest : public ChangedFileTest, public ::testing::WithParamInterface<Side> {};

}  // namespace

// One file is opened, then cut from 64 KiB to 256 bytes, then the other one is opened: the
// comparison takes both lengths as the files now are. Also when the file is cut while the
// second open runs, between its views' load and the comparison: the comparison's short read
// has the pair compared again once the open has ended.
TEST_P(OpenAfterCutTest, TheComparisonTakesBothFilesAsTheyNowAre) {
    const Side me = GetParam();
    const Side other = me == Side::A ? Side::B : Side::A;
    for (const bool duringTheOpen : {false, true}) {
        SCOPED_TRACE(duringTheOpen ? "cut during the open" : "cut before the open");
        Start(480);
        pair = MakePair(0x10000, Join({{0x10, 0x40, 0xF0}, Every(0x100, 0x10000, 3)}));
        pathA = dir.Write("a.bin", pair.a);
        pathB = dir.Write("b.bin", pair.b);
        Open(me, PathOf(me));
        bool cut = false;
        auto cutNow = [&] {
            if (cut) return;
            cut = true;
            ASSERT_EQ(::truncate(PathOf(me).c_str(), 0x100), 0);
        };
        if (duringTheOpen) {
            // The open sets the views' scroll bar back to 0 after loading the views.
            ui.Do([&] { form->ScrollBar1.UserDragThumb({1}); });
            form->ScrollBar1.OnChange = [&](TObject*) { cutNow(); };
        } else {
            cutNow();
        }
        Open(other, PathOf(other));
        ASSERT_TRUE(cut);
        form->ScrollBar1.OnChange = nullptr;
        EXPECT_EQ(form->MismatchCount, 3);
        ExpectComparedAsTheFilesAre();
        form.reset();
    }
}

// The file is cut to 256 bytes at the moment the open of the other file has loaded the
// views, before its comparison reads: the comparison compares only the bytes both reads
// delivered, never what the piece buffer still holds of the file as it was (both files were
// read whole by the comparison before). When it has ended, as it sets the table's scroll bar
// back to 0, it has counted and listed only the three differences below the cut; the pair is
// then compared again as the files now are.
TEST_P(OpenAfterCutTest, TheComparisonComparesOnlyTheBytesRead) {
    const Side me = GetParam();
    const Side other = me == Side::A ? Side::B : Side::A;
    pair = MakePair(0x10000, Join({{0x10, 0x40, 0xF0}, Every(0x100, 0x10000, 3)}));
    OpenPair(pair);
    // Both scroll bars away from 0, so that the open sets them back: the moments of the hooks.
    ui.Do([&] { form->ScrollBar2.UserDragThumb({5}); });
    ui.Do([&] { form->ScrollBar1.UserDragThumb({1}); });
    ASSERT_EQ(form->ScrollBar2.Position(), 5);
    bool cut = false;
    form->ScrollBar1.OnChange = [&](TObject*) {
        if (cut) return;
        cut = true;
        ASSERT_EQ(::truncate(PathOf(me).c_str(), 0x100), 0);
    };
    bool compared = false;
    std::int32_t counted = -1;
    std::vector<Difference> listed;
    form->ScrollBar2.OnChange = [&](TObject*) {
        if (!cut || compared) return;
        compared = true;
        counted = form->MismatchCount;
        listed = Rows();
    };
    Open(other, PathOf(other));
    form->ScrollBar1.OnChange = nullptr;
    form->ScrollBar2.OnChange = nullptr;
    ASSERT_TRUE(compared);
    const std::vector<Difference> all = AllDifferences();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(listed, all);
    ExpectComparedAsTheFilesAre();
}

INSTANTIATE_TEST_SUITE_P(BothSides, OpenAfterCutTest, ::testing::Values(Side::A, Side::B),
                         [](const auto& info) { return SideName(info.param); });

namespace {

enum class NameChange { Deleted, RenamedAway, OtherFileInItsPlace };

class NameChangeTest : public ChangedFileTest,
                       public ::testing::WithParamInterface<std::tuple<NameChange, Side>> {};

const char* NameChangeName(NameChange c) {
    switch (c) {
        case NameChange::Deleted: return "Deleted";
        case NameChange::RenamedAway: return "RenamedAway";
        case NameChange::OtherFileInItsPlace: return "OtherFileInItsPlace";
    }
    return "";
}
void PrintTo(NameChange c, std::ostream* os) { *os << NameChangeName(c); }

}  // namespace

// The side's name no longer names the file that is open (deleted, renamed away, another
// file put in its place): the commit writes nothing into either file, shows the write
// error with the name and puts the old bytes back into the view.
TEST_P(NameChangeTest, ACommitWritesNothingAndSaysSo) {
    const auto& [change, me] = GetParam();
    pair = MakePair(0x100, {0x10});
    OpenPair(pair);
    // A second name of the open file, to see what reaches it.
    const std::string kept = dir / "kept.bin";
    ASSERT_EQ(::link(PathOf(me).c_str(), kept.c_str()), 0);
    const std::string original = ModelOf(me);
    TypeByte(me, 0x21, OtherThan(me, 0x21));

    std::string reason = SysErrorMessage(ENOENT);
    if (change == NameChange::Deleted) {
        ASSERT_EQ(::unlink(PathOf(me).c_str()), 0);
    } else {
        ASSERT_EQ(::rename(PathOf(me).c_str(), (dir / "moved.bin").c_str()), 0);
        if (change == NameChange::OtherFileInItsPlace) {
            dir.Write(PathOf(me).substr(dir.Path().size() + 1), "another file");
            reason = "Под этим именем теперь другой файл";
        }
    }
    CommitYes();

    EXPECT_EQ(ReadFile(kept), original);
    if (change == NameChange::OtherFileInItsPlace) {
        EXPECT_EQ(ReadFile(PathOf(me)), "another file");
    }
    ExpectErrorBox(WriteError(me, reason));
    EXPECT_EQ(On(me).Grid.Cells(2, 3), IntToHex(std::uint8_t(original[0x21]), 2));
    EXPECT_EQ(On(me).PendingCount, 0);
    EXPECT_EQ(form->Label2.Caption(), "1");
    EXPECT_EQ(Rows().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NameChangeTest,
                         ::testing::Combine(::testing::Values(NameChange::Deleted, NameChange::RenamedAway,
                                                              NameChange::OtherFileInItsPlace),
                                            ::testing::Values(Side::A, Side::B)),
                         [](const auto& info) {
                             return std::string(NameChangeName(std::get<0>(info.param))) +
                                    SideName(std::get<1>(info.param));
                         });

namespace {

class OneFileAsBothTest : public ChangedFileTest, public ::testing::WithParamInterface<bool> {};

}  // namespace

// One file opened as A and as B, by one path or by two hard links: a byte written through
// one side is what the other side reads, so the files never differ: the count stays 0, the
// table empty, and both views show the file.
TEST_P(OneFileAsBothTest, EachSideSeesWhatTheOtherWrote) {
    const bool twoLinks = GetParam();
    Start(480);
    const std::string bytes = RandomBytes(0x200, 9);
    pathA = dir.Write("one.bin", bytes);
    pathB = pathA;
    if (twoLinks) {
        pathB = dir / "link.bin";
        ASSERT_EQ(::link(pathA.c_str(), pathB.c_str()), 0);
    }
    pair = {bytes, bytes};
    Open(Side::A, pathA);
    Open(Side::B, pathB);
    ASSERT_EQ(form->Label2.Caption(), "0");
    std::string disk = bytes;

    // The first compared byte typed in A, committed by a click into view B; then the last
    // one typed in B, committed by a click into view A.
    struct Step {
        Side typed;
        std::int32_t address;
    };
    for (const Step step : {Step{Side::A, 0}, Step{Side::B, 0x1FF}}) {
        SCOPED_TRACE(SideName(step.typed));
        const Side other = step.typed == Side::A ? Side::B : Side::A;
        const int value = std::uint8_t(disk[std::size_t(step.address)]) ^ 0x5A;
        // Both views at the rows that hold the address.
        ui.Do([&] { form->ScrollBar1.UserDragThumb({step.address / 16}); });
        const int top = form->ScrollBar1.Position();
        int col = 0, row = 0;
        ASSERT_TRUE(form->CellOfAddress(On(step.typed), step.address, col, row));
        TStringGrid& g = On(step.typed).Grid;
        ui.ClickCell(g, col, row);
        ui.Type(g, IntToHex(value, 2));
        ui.Key(g, VK_RETURN);
        ui.AnswerBox(IDYES);
        ui.ClickCell(On(other).Grid, 5, 1);
        disk[std::size_t(step.address)] = char(value);

        EXPECT_EQ(ReadFile(pathA), disk);
        EXPECT_EQ(form->MismatchCount, 0);
        EXPECT_EQ(form->Label2.Caption(), "0");
        EXPECT_TRUE(Rows().empty());
        EXPECT_EQ(On(other).Grid.Cells(col, row), IntToHex(value, 2));
        // Moved away and back, both views show the file as it is.
        ui.Do([&] { form->ScrollBar1.UserDragThumb({top == 0 ? 1 : top - 1}); });
        ui.Do([&] { form->ScrollBar1.UserDragThumb({top}); });
        for (const Side s : {Side::A, Side::B})
            EXPECT_EQ(ViewMarkup(s), ModelView(disk, 0x200, top * 16, On(s).Rows)) << SideName(s);
    }
    EXPECT_EQ(form->A.FirstByte, form->B.FirstByte);
    EXPECT_EQ(form->A.LastByte, form->B.LastByte);
    // Nothing differs: the report command has nothing to write and asks for no name.
    const std::size_t dialogs = ui.Dialogs().size();
    ui.Click(form->SBsaveNesov);
    EXPECT_EQ(ui.Dialogs().size(), dialogs);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(2, "Сохранить изменения"));
}

INSTANTIATE_TEST_SUITE_P(Names, OneFileAsBothTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TwoHardLinks" : "OnePath"; });
