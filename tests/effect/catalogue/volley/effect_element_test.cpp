// The elemental explosion: its glows coloured by element, the white glow,
// and the explosion that takes the element unchanged, all `delay` late.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/catalogue/volley/volley_fixture.h"

namespace effect_element_test {

using tavrin::effect::CBillboard;
using tavrin::effect::efEffect::CExplosion;

// Each test spawns an elemental explosion into the fixture's runtime and reads it back before any
// step, the billboards by texture key and the explosion by type. The times found are therefore
// start times: a negative one is a wait still to run.
class EffectElement : public volley_testing::volley_test {};

TEST_F(EffectElement, EachElementGlowsInItsColourAndPassesOnUnchanged) {
    const struct {
        std::int32_t element;
        // Elements 1, 4, 5 and 7 have a colour of their own. The others in the table share
        // 0x6464FA14, including 8.
        std::uint32_t glow;
    } rows[] = {{1, 0x64C86432u}, {4, 0x64969632u}, {5, 0x64C86496u},
                {7, 0x646464C8u}, {0, 0x6464FA14u}, {2, 0x6464FA14u},
                {3, 0x6464FA14u}, {6, 0x6464FA14u}, {8, 0x6464FA14u}};
    const float P[3] = {2.0f, 0.0f, -1.0f};
    for (const auto& row : rows) {
        EXPECT_EQ(tavrin::effect::ElementGlowColour(row.element), row.glow) << row.element;
        tavrin::effect::SpawnElementExplosion(runtime, P, row.element, 2.0f, 0.25);
        const std::vector<CBillboard*> glows = keyed("circle_11");
        // ASSERT rather than EXPECT, because the loop below indexes both glows.
        ASSERT_EQ(glows.size(), 2u) << row.element;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(glows[i]->base.colour, row.glow) << row.element;
            // The second glow starts 0.08 s after the first: with the delay of 0.25 the times are
            // -0.25 and -0.33.
            EXPECT_DOUBLE_EQ(glows[i]->time, -(0.25 + 0.08 * i));
            EXPECT_FLOAT_EQ(glows[i]->size_track.first[0], 6.0f);
        }
        const std::vector<CBillboard*> white = keyed("circle_04");
        ASSERT_EQ(white.size(), 1u);
        EXPECT_EQ(white[0]->base.colour, 0x64FFFFFFu);
        EXPECT_DOUBLE_EQ(white[0]->time, -0.25);
        EXPECT_FLOAT_EQ(white[0]->size_track.first[0], 12.0f);
        const auto explosions = effects_of<CExplosion>();
        ASSERT_EQ(explosions.size(), 1u);
        // The element arrives as given even where the glow falls back to the shared colour: 8
        // stays 8.
        EXPECT_EQ(explosions[0]->element, row.element);
        EXPECT_FLOAT_EQ(explosions[0]->size, 2.0f);
        EXPECT_FLOAT_EQ(explosions[0]->flash, 1.0f);
        EXPECT_EQ(explosions[0]->sounds, 1);
        EXPECT_DOUBLE_EQ(explosions[0]->time, -0.25);
        // Without this the next row would find four "circle_11" glows instead of two.
        tavrin::effect::ClearAllEffects(runtime);
    }
}

TEST_F(EffectElement, NumberSeventySevenIsTheFireExplosionAtOnce) {
    // The request's scale becomes the explosion's size, and with no delay its time starts at 0.
    spawn(request_of(77, 1.5f));
    const auto explosions = effects_of<CExplosion>();
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0]->element, 1);
    EXPECT_FLOAT_EQ(explosions[0]->size, 1.5f);
    EXPECT_DOUBLE_EQ(explosions[0]->time, 0.0);
    EXPECT_EQ(keyed("circle_11")[0]->base.colour, 0x64C86432u);
}

}  // namespace effect_element_test
