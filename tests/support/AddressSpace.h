// Running part of a test under a limit on the address space of its process.
#pragma once

#include <cstddef>
#include <functional>

namespace test_support {

// The bytes of address space this process takes now.
std::size_t AddressSpaceInUse();

// Runs the body in a forked child whose address space may grow by at most `budget` bytes
// beyond what it takes when the body starts (RLIMIT_AS). The body lifts the limit with
// LiftAddressSpaceLimit before it checks what it got; the child's test failures (printed by
// the child) fail the calling test. Under AddressSanitizer, whose shadow memory takes
// terabytes of address space, the calling test is marked skipped with a message.
void RunWithAddressSpaceBudget(std::size_t budget, const std::function<void()>& body);

// Ends the limit set by RunWithAddressSpaceBudget.
void LiftAddressSpaceLimit();

}  // namespace test_support
