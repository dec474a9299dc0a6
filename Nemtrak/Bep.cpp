// The tone routine: the system's tone service on the NT family, the PC speaker driven
// through timer channel 2 and the speaker gate on the older family.
#include "Nemtrak/Bep.h"

#include "ui/Tone.h"

namespace {

constexpr std::uint32_t TimerClock = 1193181;  // input clock of the interval timer, Hz
constexpr std::uint16_t TimerData2 = 0x42;     // counter of channel 2
constexpr std::uint16_t TimerControl = 0x43;
constexpr std::uint16_t SpeakerGate = 0x61;    // bit 0: timer 2 gate, bit 1: speaker data
constexpr std::uint8_t Channel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3, binary

}  // namespace

void PlayTone(std::int32_t frequency, std::int32_t duration) {
    ui::SystemServices& sys = ui::System();
    if (sys.PlatformId() == ui::VER_PLATFORM_WIN32_NT) {
        sys.Beep(static_cast<std::uint32_t>(frequency), static_cast<std::uint32_t>(duration));
        return;
    }
    const auto f = static_cast<std::uint16_t>(frequency);
    if (f <= 18) return;  // the divisor would not fit in 16 bits
    const auto divisor = static_cast<std::uint16_t>(TimerClock / f);
    std::uint8_t gate = sys.PortIn(SpeakerGate);
    if ((gate & 3) == 0) {
        sys.PortOut(SpeakerGate, gate | 3);
        sys.PortOut(TimerControl, Channel2SquareWave);
    }
    sys.PortOut(TimerData2, static_cast<std::uint8_t>(divisor & 0xFF));
    sys.PortOut(TimerData2, static_cast<std::uint8_t>(divisor >> 8));
    sys.Sleep(static_cast<std::uint32_t>(duration));
    gate = sys.PortIn(SpeakerGate);
    sys.PortOut(SpeakerGate, static_cast<std::uint8_t>(gate & ~3));
}
