// Listing under a limit on the address space: both lists of "Open" take a file's lines
// with room for little more than those lines, and a limit too small for the file ends the
// listing with "Unable to insert a line" and the lines listed so far.
#include "tests/support/AddressSpace.h"
#include "tests/support/nemtrak_fixture.h"

namespace nemtrak_test {
namespace {

using test_support::LiftAddressSpaceLimit;
using test_support::RunWithAddressSpaceBudget;

class ListingAddressSpace : public NemtrakTest {
protected:
    // 262144 lines of 75 and 76 characters: about 20 MB a list, past the store's first
    // 16 MiB of small pages.
    static constexpr std::size_t kSize = 4u << 20;
    static constexpr std::size_t kListBytes = kSize / 16 * 80;
    const std::string source = RandomBytes(kSize, 21);
    const std::string subject = RandomBytes(kSize, 22);
};

TEST_F(ListingAddressSpace, BothListsCompleteWithRoomForTwiceTheirLines) {
    const std::string sourcePath = dir.Write("src.bin", source);
    const std::string subjectPath = dir.Write("subject.bin", subject);
    RunWithAddressSpaceBudget(2 * 2 * kListBytes, [&] {
        Open(sourcePath, subjectPath);
        const std::size_t boxes = backend.Boxes().size();
        LiftAddressSpaceLimit();
        EXPECT_EQ(boxes, 0u) << (boxes ? BoxTexts()[0] : "");
        EXPECT_EQ(form->ListBox1.Items().Count(), static_cast<int>(kSize / 16));
        EXPECT_EQ(form->ListBox2.Items().Count(), static_cast<int>(kSize / 16));
        EXPECT_TRUE(Lines(form->ListBox1) == ModelLines(source));
        EXPECT_TRUE(Lines(form->ListBox2) == ModelLines(subject));
        EXPECT_TRUE(ReadFile(dir / "subjectEdit.bin") == subject);
    });
}

TEST_F(ListingAddressSpace, TooSmallALimitEndsTheListingWithTheLinesSoFar) {
    const std::string sourcePath = dir.Write("src.bin", source);
    RunWithAddressSpaceBudget(8u << 20, [&] {
        backend.AnswerDialog(sourcePath);
        backend.Click(form->Button1);
        const int listed = form->ListBox1.Items().Count();
        const int position = form->ProgressBar1.Position();
        const std::size_t reserved = form->ListBox1.Items().ReservedBytes();
        LiftAddressSpaceLimit();
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to insert a line."});
        EXPECT_GT(listed, 0);
        EXPECT_LT(listed, static_cast<int>(kSize / 16));
        EXPECT_LT(reserved, std::size_t{8u << 20});
        EXPECT_EQ(position, 16 * listed);
        const auto lines = Lines(form->ListBox1);
        const auto model = ModelLines(source);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(listed));
        EXPECT_TRUE(std::equal(lines.begin(), lines.end(), model.begin()));

        // The stream was closed: with room again the file lists in full.
        OpenSource(sourcePath);
        EXPECT_EQ(BoxTexts().size(), 1u);
        EXPECT_TRUE(Lines(form->ListBox1) == model);
    });
}

}  // namespace
}  // namespace nemtrak_test
