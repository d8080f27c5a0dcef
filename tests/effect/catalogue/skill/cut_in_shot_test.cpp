// The slash cut-in drawn headless as "gametool effect shot 557 --frame 30"
// draws it (0.5 s: the first picture drifting near the centre with its
// trail, the streak planes and the band crossing the screen), compared
// with its stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace cut_in_shot_test {

using effect_shot_testing::lit_rows;

class CutInShot : public effect_shot_testing::request_shot_test {
protected:
    CutInShot() : request_shot_test("effect/catalogue/skill/fixtures") {}
};

}  // namespace cut_in_shot_test

using namespace cut_in_shot_test;

TEST_F(CutInShot, SlashCutInAtFrameThirtyMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(557, 30);
    ASSERT_EQ(shot.width, 1280u);
    // The picture and the planes cover most rows of the screen.
    EXPECT_GT(lit_rows(shot, 0, 720), 500u);
    expect_stored(shot, "effect_557_frame_30.png");
}
