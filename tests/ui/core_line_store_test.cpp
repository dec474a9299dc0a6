// The list store's memory: address space taken as the lines come, and a line refused when
// there is none left.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/AddressSpace.h"
#include "ui/ListBox.h"
#include "ui/SysUtils.h"

using namespace ui;
using test_support::LiftAddressSpaceLimit;
using test_support::RunWithAddressSpaceBudget;

namespace {

// Line i: of 0 to 299 characters (some past the one-byte lengths), letters by i.
std::string_view LineAt(int i) {
    static const auto letters = [] {
        std::array<std::string, 26> l;
        for (int c = 0; c < 26; ++c) l[static_cast<std::size_t>(c)] = std::string(300, static_cast<char>('a' + c));
        return l;
    }();
    return std::string_view(letters[static_cast<std::size_t>(i % 26)]).substr(0, static_cast<std::size_t>(i) * 37 % 300);
}

// The address space follows the lines: a short list takes little, a long one an eighth
// or so more than it holds, and Clear gives it all back.
TEST(CoreLineStore, AddressSpaceFollowsTheLines) {
    struct Case {
        int lines;
        std::size_t most;  // the address space it may take
    } cases[] = {{10, 256u << 10}, {100000, 12u << 20}, {1000000, 100u << 20}};
    const String line(75, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        TStrings s;
        for (int i = 0; i < c.lines; ++i) s.Add(line);
        EXPECT_LE(s.ReservedBytes(), c.most);
        EXPECT_GE(s.ReservedBytes(), s.CharBytes());
        EXPECT_EQ(s.View(c.lines - 1), line);
        s.Clear();
        EXPECT_EQ(s.ReservedBytes(), 0u);
    }
}

// A list of many huge-page extents: under 80 bytes a line when full, every line as
// written, nothing held after Clear, and the same after filling again.
TEST(CoreLineStore, LongListsReadBackAndGiveTheirPagesBack) {
    constexpr int kLines = 2500000;  // 190 MB of characters
    auto lineAt = [](int i) {
        char line[80];
        std::snprintf(line, sizeof line, "%08X - %066d", static_cast<unsigned>(i) * 16, i);
        return String(line);
    };
    TStrings s;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int lines = round == 0 ? kLines : kLines / 2;
        for (int i = 0; i < lines; ++i) s.Add(lineAt(i));
        ASSERT_EQ(s.Count(), lines);
        if (round == 0) {
            EXPECT_LT(static_cast<double>(s.CapacityBytes()) / lines, 80.0);
        }
        for (int i = 0; i < lines; i += 997) ASSERT_EQ(s.View(i), lineAt(i)) << i;
        ASSERT_EQ(s.View(lines - 1), lineAt(lines - 1));
        s.Clear();
        EXPECT_EQ(s.CapacityBytes(), 0u);
        EXPECT_EQ(s.ReservedBytes(), 0u);
    }
}

// Lines until the address space runs out: the refused line changes nothing, whether it
// would have begun a new block of the index or not, and lines added once there is room
// again follow the last one taken.
TEST(CoreLineStore, LineRefusedWithoutAddressSpaceChangesNothing) {
    (void)LineAt(0);
    RunWithAddressSpaceBudget(6u << 20, [] {
        TStrings s;
        bool refused = false;
        bool unableToInsert = false;
        while (!refused && s.Count() < 1000000) {
            try {
                s.Add(LineAt(s.Count()));
            } catch (const EOutOfResources& e) {
                refused = true;
                unableToInsert = e.Message == "Unable to insert a line";
            }
        }
        const int taken = s.Count();
        LiftAddressSpaceLimit();
        ASSERT_TRUE(refused);
        EXPECT_TRUE(unableToInsert);
        EXPECT_GT(taken, 1000);
        for (int k = 0; k < 200; ++k) ASSERT_EQ(s.Add(LineAt(s.Count())), taken + k);
        for (int i = 0; i < s.Count(); ++i) ASSERT_EQ(s.View(i), LineAt(i)) << i;
    });
}

}  // namespace
