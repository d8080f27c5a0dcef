// Fire breath: streams of smoke puffs along a line, and the fan of them.

#include <algorithm>
#include <array>
#include <cmath>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

namespace {

// Streams of smoke puffs that run along a line, and a fan made of many such streams. The fan works
// out one end point and flight time per direction, then creates breaths whose start times are
// staggered into the negative. Each breath keeps no puffs: its update turns the current time into
// a fraction of the line, drops independent puffs there and forgets them. The puffs carry their
// own motion, growth and fading, so the last ones outlive their breath.
constexpr double kPuffPeriod = 0.01;

}  // namespace

CFireBreath::CFireBreath(runtime_t& runtime, const float start[3], const float end[3],
                         double flight, float size, std::uint32_t colour,
                         std::uint8_t puffCategoryFlag, double startTime)
    : CEffect(runtime, 16, 1, 1, startTime, 1),
      flight(flight),
      start{start[0], start[1], start[2]},
      end{end[0], end[1], end[2]},
      size(size),
      colour(colour),
      puffCategoryFlag(puffCategoryFlag) {
    const call_scope_t reported(runtime, this, "CFireBreath", start, end, flight, size, colour,
                                puffCategoryFlag, startTime);
}

// By now time already includes dt, so time - dt is the start of the step, and each puff is placed
// by its own moment rather than all at the current point. With a flight of 0.5 s, time 0.2 and dt
// 0.05, the first puff has g = 0.15 / 0.5 = 0.3 and a size factor of 0.2 + 0.8 × 0.3 = 0.44. A
// long step therefore still leaves an even stream.
bool CFireBreath::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t n = EmissionCount(time, dt, kPuffPeriod);
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto g = static_cast<float>(((time - dt) + kPuffPeriod * i) / flight);
        const float point[3] = {start[0] + (end[0] - start[0]) * g,
                                start[1] + (end[1] - start[1]) * g,
                                start[2] + (end[2] - start[2]) * g};
        const float s = (0.2f + 0.8f * g) * (0.7f + 0.1f * draw_u(rt)) * size;
        SpawnBreathPuff(rt, point, colour, s, puffCategoryFlag != 0 ? 3 : 5, 0.4);
    }
    return flight > time;
}

}  // namespace efEffect

// The size draw comes before registration and the four others after it, so a puff that fails to
// register uses up one random value instead of five. Reordering the draws changes what every later
// user of the shared random state gets.
CBillboard* SpawnBreathPuff(runtime_t& runtime, const float position[3], std::uint32_t colour,
                            float size, std::int32_t category, double lifetime) {
    const call_scope_t reported(runtime, "SpawnBreathPuff", position, colour, size, category,
                                lifetime);
    const float s = (0.4f + 0.2f * draw_u(runtime)) * size;
    CBillboard* const b = register_with(
        u"smoke", new CBillboard(runtime, record(position, s, s, colour), category, lifetime));
    if (b == nullptr)
        return nullptr;
    const float theta = kTwoPi * draw_w(runtime);
    const float speed = 2.0f * draw_u(runtime);
    const float h[3] = {speed * std::cos(theta) * size, 0.0f, speed * std::sin(theta) * size};
    // The factor runs from -1.3 to -1.6 and multiplies the sideways throw, so the acceleration
    // opposes the motion and brakes it.
    const float g = -1.3f + (-1.6f - -1.3f) * draw_u(runtime);
    const auto life = static_cast<float>(lifetime);
    const float up = (1.5f + 0.5f * draw_u(runtime)) * size;
    // Velocity is divided by the lifetime and acceleration by its square, so the path keeps its
    // shape whatever the lifetime. For 0.4 s the factors are 2.5 and 6.25. The upward velocity is
    // 0; the rise comes from acceleration alone.
    set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                 {h[0] / life, h[1] / life, h[2] / life},
                 {g * h[0] / (life * life), up / (life * life), g * h[2] / (life * life)});
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {2.4f * s, 2.4f * s});
    set_envelope(b->alpha_track, 0.2f, 0.6f);
    return b;
}

std::uint32_t FireBreathColour(std::int32_t type) {
    constexpr std::array<std::uint32_t, 6> kColours{0xC8C85032u, 0xC86464C8u, 0xA064FA14u,
                                                    0xC8969632u, 0xC8643296u, 0xC8C86432u};
    // Types count from 1, so type 3 reads index 2. Testing before the cast keeps 0 and negative
    // types from becoming huge indices.
    if (type < 1 || type > 6)
        return kColours[0];
    return kColours[static_cast<std::size_t>(type - 1)];
}

void SpawnFireBreathFan(runtime_t& runtime, std::int32_t type, const float origin[3],
                        const float target[3], double duration, float size) {
    const call_scope_t reported(runtime, "SpawnFireBreathFan", type, origin, target, duration,
                                size);
    const std::uint32_t colour = FireBreathColour(type);
    const float d[3] = {target[0] - origin[0], target[1] - origin[1], target[2] - origin[2]};
    // A duration of 0.5 gives 2.5, cut to 2 breaths per direction, ten in all. Short, zero or
    // negative durations still give one.
    const std::int32_t n = CountFromValue(std::max(duration / 0.2, 1.0));
    for (int k = 0; k < 5; ++k) {
        // Turned about the vertical axis as a row vector times the rotation.
        const float turn = static_cast<float>(k - 2) * 0.31415927f;
        const float c = std::cos(turn);
        const float s = std::sin(turn);
        const float turned[3] = {d[0] * c + d[2] * s, d[1], d[2] * c - d[0] * s};
        const float end[3] = {origin[0] + turned[0], origin[1] + turned[1], origin[2] + turned[2]};
        const double flight =
            std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]) /
            100.0f;
        // Breath i starts at -0.2 × i, so i = 3 begins 0.6 s late. The pointers are not kept
        // because the breaths register themselves and the registry deletes them.
        for (std::int32_t i = 0; i < n; ++i)
            new efEffect::CFireBreath(runtime, origin, end, flight, size, colour, 1, -0.2 * i);
    }
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef063", 100, 0.0);
}

}  // namespace tavrin::effect
