// Running part of a test as a user other than root, so that file permissions apply to it.
#pragma once

#include <functional>
#include <string>

namespace test_support {

// The user and group the body runs as when the tests run as root (nobody, nogroup).
constexpr unsigned UnprivilegedId = 65534;

// Runs the body as an unprivileged user. Not root: in this process, as it is. Root: in a forked
// child that first makes `folder` (when given) open to every user, then drops to
// UnprivilegedId; the child's test failures (printed by the child) fail the calling test.
// When privileges cannot be dropped the calling test is marked skipped with a message.
void RunUnprivileged(const std::function<void()>& body, const std::string& folder = "");

// Makes the file belong to the unprivileged user when the tests run as root, so that the body
// of RunUnprivileged may write it. Does nothing otherwise.
void GiveToUnprivileged(const std::string& path);

// The tests run as root.
bool RunningAsRoot();

}  // namespace test_support
