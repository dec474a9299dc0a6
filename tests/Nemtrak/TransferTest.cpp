// The line and byte-range transfers ">Copy>", "Undo", "CopyS", "UndoS" and the two track
// bars of the byte range.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <tuple>

#include "tests/support/Unprivileged.h"
#include "tests/support/nemtrak_fixture.h"
#include "ui/Files.h"

namespace nemtrak_test {
namespace {

using test_support::GiveToUnprivileged;
using test_support::RunUnprivileged;

std::string Line(char fill) { return std::string(16, fill); }

// Four source lines "a".."d" against a test subject of four lines "w".."z".
const std::string FourSource = Line('a') + Line('b') + Line('c') + Line('d');
const std::string FourSubject = Line('w') + Line('x') + Line('y') + Line('z');

class Transfers : public WorkingCopyTest {
protected:
    // The refusal of a working copy that is not a regular file with this name alone.
    std::string NotRegularError() const {
        return "The working copy \"" + copyPath +
               "\" is not a regular file (a symbolic link, for example); nothing is written through it.";
    }
    // The refusal of a working copy that has another name as well.
    std::string AnotherNameError() const {
        return "The working copy \"" + copyPath +
               "\" has another name as well (a hard link); nothing is written through it.";
    }
    // The refusal of a file at the working copy's name that is not the working copy made.
    std::string ReplacedError() const {
        return "The working copy \"" + copyPath +
               "\" is no longer the file that \"Open\" made; nothing is written through it.";
    }
    // The refusal of a working copy that is the "source file" or the "test subject".
    std::string OntoError(const char* what) const {
        return "The working copy \"" + copyPath + "\" would overwrite the " + what + "; choose another test subject.";
    }
    // What is put at the working copy's name: a symbolic link to the target, another name of
    // it (a hard link), or the target itself moved there, and the refusal it gets.
    enum class Way { SymLink, HardLink, Moved };
    struct Intrusion {
        const char* name;
        std::string target;
        Way way;
        std::string error;
    };
    void Plant(const Intrusion& i) {
        const char* target = i.target.c_str();
        ASSERT_EQ(i.way == Way::HardLink ? ::link(target, copyPath.c_str())
                  : i.way == Way::SymLink ? ::symlink(target, copyPath.c_str())
                                          : ::rename(target, copyPath.c_str()),
                  0);
    }

    // Sets the byte range as the user drags the bars.
    void Range(int first, int last) {
        backend.Do([&] {
            form->TrackBar2.UserSetPosition(15);
            form->TrackBar1.UserSetPosition(first);
            form->TrackBar2.UserSetPosition(last);
        });
    }
};

TEST_F(Transfers, CopyMakesTheLineEqualToTheSource) {
    OpenPair(FourSource, FourSubject);
    backend.ClickLine(form->ListBox1, 1);
    system.Log.clear();
    backend.Click(form->Button2);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(WorkingCopy(), Line('w') + Line('b') + Line('y') + Line('z'));
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(WorkingCopy()));
    EXPECT_EQ(form->Edit4.Text(), form->Edit3.Text());
    EXPECT_EQ(form->Edit5.Text(), std::string(68, ' '));
    EXPECT_TRUE(form->CheckBox1.Checked());
    EXPECT_EQ(system.Log, std::vector<std::string>{"beep 300 70"});
    EXPECT_EQ(form->ListBox1.ItemIndex(), 1);
    EXPECT_EQ(form->ListBox2.ItemIndex(), 1);
    EXPECT_FALSE(form->Button6.Enabled());
    EXPECT_EQ(form->ProgressBar2.Position(), 64);
}

TEST_F(Transfers, CopySCopiesExactlyTheChosenBytes) {
    const std::string source = RandomBytes(48, 21), subject = RandomBytes(48, 22);
    OpenPair(source, subject);
    Range(3, 5);
    EXPECT_EQ(form->Label3.Caption(), "4");
    EXPECT_EQ(form->Label4.Caption(), "6");
    backend.ClickLine(form->ListBox1, 2);
    backend.Click(form->Button4);

    std::string expected = subject;
    expected.replace(32 + 3, 3, source.substr(32 + 3, 3));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(WorkingCopy(), expected);
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(expected));
    EXPECT_EQ(form->ListBox2.ItemIndex(), 2);
    EXPECT_FALSE(form->CheckBox1.Checked());
}

TEST_F(Transfers, UndoAfterCopyGivesBackTheTestSubjectsLine) {
    OpenPair(FourSource, FourSubject);
    backend.ClickLine(form->ListBox1, 3);
    backend.Click(form->Button2);
    ASSERT_EQ(WorkingCopy(), Line('w') + Line('x') + Line('y') + Line('d'));
    system.Log.clear();
    backend.Click(form->Button3);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(WorkingCopy(), FourSubject);
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(FourSubject));
    EXPECT_EQ(form->ListBox1.ItemIndex(), 3);
    EXPECT_EQ(form->ListBox2.ItemIndex(), 3);
    EXPECT_FALSE(form->CheckBox1.Checked());
    EXPECT_EQ(system.Log, std::vector<std::string>{"beep 800 70"});
}

// With line 2 selected on the left and line 5 clicked on the right: "Undo" restores line 5,
// "UndoS" the range in line 2; both then select line 5 on both sides.
struct UndoCase {
    const char* name;
    bool ranged;
    int restoredLine;
};

class UndoOfAnotherRightLine : public Transfers, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoOfAnotherRightLine, RestoresItsLineAndSelectsTheRightOne) {
    const std::string source = RandomBytes(96, 23), subject = RandomBytes(96, 24);
    OpenPair(source, subject);
    for (int line : {2, 5}) {
        backend.ClickLine(form->ListBox1, line);
        backend.Click(form->Button2);
    }
    const std::string copied = WorkingCopy();
    backend.ClickLine(form->ListBox1, 2);
    backend.ClickLine(form->ListBox2, 5);
    if (GetParam().ranged) Range(4, 9);
    backend.Click(GetParam().ranged ? form->Button5 : form->Button3);

    std::string expected = copied;
    const int first = GetParam().ranged ? 4 : 0, count = GetParam().ranged ? 6 : 16;
    const std::size_t at = 16 * static_cast<std::size_t>(GetParam().restoredLine) + first;
    expected.replace(at, count, subject.substr(at, count));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(WorkingCopy(), expected);
    EXPECT_EQ(form->ListBox1.ItemIndex(), 5);
    EXPECT_EQ(form->ListBox2.ItemIndex(), 5);
    EXPECT_EQ(form->Edit3.Text(), LineWindow(form->ListBox1.Items().View(5)));
    EXPECT_EQ(form->Edit4.Text(), LineWindow(ModelLines(expected)[5]));
}

INSTANTIATE_TEST_SUITE_P(Buttons, UndoOfAnotherRightLine,
                         ::testing::Values(UndoCase{"Undo", false, 5}, UndoCase{"UndoS", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The track bars: a bar moved past the other one pushes it along.
struct BarCase {
    const char* name;
    int first, last;  // positions before the drag
    bool dragFirst;
    int to;
    int expectFirst, expectLast;
};

class TrackBars : public NemtrakTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(TrackBars, KeepTheFirstByteAtOrBeforeTheLast) {
    const BarCase& c = GetParam();
    backend.Do([&] {
        form->TrackBar1.UserSetPosition(c.first);
        form->TrackBar2.UserSetPosition(c.last);
    });
    ASSERT_EQ(form->TrackBar1.Position(), c.first);
    ASSERT_EQ(form->TrackBar2.Position(), c.last);
    backend.Do([&] { (c.dragFirst ? form->TrackBar1 : form->TrackBar2).UserSetPosition(c.to); });

    EXPECT_EQ(form->TrackBar1.Position(), c.expectFirst);
    EXPECT_EQ(form->TrackBar2.Position(), c.expectLast);
    EXPECT_EQ(form->Label3.Caption(), std::to_string(c.expectFirst + 1));
    EXPECT_EQ(form->Label4.Caption(), std::to_string(c.expectLast + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Drags, TrackBars,
    ::testing::Values(BarCase{"FirstPushesTheLast", 0, 7, true, 10, 10, 10},
                      BarCase{"LastPushesTheFirst", 9, 12, false, 3, 3, 3},
                      BarCase{"FirstWithinTheRange", 2, 12, true, 6, 6, 12},
                      BarCase{"LastOntoTheFirst", 5, 12, false, 5, 5, 5},
                      BarCase{"FirstBeyondTheRangeStopsAt15", 0, 7, true, 40, 15, 15}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NemtrakTest, TrackBarsStartWithTheWholeLine) {
    EXPECT_EQ(form->TrackBar1.Min(), 0);
    EXPECT_EQ(form->TrackBar1.Max(), 15);
    EXPECT_EQ(form->TrackBar1.Position(), 0);
    EXPECT_EQ(form->TrackBar2.Max(), 15);
    EXPECT_EQ(form->TrackBar2.Position(), 15);
    EXPECT_EQ(form->Label3.Caption(), "1");
    EXPECT_EQ(form->Label4.Caption(), "16");
}

TEST_F(Transfers, CopyOfAShortLastLineStopsAtTheSourcesEnd) {
    const std::string source = RandomBytes(16 * 3 + 5, 25), subject = RandomBytes(16 * 4, 26);
    OpenPair(source, subject);
    backend.ClickLine(form->ListBox1, 3);
    const std::vector<std::string> listed = Lines(form->ListBox2);
    const std::string edit4 = form->Edit4.Text();
    backend.Click(form->Button2);

    std::string expected = subject;
    expected.replace(48, 5, source.substr(48, 5));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Read beyond end of file."});
    EXPECT_EQ(WorkingCopy(), expected);
    EXPECT_EQ(Lines(form->ListBox2), listed);
    EXPECT_EQ(form->Edit4.Text(), edit4);
    // Both files were closed before the error: the working copy can be listed again.
    backend.ClickLine(form->ListBox1, 0);
    backend.Click(form->Button3);
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(expected));
}

// Every transfer before a line is selected seeks before the start and writes nothing.
struct ButtonCase {
    const char* name;
    ui::TButton TForm1::*button;
};

class TransferWithoutSelection : public Transfers, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(TransferWithoutSelection, FailsBeforeWritingAnything) {
    OpenPair(FourSource, FourSubject);
    Range(15, 15);  // the range's first byte as far on as it goes: still before the start
    backend.Click(form.get()->*GetParam().button);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"I/O error 131."});
    EXPECT_EQ(WorkingCopy(), FourSubject);
    EXPECT_EQ(form->ListBox1.ItemIndex(), -1);
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(FourSubject));
}

INSTANTIATE_TEST_SUITE_P(Buttons, TransferWithoutSelection,
                         ::testing::Values(ButtonCase{"Copy", &TForm1::Button2}, ButtonCase{"Undo", &TForm1::Button3},
                                           ButtonCase{"CopyS", &TForm1::Button4}, ButtonCase{"UndoS", &TForm1::Button5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NemtrakTest, TransfersBeforeTheFirstOpenFailAndCreateNothing) {
    for (ui::TButton* b : {&form->Button2, &form->Button3, &form->Button4, &form->Button5}) backend.Click(*b);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(4, "Invalid filename."));
    EXPECT_FALSE(Exists(dir / "dumpEdit.bin"));
}

// A source line beyond the end of a shorter working copy: the copy makes the working copy
// longer, zero bytes filling the gap, and the selection then succeeds.
class CopyPastTheEnd : public Transfers, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(CopyPastTheEnd, LengthensTheWorkingCopy) {
    const std::string source = RandomBytes(16 * 5, 27);
    OpenPair(source, Line('s') + Line('t'));
    backend.ClickLine(form->ListBox1, 4);
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"List index out of bounds (4)"});
    backend.Click(form.get()->*GetParam().button);

    const std::string expected = Line('s') + Line('t') + std::string(32, '\0') + source.substr(64);
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(WorkingCopy(), expected);
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(expected));
    EXPECT_EQ(form->ListBox2.ItemIndex(), 4);
    EXPECT_TRUE(form->CheckBox1.Checked());
    // The test subject has no line 4 to restore: the undo fails before any byte.
    backend.Click(form->Button3);
    EXPECT_EQ(BoxTexts().back(), "Read beyond end of file.");
    EXPECT_EQ(WorkingCopy(), expected);
}

INSTANTIATE_TEST_SUITE_P(Buttons, CopyPastTheEnd,
                         ::testing::Values(ButtonCase{"Copy", &TForm1::Button2}, ButtonCase{"CopyS", &TForm1::Button4}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Open" with an earlier working copy as the source and the second dialog cancelled: the
// working copy named by the earlier "Open" is now the source and must not be written.
TEST_F(Transfers, WorkingCopyThatIsNowTheSourceIsNotWritten) {
    OpenPair(FourSource, FourSubject);
    const std::string copyBytes = Line('e') + Line('f');
    sourcePath = dir.Write("dumpEdit.bin", copyBytes);
    sourceBytes = copyBytes;
    OpenSource(sourcePath);
    backend.ClickLine(form->ListBox1, 1);
    backend.ClearRecords();
    for (ui::TButton* b : {&form->Button2, &form->Button3, &form->Button4, &form->Button5}) backend.Click(*b);
    // So is "Apply" of a digit typed over the line's first byte.
    backend.ClickAt(form->Edit4, form->Edit4.CharLeft(1));
    backend.Type(form->Edit4, "0");
    backend.Click(form->Button6);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>(5, "The working copy \"" + copyPath +
                                                          "\" would overwrite the source file; choose another test subject."));
    EXPECT_EQ(ReadFile(copyPath), copyBytes);
}

// The working copy replaced after "Open" by a symbolic link (to another file, to the test
// subject, to the source), by another name of a file (another file, the test subject, the
// source), or by another file of one name moved onto its name: no transfer and no "Apply"
// writes through it, and the right list keeps the working copy's lines.
class WorkingCopyReplacedAfterOpen : public Transfers, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(WorkingCopyReplacedAfterOpen, IsNotWritten) {
    OpenPair(FourSource, FourSubject);
    const std::string victim = dir.Write("victim.bin", Line('v'));
    const std::string moved = dir / "moved.bin";
    // The working copy goes on under another name, so that no file made later is given its
    // inode: the file moved onto its name is another file.
    ASSERT_EQ(::link(copyPath.c_str(), (dir / "aside.bin").c_str()), 0);
    const Intrusion cases[] = {{"link to another file", victim, Way::SymLink, NotRegularError()},
                               {"hard link to another file", victim, Way::HardLink, AnotherNameError()},
                               {"link to the test subject", subjectPath, Way::SymLink, OntoError("test subject")},
                               {"hard link to the test subject", subjectPath, Way::HardLink, OntoError("test subject")},
                               {"link to the source", sourcePath, Way::SymLink, OntoError("source file")},
                               {"hard link to the source", sourcePath, Way::HardLink, OntoError("source file")},
                               {"another file moved onto the name", moved, Way::Moved, ReplacedError()}};
    for (const Intrusion& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::unlink(copyPath.c_str()), 0);
        if (c.way == Way::Moved) dir.Write("moved.bin", Line('m'));
        Plant(c);
        backend.ClickLine(form->ListBox1, 1);
        backend.ClickAt(form->Edit4, form->Edit4.CharLeft(1));
        backend.Type(form->Edit4, "0");  // an edit for "Apply"
        ASSERT_TRUE(form->Button6.Enabled());
        backend.ClearRecords();
        backend.Click(form.get()->*GetParam().button);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.error});
        EXPECT_EQ(ReadFile(victim), Line('v'));
        if (c.way == Way::Moved) {
            EXPECT_EQ(ReadFile(copyPath), Line('m'));
        }
        EXPECT_EQ(Lines(form->ListBox2), ModelLines(FourSubject));
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, WorkingCopyReplacedAfterOpen,
                         ::testing::Values(ButtonCase{"Copy", &TForm1::Button2}, ButtonCase{"Undo", &TForm1::Button3},
                                           ButtonCase{"CopyS", &TForm1::Button4}, ButtonCase{"UndoS", &TForm1::Button5},
                                           ButtonCase{"Apply", &TForm1::Button6}),
                         [](const auto& info) { return std::string(info.param.name); });

// The working copy's name changes hands after the write and before the relisting opens it
// (the second opening of that name in the command; the write's is the first): the name
// then holds a link to another file or to the source, or another name of that file or of
// the test subject. The relisting decides on the file it opens and refuses it: the right
// list keeps the working copy's lines, and nothing reaches the other files.
class WorkingCopyChangedBeforeTheRelisting : public Transfers, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(WorkingCopyChangedBeforeTheRelisting, IsNotListed) {
    OpenPair(FourSource, FourSubject);
    const std::string victim = dir.Write("victim.bin", Line('v') + Line('v'));
    const std::string aside = dir / "aside.bin";
    const Intrusion cases[] = {{"link to another file", victim, Way::SymLink, NotRegularError()},
                               {"hard link to another file", victim, Way::HardLink, AnotherNameError()},
                               {"hard link to the test subject", subjectPath, Way::HardLink, OntoError("test subject")},
                               {"link to the source", sourcePath, Way::SymLink, OntoError("source file")}};
    for (const Intrusion& c : cases) {
        SCOPED_TRACE(c.name);
        backend.ClickLine(form->ListBox1, 1);
        backend.ClickAt(form->Edit4, form->Edit4.CharLeft(1));
        backend.Type(form->Edit4, "0");  // an edit for "Apply"
        ASSERT_TRUE(form->Button6.Enabled());
        const std::vector<std::string> listed = Lines(form->ListBox2);
        int openings = 0;
        ui::SetOpenHook([&](const ui::String& name) {
            if (name != copyPath || ++openings != 2) return;
            ASSERT_EQ(::rename(copyPath.c_str(), aside.c_str()), 0);
            Plant(c);
        });
        backend.ClearRecords();
        backend.Click(form.get()->*GetParam().button);
        ui::SetOpenHook(nullptr);
        ASSERT_EQ(openings, 2);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.error});
        EXPECT_EQ(Lines(form->ListBox2), listed);
        EXPECT_EQ(ReadFile(victim), Line('v') + Line('v'));
        EXPECT_EQ(ReadFile(subjectPath), FourSubject);
        EXPECT_EQ(ReadFile(sourcePath), FourSource);
        // The working copy back at its name for the next case.
        ASSERT_EQ(::unlink(copyPath.c_str()), 0);
        ASSERT_EQ(::rename(aside.c_str(), copyPath.c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, WorkingCopyChangedBeforeTheRelisting,
                         ::testing::Values(ButtonCase{"Copy", &TForm1::Button2}, ButtonCase{"Undo", &TForm1::Button3},
                                           ButtonCase{"CopyS", &TForm1::Button4}, ButtonCase{"UndoS", &TForm1::Button5},
                                           ButtonCase{"Apply", &TForm1::Button6}),
                         [](const auto& info) { return std::string(info.param.name); });

// At the very moment a command opens the working copy's name, for its write (the first
// opening of that name in the command) or for the relisting after it (the second), another
// process exchanges that name with the test subject's, the source's or an unrelated file's.
// The file then opened is not the working copy "Open" made, whatever its name now leads to:
// it is refused, nothing is written into it, and the right list lists no other file.
class WorkingCopyNameExchangedAtItsOpening : public Transfers, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(WorkingCopyNameExchangedAtItsOpening, IsRefused) {
    if (!NamesCanBeExchanged()) GTEST_SKIP() << "names cannot be exchanged here: " << std::strerror(errno);
    const std::string otherBytes = Line('o') + Line('o') + Line('o') + Line('o');
    const std::string subject = dir / "dump.bin", source = dir / "src.bin", other = dir / "other.bin";
    const struct Case {
        const char* name;
        std::string with;
        int opening;
        std::string onto;  // what the refusal names; none: another file
    } cases[] = {{"with the test subject, for the write", subject, 1, "test subject"},
                 {"with the source, for the write", source, 1, "source file"},
                 {"with another file, for the write", other, 1, ""},
                 {"with the test subject, for the relisting", subject, 2, "test subject"},
                 {"with the source, for the relisting", source, 2, "source file"},
                 {"with another file, for the relisting", other, 2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.ClearRecords();
        OpenPair(FourSource, FourSubject);
        dir.Write("other.bin", otherBytes);
        backend.ClickLine(form->ListBox1, 1);
        backend.ClickAt(form->Edit4, form->Edit4.CharLeft(1));
        backend.Type(form->Edit4, "0");  // an edit for "Apply"
        ASSERT_TRUE(form->Button6.Enabled());
        const std::vector<std::string> listed = Lines(form->ListBox2);
        const std::string copied = WorkingCopy();
        backend.ClearRecords();
        {
            const NamesExchangedAtOpening exchange(copyPath, c.opening, c.with);
            backend.Click(form.get()->*GetParam().button);
            EXPECT_TRUE(exchange.Exchanged());
        }
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.onto.empty() ? ReplacedError() : OntoError(c.onto.c_str())});
        EXPECT_EQ(ReadFile(subjectPath), FourSubject);
        EXPECT_EQ(ReadFile(sourcePath), FourSource);
        EXPECT_EQ(ReadFile(other), otherBytes);
        EXPECT_EQ(Lines(form->ListBox2), listed);
        if (c.opening == 1) {
            EXPECT_EQ(WorkingCopy(), copied);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, WorkingCopyNameExchangedAtItsOpening,
                         ::testing::Values(ButtonCase{"Copy", &TForm1::Button2}, ButtonCase{"Undo", &TForm1::Button3},
                                           ButtonCase{"CopyS", &TForm1::Button4}, ButtonCase{"UndoS", &TForm1::Button5},
                                           ButtonCase{"Apply", &TForm1::Button6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Exchanges what two names of a folder hold, over and over, each exchange at once (both
// names always hold something), until stopped; it then leaves each name holding what it
// held at the start.
class NameExchanger {
public:
    NameExchanger(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)) {
        thread_ = std::thread([this] {
            while (!stop_.load(std::memory_order_relaxed)) {
                if (!Exchange()) {
                    error_ = errno;
                    return;
                }
                ++exchanges_;
            }
        });
    }
    ~NameExchanger() { Stop(); }
    // 0, or the cause of an exchange that failed.
    int Stop() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            if (exchanges_ % 2 != 0 && !Exchange() && error_ == 0) error_ = errno;
        }
        return error_;
    }
    bool Exchange() const { return ExchangeNames(a_, b_); }

private:
    const std::string a_, b_;
    std::atomic<bool> stop_{false};
    long exchanges_ = 0;  // the thread's until it is joined
    int error_ = 0;
    std::thread thread_;
};

// What another process puts at the working copy's name, back and forth with the working
// copy itself.
enum class Intruder { LinkToAnotherFile, HardLinkToAnotherFile, HardLinkToTheSubject };

std::string IntruderName(Intruder i) {
    switch (i) {
        case Intruder::LinkToAnotherFile: return "LinkToAnotherFile";
        case Intruder::HardLinkToAnotherFile: return "HardLinkToAnotherFile";
        case Intruder::HardLinkToTheSubject: return "HardLinkToTheSubject";
    }
    return "";
}

class WorkingCopyNameExchanged : public Transfers, public ::testing::WithParamInterface<std::tuple<Intruder, bool>> {};

// The working copy's name exchanged over and over with one that holds a symbolic link to
// another file, another name of that file, or another name of the test subject, while line
// 1 is changed back and forth (">Copy>" and "UndoS", or "Apply"). A command whose write or
// whose relisting opens the name while it holds the intruder is refused: nothing reaches
// the other file, the test subject or the source, and the right list and the line editor
// show the working copy's lines or keep the old ones, never another file's, wherever the
// exchanges fall.
TEST_P(WorkingCopyNameExchanged, WritesAndListsOnlyTheWorkingCopy) {
    const auto [intruder, apply] = GetParam();
    OpenPair(FourSource, FourSubject);
    const std::string victimBytes = Line('v') + Line('v') + Line('v') + Line('v');
    const std::string victim = dir.Write("victim.bin", victimBytes);
    const std::string other = dir / "other";
    switch (intruder) {
        case Intruder::LinkToAnotherFile: ASSERT_EQ(::symlink(victim.c_str(), other.c_str()), 0); break;
        case Intruder::HardLinkToAnotherFile: ASSERT_EQ(::link(victim.c_str(), other.c_str()), 0); break;
        case Intruder::HardLinkToTheSubject: ASSERT_EQ(::link(subjectPath.c_str(), other.c_str()), 0); break;
    }
    {
        const NameExchanger probe(copyPath, other);
        if (!probe.Exchange()) GTEST_SKIP() << "names cannot be exchanged here: " << std::strerror(errno);
        ASSERT_TRUE(probe.Exchange());
    }
    // The working copy's bytes, whichever name holds it.
    const int fd = ::open(copyPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto held = [fd] {
        char b[256];
        const ssize_t n = ::pread(fd, b, sizeof b, 0);
        return std::string(b, n > 0 ? static_cast<std::size_t>(n) : 0);
    };
    const std::vector<std::string> refusals{NotRegularError(), AnotherNameError(), OntoError("test subject")};

    constexpr int Clicks = 1000;
    NameExchanger exchanger(copyPath, other);
    for (int clicks = 0; clicks < Clicks && !HasFailure(); ++clicks) {
        const std::string before = held();
        const std::vector<std::string> listed = Lines(form->ListBox2);
        backend.ClearRecords();
        backend.ClickLine(form->ListBox1, 1);
        if (apply) {
            // The line editor shows the right list's line, which a refused relisting left
            // as it was: the byte typed differs from the one shown, so that "Apply" is
            // enabled.
            const bool shown62 = form->Edit4.Text().substr(1, 2) == "62";
            backend.ClickAt(form->Edit4, form->Edit4.CharLeft(1));
            backend.Type(form->Edit4, shown62 ? "78" : "62");
            ASSERT_TRUE(form->Button6.Enabled());
            backend.Click(form->Button6);
        } else {
            backend.Click(before[16] != 'b' ? form->Button2 : form->Button5);
        }
        const std::string after = held();
        const std::vector<std::string> boxes = BoxTexts();
        if (boxes.empty()) {
            EXPECT_EQ(Lines(form->ListBox2), ModelLines(after)) << "click " << clicks;
            EXPECT_EQ(form->Edit4.Text(), LineWindow(ModelLine(16, after.substr(16, 16)))) << "click " << clicks;
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(std::find(refusals.begin(), refusals.end(), boxes[0]), refusals.end()) << boxes[0];
            EXPECT_EQ(Lines(form->ListBox2), listed) << "click " << clicks;
        }
    }
    EXPECT_EQ(exchanger.Stop(), 0);
    ::close(fd);
    EXPECT_EQ(ReadFile(victim), victimBytes);
    struct stat st {};
    ASSERT_EQ(::lstat(copyPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Intruders, WorkingCopyNameExchanged,
    ::testing::Combine(::testing::Values(Intruder::LinkToAnotherFile, Intruder::HardLinkToAnotherFile,
                                         Intruder::HardLinkToTheSubject),
                       ::testing::Bool()),
    [](const auto& info) { return IntruderName(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_Apply" : "_CopyAndUndoS"); });

// A working copy that another handle holds without sharing, or that is read-only: the
// transfer fails before any byte, for the owner and for a user without privileges.
TEST_F(Transfers, WorkingCopyHeldExclusivelyIsNotWritten) {
    OpenPair(FourSource, FourSubject);
    backend.ClickLine(form->ListBox1, 1);
    for (const std::string& path : {sourcePath, subjectPath, copyPath}) GiveToUnprivileged(path);
    RunUnprivileged(
        [&] {
            backend.ClearRecords();
            ui::TFileStream holder(copyPath, ui::fmOpenReadWrite | ui::fmShareExclusive);
            backend.Click(form->Button2);
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"I/O error 32."});
        },
        dir.Path());
    EXPECT_EQ(WorkingCopy(), FourSubject);
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(FourSubject));
}

TEST_F(Transfers, ReadOnlyWorkingCopyIsNotWritten) {
    OpenPair(FourSource, FourSubject);
    backend.ClickLine(form->ListBox1, 1);
    for (const std::string& path : {sourcePath, subjectPath, copyPath}) GiveToUnprivileged(path);
    ASSERT_EQ(::chmod(copyPath.c_str(), 0444), 0);
    for (bool unprivileged : {false, true}) {
        auto body = [&] {
            backend.ClearRecords();
            backend.Click(form->Button4);
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File access denied."});
        };
        if (unprivileged) RunUnprivileged(body, dir.Path());
        else body();
    }
    EXPECT_EQ(WorkingCopy(), FourSubject);
}

// The relisting needs the working copy to itself: while another handle shares it, the
// bytes are written, but the right list keeps its old lines and no selection follows.
TEST_F(Transfers, FailedRelistingLeavesTheRightListAsItWas) {
    OpenPair(FourSource, FourSubject);
    backend.ClickLine(form->ListBox1, 2);
    system.Log.clear();
    ClickWhileTheWorkingCopyIsShared(form->Button2);
    EXPECT_EQ(WorkingCopy(), Line('w') + Line('x') + Line('c') + Line('z'));
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(FourSubject));
    EXPECT_TRUE(system.Log.empty());
}

}  // namespace
}  // namespace nemtrak_test
