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

// Forks; the child runs the body and ends. Returns the number of the signal that ended the
// child, or 0 when it ended by itself (its test failures, printed by the child, then fail
// the calling test).
int SignalEndingForkedChild(const std::function<void()>& body);

}  // namespace test_support
