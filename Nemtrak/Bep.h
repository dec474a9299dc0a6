// The tone routine.
#pragma once

#include <cstdint>

// Sounds a tone of the frequency (Hz) for the duration (ms) and returns when it has ended.
void PlayTone(std::int32_t frequency, std::int32_t duration);
