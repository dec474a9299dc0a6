// Save-as copies and saved fragments: the bytes on disk, the pending edits in the copy, the
// row selection of a fragment, and the targets and failures that must leave every file as
// it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>

#include "tests/support/ForkedChild.h"
#include "tests/support/LargeText.h"
#include "tests/support/NoUnnamedFiles.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/comparator_fixture.h"
#include "comparator/SavedFile.h"
#include "ui/SysUtils.h"

using namespace comparator_test;
using test_support::SameText;
using namespace ui;

namespace {

const char* const TargetIsOpen = "Нельзя записать в файл, открытый как файл \"A\" или \"B\"";

// The names in a folder.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// While it lives, files of this process cannot grow beyond the limit: writing past it
// fails (with the signal it would raise ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

// While it lives, every sync of the saved outputs runs the action given (with the descriptor)
// instead of fsync; the action decides what the sync returns.
class SyncSeam {
public:
    explicit SyncSeam(SyncCall call) { SetSyncCall(std::move(call)); }
    ~SyncSeam() { SetSyncCall(nullptr); }
    SyncSeam(const SyncSeam&) = delete;
    SyncSeam& operator=(const SyncSeam&) = delete;
};

bool IsFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// All bytes of the file open on the descriptor.
std::string BytesOf(int fd) {
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, off_t(bytes.size()))) > 0;) bytes.append(buffer, std::size_t(n));
    return bytes;
}

class SavedFilesTest : public ComparatorTest, public ::testing::WithParamInterface<Side> {
protected:
    void SetUp() override { Start(); }
    Side MySide() const { return GetParam(); }
    Side OtherSide() const { return GetParam() == Side::A ? Side::B : Side::A; }
    FileSide& Me() { return SideOf(MySide()); }
    TMenuItem& SaveAsItem() { return MySide() == Side::A ? form->MenuSave_A_as : form->MenuSave_B_as; }
    TSpeedButton& FragmentButton() { return MySide() == Side::A ? form->SBsaveSelectA : form->SBsaveSelectB; }

    void SaveAs(const std::string& target) {
        ui.AnswerDialog(target);
        ui.Choose(SaveAsItem());
    }
    void SaveFragment(const std::string& target) {
        ui.AnswerDialog(target);
        ui.Click(FragmentButton());
    }
    // The three outputs, each written by its command to the target (the fragment: rows 0 to
    // 0x70 of the side, selected first).
    enum class Output { Copy, Fragment, Report };
    static constexpr Output Outputs[] = {Output::Copy, Output::Fragment, Output::Report};
    static const char* OutputName(Output o) {
        return o == Output::Copy ? "save-as copy" : o == Output::Fragment ? "fragment" : "report";
    }
    void WriteOutput(Output o, const std::string& target) {
        switch (o) {
            case Output::Copy: SaveAs(target); break;
            case Output::Fragment:
                SelectRows(0, 0x70);
                SaveFragment(target);
                break;
            case Output::Report:
                ui.AnswerDialog(target);
                ui.Click(form->SBsaveNesov);
                break;
        }
    }
    // Both sides opened, 0x1000 bytes each, differing almost everywhere; returns the bytes of
    // the side tested.
    std::string OpenDifferentPair() {
        const std::string mine = RandomBytes(0x1000, 30);
        OpenBytes(MySide(), mine);
        OpenBytes(OtherSide(), RandomBytes(0x1000, 31));
        return mine;
    }
    // Types the text into the cell of the side's view (the cell editor stays open).
    void TypeAt(int col, int row, const std::string& text) {
        ui.ClickCell(Me().Grid, col, row);
        ui.Type(Me().Grid, text);
    }
    // Selects whole rows by Shift and the arrow keys, from the row holding address `from`
    // to the row holding `to`, both in the view as it stands at the top address 0.
    void SelectRows(std::int32_t from, std::int32_t to) {
        TStringGrid& g = Me().Grid;
        ui.ClickCell(g, 5, from / 16 + 1);
        ui.KeyDown(g, VK_SHIFT, ssShift);
        const Word key = to >= from ? VK_DOWN : VK_UP;
        for (std::int32_t r = from; r != to; r += to >= from ? 16 : -16) ui.Key(g, key, ssShift);
        ui.KeyUp(g, VK_SHIFT, 0);
    }
};

std::string Patched(std::string bytes, std::initializer_list<std::pair<std::size_t, char>> changes) {
    for (auto [at, b] : changes) bytes[at] = b;
    return bytes;
}

}  // namespace

// --- save as ------------------------------------------------------------------------------

class SaveAsSizeTest : public ComparatorTest, public ::testing::WithParamInterface<std::tuple<std::int32_t, Side>> {};

TEST_P(SaveAsSizeTest, CopyIsExactInWholeAndPartPieces) {
    const auto [size, side] = GetParam();
    Start();
    const std::string bytes = RandomBytes(std::size_t(size), 3);
    const std::string file = OpenBytes(side, bytes);
    OpenBytes(side == Side::A ? Side::B : Side::A, RandomBytes(100, 4));
    const std::size_t comparisonSteps = ui.ProgressLog(form->ProgressBar1).size();
    ui.AnswerDialog(dir / "copy.bin");
    ui.Choose(side == Side::A ? form->MenuSave_A_as : form->MenuSave_B_as);

    EXPECT_TRUE(SameText(ReadFile(dir / "copy.bin"), bytes));
    EXPECT_TRUE(SameText(ReadFile(file), bytes));
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(form->ScanPos, 0);
    EXPECT_EQ(form->ProgressBar1.Position(), 0);
    // The bar steps by 10 every hundredth of the file (every byte below 100 bytes).
    const auto& steps = ui.ProgressLog(form->ProgressBar1);
    const auto raised = std::count_if(steps.begin() + std::ptrdiff_t(comparisonSteps), steps.end(), [](int p) { return p > 0; });
    EXPECT_EQ(raised, std::min(size, 100));
    // The copy of B counts its pieces in a length of its own.
    if (size == ChunkSize + 1) {
        EXPECT_EQ(side == Side::A ? form->ChunkLen : form->SaveChunkLenB, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaveAsSizeTest,
                         ::testing::Combine(::testing::Values(0, 57, ChunkSize, ChunkSize + 1),
                                            ::testing::Values(Side::A, Side::B)));

TEST_P(SavedFilesTest, SaveAsAppliesPendingEditsInLogOrderAndLeavesTheFile) {
    const std::string bytes = RandomBytes(0x300, 5);
    const std::string file = OpenBytes(MySide(), bytes);
    // Two finished edits of one byte, one of another, and one digit still being typed.
    TypeAt(1, 2, "11");  // 0x10
    TypeAt(16, 3, "22");  // 0x2F
    TypeAt(1, 2, "33");
    TypeAt(6, 17, "5");  // 0x105
    ASSERT_EQ(Me().PendingCount, 3);
    ASSERT_TRUE(Me().Editing);

    SaveAs(dir / "copy.bin");
    EXPECT_EQ(ReadFile(dir / "copy.bin"), Patched(bytes, {{0x10, '\x33'}, {0x2F, '\x22'}, {0x105, '\x05'}}));
    EXPECT_EQ(ReadFile(file), bytes);
    // The open cell is completed to two digits and stays open; the edits stay pending for
    // the file itself, but nothing asks about them now.
    EXPECT_EQ(Me().Grid.Cells(6, 17), "05");
    EXPECT_TRUE(Me().Editing);
    EXPECT_EQ(Me().PendingCount, 3);
    EXPECT_FALSE(Me().Modified);
    ui.Choose(form->MenuExit);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(ReadFile(file), bytes);
}

TEST_P(SavedFilesTest, PendingRecordAtTheFilesLengthDoesNotGrowTheCopy) {
    const std::string bytes = RandomBytes(0x100, 23);
    OpenBytes(MySide(), bytes);
    Me().EditLog[0] = {0x100, 0, 0x44};
    Me().EditLog[1] = {0xFF, std::uint8_t(bytes[0xFF]), 0x55};
    Me().PendingCount = 2;
    SaveAs(dir / "copy.bin");
    EXPECT_EQ(ReadFile(dir / "copy.bin"), Patched(bytes, {{0xFF, '\x55'}}));
}

TEST_P(SavedFilesTest, CancelledSaveAsWritesNothingAfterAnEarlierName) {
    const std::string bytes = RandomBytes(0x200, 6);
    OpenBytes(MySide(), bytes);
    SaveAs(dir / "copy.bin");
    ASSERT_EQ(ReadFile(dir / "copy.bin"), bytes);

    TypeAt(3, 3, "99");
    const auto before = Listing(dir.Path());
    ui.CancelDialog();
    ui.Choose(SaveAsItem());
    EXPECT_EQ(ReadFile(dir / "copy.bin"), bytes);
    EXPECT_EQ(Listing(dir.Path()), before);
    EXPECT_TRUE(Me().Modified);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_P(SavedFilesTest, SaveAsWithoutAFileAsksNothing) {
    ui.Choose(SaveAsItem());
    EXPECT_TRUE(ui.Dialogs().empty());
}

TEST_P(SavedFilesTest, SaveAsReplacesAnExistingTargetAndKeepsItsLinkAndMode) {
    const std::string bytes = RandomBytes(0x180, 7);
    OpenBytes(MySide(), bytes);
    const std::string real = dir.Write("real.bin", "old contents");
    ::chmod(real.c_str(), 0640);
    const std::string link = dir / "link.bin";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    SaveAs(link);
    EXPECT_EQ(ReadFile(real), bytes);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Listing(dir.Path()).size(), 3u);  // the open file, the target and its link
}

// --- targets that are file "A" or "B" ---------------------------------------------------------

TEST_P(SavedFilesTest, EveryOutputRefusesFileAOrBItself) {
    const std::string mine = OpenBytes(MySide(), RandomBytes(0x400, 8));
    const std::string other = OpenBytes(OtherSide(), RandomBytes(0x400, 9));
    const std::string mineBytes = ReadFile(mine), otherBytes = ReadFile(other);
    const std::string symlink = dir / "to-mine", hardlink = dir / "same-as-other";
    ASSERT_EQ(::symlink(mine.c_str(), symlink.c_str()), 0);
    ASSERT_EQ(::link(other.c_str(), hardlink.c_str()), 0);
    const auto before = Listing(dir.Path());

    for (const std::string& target : {mine, other, symlink, hardlink}) {
        SCOPED_TRACE(target);
        ui.ClearRecords();
        TypeAt(2, 2, "77");
        SaveAs(target);
        // Save-as that wrote nothing leaves the edits to be asked about.
        EXPECT_TRUE(Me().Modified);
        SelectRows(0x20, 0x40);
        ui.AnswerBox(IDNO);
        SaveFragment(target);
        ui.AnswerDialog(target);
        ui.Click(form->SBsaveNesov);
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{TargetIsOpen, "Сохранить изменения", TargetIsOpen, TargetIsOpen}));
        EXPECT_EQ(ReadFile(mine), mineBytes);
        EXPECT_EQ(ReadFile(other), otherBytes);
        EXPECT_EQ(Listing(dir.Path()), before);
    }
}

// --- failures ---------------------------------------------------------------------------------

TEST_P(SavedFilesTest, FailedWriteLeavesNothingBehindAndTheTargetAsItWas) {
    const std::string bytes = RandomBytes(ChunkSize + 0x1000, 10);
    OpenBytes(MySide(), bytes);
    OpenBytes(OtherSide(), RandomBytes(0x1000, 20));
    const std::string existing = dir.Write("existing.bin", "must survive");
    const auto before = Listing(dir.Path());
    TypeAt(4, 1, "AB");
    {
        const FileSizeLimit limit(20);
        SaveAs(existing);
        SaveAs(dir / "new.bin");
        EXPECT_TRUE(Me().Modified);
        EXPECT_EQ(form->ProgressBar1.Position(), 0);
        SelectRows(0, 0x20);
        ui.AnswerBox(IDNO);
        SaveFragment(existing);
        ui.AnswerDialog(existing);
        ui.Click(form->SBsaveNesov);
        EXPECT_EQ(ui.Cursor(), crDefault);
    }
    const std::string failed = "Ошибка записи файла";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{failed, failed, "Сохранить изменения", failed, failed}));
    EXPECT_EQ(ReadFile(existing), "must survive");
    EXPECT_EQ(Listing(dir.Path()), before);
}

// The copy's short read is an error, never stale bytes; the file is then shown as it now
// is, and the next copy takes it so.
TEST_P(SavedFilesTest, ShortReadIsAnErrorNotStaleBytes) {
    const std::string bytes = RandomBytes(ChunkSize + 0x1000, 11);
    const std::string file = OpenBytes(MySide(), bytes);
    const std::string existing = dir.Write("existing.bin", "must survive");
    // Another program cuts the file short while it is open.
    ASSERT_EQ(::truncate(file.c_str(), ChunkSize / 2), 0);
    const auto before = Listing(dir.Path());
    SaveAs(existing);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Ошибка чтения файла"}));
    EXPECT_EQ(ReadFile(existing), "must survive");
    EXPECT_EQ(Listing(dir.Path()), before);
    const std::string now = bytes.substr(0, ChunkSize / 2);
    EXPECT_EQ(Me().Size, ChunkSize / 2);
    EXPECT_EQ(ViewMarkup(MySide()), ModelView(now, ChunkSize / 2, 0, Me().Rows));
    SaveAs(dir / "new.bin");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Ошибка чтения файла"}));
    EXPECT_EQ(ReadFile(dir / "new.bin"), now);
}

// A fragment whose rows the file no longer has in full, cut short after they were selected:
// the short read is an error, nothing is written, and the file is shown as it now is.
TEST_P(SavedFilesTest, AFragmentsShortReadShowsTheFileAsItNowIs) {
    const std::string bytes = RandomBytes(0x1000, 13);
    const std::string file = OpenBytes(MySide(), bytes);
    SelectRows(0, 0x70);
    ASSERT_EQ(::truncate(file.c_str(), 0x40), 0);
    const auto before = Listing(dir.Path());
    SaveFragment(dir / "fragment.bin");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Ошибка чтения файла"}));
    EXPECT_EQ(Listing(dir.Path()), before);
    EXPECT_EQ(Me().Size, 0x40);
    EXPECT_EQ(ViewMarkup(MySide()), ModelView(bytes.substr(0, 0x40), 0x40, 0, Me().Rows));
}

TEST_P(SavedFilesTest, TargetTheUserMayNotWriteIsRefused) {
    const std::string bytes = RandomBytes(0x100, 12);
    OpenBytes(MySide(), bytes);
    const std::string locked = dir.Write("locked.bin", "read only");
    ::chmod(locked.c_str(), 0444);
    const std::string open = dir.Write("open.bin", "anyone");
    test_support::GiveToUnprivileged(open);
    test_support::RunUnprivileged(
        [&] {
            SaveAs(locked);
            SelectRows(0, 0);
            SaveFragment(locked);
            EXPECT_EQ(BoxTexts(), (std::vector<std::string>(2, "Ошибка открытия файла")));
            EXPECT_EQ(ReadFile(locked), "read only");
            // What the user may write is replaced as usual.
            SaveAs(open);
            EXPECT_EQ(ReadFile(open), bytes);
            EXPECT_EQ(ui.Boxes().size(), 2u);
        },
        dir.Path());
}

TEST_P(SavedFilesTest, TargetInAMissingFolderCannotBeOpened) {
    OpenBytes(MySide(), RandomBytes(0x100, 13));
    SaveAs(dir / "no-such-folder/copy.bin");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Ошибка открытия файла"}));
}

// A target without any write bit is refused as such a file opened as A or B is read-only,
// also for root, and so is anything that is not a regular file (a FIFO, also through a link,
// a folder, a socket): nothing waits for the FIFO or is written into it, nothing is replaced.
TEST_P(SavedFilesTest, TargetThatIsReadOnlyOrNotARegularFileIsRefused) {
    OpenDifferentPair();
    const std::string locked = dir.Write("locked.bin", "read only");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    const std::string waiting = dir / "waiting.fifo", idle = dir / "idle.fifo", folder = dir / "folder",
                      toFifo = dir / "to-fifo", socketPath = dir / "socket";
    const std::string held(100, 'f');
    test_support::WaitingFifo fifo(waiting, held, 0666);  // writing into it would not block
    ASSERT_EQ(::mkfifo(idle.c_str(), 0666), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::symlink(idle.c_str(), toFifo.c_str()), 0);
    test_support::BoundSocket socket(socketPath);
    const auto before = Listing(dir.Path());

    auto refuseAll = [&] {
        for (const std::string& target : {locked, waiting, idle, toFifo, folder, socketPath}) {
            for (const Output o : Outputs) {
                SCOPED_TRACE(target + ", " + OutputName(o));
                ui.ClearRecords();
                WriteOutput(o, target);
                EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Ошибка открытия файла"});
            }
        }
        EXPECT_EQ(ReadFile(locked), "read only");
        EXPECT_EQ(Listing(dir.Path()), before);
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        EXPECT_EQ(fifo.Waiting(), held);  // what it held, nothing more
    };
    refuseAll();
    test_support::RunUnprivileged(refuseAll, dir.Path());
}

// A replaced target keeps its permission bits, and its owner and group where the process
// may give them: root gives them back whoever owned the file; another user, who may not give
// a file away, still keeps the bits and a group of their own (here against a folder that
// hands its own group, root's, to every file made in it).
TEST_P(SavedFilesTest, ReplacedTargetKeepsItsPermissionBitsOwnerAndGroup) {
    const std::string mine = OpenDifferentPair();
    struct stat st {};
    const bool asRoot = test_support::RunningAsRoot();
    if (asRoot) {
        for (const Output o : Outputs) {
            SCOPED_TRACE(OutputName(o));
            const std::string target = dir.Write("theirs.bin", "someone else's");
            test_support::GiveToUnprivileged(target);
            ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
            WriteOutput(o, target);
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0604u);
            EXPECT_EQ(st.st_uid, test_support::UnprivilegedId);
            EXPECT_EQ(st.st_gid, test_support::UnprivilegedId);
            EXPECT_NE(ReadFile(target), "someone else's");
        }
    }
    const std::string folder = dir / "shared";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02777), 0);
    const std::string shared = dir.Write("shared/shared.bin", "the group may write");
    ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
    // Root's file in the group of the user who replaces it.
    if (asRoot) {
        ASSERT_EQ(::chown(shared.c_str(), 0, test_support::UnprivilegedId), 0);
    }
    test_support::RunUnprivileged(
        [&] {
            SaveAs(shared);
            EXPECT_TRUE(BoxTexts().empty());
            EXPECT_TRUE(SameText(ReadFile(shared), mine));
            ASSERT_EQ(::stat(shared.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0664u);
            // Run by root, the user replaced root's file: it is the user's now, in its old group.
            if (asRoot) {
                EXPECT_EQ(st.st_uid, test_support::UnprivilegedId);
                EXPECT_EQ(st.st_gid, test_support::UnprivilegedId);
            }
        },
        dir.Path());
}

// A save killed midway (here by the signal of a file-size limit, whose default ends the
// process) leaves nothing: no partial file beside the target, an existing target as it was.
TEST_P(SavedFilesTest, KilledSaveLeavesNothingBehind) {
    // Where the file system has no unnamed files, the output is named from the start.
    const int unnamed = ::open(dir.Path().c_str(), O_TMPFILE | O_RDWR, 0600);
    if (unnamed < 0) GTEST_SKIP() << "the scratch folder's file system keeps no unnamed files";
    ::close(unnamed);
    OpenDifferentPair();
    const std::string existing = dir.Write("existing.bin", "must survive");
    const auto before = Listing(dir.Path());
    for (const Output o : Outputs) {
        for (const std::string& target : {existing, dir / "new.bin"}) {
            SCOPED_TRACE(target + ", " + OutputName(o));
            const int signal = test_support::SignalEndingForkedChild([&] {
                std::signal(SIGXFSZ, SIG_DFL);
                rlimit limit{};
                ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
                limit.rlim_cur = 100;
                const rlimit noCore{0, 0};
                ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
                WriteOutput(o, target);
                ADD_FAILURE() << "not killed";
            });
            EXPECT_EQ(signal, SIGXFSZ);
            EXPECT_EQ(Listing(dir.Path()), before);
            EXPECT_EQ(ReadFile(existing), "must survive");
        }
    }
}

// --- forcing the output onto the disk ------------------------------------------------------

// The output's bytes are forced onto the disk while the target still holds what it held
// before (or nothing), and the folder once the target holds the output: after a power cut
// the name leads to the old file or to the whole new one.
TEST_P(SavedFilesTest, OutputReachesTheDiskBeforeItTakesTheName) {
    OpenDifferentPair();
    for (const Output o : Outputs) {
        for (const bool existing : {false, true}) {
            const std::string target = dir / "out.bin";
            SCOPED_TRACE(std::string(OutputName(o)) + (existing ? ", over a file" : ", new"));
            ::unlink(target.c_str());
            if (existing) dir.Write("out.bin", "old contents");
            const std::string before = existing ? "old contents" : "(none)";
            struct Sync {
                bool folder;
                std::string file, target;  // the bytes synced; what the target held then
            };
            std::vector<Sync> syncs;
            {
                const SyncSeam seam([&](int fd) {
                    syncs.push_back({IsFolder(fd), IsFolder(fd) ? "" : BytesOf(fd),
                                     test_support::Exists(target) ? ReadFile(target) : "(none)"});
                    return ::fsync(fd);
                });
                ui.ClearRecords();
                WriteOutput(o, target);
            }
            EXPECT_TRUE(ui.Boxes().empty());
            const std::string output = ReadFile(target);
            ASSERT_EQ(syncs.size(), 2u);
            EXPECT_FALSE(syncs[0].folder);
            EXPECT_TRUE(syncs[0].file == output) << "synced " << syncs[0].file.size() << " bytes of " << output.size();
            EXPECT_EQ(syncs[0].target, before);
            EXPECT_TRUE(syncs[1].folder);
            EXPECT_TRUE(syncs[1].target == output) << "the target held " << syncs[1].target.size() << " bytes";
        }
    }
}

// A sync that fails is a write error: the message, the target as it was, nothing left beside
// it, and the edits of a failed copy are still asked about.
TEST_P(SavedFilesTest, FailedSyncIsAWriteErrorAndLeavesTheTargetAsItWas) {
    OpenDifferentPair();
    const std::string existing = dir.Write("existing.bin", "must survive");
    TypeAt(4, 1, "AB");
    const auto before = Listing(dir.Path());
    {
        const SyncSeam seam([](int fd) {
            if (IsFolder(fd)) return ::fsync(fd);
            errno = EIO;
            return -1;
        });
        for (const Output o : Outputs) {
            for (const std::string& target : {existing, dir / "new.bin"}) {
                SCOPED_TRACE(target + ", " + OutputName(o));
                ui.ClearRecords();
                // The fragment commits first: the edit is put back.
                const bool asked = o == Output::Fragment && Me().Modified;
                if (asked) ui.AnswerBox(IDNO);
                WriteOutput(o, target);
                std::vector<std::string> boxes{"Ошибка записи файла"};
                if (asked) boxes.insert(boxes.begin(), "Сохранить изменения");
                EXPECT_EQ(BoxTexts(), boxes);
                EXPECT_EQ(ReadFile(existing), "must survive");
                EXPECT_EQ(Listing(dir.Path()), before);
                if (o == Output::Copy) {
                    EXPECT_TRUE(Me().Modified);
                }
            }
        }
    }
}

// What stands at the target may change between the dialog and the moment the output takes
// the name (here while the output is synced): the output takes a name that is still free, or
// goes in place of a regular file this process may write, taking that file's permission
// bits, owner and group (where the process may give them); anything else that turned up or
// was made of the target (a read-only file, a FIFO, a folder, a link to no file) then stays
// as it is, with the message of a failed write. So for an output without a name until it
// is complete and for one with a hidden name beside the target from the start, as where
// the file system keeps no unnamed files.
TEST_P(SavedFilesTest, TargetThatChangedBeforeTheOutputTakesTheNameIsExaminedAgain) {
    OpenDifferentPair();
    enum class Change {
        None,
        AppearsWritable,
        AppearsReadOnly,
        AppearsAsFifo,
        AppearsAsLinkToNoFile,
        BecomesReadOnly,
        BecomesFifo,
        BecomesFolder
    };
    enum class Outcome { Created, Replaced, Kept };
    struct Case {
        const char* name;
        Change change;
        bool existsAtFirst;
        Outcome outcome;
    };
    const Case cases[] = {
        {"the name stays free", Change::None, false, Outcome::Created},
        {"a file appears", Change::AppearsWritable, false, Outcome::Replaced},
        {"a read-only file appears", Change::AppearsReadOnly, false, Outcome::Kept},
        {"a FIFO appears", Change::AppearsAsFifo, false, Outcome::Kept},
        {"a link to no file appears", Change::AppearsAsLinkToNoFile, false, Outcome::Kept},
        {"the file becomes read-only", Change::BecomesReadOnly, true, Outcome::Kept},
        {"the file becomes a FIFO", Change::BecomesFifo, true, Outcome::Kept},
        {"the file becomes a folder", Change::BecomesFolder, true, Outcome::Kept},
    };
    const std::string target = dir / "target.bin", ledTo = dir / "led-to.bin";
    // Also as another user, whose own files the changes are then.
    const bool asRoot = test_support::RunningAsRoot();
    auto runCases = [&](bool hiddenName) {
        for (const Case& c : cases) {
            for (const Output o : Outputs) {
                SCOPED_TRACE(std::string(c.name) + ", " + OutputName(o) + (hiddenName ? ", hidden name" : ", unnamed"));
                std::error_code ignored;
                std::filesystem::remove(target, ignored);
                if (c.existsAtFirst) dir.Write("target.bin", "theirs");
                const auto before = Listing(dir.Path());
                auto change = [&] {
                    switch (c.change) {
                        case Change::None: break;
                        case Change::AppearsWritable:
                            dir.Write("target.bin", "theirs");
                            test_support::GiveToUnprivileged(target);
                            ::chmod(target.c_str(), 0604);
                            break;
                        case Change::AppearsReadOnly:
                            dir.Write("target.bin", "theirs");
                            ::chmod(target.c_str(), 0444);
                            break;
                        case Change::AppearsAsLinkToNoFile: ::symlink(ledTo.c_str(), target.c_str()); break;
                        case Change::BecomesReadOnly: ::chmod(target.c_str(), 0444); break;
                        case Change::BecomesFifo: ::unlink(target.c_str()); [[fallthrough]];
                        case Change::AppearsAsFifo: ::mkfifo(target.c_str(), 0666); break;
                        case Change::BecomesFolder:
                            ::unlink(target.c_str());
                            ::mkdir(target.c_str(), 0777);
                            break;
                    }
                };
                bool changed = false, named = false;
                {
                    const SyncSeam seam([&](int fd) {
                        if (!changed && !IsFolder(fd)) {
                            for (const std::string& n : Listing(dir.Path()))
                                named = named || n.rfind(".target.bin.", 0) == 0;
                            change();
                            changed = true;
                        }
                        return ::fsync(fd);
                    });
                    ui.ClearRecords();
                    WriteOutput(o, target);
                }
                ASSERT_TRUE(changed);
                EXPECT_EQ(named, hiddenName);
                struct stat st {};
                if (::lstat(target.c_str(), &st) != 0) {
                    ADD_FAILURE() << "nothing at the target";
                    continue;
                }
                if (c.outcome == Outcome::Kept) {
                    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Ошибка записи файла"});
                } else {
                    EXPECT_TRUE(ui.Boxes().empty());
                    ASSERT_TRUE(S_ISREG(st.st_mode));
                    EXPECT_NE(ReadFile(target), "theirs");
                    EXPECT_NE(ReadFile(target), "");
                }
                switch (c.change) {
                    case Change::None: break;
                    case Change::AppearsWritable:
                        EXPECT_EQ(st.st_mode & 07777, 0604u);
                        if (asRoot) {
                            EXPECT_EQ(st.st_uid, test_support::UnprivilegedId);
                            EXPECT_EQ(st.st_gid, test_support::UnprivilegedId);
                        }
                        break;
                    case Change::AppearsAsFifo:
                    case Change::BecomesFifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
                    case Change::AppearsAsLinkToNoFile:
                        EXPECT_TRUE(S_ISLNK(st.st_mode));
                        EXPECT_FALSE(test_support::Exists(ledTo));
                        break;
                    case Change::BecomesFolder:
                        EXPECT_TRUE(S_ISDIR(st.st_mode));
                        EXPECT_TRUE(std::filesystem::is_empty(target));
                        break;
                    case Change::AppearsReadOnly:
                    case Change::BecomesReadOnly:
                        ASSERT_TRUE(S_ISREG(st.st_mode));
                        EXPECT_EQ(ReadFile(target), "theirs");
                        EXPECT_EQ(st.st_mode & 07777, 0444u);
                        break;
                }
                auto after = Listing(dir.Path());
                if (!c.existsAtFirst) after.erase("target.bin");
                EXPECT_EQ(after, before);
            }
        }
    };
    const int unnamed = ::open(dir.Path().c_str(), O_TMPFILE | O_RDWR, 0600);
    const bool unnamedHere = unnamed >= 0;
    if (unnamed >= 0) ::close(unnamed);
    runCases(!unnamedHere);
    test_support::RunUnprivileged([&] { runCases(!unnamedHere); }, dir.Path());
    if (!unnamedHere) return;
    test_support::RunInForkedChild(
        test_support::RefuseUnnamedFiles,
        [&] {
            runCases(true);
            test_support::RunUnprivileged([&] { runCases(true); }, dir.Path());
        },
        "cannot keep this process from making unnamed files: the run with hidden names was skipped",
        "the run with hidden names failed (its failures are printed above)");
}

// --- fragments --------------------------------------------------------------------------------

struct FragmentCase {
    const char* name;
    std::int32_t size, from, to;  // file length, first and last selected row
    std::int32_t start, length;   // what the fragment holds
};

class FragmentTest : public ComparatorTest, public ::testing::WithParamInterface<std::tuple<FragmentCase, Side>> {};

TEST_P(FragmentTest, HoldsTheWholeSelectedRowsCutAtTheEnd) {
    const auto [c, side] = GetParam();
    Start();
    const std::string bytes = RandomBytes(std::size_t(c.size), 14);
    OpenBytes(side, bytes);
    FileSide& me = SideOf(side);
    TStringGrid& g = me.Grid;
    ui.ClickCell(g, 3, c.from / 16 + 1);
    ui.KeyDown(g, VK_SHIFT, ssShift);
    for (std::int32_t r = c.from; r != c.to; r += c.to > c.from ? 16 : -16)
        ui.Key(g, c.to > c.from ? VK_DOWN : VK_UP, ssShift);
    ui.KeyUp(g, VK_SHIFT, 0);
    ASSERT_EQ(me.SelStart, c.from);
    ASSERT_EQ(me.SelEnd, c.to);

    ui.AnswerDialog(dir / "part.bin");
    ui.Click(side == Side::A ? form->SBsaveSelectA : form->SBsaveSelectB);
    EXPECT_EQ(ReadFile(dir / "part.bin"), bytes.substr(std::size_t(c.start), std::size_t(c.length)));
    EXPECT_FALSE(me.SelectionMade);
    EXPECT_EQ(me.SelStart, std::min(c.from, c.to));
    EXPECT_EQ(me.SelEnd, std::max(c.from, c.to));
    EXPECT_TRUE(ui.Boxes().empty());

    // The selection is used up: a second click asks nothing and writes nothing.
    ui.Click(side == Side::A ? form->SBsaveSelectA : form->SBsaveSelectB);
    EXPECT_EQ(ui.Dialogs().size(), 2u);  // the open dialog and the one save dialog
}

const FragmentCase Fragments[] = {
    {"Down", 0x1000, 0x40, 0x90, 0x40, 0x60},
    {"Up", 0x1000, 0x90, 0x40, 0x40, 0x60},
    {"OneRow", 0x1000, 0x70, 0x70, 0x70, 0x10},
    {"LastRowCut", 0x95, 0x90, 0x80, 0x80, 0x15},
};

INSTANTIATE_TEST_SUITE_P(Rows, FragmentTest, ::testing::Combine(::testing::ValuesIn(Fragments), ::testing::Values(Side::A, Side::B)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param));
                         });

TEST_P(SavedFilesTest, FragmentLargerThanOnePieceIsWrittenWhole) {
    const std::string bytes = RandomBytes(0x90000, 15);
    OpenBytes(MySide(), bytes);
    SelectRows(0x10, 0x10);
    // Move the views near the end and end the selection on a row there.
    ui.Do([&] { form->ScrollBar1.UserDragThumb({0x8FF0}); });
    ASSERT_EQ(Me().Grid.Cells(0, 1), "0008FF00");
    ui.ClickCell(Me().Grid, 2, 4);
    ui.KeyUp(Me().Grid, VK_RIGHT, 0);
    ASSERT_EQ(Me().SelEnd, 0x8FF30);
    SaveFragment(dir / "part.bin");
    EXPECT_TRUE(SameText(ReadFile(dir / "part.bin"), bytes.substr(0x10, 0x8FF30 + 16 - 0x10)));
}

TEST_P(SavedFilesTest, FragmentOfASelectionKeptFromALongerFileIsEmpty) {
    OpenBytes(MySide(), RandomBytes(0x1000, 16));
    SelectRows(0x20, 0x20);
    // A shorter file opened for the side keeps the selection's addresses.
    OpenBytes(MySide(), RandomBytes(0x20, 17));
    SaveFragment(dir / "part.bin");
    EXPECT_TRUE(test_support::Exists(dir / "part.bin"));
    EXPECT_EQ(ReadFile(dir / "part.bin"), "");
}

TEST_P(SavedFilesTest, FragmentWithoutASelectionAsksNothing) {
    OpenBytes(MySide(), RandomBytes(0x1000, 18));
    ui.Click(FragmentButton());
    EXPECT_EQ(ui.Dialogs().size(), 1u);  // the open dialog only
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_P(SavedFilesTest, FragmentCommitsFirstAndHoldsWhatWasCommitted) {
    const std::string bytes = RandomBytes(0x1000, 24);
    const std::string file = OpenBytes(MySide(), bytes);
    SelectRows(0x20, 0x40);
    TypeAt(3, 4, "77");  // 0x32
    ui.AnswerBox(IDYES);
    SaveFragment(dir / "part.bin");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Сохранить изменения"}));
    const std::string committed = Patched(bytes, {{0x32, '\x77'}});
    EXPECT_EQ(ReadFile(file), committed);
    // Typing released keys on row 0x30: the selection ends there.
    EXPECT_EQ(Me().SelEnd, 0x30);
    EXPECT_EQ(ReadFile(dir / "part.bin"), committed.substr(0x20, 0x20));

    // Without a selection the command only commits: put back on No, no dialog.
    ui.ClearRecords();
    TypeAt(5, 5, "66");  // 0x44
    ui.AnswerBox(IDNO);
    ui.Click(FragmentButton());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Сохранить изменения"}));
    EXPECT_TRUE(ui.Dialogs().empty());
    EXPECT_EQ(Me().Grid.Cells(5, 5), IntToHex(std::uint8_t(bytes[0x44]), 2));
    EXPECT_EQ(ReadFile(file), committed);
}

TEST_P(SavedFilesTest, CancelledFragmentUsesTheSelectionUp) {
    OpenBytes(MySide(), RandomBytes(0x1000, 19));
    SelectRows(0x20, 0x30);
    ui.CancelDialog();
    ui.Click(FragmentButton());
    EXPECT_FALSE(Me().SelectionMade);
    ui.Click(FragmentButton());
    EXPECT_EQ(ui.Dialogs().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Sides, SavedFilesTest, ::testing::Values(Side::A, Side::B),
                         [](const auto& info) { return std::string(SideName(info.param)); });
