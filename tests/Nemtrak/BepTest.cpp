// The tone routine on both platform families, with recording services.
#include "Nemtrak/Bep.h"
#include "tests/support/nemtrak_fixture.h"

namespace nemtrak_test {
namespace {

TEST(PlayTone, NtFamilyUsesTheToneService) {
    RecordingSystem system;
    PlayTone(300, 70);
    PlayTone(800, 70);
    EXPECT_EQ(system.Log, (std::vector<std::string>{"beep 300 70", "beep 800 70"}));
}

struct SpeakerCase {
    int frequency;
    std::uint8_t gate;  // what port 0x61 reads first
    std::vector<std::string> log;
};

class SpeakerPath : public ::testing::TestWithParam<SpeakerCase> {};

TEST_P(SpeakerPath, ProgramsTimerAndGate) {
    const SpeakerCase& c = GetParam();
    RecordingSystem system;
    system.Platform = ui::VER_PLATFORM_WIN32_WINDOWS;
    system.Gate = c.gate;
    PlayTone(c.frequency, 70);
    EXPECT_EQ(system.Log, c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Frequencies, SpeakerPath,
    ::testing::Values(
        // 300 Hz: divisor 3977 = 0x0F89; 800 Hz: 1491 = 0x05D3; 19 Hz: 62799 = 0xF54F.
        SpeakerCase{300, 0x00,
                    {"in 61", "out 61 03", "out 43 B6", "out 42 89", "out 42 0F", "sleep 70", "in 61", "out 61 00"}},
        SpeakerCase{800, 0x30,
                    {"in 61", "out 61 33", "out 43 B6", "out 42 D3", "out 42 05", "sleep 70", "in 61", "out 61 30"}},
        SpeakerCase{19, 0x00,
                    {"in 61", "out 61 03", "out 43 B6", "out 42 4F", "out 42 F5", "sleep 70", "in 61", "out 61 00"}},
        // Gate or speaker data already on: neither port is written before the divisor.
        SpeakerCase{800, 0x01, {"in 61", "out 42 D3", "out 42 05", "sleep 70", "in 61", "out 61 00"}},
        SpeakerCase{800, 0x02, {"in 61", "out 42 D3", "out 42 05", "sleep 70", "in 61", "out 61 00"}},
        SpeakerCase{300, 0xF3, {"in 61", "out 42 89", "out 42 0F", "sleep 70", "in 61", "out 61 F0"}},
        // 18 Hz and below, and frequencies whose low 16 bits are that small: nothing at all.
        SpeakerCase{18, 0x00, {}}, SpeakerCase{0, 0x00, {}}, SpeakerCase{0x10012, 0x00, {}}),
    [](const auto& info) {
        return "Hz" + std::to_string(info.param.frequency) + "_gate" + std::to_string(info.param.gate);
    });

}  // namespace
}  // namespace nemtrak_test
