#include "ui/Tone.h"

#include <cerrno>
#include <ctime>
#include <vector>

#ifdef UI_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace ui {

namespace {

void SleepMs(std::uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

#ifdef UI_HAVE_ALSA
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Plays a square wave on the default device; false when there is no usable device.
bool PlaySquareWave(std::uint32_t frequency, std::uint32_t durationMs) {
    constexpr unsigned kRate = 48000;
    constexpr std::int16_t kAmplitude = 8000;
    snd_lib_error_set_handler(SilentAlsaError);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, 30000) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    const std::size_t frames = static_cast<std::size_t>(kRate) * durationMs / 1000;
    std::vector<std::int16_t> samples(frames);
    const double halfPeriod = frequency > 0 ? kRate / (2.0 * frequency) : 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const bool high = halfPeriod <= 0.0 || static_cast<std::uint64_t>(i / halfPeriod) % 2 == 0;
        samples[i] = frequency > 0 ? (high ? kAmplitude : static_cast<std::int16_t>(-kAmplitude)) : 0;
    }
    std::size_t done = 0;
    while (done < frames) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, frames - done);
        if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
        if (n < 0) {
            snd_pcm_close(pcm);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return true;
}
#endif

class RealServices : public SystemServices {
public:
    int PlatformId() override { return VER_PLATFORM_WIN32_NT; }
    bool Beep(std::uint32_t frequency, std::uint32_t durationMs) override {
#ifdef UI_HAVE_ALSA
        if (PlaySquareWave(frequency, durationMs)) return true;
#else
        (void)frequency;
#endif
        Sleep(durationMs);
        return true;
    }
    void Sleep(std::uint32_t ms) override { SleepMs(ms); }
    std::uint8_t PortIn(std::uint16_t) override { return 0; }
    void PortOut(std::uint16_t, std::uint8_t) override {}
};

SystemServices* installed = nullptr;

}  // namespace

SystemServices& RealSystemServices() {
    static RealServices real;
    return real;
}

SystemServices& System() { return installed ? *installed : RealSystemServices(); }

void SetSystemServices(SystemServices* services) { installed = services; }

}  // namespace ui
