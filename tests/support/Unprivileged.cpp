#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace test_support {

namespace {
constexpr int CannotDrop = 77;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

void GiveToUnprivileged(const std::string& path) {
    if (RunningAsRoot() && ::chown(path.c_str(), UnprivilegedId, UnprivilegedId) != 0)
        ADD_FAILURE() << "cannot hand " << path << " to the unprivileged user";
}

void RunUnprivileged(const std::function<void()>& body, const std::string& folder) {
    if (!RunningAsRoot()) {
        body();
        return;
    }
    if (!folder.empty()) ::chmod(folder.c_str(), 0777);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return;
    }
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedId) != 0 ||
            ::setuid(UnprivilegedId) != 0 || ::geteuid() == 0)
            ::_exit(CannotDrop);
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotDrop) {
        GTEST_SKIP() << "cannot drop root privileges here: the unprivileged run was skipped";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the unprivileged run failed (its failures are printed above)";
}

}  // namespace test_support
