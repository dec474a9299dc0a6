/*
 * Runs test code as user and group 65534 when the tests run as root, dropping privileges in a
 * forked child through RunInForkedChild; otherwise the code runs directly in this process.
 */
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/ForkedChild.h"

namespace test_support {

bool RunningAsRoot() { return ::geteuid() == 0; }

void GiveToUnprivileged(const std::string& path) {
    // Only root changes the owner; for other users nothing is done.
    if (RunningAsRoot() && ::chown(path.c_str(), UnprivilegedId, UnprivilegedId) != 0)
        ADD_FAILURE() << "cannot hand " << path << " to the unprivileged user";
}

void RunUnprivileged(const std::function<void()>& body, const std::string& folder) {
    if (!RunningAsRoot()) {
        body();
        return;
    }
    // Opens the folder to every user so that the dropped child may make files there.
    if (!folder.empty()) ::chmod(folder.c_str(), 0777);
    RunInForkedChild(
        [] {
            // setgroups and setgid come before setuid, as after setuid the process may no longer
            // change its groups; geteuid confirms that root was left.
            return ::setgroups(0, nullptr) == 0 && ::setgid(UnprivilegedId) == 0 && ::setuid(UnprivilegedId) == 0 &&
                   ::geteuid() != 0;
        },
        body, "cannot drop root privileges here: the unprivileged run was skipped",
        "the unprivileged run failed (its failures are printed above)");
}

}  // namespace test_support
