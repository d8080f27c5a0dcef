// The status numbers: 9 and 513 the magic squares, 511 and 512 the skill
// auras, 493 to 503, 584 and 504 the status clouds.

#include <algorithm>
#include <array>

#include "effect/aliases.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/status/status.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The two squares of 9 and 513: a wide faint one turning back, a smaller
// one turning forward, each living 1 s.
void magic_squares(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    // For s = 2 the wide square is 2.6 and the inner one 2.0. Their top colour bytes, 0x28 and
    // 0x50, make the wide one half as strong.
    new efEffect::CMagicSquare(runtime, request.position, s * 1.3f, 0x286464C8u, -1.0f, 1.0);
    new efEffect::CMagicSquare(runtime, request.position, s, 0x506464C8u, 1.0f, 1.0);
}

// This is what 513 shows and plays, plus three sparkle calls that differ only in the first one's
// darker blue and in the last argument, stepping 0.0, 0.3, 0.6.
EffectHandle magic_square_sparkles(runtime_t& runtime, const EffectRequest& request) {
    magic_squares(runtime, request);
    const float s = request.scale[0];
    SpawnBallSparkle(runtime, request.position, s, 0xC83232C8u, 5, 0.0);
    SpawnBallSparkle(runtime, request.position, s, 0xC86464C8u, 5, 0.3);
    SpawnBallSparkle(runtime, request.position, s, 0xC86464C8u, 5, 0.6);
    PlaySE(runtime, u"ef805", 100, 0.0);
    return {};
}

EffectHandle magic_square_pair(runtime_t& runtime, const EffectRequest& request) {
    magic_squares(runtime, request);
    PlaySE(runtime, u"ef805", 100, 0.0);
    return {};
}

// The request's variant picks from this table, so the order of entries is part of the behaviour.
// The second and seventh are equal, yet both must stay for the later positions and the length to
// hold.
constexpr std::array<std::uint32_t, 7> kSkillColours{
    0xC8C85032u, 0xC86464C8u, 0xA064FA14u, 0xC8969632u, 0xC8643296u, 0xC8C86432u, 0xC86464C8u};

EffectHandle skill_aura_element(runtime_t& runtime, const EffectRequest& request) {
    const std::uint32_t colour = PaletteColour(kSkillColours, request.variant, 1, 0xC8FFFFFFu);
    // The size never falls below 3: a scale of 1 gives 3 and 12 for the two sizes, a scale of 5
    // gives 5 and 20. With 3.0f as the first argument a NaN scale also yields 3, because the
    // comparison is false; swapped, the NaN would pass through.
    const float s = std::max(3.0f, request.scale[0]);
    new efEffect::CSkill(runtime, request.position, s, 4.0f * s, colour, 1.2);
    PlaySE(runtime, u"ef802", 100, 0.0);
    return {};
}

// Unlike 511 it ignores the variant and uses one fixed colour, but it keeps the same floor of 3
// and the same 4 to 1 ratio of sizes.
EffectHandle skill_aura_blue(runtime_t& runtime, const EffectRequest& request) {
    const float s = std::max(3.0f, request.scale[0]);
    new efEffect::CSkill(runtime, request.position, s, s * 4.0f, 0x006464C8u, 1.0);
    PlaySE(runtime, u"ef107", 100, 0.0);
    return {};
}

// A status cloud with sparkles: its smoke and bubble colours.
struct status_cloud_t {
    // Both members have the same type, so swapping them in a row would compile silently and
    // exchange the colours.
    std::uint32_t smoke;
    std::uint32_t bubble;
};

// The row is bound by reference at compile time, so it must be a constant with static storage, as
// the kCloud rows are. Each row yields its own handler with the signature the table needs.
template <const status_cloud_t& Row>
EffectHandle status_cloud(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    // A scale of 3 gives the sizes 1 and 3. The whole request goes along as well as the position.
    SpawnStatusAura(runtime, request.position, Row.smoke, s / 3.0f, s, Row.bubble, 5, request);
    return {};
}

// In each row the bubble repeats the smoke's colour with a lower top byte, 0xA0 going to 0x78, or
// 0x78 to 0x5A for the white row. 500, 501 and 504 have no row because they call spawns of their
// own.
constexpr status_cloud_t kCloud493{0xA032C832u, 0x7832C832u};
constexpr status_cloud_t kCloud494{0xA0C86496u, 0x78C86496u};
constexpr status_cloud_t kCloud495{0xA0C86432u, 0x78C86432u};
constexpr status_cloud_t kCloud496{0x78FFFFFFu, 0x5AFFFFFFu};
constexpr status_cloud_t kCloud497{0xA0643296u, 0x78643296u};
constexpr status_cloud_t kCloud498{0xA0505050u, 0x78505050u};
constexpr status_cloud_t kCloud499{0xA0C83232u, 0x78C83232u};
constexpr status_cloud_t kCloud502{0xA0C85032u, 0x78C85032u};
constexpr status_cloud_t kCloud503{0xA03232C8u, 0x783232C8u};

EffectHandle status_cloud_dark(runtime_t& runtime, const EffectRequest& request) {
    SpawnStatusAuraDark(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle status_cloud_yellow(runtime_t& runtime, const EffectRequest& request) {
    SpawnStatusAuraYellow(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle status_cloud_rainbow(runtime_t& runtime, const EffectRequest& request) {
    SpawnStatusCloud(runtime, request.position, request.scale[0]);
    return {};
}

// A black cloud in category 2 and a purple one, with five sounds.
EffectHandle status_cloud_curse(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    // The sizes follow the same s / 3 and s rule as status_cloud, so a scale of 6 gives 2 and 6.
    // Both clouds share the position and sizes and differ in colours and category.
    SpawnStatusAura(runtime, request.position, 0x78000000u, s / 3.0f, s, 0x5A000000u, 2, request);
    SpawnStatusAura(runtime, request.position, 0x78643296u, s / 3.0f, s, 0x5A643296u, 5, request);
    for (const char16_t* key : {u"ef807z", u"ef063", u"ef064", u"ef098", u"ef103"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

}  // namespace

// Nothing checks that a row's name matches the number it is wired to, so a new cloud needs both
// its row and its line here kept in step.
void WireStatusNumbers(effect_case_table_t& table) {
    table.wire(9, magic_square_sparkles);
    table.wire(513, magic_square_pair);
    table.wire(511, skill_aura_element);
    table.wire(512, skill_aura_blue);
    table.wire(493, status_cloud<kCloud493>);
    table.wire(494, status_cloud<kCloud494>);
    table.wire(495, status_cloud<kCloud495>);
    table.wire(496, status_cloud<kCloud496>);
    table.wire(497, status_cloud<kCloud497>);
    table.wire(498, status_cloud<kCloud498>);
    table.wire(499, status_cloud<kCloud499>);
    table.wire(500, status_cloud_dark);
    table.wire(501, status_cloud_yellow);
    table.wire(502, status_cloud<kCloud502>);
    table.wire(503, status_cloud<kCloud503>);
    table.wire(584, status_cloud_curse);
    table.wire(504, status_cloud_rainbow);
}

}  // namespace tavrin::effect
