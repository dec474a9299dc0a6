#include <gtest/gtest.h>

#include "ui/Tone.h"

using namespace ui;

namespace {

struct FakeServices : SystemServices {
    int PlatformId() override { return VER_PLATFORM_WIN32_WINDOWS; }
    bool Beep(std::uint32_t, std::uint32_t) override { return false; }
    void Sleep(std::uint32_t) override {}
    std::uint8_t PortIn(std::uint16_t) override { return 0x5A; }
    void PortOut(std::uint16_t, std::uint8_t) override {}
};

TEST(CoreTone, InstalledServicesReplaceTheRealOnes) {
    EXPECT_EQ(&System(), &RealSystemServices());
    EXPECT_EQ(System().PlatformId(), VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(System().PortIn(0x61), 0);
    FakeServices fake;
    SetSystemServices(&fake);
    EXPECT_EQ(System().PortIn(0x61), 0x5A);
    SetSystemServices(nullptr);
    EXPECT_EQ(&System(), &RealSystemServices());
}

TEST(CoreTone, RealBeepReturnsAfterTheTone) {
    // Plays on the default sound device, or stays silent for the duration without one.
    EXPECT_TRUE(RealSystemServices().Beep(1000, 20));
}

}  // namespace
