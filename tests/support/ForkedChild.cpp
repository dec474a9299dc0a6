/*
 * Forks a child that runs the test code and exits with a code taken from its gtest failure state,
 * while the parent reads the wait status. RunInForkedChild turns exit 77 into a skip and any other
 * non-zero end into a failure; SignalEndingForkedChild returns a terminating signal instead of
 * failing on it.
 */
#include "tests/support/ForkedChild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace test_support {

namespace {

// Exit code of a child whose set-up failed, apart from the 0 and 1 that TestResult gives.
constexpr int CannotSetUp = 77;

// Forks and waits for the child, which runs `child` and ends with its test result.
int ForkAndWait(const std::function<int()>& child) {
    // Flushes stdio first so that buffered output is not written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return -1;
    }
    if (pid == 0) {
        const int code = child();
        // _exit runs no atexit handlers or stdio flush, so the child's output is flushed here.
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return status;
}

int TestResult() { return ::testing::Test::HasFailure() ? 1 : 0; }

}  // namespace

void RunInForkedChild(const std::function<bool()>& setUp, const std::function<void()>& body,
                      const std::string& cannotSetUp, const std::string& failure) {
    const int status = ForkAndWait([&] {
        if (!setUp()) return CannotSetUp;
        body();
        return TestResult();
    });
    // A failed fork is already recorded as a test failure.
    if (status < 0) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotSetUp) {
        GTEST_SKIP() << cannotSetUp;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << failure;
}

int SignalEndingForkedChild(const std::function<void()>& body) {
    const int status = ForkAndWait([&] {
        body();
        return TestResult();
    });
    if (status < 0) return 0;
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the forked child failed (see above)";
    return 0;
}

}  // namespace test_support
