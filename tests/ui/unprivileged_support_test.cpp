/*
 * Checks that a body run through RunUnprivileged has a nonzero effective user and can read, but
 * not write, a file written before it.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <fstream>
#include "tests/support/Unprivileged.h"
#include "tests/support/ScratchFiles.h"
using namespace test_support;
TEST(UnprivilegedSupport, BodyCannotWriteRootsFile) {
    ScratchDir dir("unpriv");
    const std::string p = dir.Write("f", "abc");
    RunUnprivileged([&] {
        EXPECT_NE(::geteuid(), 0u);
        EXPECT_NE(::access(p.c_str(), W_OK), 0);
        EXPECT_EQ(::access(p.c_str(), R_OK), 0);
    }, dir.Path());
}
