// Comparing texts and file contents of megabytes without printing them whole.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test_support {

// Success when the two are equal. Otherwise the message gives both sizes and the first line
// (counted from 1, ended by a line feed) in which they differ, with its offset and both
// versions of it, escaped and cut short: never the whole texts.
::testing::AssertionResult SameText(const std::string& actual, const std::string& expected);

}  // namespace test_support
