/*
 * Supplies the services the tone routine calls. System returns an installed replacement when one
 * is set, and otherwise a single RealServices built on first use. Real Beep builds its samples
 * with SquareWave and plays them on the default ALSA device when ALSA is built in; when there is
 * no ALSA or playback fails, it sleeps for the duration, so the call still lasts as long as the
 * tone.
 */
#include "ui/Tone.h"

#include <chrono>
#include <thread>
#include <vector>

#ifdef UI_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace ui {

namespace {

void SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

#ifdef UI_HAVE_ALSA
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Plays a square wave on the default device; false when there is no usable device.
bool PlaySquareWave(std::uint32_t frequency, std::uint32_t durationMs) {
    constexpr unsigned kRate = 48000;
    // The no-op handler keeps ALSA from printing its own messages when no device is present; it is
    // installed for the whole library.
    snd_lib_error_set_handler(SilentAlsaError);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, 30000) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    const std::vector<std::int16_t> samples = SquareWave(frequency, durationMs, kRate);
    const std::size_t frames = samples.size();
    std::size_t done = 0;
    while (done < frames) {
        // writei may take fewer frames than offered, so the loop resumes at done; a failure such
        // as an underrun goes to recover, and only a failure that recover cannot handle ends
        // playback.
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, frames - done);
        if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
        if (n < 0) {
            snd_pcm_close(pcm);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Drain blocks until the queued frames have played, so Beep returns when the tone has ended.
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

std::vector<std::int16_t> SquareWave(std::uint32_t frequency, std::uint32_t durationMs, unsigned sampleRate) {
    // The product is taken in 64 bits; 250 ms at 48000 Hz gives 12000 samples.
    const std::size_t count = static_cast<std::size_t>(static_cast<std::uint64_t>(sampleRate) * durationMs / 1000);
    std::vector<std::int16_t> samples(count, 0);
    if (frequency == 0 || sampleRate == 0) return samples;
    // Sample i lies in half period floor(2 * i * frequency / sampleRate): exact in integers,
    // so a period of a whole number of samples repeats exactly.
    const std::uint64_t twiceFrequency = 2ull * frequency;
    for (std::size_t i = 0; i < count; ++i) {
        // Example: at 1000 Hz and 48000 samples per second, i * 2000 / 48000 makes samples 0-23
        // high and 24-47 low; at 440 Hz the 54.5-sample half periods come out as 55 or 54 samples.
        const bool high = (i * twiceFrequency / sampleRate) % 2 == 0;
        samples[i] = high ? SquareWaveAmplitude : static_cast<std::int16_t>(-SquareWaveAmplitude);
    }
    return samples;
}

SystemServices& RealSystemServices() {
    static RealServices real;
    return real;
}

SystemServices& System() { return installed ? *installed : RealSystemServices(); }

// The pointer is held but not owned, so the services must outlive their installation.
void SetSystemServices(SystemServices* services) { installed = services; }

}  // namespace ui
