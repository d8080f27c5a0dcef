// The rising sparkles of the status clouds and the poison spawns.

#include <array>
#include <cmath>

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

// Scatters thirty sparkles over a disc and sends them straight up, one every 0.01 s. With a 0.7 s
// life, the last ends 0.99 s after the delay.
void SpawnBallSparkle(runtime_t& runtime, const float position[3], float size, std::uint32_t colour,
                      std::int32_t drawLayer, double delay) {
    const call_scope_t reported(runtime, "SpawnBallSparkle", position, size, colour, drawLayer,
                                delay);
    const float s = size;
    // Sparkles start at 60 % of the given alpha, truncated (255 gives 153), and the colour track
    // leads back to the full value.
    const auto alpha = static_cast<std::uint32_t>(0.6f * static_cast<float>(colour >> 24));
    const std::uint32_t start_colour = with_alpha(colour, alpha);
    // The colour track's target: every channel times the single-precision
    // 1/255 (not divided by 255, which differs in the last bit for some).
    constexpr float kByte = 0.003921568859368563f;
    // The packed colour has alpha in its top byte, while the track takes red, green, blue, alpha.
    const std::array<float, 4> target{
        static_cast<float>(colour >> 16 & 0xFFu) * kByte,
        static_cast<float>(colour >> 8 & 0xFFu) * kByte,
        static_cast<float>(colour & 0xFFu) * kByte,
        static_cast<float>(colour >> 24) * kByte,
    };
    for (int i = 0; i < 30; ++i) {
        const float theta = kTwoPi * draw_u(runtime);
        // Without a square root the distance is uniform, so the sparkles are denser towards the
        // centre.
        const float rho = draw_u(runtime) * s;
        const float start[3] = {
            position[0] + rho * static_cast<float>(std::cos(static_cast<double>(theta))),
            position[1] + 0.0f,
            position[2] + rho * static_cast<float>(std::sin(static_cast<double>(theta)))};
        // Widths start at 0.2 to 0.4 of the size with twice that in height, and both triple over
        // the life.
        const float z = (0.2f + 0.2f * draw_u(runtime)) * s;
        CBillboard* const b = register_with(
            u"ball_02",
            new CBillboard(runtime, record(start, z, 2.0f * z, start_colour), drawLayer, 0.7));
        if (b == nullptr)
            continue;
        // Drawn only for a registered sparkle: a refused one uses three draws instead of four,
        // which shifts the later ones.
        const float h = draw_u(runtime);
        // The climb is 6 to 7.5 times the size, so 12 to 15 for size 2.
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurvePow2),
                     {start[0], start[1] + (2.0f + 0.5f * h) * s * 3.0f, start[2]});
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {3.0f * z, 6.0f * z});
        set_track<4>(b->colour_track, TrackLerpColor, curve_t(CurveLinear), target);
        set_envelope(b->alpha_track, 0.1f, 0.7f);
        b->depth_test = 1;
        b->time = -(0.01 * i) - delay;
    }
}

}  // namespace tavrin::effect
