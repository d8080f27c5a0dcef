// The blizzard, its three spawn forms and the snow vortex.

#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "base/math/random.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Emits wind-blown snow and builds a vortex of cylinders, puffs and crosses. CBlizzard::Update
// counts the marks of a fixed time grid that the step crossed and spawns streaks and flakes for
// each, so the amount of snow follows elapsed time and not the number of updates. A held blizzard
// steps its holder first and ends with it; a registered one ends by its own clock. The blizzard
// spawn functions only construct registered blizzards of several spreads, some adding sounds,
// while SpawnSnowVortex places its pieces directly and moves the puffs by TrackSpiralIn.
constexpr double kSnowPeriod = 0.01;
constexpr std::uint32_t kStreaksPerMark = 4;
constexpr float kSnowAngle = -1.9198622f;  // -110 degrees: the snow's lean
constexpr float kFourPi = 12.566371f;

// floor(t / p) - floor((t - dt) / p): the marks of p the step passed, 0 for
// a step that goes back or a NaN time.
double marks_passed(double t, double dt) {
    // t must already include the step. With t = 0.035 and dt = 0.02 this is 3 - 1 = 2 marks, which
    // Update turns into 8 streaks and 2 flakes.
    const double n = std::floor(t / kSnowPeriod) - std::floor((t - dt) / kSnowPeriod);
    return n > 0.0 ? n : 0.0;
}

// Alpha 160..239 on white, from one raw step.
std::uint32_t snow_colour(runtime_t& runtime) {
    // The sum stays below 256 and so fits the top byte: a raw step of 85 gives 165, or 0xA5FFFFFF.
    return ((XorShift128Next(runtime.random) % 80u + 160u) << 24) | 0xFFFFFFu;
}

void play_all(runtime_t& runtime, std::initializer_list<const char16_t*> keys) {
    for (const char16_t* key : keys)
        PlaySE(runtime, key, 100, 0.0);
}

}  // namespace

bool TrackSpiralIn(float* out, const float* base, double age, double life,
                   const track_argument_t& argument, const float* first, const float*) {
    const float c = curve_of(argument)(age / life);
    const float angle = first[0] + kFourPi * (c * c);
    // The radius collapses early while the turning and the rise come late: at c = 1/16 half the
    // radius is already gone, at c = 0.5 the angle has moved half a turn and the rise is 1/8 done.
    // At c = 1 the point is on the axis after two full turns.
    const float radius = first[1] * (1.0f - std::sqrt(std::sqrt(c)));
    out[0] = base[0] + std::sin(angle) * radius;
    out[1] = base[1] + first[2] * (c * c * c);
    out[2] = base[2] + std::cos(angle) * radius;
    return true;
}

namespace efEffect {

CBlizzard::CBlizzard(runtime_t& runtime, const float position[3], std::uint8_t registerNow,
                     std::uint8_t noRing, double life, double startTime, float radius, float spread)
    : CEffect(runtime, registerNow != 0 ? 16 : 5, 1, 1, startTime, registerNow != 0 ? 5 : 0),
      life(life),
      position{position[0], position[1], position[2]},
      radius(radius),
      spread(spread) {
    const call_scope_t reported(runtime, this, "CBlizzard", position, registerNow, noRing, life,
                                startTime, radius, spread);
    // From here on the presence of the holder is the only mark of a held blizzard; the other
    // methods test the pointer and keep no separate flag.
    if (registerNow == 0) {
        holder = std::make_unique<CBillboard>(runtime, record(position, 0.0f, 0.0f, 0xFFFFFFFFu), 5,
                                              life);
        set_track<2>(holder->size_track, TrackLerp2, curve_t(CurveRoot16), {radius, radius});
    }
    if (noRing == 0) {
        CBillboard* const ring = register_with(
            u"circle_11",
            new CBillboard(runtime, record(position, 0.0f, 0.0f, 0x786464C8u), 5, life));
        if (ring != nullptr) {
            set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot16), {radius, radius});
            set_envelope(ring->alpha_track, 0.0f, 0.8f);
            ring->depth_test = 0;
        }
    }
}

CBlizzard::~CBlizzard() = default;

bool CBlizzard::Update(double dt) {
    runtime_t& rt = runtime();
    const bool held = holder != nullptr;
    double d = dt;
    if (held) {
        d = (updateMask & rt.run_mask) != 0 ? dt : 0.0;
        holder->time += d;
        // Leaves before any snow is spawned, so the step in which the holder ends adds none.
        if (!holder->Update(d))
            return false;
    }
    // A masked step has d = 0, both floors agree and nothing is emitted.
    const double marks = marks_passed(time, d);
    const double streaks = kStreaksPerMark * marks;
    for (double j = 0.0; j < streaks; j += 1.0) {
        const bool odd = std::fmod(j, 2.0) != 0.0;
        // Each draw in this loop stands in its own statement, which fixes the order in which the
        // random state is used. Moving one changes the values of all that follow.
        const double lifetime = 0.3 + 0.10000000000000003 * draw_U(rt);
        const float a = (0.2f + 0.2f * draw_u(rt)) * spread;
        const float thin = (0.002f + 0.018f * draw_u(rt)) * a;
        const std::uint32_t colour = snow_colour(rt);
        const float angle = odd ? kSnowAngle : kPi + kSnowAngle;
        const float r = 2.0f * draw_u(rt) - 1.0f;
        // A registered blizzard bulges at mid-height: f is 2 at r = 0, 1.5 at r = 0.5 and 1 at
        // either edge. It stretches both the sideways offset and the streak's length.
        const float f = held ? 1.0f : 2.0f - std::fabs(r);
        const float side = odd ? 1.0f : -1.0f;
        // Odd streaks lie to the right and 0.3 spread higher, even ones to the left and as much
        // lower. With spread 10 and r = 0.5 their heights are +8 and +2.
        const float point[3] = {position[0] + side * draw_u(rt) * spread * f,
                                position[1] + (r * spread + side * 0.3f * spread),
                                position[2] + 0.0f};
        const float pivotEnd = 2.7f + 0.5f * draw_u(rt);
        SpawnSparkBallBillboard(rt, point, colour, lifetime, f * a, thin, angle, pivotEnd);
    }
    for (double i = 0.0; i < marks; i += 1.0) {
        const double lifetime = 0.6 + 0.20000000000000007 * draw_U(rt);
        const float s = (0.05f + 0.05f * draw_u(rt)) * spread;
        const std::uint32_t colour = snow_colour(rt);
        const float r = 2.0f * draw_u(rt) - 1.0f;
        float dd = 1.0f;
        float k = 1.0f;
        if (!held) {
            k = 1.2f;
            // Bows the line on which flakes start: dd peaks at 1.5 for r = 0.4 and falls to about
            // 0.71 at r = -1 and 1.29 at r = 1.
            dd = 0.5f * std::cos((0.5f * r - 0.2f) * kPi) + 1.0f;
        }
        const float start[3] = {position[0] + spread * dd,
                                position[1] + (spread * r * k + 0.3f * spread), position[2] + 0.0f};
        CBillboard* const flake = register_with(
            u"ball_02",
            new CBillboard(rt, record(start, s, s / 2.0f, colour, kSnowAngle), 5, lifetime));
        if (flake == nullptr)
            continue;
        // The flake crosses the whole effect. Held with spread 12, it starts at x = +12 and
        // travels 24 at -110 degrees, about -22.6 in x and -8.2 in y, ending near x = -10.6.
        const float reach = 2.0f * spread * dd;
        set_track<3>(flake->position_track, TrackLerp3, curve_t(CurveSin180),
                     {start[0] + reach * std::sin(kSnowAngle),
                      start[1] + reach * std::cos(kSnowAngle), start[2] + reach * 0.0f});
        set_envelope(flake->alpha_track, 0.1f, 0.9f);
        flake->depth_test = 0;
    }
    // A held blizzard has already passed the holder's test above.
    return held ? true : time < life;
}

void CBlizzard::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (holder == nullptr)
        return;
    float r[4];
    holder->GetScreenRect(r);
    rects.push_back({r[0], r[1], r[2], r[3]});
}

}  // namespace efEffect

void SpawnBlizzard(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnBlizzard", position, scale);
    for (int i = 0; i < 2; ++i) {
        const float k = (1.0f + 0.3f * static_cast<float>(i)) * scale;
        new efEffect::CBlizzard(runtime, position, 1, 0, 3.0, 0.0, 8.0f * scale, 12.0f * k);
    }
    play_all(runtime, {u"ef077b", u"ef117c", u"ef121"});
}

namespace {

void four_blizzards(runtime_t& runtime, const float position[3], float scale, std::uint8_t noRing) {
    for (int i = 0; i < 2; ++i) {
        const float k = (1.0f + 0.3f * static_cast<float>(i)) * scale;
        // The factor k widens only the spread. In a registered blizzard the radius shapes nothing
        // but the ring, so with noRing set it has no effect on the picture.
        new efEffect::CBlizzard(runtime, position, 1, noRing, 3.0, 0.0, 8.0f * scale, 12.0f * k);
        new efEffect::CBlizzard(runtime, position, 1, noRing, 3.0, 0.0, 11.0f * scale, 16.5f * k);
    }
}

}  // namespace

void SpawnBlizzardDouble(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnBlizzardDouble", position, scale);
    four_blizzards(runtime, position, scale, 0);
    play_all(runtime, {u"ef077b", u"ef117c", u"ef121", u"ef075"});
}

void SpawnBlizzardSilent(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnBlizzardSilent", position, scale);
    four_blizzards(runtime, position, scale, 1);
}

void SpawnSnowVortex(runtime_t& runtime, const float position[3], float a) {
    const call_scope_t reported(runtime, "SpawnSnowVortex", position, a);
    const std::array<float, 4> from = colour_floats(0x506464C8u);
    const std::array<float, 4> to = colour_floats(0x783232C8u);
    for (int i = 0; i < 10; ++i) {
        EffectModelParam param;
        for (int c = 0; c < 3; ++c)
            param.position[c] = position[c];
        // The y scale is 0 here and in the track's end value, so the cylinder stays flat while x
        // and z shrink from 4a to 0.
        param.scale[0] = 4.0f * a;
        param.scale[1] = 0.0f;
        param.scale[2] = 4.0f * a;
        param.angle = 0.0f;
        param.first_colour = 0x506464C8u;
        param.last_colour = 0x783232C8u;
        param.uv[0] = 0.0f;
        param.uv[1] = 0.0f;
        param.uv[2] = 8.0f;
        param.uv[3] = 1.0f;
        auto* const cylinder = new CEffectModel(runtime, &param, 0.7, 5);
        if (!cylinder->model.BuildCylinder(32, 0.5f, 1.0f))
            continue;
        LoadEffectTexture(runtime, cylinder->texture, u"effect06");
        set_track<3>(cylinder->scale_track, TrackLerp3, curve_t(CurveLinear), {0.0f, 0.0f, 0.0f});
        set_envelope(cylinder->alpha_track, 0.4f, 0.9f);
        cylinder->model.SetRingColor(from.data(), to.data(), curve_t(CurveLinear));
        cylinder->time = -0.1 * i;
    }
    for (int o = 0; o < 6; ++o) {
        const float start = static_cast<float>(o) * 1.0471976f;
        for (int t = 0; t < 50; ++t) {
            const float s = (0.3f + 0.14999998f * draw_u(runtime)) * a;
            const float rotation = kTwoPi * draw_u(runtime);
            // One factor serves all three channels, so the puff fades towards a grey: a draw of
            // 0.5 gives 0.8. The alpha of 120 / 255 equals the starting 0x78.
            const float g = (0.7f + 0.3f * draw_u(runtime)) * 240.0f / 255.0f;
            CBillboard* const puff = register_with(
                u"smoke",
                new CBillboard(runtime, record(position, s, s, 0x78F0F0F0u, rotation), 2, 0.8));
            if (puff == nullptr)
                continue;
            set_track<3>(puff->position_track, TrackSpiralIn, curve_t(CurveLinear),
                         {start, 6.0f * a, 5.0f * a});
            set_track<2>(puff->size_track, TrackLerp2, curve_t(CurveRoot2), {1.5f * s, 1.5f * s});
            set_envelope(puff->alpha_track, 0.15f, 0.7f);
            set_track<4>(puff->colour_track, TrackLerpColor, curve_t(CurvePow2),
                         {g, g, g, 120.0f / 255.0f});
            // All puffs of an arm follow the same path from the same angle; only this delay
            // strings them out along the spiral. The last one starts at 0.98 s.
            puff->time = -0.02 * t;
        }
    }
    for (int t = 0; t < 25; ++t) {
        const float q = static_cast<float>(t) / 25.0f;
        const float theta = kTwoPi * draw_w(runtime);
        const float m = 0.9f + 0.20000005f * draw_u(runtime);
        // The crosses stand still but are laid out within the puffs' bounds: later ones sit nearer
        // the axis and higher, starting from about 6a out at height 0.
        const float reach = (1.0f - CurveRoot4(q)) * 6.0f * a * m;
        const float rise = (0.7f + 0.59999996f * draw_u(runtime)) * 5.0f * a * q;
        const float size = (0.15f + 0.15f * draw_u(runtime)) * a;
        const float at[3] = {position[0] + reach * std::cos(theta), position[1] + rise,
                             position[2] + reach * std::sin(theta)};
        CBillboard* const cross = register_with(
            u"cross_01",
            new CBillboard(runtime, record(at, size, size, 0xFFFFFFFFu, kQuarterPi), 5, 0.3));
        if (cross == nullptr)
            continue;
        set_envelope(cross->alpha_track, 0.4f, 0.6f);
        cross->depth_test = 0;
        // The crosses start from 0.4 s to 1.36 s, climbing the funnel in turn.
        cross->time = -0.04 * t - 0.4;
    }
    play_all(runtime, {u"ef048", u"ef075", u"ef098", u"ef112", u"ef077"});
}

}  // namespace tavrin::effect
