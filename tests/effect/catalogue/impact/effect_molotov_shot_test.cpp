// The second colours' large fire bomb drawn headless as "gametool effect
// shot 534 --frame 18" draws it, compared within the kit's tolerance with
// its stored shot (looked at before it was stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_molotov_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectMolotovShot : public effect_shot_testing::request_shot_test {
protected:
    EffectMolotovShot() : request_shot_test("effect/catalogue/impact/fixtures") {}
};

}  // namespace effect_molotov_shot_test

using namespace effect_molotov_shot_test;

// Pixels whose blue exceeds their red by more than 40.
std::uint32_t bluish(const screen_kit::shot_t& shot) {
    std::uint32_t n = 0;
    for (std::uint32_t y = 0; y < shot.height; ++y) {
        for (std::uint32_t x = 0; x < shot.width; ++x) {
            const std::uint32_t p = shot.at(x, y);
            if ((p & 0xFFu) > ((p >> 16) & 0xFFu) + 40u)
                ++n;
        }
    }
    return n;
}

// 0.3 s into number 534 at the origin, a bomb of size 4 seen from 10
// units away: its first flame cone, grown past five units round the point,
// fills the view in the second colours' blue and violet, the smoke piles
// up white over the point, and the glows have faded.
TEST_F(EffectMolotovShot, LargeSecondColourBombAtFrameEighteenMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(534, 18);
    ASSERT_EQ(shot.width, 1280u);
    const std::uint32_t all = shot.width * shot.height;
    EXPECT_GT(lit_rows(shot), all / 10u * 9u);
    EXPECT_GT(bluish(shot), all / 4u);
    const effect_shot_testing::pixel_t above = stage_pixel(0.0f, 3.0f, 0.0f);
    EXPECT_EQ(shot.at(above.x, above.y) & 0x00FFFFFFu, 0x00FFFFFFu);
    expect_stored(shot, "effect_534_frame_18.png");
}
