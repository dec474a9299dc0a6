/*
 * Runs a test body in a forked child whose RLIMIT_AS soft limit is its current virtual size plus a
 * budget, taking that size from the VmSize line of /proc/self/status. The set-up lambda runs in
 * the child before the body, and the body itself must call LiftAddressSpaceLimit before it checks
 * results; under AddressSanitizer the run is skipped instead.
 */
#include "tests/support/AddressSpace.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ForkedChild.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEST_SUPPORT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_SUPPORT_ASAN 1
#endif
#endif

namespace test_support {

std::size_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return static_cast<std::size_t>(std::stoull(line.substr(7))) * 1024;
    // 0 when no VmSize line is found; the set-up then refuses to set a limit.
    return 0;
}

void LiftAddressSpaceLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    // Raises the soft limit back to the hard one, which setrlimit allows without privilege.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_AS, &limit);
}

void RunWithAddressSpaceBudget(std::size_t budget, const std::function<void()>& body) {
#ifdef TEST_SUPPORT_ASAN
    (void)budget;
    (void)body;
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory: "
                    "an address-space limit cannot be tested here (run the release build)";
#else
    RunInForkedChild(
        [budget] {
            const std::size_t inUse = AddressSpaceInUse();
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = static_cast<rlim_t>(inUse + budget);
            // The set-up fails, and the test is skipped, when the size is unknown or the new soft
            // limit would pass a finite hard limit.
            return inUse > 0 && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= limit.rlim_cur) &&
                   ::setrlimit(RLIMIT_AS, &limit) == 0;
        },
        [&body] {
            body();
            LiftAddressSpaceLimit();
        },
        "the address space cannot be limited here",
        "the run under the address-space limit failed (its failures are printed above)");
#endif
}

}  // namespace test_support
