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

// The wave the real Beep plays: whole periods of rate / frequency samples, the first half
// of each high and the second low, for rate * duration / 1000 samples.
TEST(CoreTone, SquareWaveHasThePeriodAndLength) {
    struct Case {
        std::uint32_t frequency, durationMs;
        std::size_t period, samples;
    } cases[] = {{300, 100, 160, 4800}, {800, 100, 60, 4800}, {300, 1001, 160, 48048}, {800, 7, 60, 336}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        const std::vector<std::int16_t> wave = SquareWave(c.frequency, c.durationMs, 48000);
        ASSERT_EQ(wave.size(), c.samples);
        for (std::size_t i = 0; i < wave.size(); ++i) {
            const bool firstHalf = i % c.period < c.period / 2;
            ASSERT_EQ(wave[i], firstHalf ? SquareWaveAmplitude : -SquareWaveAmplitude) << "sample " << i;
        }
    }
    EXPECT_EQ(SquareWave(0, 10, 48000), std::vector<std::int16_t>(480, 0));
    EXPECT_TRUE(SquareWave(440, 0, 48000).empty());
}

TEST(CoreTone, RealBeepReturnsAfterTheTone) {
    // Plays on the default sound device, or stays silent for the duration without one.
    EXPECT_TRUE(RealSystemServices().Beep(1000, 20));
}

}  // namespace
