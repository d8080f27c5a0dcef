#pragma once

// Lightning bolts: effects that draw their own screen-space triangle strips
// along a smooth path through a start, a bend and an end point, broken into
// up to 32 segments whose inner points jump to new random offsets on every
// regeneration.
//
//   CEffectThunder   a bolt that lives until its owner deletes it
//   CLightningVolt   a bolt that fades out over its lifetime
//   CLightningRun    a bolt of which only a travelling window is lit
//
// A thunder ball (thunder_ball.h) throws short volts out of a point. Every
// random draw comes from the runtime's presentation state.
//
// User-interface thread only.

#include <array>
#include <cstdint>

#include "base/ref.h"
#include "effect/runtime/effect.h"

class D3DTexture;

namespace tavrin::effect {

// The most segments a bolt has; it holds one point more.
inline constexpr std::int32_t kThunderMaxSegments = 32;
inline constexpr std::int32_t kThunderMaxPoints = kThunderMaxSegments + 1;

// A float effect value as a count or byte: truncated toward zero, saturated
// to the 32-bit signed range, NaN 0.
std::int32_t SaturateToInt32(double value);
// (0..1 fraction) × 255 truncated into 0..255, NaN 0.
std::uint32_t SaturateToByte(double value);

class CEffectThunder : public CEffect {
public:
    using point_t = std::array<float, 3>;

    // Category 5, update group 2 inside the spawn scope else 1, draw mask
    // 1, registered in the most recently freed slot. `interval` (seconds
    // between regenerations, 0 never) is kept as a double. Nothing is
    // generated yet.
    CEffectThunder(runtime_t& runtime, const float start[3], const float bend[3],
                   const float end[3], float width, float jitter, float interval);
    // Releases the texture.
    ~CEffectThunder() override;

    // n = the segment count clamped to 1..32 (stored back). A count other
    // than the cached one rebuilds the guide path: point k of 0..n at f = k
    // / n lies, for f < 0.5, on the quadratic curve from the start to the
    // bend with control point bend - (end - start) / 4 at 2f, otherwise on
    // the curve from the bend to the end with control point bend + (end -
    // start) / 4 at 2f - 1. Every inner point then moves by a random
    // direction (two angle draws) times jitter × a draw in 0..1; point 0 is
    // the start and point n the end. One more draw in 0..1 is added to both
    // u values, so the texture slides along the bolt.
    void Generate();

    // Regenerates when the interval is not 0 and the time crossed a whole
    // number of intervals in this step. Always alive.
    bool Update(double dt) override;
    // The strips from the first to the last drawn point (both clamped),
    // projected through the runtime's view: a point behind the camera ends
    // a strip; each point gives two vertices across the screen direction of
    // the path, half the projection scale × width × rhw away on each side
    // (pointed ends: both on the point itself, in the end colour); vertex
    // fog goes into the specular alpha. FVF 0x1C4, texture stage 0 the
    // bolt's texture, D3DRS_ZENABLE the depth test (restored afterwards);
    // one triangle strip of 2 × points - 2 primitives each. Nothing before
    // the points were generated for the current count.
    bool Draw() override;

    std::int32_t cached_count = -1;  // -1: not generated
    std::array<point_t, kThunderMaxPoints> guide{};
    std::array<point_t, kThunderMaxPoints> drawn{};
    Ref<D3DTexture> texture;
    point_t start{};
    point_t bend{};
    point_t end{};
    float width;                // half the strip's width at distance 1 before projection
    float jitter;               // the largest offset of an inner point
    std::int32_t segments = 0;  // used clamped to 1..32
    double interval;            // seconds between regenerations; 0 never
    std::uint32_t colour = 0xFFFFA0FFu;
    float v0 = 0.0f;           // across the strip
    float u_start = 0.0f;      // along it: u starts here ...
    float v1 = 0.25f;          // across the strip
    float u_step_end = 0.25f;  // ... and grows by u_step_end - u_start per point
    std::int32_t first_drawn = 0;
    std::int32_t last_drawn = 0;
    std::uint8_t pointed_ends = 0;
    std::uint32_t end_colour = 0xFF603EFAu;  // at pointed ends
    std::uint8_t depth_test = 1;

protected:
    // The defaults of volts and runs: interval 0.03 s; jitter the given
    // one, else path length × width / 10; segment count the given one, else
    // truncate(path length / width / 5) (saturated, NaN 0); the points
    // generated, and the last drawn point the generated count.
    void set_up_volt(float given_jitter, std::int32_t given_segments);
    // Generate when the time crossed an interval boundary in this step.
    void regenerate_on_interval(double dt);
};

class CLightningVolt : public CEffectThunder {
public:
    // A bolt with the volt defaults (set_up_volt) that lives `lifetime`
    // seconds.
    CLightningVolt(runtime_t& runtime, const float start[3], const float bend[3],
                   const float end[3], float width, float jitter, std::int32_t segments,
                   double lifetime);

    // Regenerates on interval boundaries; dead once the lifetime is below
    // the time. While untextured it loads "thunder_10" (category 6) or
    // "thunder_00". Both colours take the alpha (1 - f) × 255 with f = time
    // / lifetime, and past f = 0.8 the bolt stops regenerating.
    bool Update(double dt) override;

    double lifetime;
};

class CLightningRun : public CEffectThunder {
public:
    // A bolt with the volt defaults whose lit window is `run_length` (a
    // fraction of the path) long.
    CLightningRun(runtime_t& runtime, const float start[3], const float bend[3], const float end[3],
                  float width, float jitter, std::int32_t segments, float run_length,
                  double lifetime);

    // Dead once the lifetime is below the time. With h = (run length + 1) ×
    // time / lifetime the lit points run from truncate((h - run length) × n)
    // to truncate(h × n), each clamped to 0..n; regenerates on interval
    // boundaries.
    bool Update(double dt) override;

    double lifetime;
    float run_length;
};

// A run with the volt defaults, the texture `texture_name` (kind 19) and
// pointed ends; registered. Returns it.
CLightningRun* SpawnLightningRun(runtime_t& runtime, const char16_t* texture_name,
                                 const float start[3], const float bend[3], const float end[3],
                                 float width, float jitter, std::int32_t segments, float run_length,
                                 double lifetime);

}  // namespace tavrin::effect
