// The light burst by kind: its colours, its update group and the group-2
// flag it leaves as the caller had it; number 5 by variant.

#include <cstdint>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/spawns/spawns.h"
#include "effect/catalogue/spawns/spawns_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace combo_kind_test {

class ComboKind : public spawns_testing::spawns_test {};

}  // namespace combo_kind_test

using namespace combo_kind_test;

// The kind table; 0, 8 and -1 grey, 7 as 2. Every burst with its sound, in
// layer 5, of the scale at the position (raised by 0.3).
TEST_F(ComboKind, KindsPickTheirColoursAndOthersAreGrey) {
    struct row_t {
        std::int32_t kind;
        std::uint32_t first;
        std::uint32_t second;
    };
    const row_t rows[] = {
        {1, 0x64C85050u, 0x78C83232u}, {2, 0x646464C8u, 0x783232C8u},
        {3, 0x5064FA14u, 0x60145014u}, {4, 0x64969632u, 0x783C3C14u},
        {5, 0x78643296u, 0x9028143Cu}, {6, 0x64C86432u, 0x78502814u},
        {7, 0x646464C8u, 0x783232C8u}, {0, 0x46A0A0A0u, 0x54808080u},
        {8, 0x46A0A0A0u, 0x54808080u}, {-1, 0x46A0A0A0u, 0x54808080u},
    };
    const float p[3] = {1.0f, 2.0f, 3.0f};
    for (const row_t& row : rows) {
        efEffect::CCombo* combo = SpawnComboByKind(runtime, p, 1.5f, row.kind);
        ASSERT_NE(combo, nullptr);
        EXPECT_TRUE(alive(combo));
        EXPECT_EQ(combo->colour, row.first) << row.kind;
        EXPECT_EQ(combo->streakColour, row.second) << row.kind;
        EXPECT_EQ(combo->withSound, 1);
        EXPECT_EQ(combo->drawCategory, 5);
        EXPECT_EQ(combo->size, 1.5f);
        EXPECT_EQ(combo->position[1], 2.3f);
        EXPECT_EQ(combo->updateMask, 2u) << "in update group 2";
    }
}

// Mended: the flag stays as the caller left it, set or clear.
TEST_F(ComboKind, TheGroupTwoFlagIsAsTheCallerLeftIt) {
    for (const std::uint8_t before : {std::uint8_t{0}, std::uint8_t{1}}) {
        effect_force_group2(runtime) = before;
        efEffect::CCombo* combo = SpawnComboByKind(runtime, kOrigin, 1.0f, 3);
        EXPECT_EQ(effect_force_group2(runtime), before);
        EXPECT_EQ(combo->updateMask, 2u);
    }
    effect_force_group2(runtime) = 0;
}

// Number 5: the request's position, scale and variant; nothing handed back.
TEST_F(ComboKind, NumberFiveTakesTheVariantAsItsKind) {
    EffectRequest request = request_of(5, 2.0f);
    request.variant = 4;
    EXPECT_FALSE(SpawnEffect(runtime, request));
    const auto combos = effects_of<efEffect::CCombo>();
    ASSERT_EQ(combos.size(), 1u);
    EXPECT_EQ(combos[0]->colour, 0x64969632u);
    EXPECT_EQ(combos[0]->size, 2.0f);
    EXPECT_EQ(combos[0]->position[0], 1.0f);
    EXPECT_EQ(effect_force_group2(runtime), 0);
}
