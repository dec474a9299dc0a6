// Handlers that run between two lines of a listing.
#include "tests/support/nemtrak_fixture.h"

namespace nemtrak_test {
namespace {

TEST_F(NemtrakTest, ClickDuringAListingSeesTheLinesListedSoFar) {
    const std::string subject = dir.Write("dump.bin", std::string(160, 'T'));
    Open(dir.Write("old.bin", std::string(160, 'o')), subject);
    const std::string source = dir.Write("src.bin", RandomBytes(160, 9));

    int linesSeen = -1;
    std::string edit3, edit4;
    backend.Post([&] {
        linesSeen = form->ListBox1.Items().Count();
        backend.ClickLine(form->ListBox1, 0);
        edit3 = form->Edit3.Text();
        edit4 = form->Edit4.Text();
    });
    Open(source, subject);

    EXPECT_TRUE(backend.Boxes().empty());
    EXPECT_EQ(linesSeen, 1);
    EXPECT_EQ(edit3, LineWindow(form->ListBox1.Items().View(0)));
    EXPECT_EQ(edit4, LineWindow(form->ListBox2.Items().View(0)));
    EXPECT_EQ(form->ListBox1.Items().Count(), 10);
}

TEST_F(NemtrakTest, NestedListingOfTheOtherListLeavesTheInterruptedOneIntact) {
    // An empty source lists no line, so the first pending event runs while the test
    // subject is being listed into the right list.
    const std::string subjectBytes = RandomBytes(200, 10);
    const std::string subject = dir.Write("dump.bin", subjectBytes);
    const std::string otherSource = dir.Write("other.bin", RandomBytes(90, 11));
    backend.Post([&] {
        backend.AnswerDialog(otherSource);
        backend.CancelDialog();
        backend.Click(form->Button1);
    });
    Open(dir.Write("empty.bin", ""), subject);

    EXPECT_TRUE(backend.Boxes().empty());
    EXPECT_EQ(form->SourceFileName, otherSource);
    // The right list has every line of the test subject once, in order.
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(subjectBytes));
    EXPECT_EQ(Lines(form->ListBox1), ModelLines(ReadFile(otherSource)));
    EXPECT_EQ(form->ProgressBar2.Position(), 200);
    EXPECT_EQ(ReadFile(dir / "dumpEdit.bin"), subjectBytes);
}

TEST_F(NemtrakTest, FileHeldByARunningListingCannotBeListedAgain) {
    // The nested "Open" picks the test subject being listed into the right list as its
    // source, for the left list.
    const std::string subjectBytes = RandomBytes(64, 12);
    const std::string subject = dir.Write("dump.bin", subjectBytes);
    backend.Post([&] {
        backend.AnswerDialog(subject);
        backend.Click(form->Button1);
    });
    Open(dir.Write("empty.bin", ""), subject);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "Cannot open file \"" + subject +
                              "\". The process cannot access the file because it is being used by another process."});
    EXPECT_EQ(form->ListBox1.Items().Count(), 0);
    // The interrupted "Open" went on.
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(subjectBytes));
    EXPECT_EQ(ReadFile(dir / "dumpEdit.bin"), subjectBytes);
}

// A listing into a list started while another listing into the same list runs stops the
// older one at once, its stream closed: the list never holds lines of two files, and the
// older "Open" ends without going on to its test subject.
TEST_F(NemtrakTest, NestedOpenStopsTheSourceListingOfTheOlderOpen) {
    struct Case {
        const char* name;
        bool sameSource;  // the nested "Open" lists the file being listed
    } cases[] = {{"another source", false}, {"the same source", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.ClearRecords();
        const std::string olderBytes = RandomBytes(40 * 16, 15);
        const std::string older = dir.Write("older.bin", olderBytes);
        const std::string source = c.sameSource ? older : dir.Write("short.bin", RandomBytes(17, 16));
        const std::string subjectBytes = RandomBytes(50, 17);
        const std::string subject = dir.Write("inner.bin", subjectBytes);
        int linesSeen = -1;
        backend.Post([&] {
            linesSeen = form->ListBox1.Items().Count();
            backend.AnswerDialog(source);
            backend.AnswerDialog(subject);
            backend.Click(form->Button1);
        });
        backend.AnswerDialog(older);  // nothing is scripted for a test subject of the older "Open"
        backend.Click(form->Button1);

        EXPECT_EQ(linesSeen, 1);
        EXPECT_TRUE(backend.Boxes().empty());
        EXPECT_EQ(backend.Dialogs().size(), 3u);
        EXPECT_EQ(backend.PendingAnswers(), 0u);
        EXPECT_EQ(Lines(form->ListBox1), ModelLines(ReadFile(source)));
        EXPECT_EQ(Lines(form->ListBox2), ModelLines(subjectBytes));
        EXPECT_EQ(form->SourceFileName, source);
        EXPECT_EQ(form->SubjectFileName, subject);
        EXPECT_EQ(ReadFile(dir / "innerEdit.bin"), subjectBytes);
        // The older listing let go of its file.
        OpenSource(older);
        EXPECT_TRUE(backend.Boxes().empty());
        EXPECT_EQ(Lines(form->ListBox1), ModelLines(olderBytes));
    }
}

// The same while the older "Open" lists its test subject: it ends without making its working
// copy, and the right list holds the newer test subject's lines alone.
TEST_F(NemtrakTest, NestedOpenStopsTheSubjectListingOfTheOlderOpen) {
    const std::string olderSubjectBytes = RandomBytes(40 * 16, 18);
    const std::string olderSubject = dir.Write("older.bin", olderSubjectBytes);
    const std::string sourceBytes = RandomBytes(33, 19), subjectBytes = RandomBytes(17, 20);
    const std::string source = dir.Write("src.bin", sourceBytes);
    const std::string subject = dir.Write("inner.bin", subjectBytes);
    int linesSeen = -1;
    std::string madeCopy;
    const std::string changed = "a change made in the working copy";
    backend.Post([&] {  // runs after the first line of the older test subject
        linesSeen = form->ListBox2.Items().Count();
        backend.AnswerDialog(source);
        backend.AnswerDialog(subject);
        backend.Click(form->Button1);
        madeCopy = ReadFile(dir / "innerEdit.bin");
        dir.Write("innerEdit.bin", changed);  // as a later command would change it
    });
    Open(dir.Write("empty.bin", ""), olderSubject);

    EXPECT_EQ(linesSeen, 1);
    EXPECT_TRUE(backend.Boxes().empty());
    EXPECT_EQ(Lines(form->ListBox1), ModelLines(sourceBytes));
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(subjectBytes));
    EXPECT_EQ(form->SubjectFileName, subject);
    EXPECT_EQ(form->EditFileName, dir / "innerEdit.bin");
    EXPECT_EQ(madeCopy, subjectBytes);
    // The older "Open" made no working copy, neither of its own test subject nor again of
    // the newer one.
    EXPECT_FALSE(Exists(dir / "olderEdit.bin"));
    EXPECT_EQ(ReadFile(dir / "innerEdit.bin"), changed);
    // The older listing let go of its file.
    Open(source, olderSubject);
    EXPECT_TRUE(backend.Boxes().empty());
    EXPECT_EQ(ReadFile(dir / "olderEdit.bin"), olderSubjectBytes);
}

// A nested "Open" run while the test subject is listed picks the subject's working copy as
// its source: the interrupted "Open" must not empty that file once it goes on.
TEST_F(NemtrakTest, SourceChosenDuringTheSubjectListingIsNotOverwritten) {
    const std::string copyBytes = RandomBytes(40, 13);
    const std::string copy = dir.Write("dumpEdit.bin", copyBytes);
    const std::string subject = dir.Write("dump.bin", RandomBytes(64, 14));
    backend.Post([&] {
        backend.AnswerDialog(copy);
        backend.CancelDialog();
        backend.Click(form->Button1);
    });
    Open(dir.Write("empty.bin", ""), subject);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The working copy \"" + copy +
                                                   "\" would overwrite the source file; choose another test subject."});
    EXPECT_EQ(ReadFile(copy), copyBytes);
    EXPECT_EQ(form->SourceFileName, copy);
    EXPECT_EQ(Lines(form->ListBox1), ModelLines(copyBytes));
    EXPECT_EQ(form->EditFileName, "");
}

std::string Line(char fill) { return std::string(16, fill); }

const std::string NotFinished =
    "\"Open\" is not finished: wait until both files are listed and the working copy is made.";

// While "Open" lists the new source, and while it lists the new test subject, its names and
// lists belong to two different pairs of files. Every command that writes the working copy
// is refused then, pressed with a line selected and a digit typed for "Apply"; "Open" goes
// on, takes the new names only with the new working copy, and each working copy holds only
// its own test subject's bytes.
TEST_F(WorkingCopyTest, CommandsThatWriteTheWorkingCopyAreRefusedWhileOpenLists) {
    struct Phase {
        const char* name;
        bool subject;  // the test subject is being listed, else the source
    } phases[] = {{"source listed", false}, {"test subject listed", true}};
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        backend.ClearRecords();
        OpenPair(Line('a') + Line('b'), Line('c') + Line('d'));
        const std::string newSourceBytes = Line('e') + Line('f') + Line('g');
        const std::string newSource = dir.Write("src2.bin", newSourceBytes);
        const std::string otherBytes = Line('o') + Line('p') + Line('q');
        const std::string other = dir.Write("other.bin", otherBytes);
        const std::string otherCopy = dir / "otherEdit.bin";
        ::unlink(otherCopy.c_str());

        // Between the first two lines of the list being filled.
        ui::TListBox& filled = phase.subject ? form->ListBox2 : form->ListBox1;
        const std::string firstLine = ModelLine(0, phase.subject ? Line('o') : Line('e'));
        std::vector<std::string> namesMeanwhile;
        bool edited = false;
        backend.PostWhen([&] { return filled.Items().Count() == 1 && filled.Items().View(0) == firstLine; },
                         [&] {
                             backend.ClickLine(form->ListBox1, 0);
                             backend.ClickAt(form->Edit4, form->Edit4.CharLeft(1));
                             backend.Type(form->Edit4, "9");
                             edited = form->Button6.Enabled();
                             for (ui::TButton* b : {&form->Button2, &form->Button3, &form->Button4, &form->Button5,
                                                    &form->Button6})
                                 backend.Click(*b);
                             namesMeanwhile = {form->SourceFileName, form->SubjectFileName, form->EditFileName};
                         });
        Open(newSource, other);

        EXPECT_TRUE(edited);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>(5, NotFinished));
        EXPECT_EQ(namesMeanwhile, (std::vector<std::string>{sourcePath, subjectPath, copyPath}));
        EXPECT_EQ(WorkingCopy(), Line('c') + Line('d'));
        EXPECT_EQ(form->SourceFileName, newSource);
        EXPECT_EQ(form->SubjectFileName, other);
        EXPECT_EQ(form->EditFileName, otherCopy);
        EXPECT_EQ(ReadFile(otherCopy), otherBytes);
        EXPECT_EQ(Lines(form->ListBox1), ModelLines(newSourceBytes));
        EXPECT_EQ(Lines(form->ListBox2), ModelLines(otherBytes));

        // Once "Open" has ended, the commands work between the new files.
        backend.ClickLine(form->ListBox1, 2);
        backend.Click(form->Button2);
        EXPECT_EQ(BoxTexts().size(), 5u);
        EXPECT_EQ(ReadFile(otherCopy), Line('o') + Line('p') + Line('g'));
        EXPECT_EQ(ReadFile(other), otherBytes);
        EXPECT_EQ(ReadFile(newSource), newSourceBytes);
    }
}

// A newer "Open" whose source cannot be opened stops the older one's listing of its source
// all the same. The source is then the file whose lines the left list holds, the older
// "Open"'s, listed in part; the test subject and the working copy of before stay.
TEST_F(WorkingCopyTest, SourceListingStoppedByAFailedOpenKeepsTheNameOfTheLinesListed) {
    OpenPair(Line('a') + Line('b'), Line('c') + Line('d'));
    const std::string missing = dir / "missing.bin";
    const std::string olderBytes = RandomBytes(40 * 16, 23);
    const std::string older = dir.Write("older.bin", olderBytes);
    backend.Post([&] {
        backend.AnswerDialog(missing);
        backend.Click(form->Button1);
    });
    backend.AnswerDialog(older);  // its test subject is never asked for
    backend.Click(form->Button1);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot open file \"" + missing + "\". No such file or directory."});
    EXPECT_EQ(Lines(form->ListBox1), ModelLines(olderBytes.substr(0, 16)));
    EXPECT_EQ(form->SourceFileName, older);
    EXPECT_EQ(form->SubjectFileName, subjectPath);
    EXPECT_EQ(form->EditFileName, copyPath);
    EXPECT_EQ(Lines(form->ListBox2), ModelLines(Line('c') + Line('d')));
    backend.ClickLine(form->ListBox1, 0);
    backend.Click(form->Button2);
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(WorkingCopy(), olderBytes.substr(0, 16) + Line('d'));
}

}  // namespace
}  // namespace nemtrak_test
