// The program as started: its only window, the message loop and the error box's title.
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <new>
#include <stdexcept>

#include "tests/support/ForkedChild.h"
#include "tests/support/nemtrak_fixture.h"

namespace nemtrak_test {
namespace {

TEST(Program, RunsItsWindowWithTheExecutablesTitle) {
    ui::headless::HeadlessBackend backend;
    RecordingSystem system;
    ScratchDir dir{"nemtrak"};
    const std::string missing = dir / "missing.bin";
    bool shown = false;
    std::string caption;
    backend.Session = [&] {
        shown = Form1 && Form1->Showing();
        caption = Form1->Caption();
        backend.AnswerDialog(missing);
        backend.Click(Form1->Button1);
    };
    EXPECT_EQ(RunNemtrak(), 0);

    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(ui::Application->MainForm(), Form1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(caption, "Nemtrak V1.1");
    // No title was set: the box is captioned with the executable's name.
    EXPECT_EQ(ui::Application->Title(), "nemtrak_tests");
    ASSERT_EQ(backend.Boxes().size(), 1u);
    EXPECT_EQ(backend.Boxes()[0].Caption, "nemtrak_tests");
    EXPECT_EQ(backend.Boxes()[0].Text, "Cannot open file \"" + missing + "\". No such file or directory.");
}

// Whatever escapes the message loop, of the platform's family or not, is shown in the
// error box; the program then ends with 0.
TEST(Program, StartUpShowsWhatEscapesTheLoop) {
    struct FailingLoop : ui::headless::HeadlessBackend {
        std::function<void()> raise;
        void RunLoop(ui::TApplication&) override { raise(); }
    };
    struct Case {
        std::function<void()> raise;
        const char* shown;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, "Out of memory."},
        {[] { throw std::length_error("Line too long"); }, "Line too long."},
        {[] { throw ui::EOutOfResources("Unable to insert a line"); }, "Unable to insert a line."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        FailingLoop backend;
        backend.raise = c.raise;
        EXPECT_EQ(RunNemtrak(), 0);
        ASSERT_EQ(backend.Boxes().size(), 1u);
        EXPECT_EQ(backend.Boxes()[0].Text, c.shown);
        EXPECT_EQ(backend.Boxes()[0].Caption, "nemtrak_tests");
        EXPECT_EQ(backend.Boxes()[0].Flags, ui::MB_OK | ui::MB_ICONERROR);
    }
}

// Under a file-size limit (ulimit -f) the program, started as it starts, is not ended by the
// signal the limit raises: making a working copy that passes the limit shows the error of
// the failing write, the copy holds what fitted, and the program goes on.
TEST(Program, WorkingCopyPastTheFileSizeLimitShowsTheWriteErrorAndGoesOn) {
    constexpr rlim_t Limit = 100000;  // not a whole number of the files' buffers
    ScratchDir dir{"nemtrak"};
    const std::string source = dir.Write("src.bin", "source");
    const std::string big = dir.Write("big.bin", RandomBytes(3 * Limit, 1));
    const std::string small = dir.Write("small.bin", RandomBytes(1000, 2));
    test_support::RunInForkedChild(
        [] {
            std::signal(SIGXFSZ, SIG_DFL);  // as a shell starts a program
            rlimit limit{};
            if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
            limit.rlim_cur = Limit;
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] {
            ui::headless::HeadlessBackend backend;
            RecordingSystem system;
            backend.Session = [&] {
                for (const std::string& subject : {big, small}) {
                    backend.AnswerDialog(source);
                    backend.AnswerDialog(subject);
                    backend.Click(Form1->Button1);
                }
            };
            EXPECT_EQ(RunNemtrak(), 0);
            ASSERT_EQ(backend.Boxes().size(), 1u);
            EXPECT_EQ(backend.Boxes()[0].Text, "I/O error " + std::to_string(EFBIG) + ".");
            EXPECT_EQ(ReadFile(dir / "bigEdit.bin"), ReadFile(big).substr(0, Limit));
            EXPECT_EQ(ReadFile(dir / "smallEdit.bin"), ReadFile(small));
        },
        "cannot set a file-size limit here", "the program under a file-size limit was ended or failed (see above)");
}

}  // namespace
}  // namespace nemtrak_test
