// Pictures drawn from their descriptions on the processor: sizes, fills,
// blending with alpha, gradients, rounded and outlined rectangles, polygons,
// text, and the refusal of faulty descriptions.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tools/content/picture_draw.h"

namespace {

// EXPECT is used because gtest's ASSERT macros cannot return from a function with a result. After
// a refusal the test therefore goes on with whatever picture is there.
content::picture_t Draw(const std::string& description) {
    content::picture_t p;
    std::string why;
    EXPECT_TRUE(content::draw_picture(description, p, why)) << why;
    return p;
}

// Pixels are stored row by row from the top. The checked at() throws past the end of the picture,
// but an x beyond the width would silently read from a later row.
std::uint32_t At(const content::picture_t& p, std::uint32_t x, std::uint32_t y) {
    return p.argb.at(static_cast<std::size_t>(y) * p.width + x);
}

std::uint32_t Alpha(std::uint32_t argb) {
    return argb >> 24;
}
std::uint32_t Red(std::uint32_t argb) {
    return (argb >> 16) & 0xFFu;
}

TEST(PictureDraw, TheSizeAndAFillAreKept) {
    const content::picture_t p = Draw(R"({"size": [5, 3], "draw": [{"fill": "#336699"}]})");
    EXPECT_EQ(p.width, 5u);
    EXPECT_EQ(p.height, 3u);
    ASSERT_EQ(p.argb.size(), 15u);
    // A six-digit colour is opaque, so the alpha reads 0xFF. This is the last pixel, index 2 * 5 +
    // 4 = 14.
    EXPECT_EQ(At(p, 4, 2), 0xFF336699u);
}

TEST(PictureDraw, APictureStartsTransparentAndAFillReplacesWhatIsThere) {
    const content::picture_t empty = Draw(R"({"size": [2, 2]})");
    // A description without "draw" is valid and leaves each pixel at zero.
    EXPECT_EQ(At(empty, 1, 1), 0u);
    const content::picture_t p = Draw(R"({"size": [2, 2], "draw": [
        {"fill": "#FF0000"}, {"fill": "#40000000"}]})");
    // Blending the quarter-strength black over opaque red would have kept the alpha at 0xFF, so
    // 0x40 shows that a fill overwrites.
    EXPECT_EQ(At(p, 0, 0), 0x40000000u);
}

TEST(PictureDraw, ARectangleBlendsOverWithItsAlpha) {
    // Half-transparent white over opaque black gives opaque mid grey; the
    // step's "alpha" multiplies the colour's.
    const content::picture_t p = Draw(R"({"size": [4, 4], "draw": [
        {"fill": "#000000"},
        {"rect": [1, 1, 2, 2], "color": "#80FFFFFF"},
        {"rect": [3, 3, 1, 1], "color": "#FFFFFF", "alpha": 0.5}]})");
    EXPECT_EQ(At(p, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(p, 1, 1), 0xFF808080u);
    EXPECT_EQ(At(p, 2, 2), 0xFF808080u);
    // The alpha of 0.5 gives 127.5 of 255, which has to round up to match the 0x80 written out in
    // the other rectangle's colour.
    EXPECT_EQ(At(p, 3, 3), 0xFF808080u);
    // A rectangle is x, y, width, height: the one at 1 with width 2 covers columns 1 and 2, so
    // column 3 stays black here.
    EXPECT_EQ(At(p, 3, 1), 0xFF000000u);
    // Over transparency the colour stays and the alpha is the step's.
    const content::picture_t q =
        Draw(R"({"size": [1, 1], "draw": [{"rect": [0, 0, 1, 1], "color": "#BF203040"}]})");
    EXPECT_EQ(At(q, 0, 0), 0xBF203040u);
}

TEST(PictureDraw, AGradientRunsFromTopToBottom) {
    const content::picture_t p = Draw(R"({"size": [1, 10], "draw": [
        {"rect": [0, 0, 1, 10], "top": "#FF0000", "bottom": "#00FF0000"}]})");
    // The bounds leave room for where in a row the gradient is sampled: taken at pixel centres,
    // the first row would be 0.95 * 255, about 242, and the last about 13.
    EXPECT_GT(Alpha(At(p, 0, 0)), 0xE0u);
    EXPECT_LT(Alpha(At(p, 0, 9)), 0x20u);
    EXPECT_GT(Alpha(At(p, 0, 4)), Alpha(At(p, 0, 5)));
    // Both ends have full red and differ only in alpha, so red must not darken as the colour
    // fades.
    EXPECT_EQ(Red(At(p, 0, 4)), 0xFFu);
}

TEST(PictureDraw, RoundedCornersAndBordersLeaveTheirInsidesAlone) {
    const content::picture_t p = Draw(R"({"size": [20, 20], "draw": [
        {"rect": [0, 0, 20, 20], "radius": 8, "color": "#FFFFFF"}]})");
    // The corner's arc is centred on (8, 8). Even this pixel's nearest point, (1, 1), is about 9.9
    // away, beyond the radius of 8, so not even a softened edge may touch it.
    EXPECT_EQ(At(p, 0, 0), 0u);            // cut corner
    EXPECT_EQ(At(p, 10, 0), 0xFFFFFFFFu);  // straight edge
    EXPECT_EQ(At(p, 10, 10), 0xFFFFFFFFu);
    const content::picture_t b = Draw(R"({"size": [10, 10], "draw": [
        {"rect": [0, 0, 10, 10], "border": 2, "color": "#FFFFFF"}]})");
    // The border grows inwards from the rectangle's edge: columns 0 and 1 are drawn and column 2
    // is already clear.
    EXPECT_EQ(At(b, 1, 5), 0xFFFFFFFFu);
    EXPECT_EQ(At(b, 2, 5), 0u);
    EXPECT_EQ(At(b, 5, 5), 0u);
    EXPECT_EQ(At(b, 9, 9), 0xFFFFFFFFu);
}

TEST(PictureDraw, APolygonFillsItsInside) {
    const content::picture_t p = Draw(R"({"size": [10, 10], "draw": [
        {"polygon": [[0, 0], [10, 0], [0, 10]], "color": "#FFFFFF"}]})");
    // The slanted side is the line x + y = 10, so (1, 1) lies well inside and (8, 8) well beyond
    // it.
    EXPECT_EQ(At(p, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 8, 8), 0u);
    // A pixel the diagonal halves is half covered.
    EXPECT_NEAR(static_cast<double>(Alpha(At(p, 5, 4))), 128.0, 40.0);
}

TEST(PictureDraw, TextIsDrawnInItsColourInsideItsRectangle) {
    const content::picture_t p = Draw(R"({"size": [80, 30], "draw": [
        {"text": "SAVE", "rect": [10, 5, 60, 20], "size": 14, "color": "#FF8000"}]})");
    // Counted so that a blank picture fails: with no pixel covered, the checks inside the loop
    // would never run.
    int covered = 0;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const std::uint32_t c = At(p, x, y);
            if (Alpha(c) == 0)
                continue;
            ++covered;
            // Alpha is masked off because the soft edges of the letters may vary in it, while
            // their colour must stay exact.
            EXPECT_EQ(c & 0xFFFFFFu, 0xFF8000u) << x << "," << y;
            EXPECT_TRUE(x >= 10 && x < 70 && y >= 5 && y < 25) << x << "," << y;
        }
    }
    EXPECT_GT(covered, 40);
}

TEST(PictureDraw, ARadialFallOffIsStrongestAtItsPeakAndFadesOverItsWidth) {
    // A soft disc of radius 4.5 around (4.5, 4.5): 1 - d at a pixel's
    // centre, d in radii; (8, 4) lies 4 / 4.5 out.
    const content::picture_t disc = Draw(R"({"size": [9, 9], "draw": [
        {"radial": [4.5, 4.5, 4.5, 4.5], "color": "#FFFFFF"}]})");
    EXPECT_EQ(At(disc, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(At(disc, 8, 4), 0x1CFFFFFFu);  // round(255 / 9) = 28
    // This pixel's centre is 4 * sqrt(2) / 4.5, about 1.26 radii out, where 1 - d is negative and
    // must be held at zero.
    EXPECT_EQ(At(disc, 0, 0), 0u);
    // Raised to a power it falls faster: 255 / 81 rounds to 3.
    const content::picture_t sharp = Draw(R"({"size": [9, 9], "draw": [
        {"radial": [4.5, 4.5, 4.5, 4.5], "color": "#FFFFFF", "power": 2}]})");
    EXPECT_EQ(Alpha(At(sharp, 8, 4)), 3u);
    // A ring peaking at 0.8 of the radius, fading over 0.2: clear in the
    // middle, 1 - 0.0889 / 0.2 at (8, 4).
    const content::picture_t ring = Draw(R"({"size": [9, 9], "draw": [
        {"radial": [4.5, 4.5, 4.5, 4.5], "color": "#FF0000", "peak": 0.8, "width": 0.2}]})");
    // The centre is 0.8 from the peak, four times the width, so the fall-off has long reached
    // zero.
    EXPECT_EQ(At(ring, 4, 4), 0u);
    EXPECT_EQ(At(ring, 8, 4), 0x8EFF0000u);  // round(0.5556 * 255) = 142
    // Radii apart make an ellipse: 4 columns out is 0.5 of a radius of 8.
    const content::picture_t streak = Draw(R"({"size": [17, 3], "draw": [
        {"radial": [8.5, 1.5, 8, 1.5], "color": "#FFFFFF"}]})");
    // Row 1 has its centre at 1.5, level with the ellipse's, so only the horizontal radius counts:
    // (12.5 - 8.5) / 8 = 0.5.
    EXPECT_EQ(Alpha(At(streak, 12, 1)), 128u);  // round(0.5 * 255)
}

TEST(PictureDraw, FaultyDescriptionsAreRefusedNamingTheFault) {
    struct Case {
        const char* description;
        const char* fault;
    };
    // Steps are numbered from 1 in the messages, and the step named is the faulty one, not the
    // first. The radial cases give no colour, yet the message must be about the radii, the peak or
    // the unknown key.
    const Case cases[] = {
        {"not json", "not a JSON object"},
        {R"({"size": [0, 5]})", "\"size\""},
        {R"({"size": [4097, 5]})", "\"size\""},
        {R"({"size": [5, 5], "colour": 1})", "unknown key \"colour\""},
        {R"({"size": [5, 5], "draw": [{"fill": "#12345"}]})", "step 1: \"fill\" is not a colour"},
        {R"({"size": [5, 5], "draw": [{"fill": "#000000"}, {"rect": [0, 0, 1]}]})",
         "step 2: \"rect\" is not a list of 4"},
        {R"({"size": [5, 5], "draw": [{"rect": [0, 0, 1, 1], "color": "#000000",
            "top": "#000000", "bottom": "#000000"}]})",
         "either \"color\" or"},
        {R"({"size": [5, 5], "draw": [{"fill": "#000000", "rect": [0, 0, 1, 1]}]})",
         "exactly one of"},
        {R"({"size": [5, 5], "draw": [{"rect": [0, 0, 1, 1], "color": "#000000",
            "alpha": 2}]})",
         "\"alpha\" is not a number from 0 to 1"},
        {R"({"size": [5, 5], "draw": [{"polygon": [[0, 0], [1, 1]], "color": "#000000"}]})",
         "at least three"},
        {R"({"size": [5, 5], "draw": [{"text": "A"}]})", "either \"rect\""},
        {R"({"size": [5, 5], "draw": [{"text": 5, "at": [0, 0]}]})", "not a string"},
        {R"({"size": [5, 5], "draw": [{"radial": [2, 2, 0, 2]}]})", "radii above 0"},
        {R"({"size": [5, 5], "draw": [{"radial": [2, 2, 2, 2], "peak": 1.5}]})",
         "\"peak\" is not a number from 0 to 1"},
        {R"({"size": [5, 5], "draw": [{"radial": [2, 2, 2, 2], "glow": 1}]})",
         "unknown key \"glow\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        content::picture_t p;
        std::string why;
        EXPECT_FALSE(content::draw_picture(c.description, p, why));
        // The fault may stand anywhere in the message, so wording around it can change without
        // breaking the test.
        EXPECT_NE(why.find(c.fault), std::string::npos) << why;
    }
}

}  // namespace
