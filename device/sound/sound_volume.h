#pragma once

// Linear volume (0..1, as the game keeps it) and DirectSound attenuation
// (hundredths of a decibel, -10000..0). The scale is 33.2 dB per factor of
// ten of linear volume, not the 20 dB of amplitude: the game's volumes are
// loudness-like, and the settings and scripts were tuned to this curve.

#include <cstdint>

// v <= 0 gives -10000, v >= 1 gives 0; otherwise 3320 x log10(v) truncated
// toward zero and kept within -10000..0 (0.5 gives -999, 0.1 gives -3320).
std::int32_t LinearToDSVolume(double v);

// a <= -10000 gives 0, a >= 0 gives 1; otherwise 10^(a / 3320), within 0..1
// (-3320 gives 0.1).
double DSVolumeToLinear(std::int32_t a);
