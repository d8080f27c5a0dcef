// The fire numbers: 96, 142, 114 to 117 and 158 the fire shots, 110 to 113
// the fire balls, 118 the spiralling ball, 119 and 120 the diving breaths,
// 121 to 125 the fire bursts, 97, 126 and 143 the ground flames, 216 and
// 462 the fire breaths, 60 and 215 the burning fires, 527 and 528 the
// travelling fires.

#include <algorithm>
#include <cmath>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle shot_flare(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(SpawnFireShotFlare(runtime, request));
}

// A shot with its flare: the flare's colours, the shot's colour, arc and
// ground flames.
struct fire_shot_t {
    std::uint32_t flare;
    std::uint32_t flareEnd;
    std::uint32_t colour;
    std::uint8_t arc;
    std::uint8_t groundFlames;
};

template <const fire_shot_t& Row>
EffectHandle fire_shot(runtime_t& runtime, const EffectRequest& request) {
    SpawnShine(runtime, request.position, Row.flare, request.scale[0] * 2.0f, Row.flareEnd, 0.5,
               0.0);
    return EffectHandle::Active(
        SpawnFireShot(runtime, request, Row.colour, Row.arc, Row.groundFlames));
}

constexpr fire_shot_t kShot114{0x006464C8u, 0x003232C8u, 0xC86464C8u, 1, 0};
constexpr fire_shot_t kShot115{0x00969632u, 0x00C86432u, 0xC8969632u, 1, 0};
constexpr fire_shot_t kShot116{0x00C86496u, 0x00643296u, 0xC8643296u, 1, 0};
constexpr fire_shot_t kShot117{0x00C86496u, 0x00643296u, 0xC8643296u, 1, 1};
constexpr fire_shot_t kShot158{0x00C86496u, 0x00643296u, 0xC8643296u, 0, 0};

// The request's angle is the ball's x direction, p1 its y direction.
template <std::uint32_t Colour>
EffectHandle fire_ball(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(new efEffect::CFireBall(runtime, request.position,
                                                        request.rotation[0], request.scale[0],
                                                        Colour, request.param1(), request.time));
}

EffectHandle rotate_fire_ball(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(new efEffect::CRotateFireBall(
        runtime, request.position, request.scale[0], request.param1(), request.time));
}

// p1 is the dive's tilt, the request's angle its side.
template <std::uint32_t Colour>
EffectHandle fire_dive(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(new efEffect::CFireBreath2(runtime, request.position, Colour,
                                                           request.param1(), request.time,
                                                           request.rotation[0], request.scale[0]));
}

template <std::uint32_t Colour>
EffectHandle fire_burst(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(SpawnFireBurst(runtime, request, Colour));
}

template <std::uint32_t Colour, std::uint8_t Strong>
EffectHandle ground_flame(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(new efEffect::CGroundFlame(runtime, request, Colour, Strong));
}

// n breaths of the colour from the position to the target, 0.2 s apart,
// each travelling |T - P| / 100 s.
template <std::uint32_t Colour>
EffectHandle fire_breath_line(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float* const t = request.target;
    const float d[3] = {t[0] - p[0], t[1] - p[1], t[2] - p[2]};
    const double flight = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / 100.0f;
    const std::int32_t n = RequestCount(runtime, request, std::max(request.param1() / 0.2f, 1.0f));
    for (std::int32_t i = 0; i < n; ++i)
        new efEffect::CFireBreath(runtime, p, t, flight, request.scale[0], Colour, 1, -0.2 * i);
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef063", 100, 0.0);
    return {};
}

EffectHandle fire_breath_fan(runtime_t& runtime, const EffectRequest& request) {
    SpawnFireBreathFan(runtime, request.variant, request.position, request.target, request.param1(),
                       request.scale[0]);
    return {};
}

// The burning fire of the colours, f = s / 6 its size factor: the SEs of
// the row, "ef704" from s 5 on and "ef703" from s 7 on.
template <std::uint32_t FlameColour, std::uint32_t SparkColour>
EffectHandle burning_fire(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    const float f = s / 6.0f;
    new efEffect::CFire(runtime, request.position, 0.45f * f, 9.0f * f, 13, FlameColour,
                        SparkColour, true, 0.035, 1.4, 3.0f * f, 3.0f * f);
    if constexpr (FlameColour == 0xA06464C8u) {
        PlaySE(runtime, u"ef064", 100, 0.0);
        PlaySE(runtime, u"ef228", 100, 0.0);
    } else {
        PlaySE(runtime, u"ef063", 100, 0.0);
        PlaySE(runtime, u"ef064", 100, 0.0);
    }
    if (s >= 5.0f)
        PlaySE(runtime, u"ef704", 100, 0.0);
    if (s >= 7.0f)
        PlaySE(runtime, u"ef703", 100, 0.0);
    return {};
}

// The fire travelling from the position to the target in p1 seconds.
template <std::uint32_t Colour>
EffectHandle moving_fire(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CMoveFire(runtime, request.position, request.target, Colour,
                            static_cast<double>(request.param1()), request.scale[0]);
    return {};
}

}  // namespace

void WireFireNumbers(effect_case_table_t& table) {
    table.wire(96, shot_flare);
    table.wire(142, shot_flare);
    table.wire(114, fire_shot<kShot114>);
    table.wire(115, fire_shot<kShot115>);
    table.wire(116, fire_shot<kShot116>);
    table.wire(117, fire_shot<kShot117>);
    table.wire(158, fire_shot<kShot158>);
    table.wire(110, fire_ball<0xC8C85032u>);
    table.wire(111, fire_ball<0xC86464C8u>);
    table.wire(112, fire_ball<0xC8969632u>);
    table.wire(113, fire_ball<0xC8643296u>);
    table.wire(118, rotate_fire_ball);
    table.wire(119, fire_dive<0xC8969632u>);
    table.wire(120, fire_dive<0xC8643296u>);
    table.wire(121, fire_burst<0xC832C832u>);
    table.wire(122, fire_burst<0xC8C85032u>);
    table.wire(123, fire_burst<0xC86464C8u>);
    table.wire(124, fire_burst<0xC8969632u>);
    table.wire(125, fire_burst<0xC8643296u>);
    table.wire(97, ground_flame<0xC8C85032u, 0>);
    table.wire(126, ground_flame<0xC8643296u, 0>);
    table.wire(143, ground_flame<0xC8C85032u, 1>);
    table.wire(216, fire_breath_line<0xC8C85032u>);
    table.wire(217, fire_breath_line<0xC86464C8u>);
    table.wire(218, fire_breath_line<0xC8969632u>);
    table.wire(219, fire_breath_line<0xC832C832u>);
    table.wire(462, fire_breath_fan);
    table.wire(60, burning_fire<0xA06464C8u, 0xC83232C8u>);
    table.wire(215, burning_fire<0xA0C85032u, 0xC8F0321Fu>);
    table.wire(527, moving_fire<0xA0C85032u>);
    table.wire(528, moving_fire<0x786464C8u>);
}

}  // namespace tavrin::effect
