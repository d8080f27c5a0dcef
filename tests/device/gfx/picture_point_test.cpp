// Window pixels to picture pixels and back: through the rectangle in which
// the 1280 x 720 picture is shown, on windows and full-screen displays of
// other shapes and scales.

#include "device/gfx/picture_point.h"

#include <gtest/gtest.h>

#include <ostream>

namespace picture_point_test {

struct Shown {
    gfx::PictureSize client;
    POINT picture_origin;  // the client pixel of the picture's (0, 0)
    double scale;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.client.width << "x" << s.client.height;
}

class PicturePoint : public ::testing::TestWithParam<Shown> {
protected:
    static constexpr gfx::PictureSize kPicture{1280, 720};
};

TEST_P(PicturePoint, MapsThroughTheShownRectangleBothWays) {
    const Shown& s = GetParam();
    // The picture's corners and middle, from where they are shown.
    for (const POINT p : {POINT{0, 0}, POINT{640, 360}, POINT{1279, 719}, POINT{401, 373}}) {
        const POINT client{s.picture_origin.x + static_cast<std::int32_t>(p.x * s.scale + 0.999),
                           s.picture_origin.y + static_cast<std::int32_t>(p.y * s.scale + 0.999)};
        if (s.scale >= 1.0) {
            const POINT back = gfx::ClientToPicture(client, kPicture, s.client);
            EXPECT_EQ(back.x, p.x) << p.x << "," << p.y;
            EXPECT_EQ(back.y, p.y) << p.x << "," << p.y;
        }
        const POINT there = gfx::PictureToClient(p, kPicture, s.client);
        EXPECT_EQ(there.x, client.x) << "the first client pixel that shows it";
        EXPECT_EQ(there.y, client.y);
    }
    // A margin lies outside the picture; the middle of the window is the
    // middle of the picture.
    if (s.picture_origin.y > 0) {
        EXPECT_LT(gfx::ClientToPicture(POINT{10, s.picture_origin.y - 1}, kPicture, s.client).y, 0);
    }
    const POINT middle{s.client.width / 2, s.client.height / 2};
    EXPECT_EQ(gfx::ClientToPicture(middle, kPicture, s.client).x, 640);
    EXPECT_EQ(gfx::ClientToPicture(middle, kPicture, s.client).y, 360);
}

// Every picture pixel sent to the window reads back as itself where the
// picture is shown at a scale of 1 or more (a pointer glide compares them; a
// smaller picture has fewer window pixels than picture pixels).
class PicturePointEnlarged : public PicturePoint {};

TEST_P(PicturePointEnlarged, EveryPicturePixelReadsBackAsItself) {
    const Shown& s = GetParam();
    for (std::int32_t x = 0; x < kPicture.width; ++x) {
        const POINT p{x, x % kPicture.height};
        const POINT back =
            gfx::ClientToPicture(gfx::PictureToClient(p, kPicture, s.client), kPicture, s.client);
        ASSERT_EQ(back.x, p.x);
        ASSERT_EQ(back.y, p.y);
    }
}

const Shown kEnlarged[] = {
    {{1280, 720}, {0, 0}, 1.0},
    {{1600, 1000}, {0, 50}, 1.25},
    {{1920, 1200}, {0, 60}, 1.5},
    {{2560, 1080}, {320, 0}, 1.5},
};

INSTANTIATE_TEST_SUITE_P(Displays, PicturePoint,
                         ::testing::Values(kEnlarged[0], kEnlarged[1], kEnlarged[2], kEnlarged[3],
                                           Shown{{1024, 768}, {0, 96}, 0.8}));
INSTANTIATE_TEST_SUITE_P(Displays, PicturePointEnlarged, ::testing::ValuesIn(kEnlarged));

TEST(PicturePointSizes, NoSizeMapsAPointToItself) {
    const POINT p{37, -5};
    EXPECT_EQ(gfx::ClientToPicture(p, {}, {1600, 1000}).x, 37);
    EXPECT_EQ(gfx::PictureToClient(p, {1280, 720}, {}).y, -5);
}

}  // namespace picture_point_test
