// The hits: element colours, spark bursts, the element hit flash, the
// cross burst, the slash cross, the blood splashes and the builders.

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/d3dx_math.h"
#include "device/effect_request.h"
#include "effect/aliases.h"
#include "effect/catalogue/shared/element_colours.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_hits_test {

// Fixture for the tests that spawn pieces and then read them back through the helpers of its base.
// The colour table tests below need no runtime, so they are plain TESTs without it.
class EffectHits : public emitters_testing::emitters_test {
protected:
    // Three different non-zero coordinates, so a swapped or dropped axis shows up. Each is exact
    // in binary, so the coordinates themselves add no rounding.
    static constexpr float kPoint[3] = {0.5f, 1.0f, -0.25f};

    // Builds a request for the functions that take one directly. The effect number stays at its
    // default because these tests do not go through the number lookup. The first parameter is
    // stored as a float here, and only the first entries of rotation and scale are filled.
    static EffectRequest request(float param1, float param2, float angle, float scale) {
        EffectRequest r;
        for (int i = 0; i < 3; ++i)
            r.position[i] = kPoint[i];
        r.set_param1(param1);
        r.param2 = param2;
        r.rotation[0] = angle;
        r.scale[0] = scale;
        return r;
    }
};

// The colours expected for one element type: a, b and c belong to sets A, B and C, each in the
// order of the four output pointers.
struct set_row_t {
    std::int32_t type;
    std::uint32_t a[4];
    std::uint32_t b[4];
    std::uint32_t c[4];
};

}  // namespace effect_hits_test

using namespace effect_hits_test;

// The three sets by type; 0, 7, -1 and the extremes take the default row.
TEST(EffectHitColours, TheSetsGiveTheirRowsAndTheDefaultOutsideOneToSix) {
    // Colours carry alpha in the top byte, and within one type the sets differ in alpha alone. For
    // type 1 the second colour has alpha 0xFF in A and C but 0x78 in B, and the third has 0xA0 in
    // A but 0xDC in B and C.
    const set_row_t rows[] = {
        {1,
         {0xB4C83232u, 0xFFC83232u, 0xA0C85032u, 0xF0C83232u},
         {0xB4C83232u, 0x78C83232u, 0xDCC85032u, 0xF0C83232u},
         {0xB4C83232u, 0xFFC83232u, 0xDCC85032u, 0xF0C83232u}},
        {4,
         {0x64969632u, 0xC8969632u, 0x8CC86432u, 0xF0969632u},
         {0x64969632u, 0x5A969632u, 0xC8C86432u, 0xF0969632u},
         {0x64969632u, 0xC8969632u, 0xC8C86432u, 0xF0969632u}},
        {6,
         {0x6EC86432u, 0xDCC86432u, 0x8C502814u, 0xF0502814u},
         {0x6EC86432u, 0x64C86432u, 0xDC502814u, 0xF0502814u},
         {0x6EC86432u, 0xDCC86432u, 0x8C502814u, 0xF0502814u}},
    };
    // The default rows differ in hue as well as alpha: A opens with 0x6464C8 where B and C open
    // with 0xC86432. One shared default would therefore not do.
    const std::uint32_t defaultA[4] = {0x8C6464C8u, 0xC86464C8u, 0xB43232C8u, 0xC86464C8u};
    const std::uint32_t defaultB[4] = {0x8CC86432u, 0x506464C8u, 0xDCC85032u, 0xF0C85032u};
    const std::uint32_t defaultC[4] = {0x8CC86432u, 0xC8C86432u, 0xDCC85032u, 0xF0C85032u};
    // Taking the expected row as a reference to an array of four makes the compiler reject a row
    // of another length.
    auto check = [](auto set, std::int32_t type, const std::uint32_t(&want)[4]) {
        // Starts at zero, which is none of the expected colours, so an output that was not written
        // fails the comparison.
        std::uint32_t got[4] = {};
        set(type, &got[0], &got[1], &got[2], &got[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], want[i]) << "type " << type << " colour " << i;
    };
    for (const set_row_t& row : rows) {
        check(ElementColourSetA, row.type, row.a);
        check(ElementColourSetB, row.type, row.b);
        check(ElementColourSetC, row.type, row.c);
    }
    // 0 and 7 sit just outside the range at either end. The extremes catch index arithmetic: a
    // lookup by type - 1 would overflow at INT_MIN.
    for (std::int32_t type : {0, 7, -1, INT_MIN, INT_MAX}) {
        check(ElementColourSetA, type, defaultA);
        check(ElementColourSetB, type, defaultB);
        check(ElementColourSetC, type, defaultC);
    }
}

// Type 7 with no third pointer: the other three are still written.
TEST(EffectHitColours, SetAOfTypeSevenWritesAroundANullPointer) {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t fourth = 0;
    // Type 7 falls in the default row of set A, so the three results are its first, second and
    // fourth colours. Skipping the null slot must not shift the fourth into another place.
    ElementColourSetA(7, &first, &second, nullptr, &fourth);
    EXPECT_EQ(first, 0x8C6464C8u);
    EXPECT_EQ(second, 0xC86464C8u);
    EXPECT_EQ(fourth, 0xC86464C8u);
    // With all four pointers null there is nothing to compare; the check is that the call returns.
    ElementColourSetC(2, nullptr, nullptr, nullptr, nullptr);
}

TEST(EffectHitColours, SparkBurstAndFlashColoursByType) {
    // Spark, line and core hold alpha in the top byte, while shine and end are plain 24-bit
    // colours with that byte zero. Line and core match the first two colours of set A for types 1
    // and 6 but not for the default, where the line has alpha 0x78 against 0x8C, so the two tables
    // are not interchangeable.
    const struct {
        std::int32_t type;
        std::uint32_t spark, shine, end, line, core;
    } rows[] = {
        {1, 0xC8C85032u, 0xC85032u, 0xC83232u, 0xB4C83232u, 0xFFC83232u},
        {3, 0xC832C832u, 0x32C832u, 0x145014u, 0x7864F064u, 0xC864F064u},
        {5, 0xC8643296u, 0xC86496u, 0x28143Cu, 0xA0643296u, 0xF0643296u},
        {6, 0xC8C86432u, 0xC86432u, 0xC86432u, 0x6EC86432u, 0xDCC86432u},
        {0, 0xC8C86432u, 0xC86432u, 0xC85032u, 0x786464C8u, 0xC86464C8u},
        {9, 0xC8C86432u, 0xC86432u, 0xC85032u, 0x786464C8u, 0xC86464C8u},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ElementSparkColour(row.type), row.spark) << row.type;
        EXPECT_EQ(ElementShineColour(row.type), row.shine) << row.type;
        EXPECT_EQ(ElementShineEndColour(row.type), row.end) << row.type;
        EXPECT_EQ(ElementHitFlashColours(row.type).line, row.line) << row.type;
        EXPECT_EQ(ElementHitFlashColours(row.type).core, row.core) << row.type;
        // This name has to give the shine colour; the spark and shine-end counterparts are
        // compared in the forwarding test at the end.
        EXPECT_EQ(MagicBallColor2(row.type), row.shine);
    }
}

// Sixteen sparks and a three-flare shine; "sb002" up to size 3, else
// "sb000".
TEST_F(EffectHits, SparkBurstPlaysItsSoundBySize) {
    // 3.0 itself still belongs to the smaller sound, so the boundary is inclusive; 3.5 lies just
    // beyond it.
    const struct {
        float size;
        const char16_t* sound;
    } rows[] = {{3.0f, u"sb002"}, {3.5f, u"sb000"}, {1.0f, u"sb002"}};
    for (const auto& row : rows) {
        ClearAllEffects(runtime);
        sounds.clear();
        SpawnElementSparkBurst(runtime, kPoint, 0xC8C85032u, row.size, 0xC85032u, 0xC83232u);
        EXPECT_EQ(sounds, std::vector<std::u16string>{row.sound}) << row.size;
        // The key alone does not separate sparks from the flare, as both use this picture. The
        // loop below stops at 16 and so relies on the shine being made after the sparks.
        const std::vector<CBillboard*> sparks = keyed("ball_03");
        // Sixteen sparks and the shine's "ball_03" flare.
        ASSERT_EQ(sparks.size(), 17u);
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(sparks[i]->base.colour, 0xC8C85032u);
            // The same bounds hold for all three burst sizes: a spark's own size does not scale
            // with the burst.
            EXPECT_GE(sparks[i]->base.size[0], 0.25f);
            EXPECT_LE(sparks[i]->base.size[0], 0.5f);
            EXPECT_EQ(sparks[i]->position_track.second[1], -20.0f);
        }
        // The other two of the shine's three flares; the third was counted among the "ball_03"
        // pieces.
        EXPECT_EQ(keyed("shine_00").size(), 2u);
    }
}

// The request's first parameter names the element; NaN and huge values
// take the default row (mended: converted unchecked).
TEST_F(EffectHits, SparkBurstForARequestTakesItsElement) {
    // 2.9 is cut down to 2 and shares its colour, not rounded up to 3. 3.0e9 is above the largest
    // 32-bit integer, 2147483647, and converting it or a NaN straight to an integer is undefined
    // in C++, so such values must be caught before the conversion.
    const struct {
        float param1;
        std::uint32_t spark;
    } rows[] = {
        {2.0f, 0xC86464C8u},
        {2.9f, 0xC86464C8u},
        {std::numeric_limits<float>::quiet_NaN(), 0xC8C86432u},
        {3.0e9f, 0xC8C86432u},
        {-1.0f, 0xC8C86432u},
    };
    for (const auto& row : rows) {
        ClearAllEffects(runtime);
        SpawnElementSparkBurstForRequest(runtime, request(row.param1, 0.0f, 0.0f, 1.0f));
        const std::vector<CBillboard*> sparks = keyed("ball_03");
        // Must stop the test here, since front() on an empty vector is undefined.
        ASSERT_FALSE(sparks.empty());
        EXPECT_EQ(sparks.front()->base.colour, row.spark) << row.param1;
    }
}

// g = p1 (plus 360 when negative), 360 - g for a negative angle, in
// radians.
TEST_F(EffectHits, ElementHitFlashTurnsByItsDegreesMirroredForANegativeAngle) {
    // First row: -30 becomes 330, and the negative angle mirrors it to 360 - 330 = 30. In the last
    // row 0 mirrors to 360, which is not folded back to 0.
    const struct {
        float degrees;
        float angle;
        float turned;
    } rows[] = {
        {-30.0f, -1.0f, 30.0f}, {-30.0f, 1.0f, 330.0f}, {45.0f, 0.0f, 45.0f},
        {45.0f, -0.1f, 315.0f}, {0.0f, -1.0f, 360.0f},
    };
    for (const auto& row : rows) {
        // 0.017453292 is pi / 180. The comparison allows a few units in the last place, as the
        // degrees go through float arithmetic.
        EXPECT_FLOAT_EQ(ElementHitFlashRotation(row.degrees, row.angle), row.turned * 0.017453292f)
            << row.degrees << " " << row.angle;
    }
    sounds.clear();
    // The first parameter is the turn in degrees here, not the element as in the spark burst. With
    // -30 and a negative angle the flash turns by 30 degrees, as in the first row above.
    SpawnElementHitFlashSE(runtime, request(-30.0f, 2.0f, -0.5f, 2.0f));
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"sb024"});
    const std::vector<CBillboard*> pieces = billboards(5);
    ASSERT_EQ(pieces.size(), 4u);
    // Pieces are matched by index, so this list also fixes the order in which the flash makes
    // them.
    const char* keys[] = {"ball_03", "ball_02", "hit1", "hit2"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(texture_key(*pieces[i]), keys[i]);
        EXPECT_FLOAT_EQ(pieces[i]->base.rotation, 30.0f * 0.017453292f);
        EXPECT_EQ(pieces[i]->lifetime, 0.2);
        EXPECT_EQ(pieces[i]->depth_test, 0);
    }
    EXPECT_EQ(pieces[0]->base.colour, 0xB43232C8u);
    EXPECT_EQ(pieces[1]->base.colour, 0xFF3232C8u);
    // The spark flies 4 S along (sin r, cos r, 0).
    const float r = 30.0f * 0.017453292f;
    // The turn is measured from +y toward +x. With S = 2 the distance is 8, so at 30 degrees the
    // target is about (0.5 + 4, 1 + 6.93) = (4.5, 7.93).
    EXPECT_NEAR(pieces[3]->position_track.first[0], kPoint[0] + 8.0f * std::sin(r), 1e-5);
    EXPECT_NEAR(pieces[3]->position_track.first[1], kPoint[1] + 8.0f * std::cos(r), 1e-5);
}

// Each cross shrinks from six times its size to once within 0.36 s (0.3
// of its 1.2 s life) and stays there.
TEST_F(EffectHits, CrossBurstIsFullyShrunkByThirtySixHundredths) {
    sounds.clear();
    SpawnCrossBurst(runtime, kPoint, 2.0f);
    const std::vector<CBillboard*> crosses = keyed("cross_01");
    ASSERT_EQ(crosses.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Six times the size of 2. The pieces start large, and each one's negative time holds it
        // back 0.1 s more than the one before, so the third waits 0.2 s.
        EXPECT_EQ(crosses[i]->base.size[0], 12.0f);
        EXPECT_NEAR(crosses[i]->time, -0.1 * static_cast<double>(i), 1e-12);
    }
    CBillboard& cross = *crosses[0];
    at(cross, 0.0);
    EXPECT_FLOAT_EQ(cross.current.size[0], 12.0f);
    // Half way through the shrink the cross must still be above its final size; reaching 2 here
    // would mean it ended early.
    at(cross, 0.18);
    EXPECT_GT(cross.current.size[0], 2.0f);
    at(cross, 0.36);
    EXPECT_FLOAT_EQ(cross.current.size[0], 2.0f);
    at(cross, 0.9);
    EXPECT_FLOAT_EQ(cross.current.size[0], 2.0f);
    // 0.3 / 16 is a sixteenth of the way to the curve's end, and the fourth root of 1/16 is 1/2.
    // At 0.3 the curve must be exactly 1, or the crosses would not settle at their final size.
    EXPECT_FLOAT_EQ(CurveRoot4Early(0.3 / 16.0), 0.5f);
    EXPECT_EQ(CurveRoot4Early(0.3), 1.0f);
    // "ef014", then the first "ef044" and "ef109b" at once; the later
    // "ef044"s wait in the registry.
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef014", u"ef044", u"ef109b"}));
}

// A camera looking straight down leaves no flat direction: the slash cross
// takes (0, 0, 1) (mended: NaN matrices).
TEST_F(EffectHits, CrossSlashUnderAStraightDownCameraHasNoNaN) {
    // Down and up have no horizontal part to normalise. The third direction is slanted and not of
    // unit length; it keeps a flat part along +x and checks the ordinary path.
    for (const D3DXVECTOR3& look : {D3DXVECTOR3{0.0f, -1.0f, 0.0f}, D3DXVECTOR3{0.0f, 1.0f, 0.0f},
                                    D3DXVECTOR3{1.0f, -1.0f, 0.0f}}) {
        ClearAllEffects(runtime);
        // Written straight into the view and before the spawn, because the pieces are laid out
        // from the direction when they are made.
        runtime.view.direction = look;
        SpawnCrossSlash(runtime, kPoint, 1.0f, 0.5f);
        const std::vector<CBillboard*> made = all_billboards();
        // Twelve streaks, eight ball streaks, six shines and two rings of
        // the impact rings, four shines of three flares.
        EXPECT_EQ(made.size(), 12u + 8u + 6u + 2u + 12u);
        // The count alone would pass with broken positions, so each piece's base values are
        // checked for being finite too.
        for (CBillboard* b : made)
            EXPECT_TRUE(finite(b->base));
    }
    // Straight down is laid flat as (0, 0, 1): the streaks span the plane
    // z = const.
    ClearAllEffects(runtime);
    runtime.view.direction = D3DXVECTOR3{0.0f, -1.0f, 0.0f};
    SpawnCrossSlash(runtime, kPoint, 1.0f, 0.5f);
    // The flat direction +z is the normal of the streaks' plane, so every streak keeps the z of
    // the hit point.
    for (CBillboard* b : keyed("hit2"))
        EXPECT_FLOAT_EQ(b->base.position[2], kPoint[2]);
}

// Twelve drops with first frames 4 and 12 (every fourth 4); the big one
// by even and odd, and a centre sprite.
TEST_F(EffectHits, BloodSplashesPickTheirFirstFrames) {
    SpawnBloodSplash(runtime, kPoint, 1.0f);
    std::vector<CBillboard*> drops = keyed("blood_00");
    ASSERT_EQ(drops.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        // The picture key does not tell the piece's class, and the frame fields exist on the
        // sprite class, hence the cast and the null check before they are read.
        auto* sprite = dynamic_cast<CBBSprite*>(drops[i]);
        ASSERT_NE(sprite, nullptr);
        // Drops 0, 4 and 8 begin at frame 4 and the other nine at frame 12.
        EXPECT_EQ(sprite->sprite.first, i % 4 != 0 ? 12u : 4u) << i;
        EXPECT_EQ(sprite->sprite.mode, 2);
        EXPECT_EQ(sprite->category, 2);
        EXPECT_EQ(sprite->base.pivot[1], 0.9f);
        // The drops leave one after another: drop 11 starts 0.055 s late.
        EXPECT_NEAR(sprite->time, -0.005 * static_cast<double>(i), 1e-12);
    }
    // Without this the next lookup would find the first splash's twelve drops along with the big
    // one's thirteen.
    ClearAllEffects(runtime);
    SpawnBloodSplashBig(runtime, kPoint, 2.0f);
    drops = keyed("blood_00");
    ASSERT_EQ(drops.size(), 13u);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(dynamic_cast<CBBSprite*>(drops[i])->sprite.first, i % 2 != 0 ? 12u : 4u) << i;
    // The centre sprite is made after the twelve drops, so it sits at index 12. At scale 2 it
    // starts at 1.8, and its size track holds twice that.
    auto* centre = dynamic_cast<CBBSprite*>(drops[12]);
    EXPECT_EQ(centre->sprite.first, 0u);
    EXPECT_EQ(centre->base.size[0], 1.8f);
    EXPECT_EQ(centre->size_track.first[0], 3.6f);
}

// The builders' pieces by count, in their colours.
TEST_F(EffectHits, BuildersMakeTheirPieces) {
    const struct {
        const char* name;
        // The builders take different arguments, so each is wrapped in a lambda without captures,
        // which converts to this plain function pointer. Size 1 is used throughout.
        void (*build)(runtime_t&, const float*);
        // The counts also tell related builders apart: orange and blue make 2 such pieces, and
        // their spark versions 12 more.
        std::size_t hit2;     // "hit2" sparks and flash pieces
        std::size_t circles;  // "circle_11" rings
    } rows[] = {
        {"blast", [](runtime_t& rt, const float* p) { SpawnBlastHit(rt, p, 1.0f); }, 12, 2},
        {"blast small", [](runtime_t& rt, const float* p) { SpawnBlastHitSmall(rt, p, 1.0f); }, 0,
         1},
        {"spark flare", [](runtime_t& rt, const float* p) { SpawnSparkHitFlare(rt, p, 1.0f); }, 12,
         0},
        {"spark", [](runtime_t& rt, const float* p) { SpawnSparkHit(rt, p, 1.0f); }, 24, 0},
        {"orange", [](runtime_t& rt, const float* p) { SpawnSlashHitOrange(rt, p, 1.0f, 0.3f); }, 2,
         0},
        {"orange sparks",
         [](runtime_t& rt, const float* p) { SpawnSlashHitOrangeSparks(rt, p, 1.0f, 0.3f, 0.1); },
         14, 0},
        {"rose", [](runtime_t& rt, const float* p) { SpawnSlashHitRose(rt, p, 1.0f, 0.3f); }, 12,
         0},
        {"blue", [](runtime_t& rt, const float* p) { SpawnSlashHitBlue(rt, p, 1.0f, 0.3f); }, 2, 0},
        {"blue sparks",
         [](runtime_t& rt, const float* p) { SpawnSlashHitBlueSparks(rt, p, 1.0f, 0.3f); }, 14, 0},
        {"ring pulse",
         [](runtime_t& rt, const float* p) { SpawnRingPulse(rt, p, 0xC8102030u, 1.0f, 0.1); }, 0,
         2},
    };
    for (const auto& row : rows) {
        ClearAllEffects(runtime);
        row.build(runtime, kPoint);
        EXPECT_EQ(keyed("hit2").size(), row.hit2) << row.name;
        EXPECT_EQ(keyed("circle_11").size(), row.circles) << row.name;
    }
    ClearAllEffects(runtime);
    // Size 2 gives a ring track of 3, one and a half times as much, and alpha 0xC8 is halved to
    // 0x64 with the hue kept. The second ring's time lies 0.05 s beyond the 0.1 passed in.
    SpawnRingPulse(runtime, kPoint, 0xC8102030u, 2.0f, 0.1);
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->base.colour, 0x64102030u);
    EXPECT_EQ(rings[0]->size_track.first[0], 3.0f);
    EXPECT_NEAR(rings[1]->time, -0.15, 1e-12);
}

// The names the later catalogue calls them by forward with their meaning:
// the circle flash takes its size before its colour; the palettes are the
// sets in order.
TEST_F(EffectHits, TheirOtherNamesForwardToThem) {
    // SpawnRingPulse takes the colour first. Both arguments are numbers and convert to each other
    // silently, so a swap would still compile; the expected colour and size are those of the ring
    // pulse above.
    SpawnCircleFlash(runtime, kPoint, 2.0f, 0xC8102030u, 0.0);
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->base.colour, 0x64102030u);
    EXPECT_EQ(rings[0]->size_track.first[0], 3.0f);
    std::uint32_t a[4] = {};
    std::uint32_t b[4] = {};
    // Runs one step past the named types at either end, so the default rows are compared as well.
    for (std::int32_t type = 0; type <= 7; ++type) {
        ElementPalette1(type, &a[0], &a[1], &a[2], &a[3]);
        ElementColourSetA(type, &b[0], &b[1], &b[2], &b[3]);
        // The third colour sets A apart from B, and the second, used for palette 2, sets B apart
        // from A; at type 1 the alphas are 0xA0 against 0xDC and 0x78 against 0xFF.
        EXPECT_EQ(a[2], b[2]);
        ElementPalette2(type, &a[0], &a[1], &a[2], &a[3]);
        ElementColourSetB(type, &b[0], &b[1], &b[2], &b[3]);
        EXPECT_EQ(a[1], b[1]);
        ElementPalette3(type, &a[0], &a[1], &a[2], &a[3]);
        ElementColourSetC(type, &b[0], &b[1], &b[2], &b[3]);
        EXPECT_EQ(a[3], b[3]);
        EXPECT_EQ(MagicBallColor(type), ElementSparkColour(type));
        EXPECT_EQ(MagicBallColor3(type), ElementShineEndColour(type));
    }
    ClearAllEffects(runtime);
    // Thirteen pieces means that this name leads to the big splash with its centre sprite, not to
    // the plain one with twelve.
    SpawnBloodSpray(runtime, kPoint, 1.0f);
    EXPECT_EQ(keyed("blood_00").size(), 13u);
    ClearAllEffects(runtime);
    // Twelve sparks and two rings are the counts of the "blast" row in the builders' table.
    SpawnHitBurstRings(runtime, kPoint, 1.0f);
    EXPECT_EQ(keyed("hit2").size(), 12u);
    EXPECT_EQ(keyed("circle_11").size(), 2u);
}
