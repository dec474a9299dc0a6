// System services the dump editor's tone routine needs: the platform-family query, the
// tone service, sleeping, and the speaker's I/O ports on the older platform family.
#pragma once

#include <cstdint>
#include <vector>

namespace ui {

constexpr int VER_PLATFORM_WIN32_WINDOWS = 1;  // the older family (port-level speaker)
constexpr int VER_PLATFORM_WIN32_NT = 2;

class SystemServices {
public:
    virtual ~SystemServices() = default;
    virtual int PlatformId() = 0;
    // Sounds a tone of the frequency for the duration and returns when it has ended.
    virtual bool Beep(std::uint32_t frequency, std::uint32_t durationMs) = 0;
    virtual void Sleep(std::uint32_t ms) = 0;
    virtual std::uint8_t PortIn(std::uint16_t port) = 0;
    virtual void PortOut(std::uint16_t port, std::uint8_t value) = 0;
};

// The services in use: the real ones unless a test installed others.
SystemServices& System();
void SetSystemServices(SystemServices* services);  // null: the real ones again

// The real services: the NT family; Beep plays a square wave through the sound system's
// default device (silent for the duration when there is none); Sleep sleeps; the ports
// are not reachable and read as 0.
SystemServices& RealSystemServices();

// The samples the real Beep plays: a mono square wave of the frequency for the duration at
// the sample rate (sampleRate * durationMs / 1000 samples), starting high; each period of
// sampleRate / frequency samples is high for its first half and low for the second, at
// +-SquareWaveAmplitude. Frequency 0 gives silence.
constexpr std::int16_t SquareWaveAmplitude = 8000;
std::vector<std::int16_t> SquareWave(std::uint32_t frequency, std::uint32_t durationMs, unsigned sampleRate);

}  // namespace ui
