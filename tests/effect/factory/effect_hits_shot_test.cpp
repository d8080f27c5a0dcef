// Two hit numbers drawn headless as "gametool effect shot N --scale 1
// --frame K" draws them (1280 x 720 from (0, 5, -10) looking at the
// origin) with the placeholder textures, compared within the kit's
// tolerance with their stored shots (looked at before they were stored).
// EFFECT_FACTORY_SHOT_OUT names a folder to write fresh shots to.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "device/effect_request.h"
#include "screen/kit/placeholder_fixture.h"
#include "screen/kit/shot_assert.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/shot.h"

namespace effect_hits_shot_test {

class EffectHitsShot : public ::testing::Test {
protected:
    // Frame `frame` of `number` at scale 1.
    screen_kit::shot_t shot_of(std::int32_t number, std::int32_t frame) {
        tavrin::effect::EffectRequest request;
        request.number = number;
        request.scale[0] = 1.0f;
        screen_kit::shot_t shot;
        std::string why;
        EXPECT_TRUE(screen_kit::shot_effect_request(request, screen_kit::driver_options_t{}, frame,
                                                    &GetReadKindTable(), shot, why))
            << why;
        return shot;
    }

    // The lit pixels (any colour) of the shot.
    static std::uint32_t lit(const screen_kit::shot_t& shot) {
        std::uint32_t count = 0;
        for (std::uint32_t y = 0; y < shot.height; ++y) {
            for (std::uint32_t x = 0; x < shot.width; ++x) {
                if ((shot.at(x, y) & 0x00FFFFFFu) != 0)
                    ++count;
            }
        }
        return count;
    }

    void expect_stored(const screen_kit::shot_t& shot, const std::string& name) {
        if (const char* out = std::getenv("EFFECT_FACTORY_SHOT_OUT")) {
            std::string error;
            screen_kit::write_shot(std::filesystem::path(out) / name, shot, error);
        }
        screen_kit::shot_t golden;
        std::string why;
        ASSERT_TRUE(screen_testing::load_shot(
            testing_support::test_source_dir() / "effect/factory/fixtures" / name, golden, why))
            << why;
        EXPECT_TRUE(screen_testing::ShotMatches(shot, golden, dir_.path() / name));
    }

    screen_testing::placeholder_tree_t placeholders_;
    testing_support::temp_dir dir_;
};

}  // namespace effect_hits_shot_test

using namespace effect_hits_shot_test;

// 0.3 s into the big explosion of size 8: its puffs and smoke rings cover
// most of the screen from (0, 5, -10).
TEST_F(EffectHitsShot, BigExplosionAtFrameEighteenMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(482, 18);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit(shot), 1280u * 720u / 2u);
    EXPECT_NE(shot.at(640, 360) & 0x00FFFFFFu, 0u);
    expect_stored(shot, "effect_482_frame_18.png");
}

// 0.1 s into the orange slash hit: a small flash at the centre, the
// corners black.
TEST_F(EffectHitsShot, OrangeSlashHitAtFrameSixMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(166, 6);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_NE(shot.at(640, 360) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(shot.at(40, 40) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(shot.at(1240, 680) & 0x00FFFFFFu, 0u);
    EXPECT_LT(lit(shot), 1280u * 720u / 20u);
    expect_stored(shot, "effect_166_frame_6.png");
}
