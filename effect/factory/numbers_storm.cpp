// The fire storms (47, 210, 244, 375, 569), the god power (67, 193, 577)
// and the fire beam (556, 630), the sword's beam pillar (197), the slash
// flashes (175, 176, 451, 452, 624, 625), the spiral slash (626) and the
// skill hit with smoke (61, 183).

#include <cmath>
#include <cstdint>

#include "effect/aliases.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The molotov's fire with a storm of scale 1.6 over it.
EffectHandle fire_storm_47(runtime_t& runtime, const EffectRequest& request) {
    SpawnMolotovFire(runtime, request.position, 3.0f);
    new efEffect::CFireStorm(runtime, request.position, false, 1.6f);
    return {};
}

EffectHandle fire_storm_scaled(runtime_t& runtime, const EffectRequest& request) {
    SpawnFireStormScaled(runtime, request.position, request.scale[0]);
    return {};
}

// 210 hands back the storm it makes.
EffectHandle fire_storm_returned(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(SpawnFireStormScaled(runtime, request.position, request.scale[0]));
}

EffectHandle fire_storm_569(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CFireStorm(runtime, request.position, false, request.scale[0] / 7.0f);
    return {};
}

// A "ball_03" quad lying at P for 1 s that fades out over its last tenth,
// with a god power straight up: six shells, bursting at 0.9 s. The row
// gives the quad no size or colour: it is made with none. The quad is
// built in place: its position, texture and alpha envelope are recorded
// as fields after the constructor.
EffectHandle god_power_up(runtime_t& runtime, const EffectRequest& request) {
    auto* const quad = new CPrimitive(runtime, spawn::record(request.position, 0.0f, 0.0f, 0u), 5,
                                      0, spawn::kUpAxis, 1.0);
    KeepField(runtime, "position", quad->base.position);
    if (CPrimitive* const glow = spawn::register_with(u"ball_03", quad)) {
        RecordField(runtime, "texture", u"ball_03");
        spawn::set_envelope(glow->alpha_track, 0.8f, 0.9f);
        RecordField(runtime, "alpha_track", 0.8f, 0.9f);
    }
    new efEffect::CGodPower(runtime, request.position, spawn::kUpAxis, 6, request.scale[0]);
    return {};
}

// Two shells along the request's angle, bursting at 0.3 s.
EffectHandle god_power_along(runtime_t& runtime, const EffectRequest& request) {
    const float a = request.rotation[0];
    const float direction[3] = {std::sin(a), 0.0f, std::cos(a)};
    new efEffect::CGodPower(runtime, request.position, direction, 2, request.scale[0]);
    return {};
}

template <bool Smoke>
EffectHandle fire_beam(runtime_t& runtime, const EffectRequest& request) {
    SpawnAzusaSkill7(runtime, request.position, Smoke, request.rotation[0], request.scale[0]);
    return {};
}

// Two orange rings (the second 0.08 s late) and a white one twice as large
// round the sword's beam pillar.
EffectHandle sword_pillar(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    for (const double late : {0.0, 0.08}) {
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_11", p, 0.4, 2.0f * s, 0x64C85032u, 5))
            ring->time = -late;
    }
    SpawnBillboard(runtime, u"circle_04", p, 0.4, 4.0f * s, 0x64FFFFFFu, 5);
    new efEffect::CSwordSkill04(runtime, p, s);
    return {};
}

// The slash rows: the flashes' two colours, the streaks' colour, size
// (times s) and count, and the streak sparks' colour (0: none, and only
// "sb020" is heard).
struct slash_row_t {
    std::uint32_t streak;
    std::uint32_t core;
    std::uint32_t streaks;
    float streakSize;
    std::int32_t streakCount;
    std::uint32_t sparks;
};

constexpr slash_row_t kSlash175{0x8CDC4669u, 0xC8DC4669u, 0x8CC86432u, 0.8f, 4, 0u};
constexpr slash_row_t kSlash176{0x8CDC4669u, 0xC8DC4669u, 0x8CC86432u, 1.1f, 8, 0xF0C83232u};
constexpr slash_row_t kSlash451{0x8C32C832u, 0xC832C832u, 0x8C64FA14u, 1.1f, 8, 0xF0145014u};
constexpr slash_row_t kSlash452{0x8C969632u, 0xC8969632u, 0x8CC86432u, 1.1f, 8, 0xF03C3C14u};
constexpr slash_row_t kSlash624{0x8C6464C8u, 0xC86464C8u, 0x8C87CDEBu, 1.1f, 8, 0xF03232C8u};
constexpr slash_row_t kSlash625{0x8CC85032u, 0xC8C85032u, 0x8CC86432u, 1.1f, 8, 0xF0C83232u};

template <const slash_row_t& Row>
EffectHandle slash_flashes(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    SpawnSlashFlashes(runtime, p, Row.streak, s, request.param1(), Row.core);
    SpawnBallStreaks(runtime, p, Row.streaks, 0.15f, Row.streakSize * s, Row.streakCount, 0.6, 0.0);
    if (Row.sparks != 0u)
        SpawnHitSparksAt(runtime, p, Row.sparks, 1.2f * s, 12, 0.5f, 0.8, 0.0);
    PlaySE(runtime, u"sb020", 100, 0.0);
    if (Row.sparks != 0u)
        PlaySE(runtime, u"sb023", 100, 0.0);
    return {};
}

EffectHandle spiral_slash(runtime_t& runtime, const EffectRequest& request) {
    SpawnSpiralSlash(runtime, request.position, request.scale[0], request.param1());
    return {};
}

EffectHandle skill_hit_smoke_15(runtime_t& runtime, const EffectRequest& request) {
    SpawnSkillHit10Smoke(runtime, request.position, 15.0f);
    return {};
}

EffectHandle skill_hit_smoke(runtime_t& runtime, const EffectRequest& request) {
    SpawnSkillHit10Smoke(runtime, request.position, request.scale[0]);
    return {};
}

}  // namespace

void WireStormNumbers(effect_case_table_t& table) {
    table.wire(47, fire_storm_47);
    table.wire(210, fire_storm_returned);
    table.wire(244, fire_storm_scaled);
    table.wire(375, fire_storm_scaled);
    table.wire(569, fire_storm_569);
    table.wire(67, god_power_up);
    table.wire(193, god_power_along);
    table.wire(577, god_power_along);
    table.wire(556, fire_beam<false>);
    table.wire(630, fire_beam<true>);
    table.wire(197, sword_pillar);
    table.wire(175, slash_flashes<kSlash175>);
    table.wire(176, slash_flashes<kSlash176>);
    table.wire(451, slash_flashes<kSlash451>);
    table.wire(452, slash_flashes<kSlash452>);
    table.wire(624, slash_flashes<kSlash624>);
    table.wire(625, slash_flashes<kSlash625>);
    table.wire(626, spiral_slash);
    table.wire(61, skill_hit_smoke_15);
    table.wire(183, skill_hit_smoke);
}

}  // namespace tavrin::effect
