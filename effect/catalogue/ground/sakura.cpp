// The falling petals and leaves, and the maple fall.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Throws out petals in quick bursts until a set number has been made, each petal dashing outwards
// and then sinking to a given ground height. The emitter's update turns elapsed time into bursts
// and calls the petal builder, which reads the emitter's settings and copies them into an
// independent piece, so petals outlast the emitter. The spawn functions at the end only choose
// settings. The running count is the emitter's one changing state, and reaching the limit is what
// ends it.
constexpr double kPetalPeriod = 0.01;
constexpr std::uint32_t kPetalsPerEvent = 10;

void petal(runtime_t& rt, const efEffect::CSakura& fountain) {
    // Varies each life by 10 %: a setting of 1.5 s gives 1.35 to 1.65 s.
    const double lifetime = RandomUniformReal({0.9, 1.1}, rt.random) * fountain.lifetime;
    const float a = draw_u(rt) * kTwoPi;
    const float elevation = draw_u(rt) * kTwoPi;
    const float azimuth = draw_u(rt) * kTwoPi;
    float dir[3];
    DirectionFromAngles(elevation, azimuth, dir);
    // The horizontal part always has length 0.7, so the vector is never zero when normalised, and
    // the absolute value keeps petals from starting downwards. Only dir[1] is used.
    const D3DXVECTOR3 out(0.7f * std::cos(a), std::fabs(dir[1]), 0.7f * std::sin(a));
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, &out);
    const float* const p = fountain.position;
    // Starts exactly one unit from the centre, whatever the spread or petal size.
    const float q[3] = {p[0] + v.x, p[1] + v.y, p[2] + v.z};
    const float e = RandomFloatRange({0.75f, 1.25f}, rt.random) * fountain.petal_size;
    const float r = draw_u(rt) * kTwoPi;
    auto* const made = new CPrimitive(rt, record(q, e, e, fountain.colour, r), fountain.layer, 0,
                                      kUpAxis, lifetime);
    CPrimitive* const b = register_with(fountain.texture.c_str(), made);
    if (b == nullptr)
        return;
    // For a spread of 10 this is 6 to 9; like the draws after it, it is made only for a registered
    // petal.
    const float k = RandomFloatRange({0.6f, 0.9f}, rt.random) * fountain.spread;
    const std::int32_t phase = RandomRange(RandomRangePair{0, 2147483647}, rt.random) % 100;
    b->position_track.function = fountain.hold ? TrackDashDriftHold : TrackDashDrift;
    b->position_track.argument = track_phase_t{phase};
    // The first point lies 0.91 k out along the ground, 70 % of the 1.3 k reached at the second,
    // and is raised by 0.7 k v.y. The second sits at ground height, so the drop happens between
    // them.
    b->position_track.first = {q[0] + 0.91f * k * v.x, q[1] + 0.7f * k * v.y,
                               q[2] + 0.91f * k * v.z};
    b->position_track.second = {q[0] + 1.3f * k * v.x, fountain.ground_height,
                                q[2] + 1.3f * k * v.z};
    // The starting angle is within 0.3 pi either way; the sign of the rate sets the direction of
    // turning.
    const float start = (0.6f * draw_u(rt) - 0.3f) * kPi;
    const float rate = (16.0f * draw_u(rt) - 8.0f) * kPi;
    // `hold` selects this function and the position function above, so both tracks use the same
    // variant.
    set_track<2>(b->size_track, fountain.hold ? TrackFlipHold : TrackFlip, curve_t(CurveLinear),
                 {0.0f, e}, {start, rate});
    set_envelope(b->alpha_track, 0.0f, 0.9f);
}

}  // namespace

namespace efEffect {

// Keeps its own copy of the texture name, with null stored as an empty string. The delay becomes a
// negative starting time: 0.5 s late starts at -0.5.
CSakura::CSakura(runtime_t& runtime, const char16_t* texture, const float position[3], float size,
                 std::uint32_t colour, float spread, std::int32_t limit, float groundHeight,
                 std::int32_t layer, bool hold, double lifetime, double delay)
    : CEffect(runtime, 16, 1, 1, -delay, 1),
      texture(texture != nullptr ? texture : u""),
      lifetime(lifetime),
      position{position[0], position[1], position[2]},
      petal_size(size),
      colour(colour),
      spread(spread),
      limit(limit),
      ground_height(groundHeight),
      layer(layer),
      hold(hold) {
    const call_scope_t reported(runtime, this, "CSakura", texture, position, size, colour, spread,
                                limit, groundHeight, layer, hold, lifetime, delay);
}

bool CSakura::Update(double dt) {
    const std::uint32_t events = EmissionCount(time, dt, kPetalPeriod);
    for (std::uint32_t i = 0; i < events; ++i) {
        for (std::uint32_t j = 0; j < kPetalsPerEvent; ++j) {
            petal(runtime(), *this);
            // Tested after each petal, and the return drops the rest of the burst. A limit of 30
            // is reached in three events, about 0.03 s; a limit of 25 stops halfway through the
            // third.
            if (++count >= limit)
                return false;
        }
    }
    return true;
}

}  // namespace efEffect

efEffect::CSakura* SpawnSakura(runtime_t& runtime, const char16_t* texture, const float position[3],
                               float size, std::uint32_t colour, float spread, std::int32_t limit,
                               float groundHeight, std::int32_t layer, double lifetime,
                               double delay) {
    const call_scope_t reported(runtime, "SpawnSakura", texture, position, size, colour, spread,
                                limit, groundHeight, layer, lifetime, delay);
    // Passes false for `hold`, the one setting the caller cannot choose here.
    return new efEffect::CSakura(runtime, texture, position, size, colour, spread, limit,
                                 groundHeight, layer, false, lifetime, delay);
}

void SpawnMapleFall(runtime_t& runtime, const float position[3], float size, double delay) {
    const call_scope_t reported(runtime, "SpawnMapleFall", position, size, delay);
    const float s = size;
    const struct {
        std::uint32_t colour;
        std::int32_t layer;
    } falls[] = {{0xC8FFFFFFu, 3}, {0xC8FFFFFFu, 5}, {0xFFC83232u, 3}, {0xFFC83232u, 5}};
    // The pointers are dropped because each emitter registers itself. Four emitters with a limit
    // of 30 attempt 120 leaves in all.
    for (const auto& fall : falls)
        new efEffect::CSakura(runtime, u"maple", position, 0.08f * s, fall.colour, 2.4f * s, 30,
                              position[1] - s, fall.layer, false, 1.5, delay);
}

}  // namespace tavrin::effect
