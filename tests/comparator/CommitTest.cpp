// Committing typed bytes into files "A" and "B": the question, the writes in place, the
// read-only refusal, the mismatch count, the window and the table following every commit,
// and a failing write shown as such.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tests/support/Unprivileged.h"
#include "tests/support/table_fixture.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using namespace ui;

namespace {

class CommitTest : public TableTest, public ::testing::WithParamInterface<Side> {
protected:
    FileSide& Me() { return SideOf(GetParam()); }
    const std::string& MyPath() const { return GetParam() == Side::A ? pathA : pathB; }
    std::string& MyModel() { return GetParam() == Side::A ? pair.a : pair.b; }
    const std::string& TheirModel() { return GetParam() == Side::A ? pair.b : pair.a; }
    TSpeedButton& SaveButton() { return GetParam() == Side::A ? form->SBsaveA : form->SBsaveB; }

    void OpenPlan(std::int64_t size, const std::vector<std::int64_t>& differing) {
        pair = MakePair(size, differing);
        OpenPair(pair);
    }
    void TypeByte(std::int32_t address, const std::string& text) { TableTest::TypeByte(GetParam(), address, text); }
    // A command that commits first (the end of a scroll of the views), the question answered.
    void Commit(int answer) {
        ui.AnswerBox(answer);
        ui.Do([&] { form->ScrollBar1.UserEndScroll(); });
    }
    std::int32_t Slot(std::int32_t slot) const { return form->MismatchWindow[slot].Address; }
    // The table shows the first differences of the files on disk.
    void ExpectFirstRows() {
        const auto all = AllDifferences();
        const std::size_t n = std::min<std::size_t>(all.size(), std::size_t(form->TableRows));
        EXPECT_EQ(Rows(), std::vector<Difference>(all.begin(), all.begin() + std::ptrdiff_t(n)));
        EXPECT_EQ(form->Label2.Caption(), std::to_string(all.size()));
    }

    FilePair pair;
};

}  // namespace

TEST_P(CommitTest, AnEditThatMakesTheBytesEqualLeavesAStaleRecordInPlace) {
    OpenPlan(0x400, {0x10, 0x25, 0x26, 0x80});
    ASSERT_EQ(form->Label2.Caption(), "4");
    TypeByte(0x25, IntToHex(std::uint8_t(TheirModel()[0x25]), 2));
    Commit(IDYES);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Сохранить изменения"});
    EXPECT_EQ(ui.Boxes()[0].Caption, "");
    EXPECT_EQ(ui.Boxes()[0].Flags, MB_YESNO | MB_ICONQUESTION);
    MyModel()[0x25] = TheirModel()[0x25];
    EXPECT_EQ(ReadFile(MyPath()), MyModel());
    EXPECT_EQ(form->MismatchCount, 3);
    ExpectFirstRows();
    EXPECT_EQ(Slot(2), 0x25);  // kept, stale
    EXPECT_EQ(form->MismatchWindow[2].ByteA, form->MismatchWindow[2].ByteB);
    EXPECT_EQ(Me().PendingCount, 0);
    EXPECT_EQ(ui.Cursor(), crArrow);
}

TEST_P(CommitTest, AnEditWhereTheBytesWereEqualIsInsertedInAddressOrder) {
    OpenPlan(0x400, {0x10, 0x80});
    const MismatchRecord lastBefore = form->MismatchWindow[form->WindowCapacity - 2];
    TypeByte(0x41, IntToHex(std::uint8_t(~TheirModel()[0x41]), 2));
    Commit(IDYES);
    MyModel()[0x41] = char(~TheirModel()[0x41]);
    EXPECT_EQ(ReadFile(MyPath()), MyModel());
    EXPECT_EQ(form->MismatchCount, 3);
    EXPECT_EQ(Slot(1), 0x10);
    EXPECT_EQ(Slot(2), 0x41);
    EXPECT_EQ(Slot(3), 0x80);
    EXPECT_EQ(form->MismatchWindow[form->WindowCapacity - 1], lastBefore);  // the last slot moved out
    ExpectFirstRows();
}

TEST_P(CommitTest, TheSameByteEditedTwiceCountsOnce) {
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        OpenPlan(0x100, {0x33});
        const std::string before = MyModel();
        TypeByte(0x20, "11");
        TypeByte(0x20, "22");
        TypeByte(0x20, "33");
        Commit(answer);
        if (answer == IDYES) MyModel()[0x20] = 0x33;
        EXPECT_EQ(ReadFile(MyPath()), MyModel());
        EXPECT_EQ(Me().Grid.Cells(1, 3), answer == IDYES ? "33" : IntToHex(std::uint8_t(before[0x20]), 2));
        ExpectFirstRows();
        EXPECT_EQ(Me().PendingCount, 0);
        EXPECT_FALSE(Me().Modified);
    }
}

TEST_P(CommitTest, EditsOfTheFirstAndLastComparedBytesReachEverySentinelCopy) {
    OpenPlan(0x80, {0x50});  // every byte in view
    TypeByte(0, IntToHex(std::uint8_t(~TheirModel()[0]), 2));
    TypeByte(0x7F, IntToHex(std::uint8_t(~TheirModel()[0x7F]), 2));
    Commit(IDYES);
    MyModel()[0] = char(~TheirModel()[0]);
    MyModel()[0x7F] = char(~TheirModel()[0x7F]);
    EXPECT_EQ(ReadFile(MyPath()), MyModel());
    ExpectFirstRows();
    const std::int32_t a0 = std::uint8_t(pair.a[0]), b0 = std::uint8_t(pair.b[0]);
    const std::int32_t aEnd = std::uint8_t(pair.a[0x7F]), bEnd = std::uint8_t(pair.b[0x7F]);
    for (const MismatchRecord& r : Window()) {
        if (r.Address == 0) EXPECT_EQ(r, (MismatchRecord{0, a0, b0}));
        if (r.Address == 0x7F) EXPECT_EQ(r, (MismatchRecord{0x7F, aEnd, bEnd}));
    }
    EXPECT_EQ(form->A.FirstByte, a0);
    EXPECT_EQ(form->B.LastByte, bEnd);

    // And back to equal: both sentinels turn stale again, the count follows.
    TypeByte(0, IntToHex(std::uint8_t(TheirModel()[0]), 2));
    TypeByte(0x7F, IntToHex(std::uint8_t(TheirModel()[0x7F]), 2));
    Commit(IDYES);
    EXPECT_EQ(form->MismatchCount, 1);
    ExpectFirstRows();
}

// Offset 0 differed at the comparison: the window holds it in slots 0 and 1, and the rebuilt
// table shows it once.
TEST_P(CommitTest, OffsetZeroThatDifferedAtTheComparisonIsShownOnce) {
    OpenPlan(0x100, {0, 0x10, 0x20});
    ASSERT_EQ(Slot(1), 0);
    TypeByte(0x30, IntToHex(std::uint8_t(~TheirModel()[0x30]), 2));
    Commit(IDYES);
    ExpectFirstRows();
    ASSERT_EQ(Rows().size(), 4u);
}

TEST_P(CommitTest, AnEditBeyondTheShorterFileChangesNeitherCountNorWindow) {
    pair = MakePair(0x200, {0x10});
    (GetParam() == Side::A ? pair.b : pair.a).resize(0x100);
    OpenPair(pair);
    const std::vector<MismatchRecord> window = Window();
    TypeByte(0x180, "C3");
    Commit(IDYES);
    MyModel()[0x180] = char(0xC3);
    EXPECT_EQ(ReadFile(MyPath()), MyModel());
    EXPECT_EQ(form->MismatchCount, 1);
    EXPECT_EQ(Window(), window);
}

TEST_P(CommitTest, TheSaveCommandWritesWithoutAskingAndWithNothingPendingDoesNothing) {
    OpenPlan(0x100, {0x50});
    ui.Click(SaveButton());
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(ui.Cursor(), crArrow);
    EXPECT_EQ(ReadFile(MyPath()), MyModel());

    TypeByte(0x12, "9");
    ui.Key(Me().Grid, VK_TAB);
    ui.Type(Me().Grid, "8");  // an edit still open is written too
    EXPECT_TRUE(Me().Editing);
    ui.Choose(GetParam() == Side::A ? form->MenuSave_A : form->MenuSave_B);
    EXPECT_TRUE(ui.Boxes().empty());
    MyModel()[0x12] = 0x09;
    MyModel()[0x13] = 0x08;
    EXPECT_EQ(ReadFile(MyPath()), MyModel());
    EXPECT_EQ(Me().Grid.Cells(4, 2), "08");
    EXPECT_FALSE(Me().Grid.EditorMode());
    ExpectFirstRows();
}

TEST_P(CommitTest, WithTheOtherFileClosedTheCountAndTableStay) {
    OpenPlan(0x100, {0x50, 0x60});
    // The other side's open fails: its name field is emptied, the side is closed.
    Open(GetParam() == Side::A ? Side::B : Side::A, dir / "missing.bin");
    ASSERT_TRUE(!Me().Other->IsOpen());
    ui.ClearRecords();
    const std::vector<Difference> rows = Rows();
    TypeByte(0x50, IntToHex(std::uint8_t(TheirModel()[0x50]), 2));
    Commit(IDYES);
    MyModel()[0x50] = TheirModel()[0x50];
    EXPECT_EQ(ReadFile(MyPath()), MyModel());
    EXPECT_EQ(form->Label2.Caption(), "2");
    EXPECT_EQ(Rows(), rows);
}

TEST_P(CommitTest, TheTablesScrollBarRangeFollowsTheCommitAndTheFocus) {
    OpenPlan(0x400, Every(0, 0x400, 16));  // 64 differences, 17 table rows
    const std::string typed = IntToHex(std::uint8_t(~TheirModel()[0x23]), 2);
    struct Case {
        bool tableFocused, saveCommand;
        int max, largeChange;
    };
    for (const Case c : {Case{false, false, 65 - 17, 17}, Case{true, false, 64, 17}, Case{true, true, 64, 16},
                         Case{false, true, 64, 16}}) {
        SCOPED_TRACE(std::to_string(c.tableFocused) + std::to_string(c.saveCommand));
        ui.Focus(form->StringGrid3);
        ui.Key(form->StringGrid3, VK_NEXT);
        ui.Key(form->StringGrid3, VK_NEXT);
        ASSERT_EQ(form->TableScrollPos, 34);
        TypeByte(0x23, typed);  // one more difference, then the same byte again
        if (c.tableFocused) ui.Focus(form->StringGrid3);
        if (c.saveCommand) {
            ui.Click(SaveButton());
        } else {
            ui.AnswerBox(IDYES);
            ui.Do([&] { form->CommitPendingEdits(); });
        }
        EXPECT_EQ(form->MismatchCount, 65);
        EXPECT_EQ(form->ScrollBar2.Max(), c.max);
        EXPECT_EQ(form->ScrollBar2.LargeChange(), c.largeChange);
        EXPECT_EQ(form->ScrollBar2.Position(), 0);  // rebuilt from a window starting at 0
        EXPECT_EQ(form->TableScrollPos, 0);
        ExpectFirstRows();
        ui.Focus(Me().Grid);
    }
}

TEST_P(CommitTest, AnEditorLeftOpenAfterTheCommitIsClosed) {
    OpenPlan(0x100, {0x50});
    TypeByte(0x31, "7");
    ui.Type(Me().Grid, "4");  // a new edit, open
    Commit(IDNO);
    EXPECT_FALSE(Me().Grid.EditorMode());
    ui.Type(Me().Grid, "9");  // a new edit begins on the cell
    EXPECT_TRUE(Me().Editing);
    EXPECT_EQ(Me().PendingCount, 0);
    ui.Click(SaveButton());
    MyModel()[0x31] = 0x09;
    EXPECT_EQ(ReadFile(MyPath()), MyModel());
}

// The file of the side is opened read-only: nothing is ever written, the old bytes come back.
TEST_P(CommitTest, AReadOnlyFileRefusesEveryCommit) {
    pair = MakePair(0x100, {0x50});
    Start(480);
    pathA = dir.Write("a.bin", pair.a);
    pathB = dir.Write("b.bin", pair.b);
    test_support::GiveToUnprivileged(GetParam() == Side::A ? pathB : pathA);  // the other one is writable
    ASSERT_EQ(::chmod(MyPath().c_str(), 0444), 0);
    const std::string original = MyModel();
    test_support::RunUnprivileged(
        [&] {
            Open(Side::A, pathA);
            Open(Side::B, pathB);
            ASSERT_EQ(BoxTexts(), std::vector<std::string>{});
            ASSERT_TRUE(Me().Attributes & faReadOnly);
            const std::string cell = Me().Grid.Cells(3, 1);
            for (const int way : {0, 1, 2}) {
                SCOPED_TRACE(way);
                ui.ClearRecords();
                TypeByte(2, "EE");
                ui.Type(Me().Grid, "D");
                if (way == 0) ui.Do([&] { form->ScrollBar1.UserEndScroll(); });
                if (way == 1) ui.Click(SaveButton());
                if (way == 2) ui.ClickCell(Me().Other->Grid, 4, 4);
                EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Файл только для чтения - запись запрещена"});
                EXPECT_EQ(Me().Grid.Cells(3, 1), cell);
                EXPECT_EQ(Me().Grid.Cells(4, 1), IntToHex(std::uint8_t(original[3]), 2));
                EXPECT_EQ(Me().PendingCount, 0);
                EXPECT_FALSE(Me().Editing);
                EXPECT_EQ(form->Label2.Caption(), "1");
            }
            ui.ClearRecords();
            ui.Click(SaveButton());  // even with nothing pending
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Файл только для чтения - запись запрещена"});
        },
        dir.Path());
    EXPECT_EQ(ReadFile(MyPath()), original);
}

namespace {

// A stream over a real file whose writes succeed only `writesLeft` times, then fail as a full
// disk does; its reads fail as a bad sector does when `readsFail`.
struct FailingWrites {
    int fd = -1;
    off64_t pos = 0;
    int writesLeft = 0;
    bool readsFail = false;
};

// The side's stream becomes such a stream, and its descriptor the real file's.
void OpenFailingWrites(FileSide& side, const std::string& path, int writesLeft, bool readsFail = false) {
    std::fclose(side.Stream);
    auto* f = new FailingWrites{::open(path.c_str(), O_RDWR), 0, writesLeft, readsFail};
    side.Handle = f->fd;
    cookie_io_functions_t io{};
    io.read = [](void* c, char* buf, size_t n) -> ssize_t {
        auto* f = static_cast<FailingWrites*>(c);
        if (f->readsFail) {
            errno = EIO;
            return -1;
        }
        const ssize_t got = ::pread(f->fd, buf, n, f->pos);
        if (got > 0) f->pos += got;
        return got;
    };
    io.write = [](void* c, const char* buf, size_t n) -> ssize_t {
        auto* f = static_cast<FailingWrites*>(c);
        if (f->writesLeft-- <= 0) {
            errno = ENOSPC;
            return 0;
        }
        const ssize_t put = ::pwrite(f->fd, buf, n, f->pos);
        if (put > 0) f->pos += put;
        return put < 0 ? 0 : put;
    };
    io.seek = [](void* c, off64_t* offset, int whence) -> int {
        auto* f = static_cast<FailingWrites*>(c);
        const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : ::lseek(f->fd, 0, SEEK_END);
        f->pos = base + *offset;
        *offset = f->pos;
        return 0;
    };
    io.close = [](void* c) -> int {
        auto* f = static_cast<FailingWrites*>(c);
        ::close(f->fd);
        delete f;
        return 0;
    };
    side.Stream = fopencookie(f, "r+", io);
}

}  // namespace

TEST_P(CommitTest, AFailingWriteIsShownAndTheViewCountAndTableTellWhatTheFileHolds) {
    OpenPlan(0x200, {0x10, 0x20});
    OpenFailingWrites(Me(), MyPath(), 1);
    TypeByte(0x10, IntToHex(std::uint8_t(TheirModel()[0x10]), 2));  // written: one difference less
    TypeByte(0x20, IntToHex(std::uint8_t(TheirModel()[0x20]), 2));  // fails
    TypeByte(0x30, "AA");                                             // not written either
    Commit(IDYES);
    MyModel()[0x10] = TheirModel()[0x10];
    EXPECT_EQ(ReadFile(MyPath()), MyModel());
    ASSERT_EQ(ui.Boxes().size(), 2u);
    const headless::BoxRecord& box = ui.Boxes()[1];
    EXPECT_EQ(box.Text, "Ошибка записи файла \"" + MyPath() + "\". " + SysErrorMessage(ENOSPC) + ".");
    EXPECT_EQ(box.Caption, "comparator");
    EXPECT_EQ(box.Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(Me().Grid.Cells(1, 2), IntToHex(std::uint8_t(TheirModel()[0x10]), 2));
    EXPECT_EQ(Me().Grid.Cells(1, 3), IntToHex(std::uint8_t(MyModel()[0x20]), 2));
    EXPECT_EQ(Me().Grid.Cells(1, 4), IntToHex(std::uint8_t(MyModel()[0x30]), 2));
    EXPECT_EQ(form->MismatchCount, 1);
    ExpectFirstRows();
    // Nothing left in the stream reaches the file later.
    std::fflush(Me().Stream);
    EXPECT_EQ(ReadFile(MyPath()), MyModel());
}

TEST_P(CommitTest, TheOtherFileUnreadableWritesNothing) {
    OpenPlan(0x200, {0x10});
    FileSide& other = *Me().Other;
    OpenFailingWrites(other, GetParam() == Side::A ? pathB : pathA, 0, true);
    TypeByte(0x21, "AA");
    Commit(IDYES);
    EXPECT_EQ(ReadFile(MyPath()), MyModel());
    ASSERT_EQ(ui.Boxes().size(), 2u);
    EXPECT_EQ(ui.Boxes()[1].Text, "Ошибка чтения файла \"" + other.NameField.Text() + "\". " + SysErrorMessage(EIO) + ".");
    EXPECT_EQ(Me().Grid.Cells(2, 3), IntToHex(std::uint8_t(MyModel()[0x21]), 2));
    EXPECT_EQ(Me().PendingCount, 0);
    EXPECT_EQ(form->Label2.Caption(), "1");
}

INSTANTIATE_TEST_SUITE_P(BothSides, CommitTest, ::testing::Values(Side::A, Side::B),
                         [](const auto& info) { return SideName(info.param); });

// The table is rebuilt from the window's first record; a difference standing alone in the
// window's last slot (the end sentinel, after every other slot turned stale) is shown.
TEST_F(TableTest, TheRebuiltTableKeepsADifferenceInTheWindowsLastSlot) {
    OpenPair(MakePair(0x100, {0x20, 0xFF}));
    MismatchRecord* w = form->MismatchWindow.get();
    const std::int32_t last = form->WindowCapacity - 1;
    for (std::int32_t i = 0; i < last; ++i) w[i] = {std::min(i, 0xFE), 1, 1};
    const MismatchRecord end{0xFF, std::uint8_t(ReadFile(pathA)[0xFF]), std::uint8_t(ReadFile(pathB)[0xFF])};
    w[last] = end;
    ui.Do([&] { form->RebuildTable(); });
    EXPECT_EQ(Rows(), (std::vector<Difference>{{end.Address, end.ByteA, end.ByteB}}));
}

// One compared byte: every slot holds offset 0, and the difference there is shown once.
TEST_F(TableTest, TheRebuiltTableShowsASingleComparedByteOnce) {
    OpenPair(MakePair(1, {0}));
    ui.Do([&] { form->RebuildTable(); });
    EXPECT_EQ(Rows(), AllDifferences());
    ASSERT_EQ(Rows().size(), 1u);
}

// The window ends before the table is full: the rest comes from a rescan of both files.
TEST_F(TableTest, TheRebuiltTableRescansWhenTheWindowRunsOut) {
    OpenPair(MakePair(0x300, Every(0, 0x300, 8)));
    MismatchRecord* w = form->MismatchWindow.get();
    const std::int32_t last = form->WindowCapacity - 1;
    const auto all = AllDifferences();
    // A window of the first five differences, the rest of its slots stale copies of the fifth.
    for (std::int32_t i = 0; i <= last; ++i) {
        const Difference& d = all[std::size_t(std::min(i, 4))];
        w[i] = {d.Address, d.ByteA, i < 5 ? d.ByteB : d.ByteA};
    }
    w[last] = {all[5].Address, all[5].ByteA, all[5].ByteB};
    ui.Do([&] { form->RebuildTable(); });
    EXPECT_EQ(Rows(), std::vector<Difference>(all.begin(), all.begin() + form->TableRows));
}
