// Effect 425 drawn headless as "gametool effect shot 425 --scale 1 --frame 180
// ..." draws it, compared within the kit's tolerance with its stored shot
// (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_iceberg_shot_test {

using effect_shot_testing::lit_rows;

class IcebergShot : public effect_shot_testing::request_shot_test {
protected:
    IcebergShot() : request_shot_test("effect/catalogue/finisher/fixtures") {}
};

// 3.0 s in: the frost cross and the pulse are over; the ring circle's
// rings, 15 above the point, show their lower edges along the top of the
// frame, and the rest stays dark (the mesh is the field's to draw).
TEST_F(IcebergShot, IcebergAtThreeSecondsMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(425, 180);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_rows(shot, 0, 20), 0u);
    EXPECT_EQ(lit_rows(shot, 120, 720), 0u);
    expect_stored(shot, "effect_425_frame_180.png");
}

}  // namespace effect_iceberg_shot_test
