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
    const std::string source = dir.Write("src.bin", RandomBytes(64, 12));
    const std::string subject = dir.Write("dump.bin", "subject");
    backend.AnswerDialog(source);
    backend.Post([&] {
        backend.AnswerDialog(source);  // the nested "Open" picks the file being listed
        backend.AnswerDialog(subject); // then the interrupted "Open" goes on
        backend.Click(form->Button1);
    });
    backend.Click(form->Button1);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "Cannot open file \"" + source +
                              "\". The process cannot access the file because it is being used by another process."});
    EXPECT_EQ(form->ListBox1.Items().Count(), 4);
    EXPECT_EQ(form->ListBox2.Items().Count(), 1);
    EXPECT_EQ(ReadFile(dir / "dumpEdit.bin"), "subject");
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

}  // namespace
}  // namespace nemtrak_test
