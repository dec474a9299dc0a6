#include "tests/support/ForkedChild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace test_support {

namespace {
constexpr int CannotSetUp = 77;
}

void RunInForkedChild(const std::function<bool()>& setUp, const std::function<void()>& body,
                      const std::string& cannotSetUp, const std::string& failure) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return;
    }
    if (pid == 0) {
        if (!setUp()) ::_exit(CannotSetUp);
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotSetUp) {
        GTEST_SKIP() << cannotSetUp;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << failure;
}

}  // namespace test_support
