/*
 * Compares two texts and, when they differ, reports both sizes and the line of the first
 * difference. std::mismatch finds the first differing byte, the line start is found by searching
 * back for a line feed, and ShownLine prints that line from each text, escaped and cut after about
 * 160 output characters.
 */
#include "tests/support/LargeText.h"

#include <algorithm>
#include <cstdio>

namespace test_support {

namespace {

// The line that begins at `start`, without its line feed, printable and at most about
// `limit` characters long.
std::string ShownLine(const std::string& text, std::size_t start, std::size_t limit = 160) {
    // When one text is a prefix of the other, the shorter one's line begins past its end.
    if (start >= text.size()) return "(the text ends here)";
    // find gives npos for a last line without a feed; min clamps it to the size.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string out = "\"";
    for (std::size_t i = start; i < end; ++i) {
        // The limit counts output characters, escapes included, while the count in the message is
        // of raw bytes left.
        if (out.size() >= limit) {
            out += "\"... (" + std::to_string(end - i) + " more bytes)";
            return out;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        // Backslash and quote are escaped too, so the quoted line stays unambiguous; a tab shows
        // as \x09.
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

}  // namespace

::testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    // When one text is a prefix of the other, mismatch stops at the shorter end, so `at` is the
    // shorter size.
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto at = std::size_t(mismatch.first - actual.begin());
    // Both texts are equal up to `at`: the line begins at the same byte in both.
    std::size_t lineStart = 0;
    if (at > 0)
        if (const std::size_t feed = actual.rfind('\n', at - 1); feed != std::string::npos) lineStart = feed + 1;
    const auto line = std::size_t(std::count(actual.begin(), actual.begin() + std::ptrdiff_t(lineStart), '\n')) + 1;
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " (actual) and " << expected.size()
                                         << " (expected); first difference at byte " << at << ", in line " << line
                                         << " (from byte " << lineStart << "):\n  actual:   "
                                         << ShownLine(actual, lineStart) << "\n  expected: "
                                         << ShownLine(expected, lineStart);
}

}  // namespace test_support
