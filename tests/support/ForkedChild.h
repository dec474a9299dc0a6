// Running part of a test in a forked child that is set up in a way the test process must
// not be (other user, resource limits).
#pragma once

#include <functional>
#include <string>

namespace test_support {

// Forks; the child runs `setUp` and, when it succeeds, the body, and ends. The child's test
// failures (printed by the child) fail the calling test with `failure`; when `setUp` fails,
// the calling test is marked skipped with `cannotSetUp`. Call as the last statement of a
// test helper (it may skip).
void RunInForkedChild(const std::function<bool()>& setUp, const std::function<void()>& body,
                      const std::string& cannotSetUp, const std::string& failure);

}  // namespace test_support
