// The flame column: a short burst of fire from the ground with embers.

#include <cmath>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The pieces' colours, orange and red.
struct column_colours_t {
    std::uint32_t flame;
    std::uint32_t ring;
    // The alpha byte is 0 here because each ember gets its own random alpha when it is made.
    std::uint32_t ember;  // RGB
    std::uint32_t glow;
};
constexpr column_colours_t kOrange{0x64C86432u, 0xFFC89664u, 0x00C86432u, 0x64C89664u};
constexpr column_colours_t kRed{0x64C83232u, 0xFFC85032u, 0x00C83232u, 0x64C85032u};

template <class Drawable>
void settle(Drawable* piece, std::uint8_t depth, double startAge) {
    // Registration may have failed, so null is accepted and results can be passed straight in.
    if (piece == nullptr)
        return;
    piece->depth_test = depth;
    piece->time = startAge;
}

}  // namespace

void SpawnFlameColumn(runtime_t& runtime, const float position[3], std::uint8_t depth, float width,
                      float height, std::uint8_t red, double lifetime, double startAge) {
    const call_scope_t reported(runtime, "SpawnFlameColumn", position, depth, width, height, red,
                                lifetime, startAge);
    const column_colours_t& c = red != 0 ? kRed : kOrange;
    CBillboard* const flame = register_with(
        u"ball_05",
        new CBillboard(runtime, record(position, 2.0f * width, 0.0f, c.flame, 0.0f, 0.0f, 1.0f), 5,
                       lifetime));
    if (flame != nullptr) {
        // Half width and height move together: for width 3 and height 18 the size runs from (6, 0)
        // to (0, 18).
        set_track<2>(flame->size_track, TrackLerp2, curve_t(CurveRoot4), {0.0f, height});
        set_envelope(flame->alpha_track, 0.0f, 0.7f);
        settle(flame, depth, startAge);
    }
    settle(SpawnPrimitiveRoot4(runtime, u"circle_02", position, 1.2 * lifetime, 1.7f * width,
                               c.ring, 5),
           depth, startAge);
    // Scales the embers' throw to the column: 1 at height 18, 2 at height 36.
    const float g = height / 18.0f;
    for (int i = 0; i < 8; ++i) {
        // Between 0.8 and 1.2 s whatever the column's lifetime, so embers can outlast a short
        // flame.
        const double life = 0.8 + 0.4 * draw_u(runtime);
        const float z = (0.1f + 0.4f * draw_u(runtime)) * width;
        const std::uint32_t alpha = 140u + XorShift128Next(runtime.random) % 115u;
        CBillboard* const ember = register_with(
            u"ball_02",
            new CBillboard(runtime, record(position, z, z, with_alpha(c.ember, alpha)), 5, life));
        const float a = kTwoPi * draw_u(runtime);
        const float b = kTwoPi * draw_u(runtime);
        // A unit vector, since the squares of its parts sum to 1; k alone sets the strength of the
        // scatter.
        const float dir[3] = {std::cos(a) * std::cos(b), std::sin(a), std::cos(a) * std::sin(b)};
        const float k = 5.0f - 4.0f * draw_u(runtime);
        const float m = (1.0f + draw_u(runtime)) * g;
        const float rise = (20.0f + 20.0f * draw_u(runtime)) * g;
        // Tested only after all the draws, so a failed ember uses as many random values as a good
        // one and the later embers are unchanged.
        if (ember == nullptr)
            continue;
        // At g = 1 the rise is 20 to 40 and the scatter changes it by at most 5, so embers set off
        // upwards. The sideways part reaches at most 10. The scatter k * dir[1] and the pull of
        // -10 are not scaled by g.
        set_track<3>(ember->position_track, TrackBallistic, curve_t(CurveLinear),
                     {k * dir[0] * m, rise + k * dir[1], k * dir[2] * m}, {0.0f, -10.0f, 0.0f});
        set_envelope(ember->alpha_track, 0.0f, 0.7f);
        settle(ember, depth, startAge);
    }
    // Made after the embers but given the same startAge, so a delayed column still starts as one.
    settle(SpawnPrimitiveRoot4(runtime, u"circle_04", position, 1.1 * lifetime, 1.2f * width,
                               c.glow, 5),
           depth, startAge);
}

}  // namespace tavrin::effect
