// Files that another program changes while they are open: cut short, deleted or renamed
// away; and one file opened as both "A" and "B". The views show only bytes read from the
// file as it is now, a commit writes only the file the side's name names and never makes a
// file longer, and reads through one side see what the other side wrote.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include "tests/support/table_fixture.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using namespace ui;

namespace {

// The view of a file of `size` bytes at the top address, of which only the first
// `now.size()` are still there: addresses as far as the size, bytes as far as the file.
std::string CutView(const std::string& now, std::int64_t size, std::int64_t top, int rows) {
    std::string view = ModelView(now, size, top, rows);
    // Row r is "<address> |" and 16 cells of " bb": the cells past the file's end are blank.
    std::size_t line = 0;
    for (int r = 0; r < rows; ++r) {
        const std::size_t cells = view.find(" |", line) + 2;
        for (int c = 0; c < 16; ++c)
            if (top + 16 * r + c >= std::int64_t(now.size()))
                view.replace(cells + 3 * std::size_t(c) + 1, 2, "..");
        line = view.find('\n', line) + 1;
    }
    return view;
}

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

    FilePair pair;
};

class CutFileTest : public ChangedFileTest, public ::testing::WithParamInterface<Side> {};

}  // namespace

// Another program cuts the file from 4096 bytes to 80 while it is open: a move of the views
// shows the bytes still there and nothing past them, neither what the file held before nor
// what the buffer kept from an earlier row.
TEST_P(CutFileTest, TheViewShowsOnlyTheBytesTheFileStillHas) {
    const Side me = GetParam();
    pair = MakePair(4096, {0x10});
    OpenPair(pair);
    ASSERT_EQ(::truncate(PathOf(me).c_str(), 0x50), 0);
    const std::string now = ModelOf(me).substr(0, 0x50);
    const int rows = On(me).Rows;
    for (const int position : {2, 0}) {
        SCOPED_TRACE(position);
        ui.Do([&] { form->ScrollBar1.UserDragThumb({position}); });
        EXPECT_EQ(ViewMarkup(me), CutView(now, 4096, position * 16, rows));
    }
    // A cell left empty shows no byte: what is typed there goes again, no edit begins, and
    // the next command asks nothing.
    TStringGrid& g = On(me).Grid;
    ui.ClickCell(g, 1, 6);
    ui.Type(g, "AB");
    EXPECT_EQ(g.Cells(1, 6), "");
    EXPECT_FALSE(On(me).Modified);
    ui.Do([&] { form->ScrollBar1.UserEndScroll(); });
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(ViewMarkup(me), CutView(now, 4096, 0, rows));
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
    EXPECT_EQ(ViewMarkup(me), CutView(disk, 4096, 0, On(me).Rows));
    if (pastEnd) {
        ExpectErrorBox(WriteError(me, "Файл стал короче, байты за его концом не записаны"));
    } else {
        EXPECT_EQ(BoxTexts(), c.bySaveCommand ? std::vector<std::string>{} : std::vector<std::string>{"Сохранить изменения"});
    }
    EXPECT_EQ(form->MismatchCount, std::int32_t(written.size()));
    EXPECT_EQ(form->Label2.Caption(), std::to_string(written.size()));
    EXPECT_EQ(Rows(), written);
    EXPECT_EQ(On(me).PendingCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CutCommitTest,
                         ::testing::Combine(::testing::ValuesIn(CutCommitCases), ::testing::Values(Side::A, Side::B)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param));
                         });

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
