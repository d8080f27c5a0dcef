// The sprite holder: variant names, the direction selector, finding the
// variant to play, plays with counted passes and random starts, lengths,
// placement, variant switches that keep their place, and copies.

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sprite_fixture.h"
#include "puppet/sprite_holder.h"
#include "puppet/system.h"

namespace sprite_holder_test {

using sprite_testing::AnimationRecord;
using tavrin::basic_string_t;
using tavrin::puppet::anime_name_t;
using tavrin::puppet::direction_selector_t;
using tavrin::puppet::select_direction;
using tavrin::puppet::sprite_t;

constexpr float kPi = std::numbers::pi_v<float>;
// Given to play and set_transform where a test supplies no number of its own for that argument.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The direction tests compare stored angles exactly, which works because both sides come from this
// same calculation.
float Degrees(float d) {
    return d * kPi / 180.0f;
}

basic_string_t<char> Name(const char* text) {
    return basic_string_t<char>(text);
}

// Each test writes small sprite files and drives a real holder over them. The generator has fixed
// seeds, so random starts can be repeated.
class SpriteHolder : public sprite_testing::SpriteTest {
protected:
    // A holder over a sprite file holding `animations`, with name format
    // `format`.
    std::unique_ptr<sprite_t> Make(std::vector<AnimationRecord> animations,
                                   std::int32_t format = 0) {
        WriteImage("a.png");
        // The counter gives each call its own file, so a test that makes several holders does not
        // overwrite the sprite of an earlier one.
        const std::string name = "holder" + std::to_string(++files_);
        WriteSprite(name, Simple(std::move(animations)));
        // Copying character by character is enough to widen the name, since it holds only ASCII
        // letters and digits.
        const std::u16string wide(name.begin(), name.end());
        const basic_string_t<char16_t> file(wide.c_str());
        const tavrin::puppet::sprite_holder_request_t request{file, true, format, 3, nullptr};
        auto made = tavrin::puppet::make_sprite_holder(request, random_);
        auto* holder = dynamic_cast<sprite_t*>(made.get());
        // The same object is about to be owned by a unique_ptr of the derived type. The first
        // owner must let go, or the holder would be deleted twice.
        made.release();
        return std::unique_ptr<sprite_t>(holder);
    }

    int files_ = 0;
    // Declared in the fixture and handed to each holder, so a test can see from its state how many
    // numbers a play has drawn.
    tavrin::Xorshift::xorshift_t<64> random_{0x12345678u, 0x9ABCDEF0u};
};

// --- Variant names -----------------------------------------------------------------

TEST(SpriteHolderNames, TheDigitFollowsTheFormat) {
    anime_name_t plain("walk", 0);
    EXPECT_STREQ(plain.variant(3), "walk_3");
    // The digit is the index of the character that changes between variants: 5 after "walk_", and
    // 6 after "walk_0" in the padded form.
    EXPECT_EQ(plain.digit, 5u);
    anime_name_t padded("walk", 1);
    EXPECT_STREQ(padded.variant(4), "walk_04");
    EXPECT_EQ(padded.digit, 6u);
}

TEST(SpriteHolderNames, BaseNamesOf253CharactersOrMoreHaveNoVariants) {
    struct name_case_t {
        std::size_t length;
        std::int32_t format;
        bool variants;
    };
    // A base of 252 characters plus the three of "_02" makes 255. The limit is the same for both
    // formats, so 253 is refused even where the shorter "_2" would also have come to 255.
    const name_case_t cases[] = {
        {252, 0, true}, {252, 1, true}, {253, 0, false}, {253, 1, false}, {400, 0, false}};
    for (const name_case_t& c : cases) {
        const std::string base(c.length, 'a');
        anime_name_t name(base, c.format);
        EXPECT_EQ(name.has_variants, c.variants) << c.length << " " << c.format;
        if (c.variants) {
            const std::string expected = base + (c.format == 0 ? "_2" : "_02");
            EXPECT_EQ(name.variant(2), expected);
        } else {
            // A base name that is too long gives a null pointer and not a shortened name, so
            // callers have to check before using the result.
            EXPECT_EQ(name.variant(2), nullptr);
        }
    }
}

// --- The direction selector ----------------------------------------------------------

struct direction_case_t {
    float facing_degrees;
    std::int32_t direction;
    bool flip;
};

void CheckDirections(std::int32_t kind, const std::vector<direction_case_t>& cases,
                     bool flip_before = false) {
    for (const direction_case_t& c : cases) {
        // A fresh selector for each case keeps one case from affecting the next; only the flip is
        // preset, for the kinds that may keep it.
        direction_selector_t s;
        s.kind = kind;
        s.flip = flip_before;
        const bool flip = select_direction(s, Degrees(c.facing_degrees), 0.0f);
        EXPECT_EQ(s.chosen, c.direction) << "kind " << kind << " at " << c.facing_degrees;
        EXPECT_EQ(flip, c.flip) << "kind " << kind << " at " << c.facing_degrees;
        EXPECT_EQ(s.last_inputs[2], Degrees(c.facing_degrees));
    }
}

TEST(SpriteHolderDirections, KindFourMirrorsTheOtherSide) {
    // The direction drops by one for each 45 degrees away from 0, so 90 gives 4 - 2 = 2 on either
    // side. Only the positive side is flipped, and the two ends, 0 and 180, are not.
    CheckDirections(4, {{0, 4, false},
                        {45, 3, true},
                        {-45, 3, false},
                        {90, 2, true},
                        {-90, 2, false},
                        {135, 1, true},
                        {-135, 1, false},
                        {180, 0, false}});
}

TEST(SpriteHolderDirections, KindTwoKeepsTheFlipAtTheFrontAndBack) {
    for (const bool before : {false, true}) {
        // Sectors 4 (facing 0) and 0 (facing 180) keep what was there.
        CheckDirections(2, {{0, 3, before}, {180, 1, before}}, before);
        // Away from the front and back the side alone decides, so the flip that was there before
        // is overwritten. Only directions 3 and 1 occur: 45 degrees still gives 3, while 90 and
        // 135 give 1.
        CheckDirections(
            2, {{45, 3, true}, {90, 1, true}, {-45, 3, false}, {-90, 1, false}, {-135, 1, false}},
            before);
    }
}

TEST(SpriteHolderDirections, KindThreeShowsThreeDirections) {
    // Only the even directions occur here: front 4, side 2 and back 0, with the side flipped for
    // positive angles.
    CheckDirections(3, {{0, 4, false}, {90, 2, true}, {-90, 2, false}, {180, 0, false}});
}

TEST(SpriteHolderDirections, OtherKindsFlipWithHysteresis) {
    direction_selector_t s;
    s.kind = 1;
    // The order of the steps matters. 350 degrees gives no flip when reached unflipped from 200,
    // but keeps the flip when reached from 20. It then holds down to 345 and ends at 344.
    const direction_case_t steps[] = {{10, 0, false},  {15, 0, true},   {100, 0, true},
                                      {190, 0, true},  {200, 0, false}, {350, 0, false},
                                      {170, 0, false}, {20, 0, true},   {350, 0, true},
                                      {345, 0, true},  {344, 0, false}};
    // One selector serves the whole walk, because the previous flip is part of what decides the
    // next one.
    for (const direction_case_t& c : steps) {
        EXPECT_EQ(select_direction(s, Degrees(c.facing_degrees), 0.0f), c.flip) << c.facing_degrees;
        EXPECT_EQ(s.chosen, 0);
    }
}

TEST(SpriteHolderDirections, ANaNAngleCountsAsTheFirstSector) {
    direction_selector_t s;
    s.kind = 4;
    select_direction(s, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    // This is the direction kind four gives for an angle of 0. A NaN has no sector of its own, and
    // converting it to an integer would be undefined.
    EXPECT_EQ(s.chosen, 4);
}

// --- Holders without a sprite ------------------------------------------------------------

TEST_F(SpriteHolder, AHolderWithoutASpriteDoesNothing) {
    const basic_string_t<char16_t> name(u"missing");
    // Both ways to end up without a sprite are tried: not asking for the file to be loaded, and
    // asking for one that does not exist.
    for (const bool load : {false, true}) {
        tavrin::puppet::sprite_holder_request_t request{name, load, 0, 3, nullptr};
        std::unique_ptr<tavrin::puppet::holder_t> holder =
            tavrin::puppet::make_sprite_holder(request, random_);
        // Every kind of play is refused and both lengths are 0, so callers can go on without first
        // asking whether a sprite is there.
        EXPECT_FALSE(holder->play(Name("walk"), kNaN, false));
        EXPECT_FALSE(holder->play_passes(Name("walk"), kNaN, 0.0, 1));
        EXPECT_FALSE(holder->play_from(Name("walk"), kNaN, 0.0));
        EXPECT_EQ(holder->anime_length(Name("walk")), 0.0);
        EXPECT_EQ(holder->exact_anime_length(Name("walk")), 0.0);
        std::vector<std::shared_ptr<void>> keep;
        holder->collect_resources(keep);
        EXPECT_TRUE(keep.empty());
        holder->advance(1.0);
        EXPECT_FALSE(holder->playing);
    }
}

// --- Finding the variant ----------------------------------------------------------------------

TEST_F(SpriteHolder, VariantsZeroAndTwoOnlyGiveKindOne) {
    // Two variants exist, but only walk_0 is ever shown: this pair selects kind one, which mirrors
    // a single picture instead of changing it.
    auto holder = Make({{"walk_0", "p1-2"}, {"walk_2", "p1-3"}});
    ASSERT_NE(holder->sprite(), nullptr);
    holder->view_angle = 0.0f;
    ASSERT_TRUE(holder->play(Name("walk"), kNaN, false));
    EXPECT_EQ(holder->selector.kind, 1);
    EXPECT_EQ(holder->selector.chosen, 0);
    EXPECT_EQ(holder->sprite()->animation_name, "walk_0");
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const float scale[2] = {2.0f, 3.0f};
    const struct {
        float degrees;
        bool mirrored;
    } turns[] = {{10, false}, {15, true}, {190, true}, {200, false}, {350, false}};
    for (const auto& t : turns) {
        holder->facing = Degrees(t.degrees);
        holder->set_transform(nullptr, position, scale, 0.25f, 0.5f, 0.0f, 0x80FFFFFFu);
        EXPECT_EQ(holder->mirrored, t.mirrored) << t.degrees;
        // The holder's own field and the flag on its sprite have to agree, since the sprite flag
        // is what the drawing side has to go by.
        EXPECT_EQ((holder->sprite()->flags & ISprite::kMirrorX) != 0, t.mirrored);
        EXPECT_EQ(holder->sprite()->animation_name, "walk_0");
    }
}

TEST_F(SpriteHolder, KindsFollowTheVariantsThatExist) {
    struct kind_case_t {
        std::vector<AnimationRecord> animations;
        std::int32_t kind;
        std::string played;
    };
    // The kind follows from which digits exist: all five give 4, the digits 1 and 3 give 2, the
    // digits 0, 2 and 4 give 3, and 0 alone gives 1. An animation with the plain name gives kind 0
    // and is played itself, although w_1 exists too.
    const kind_case_t cases[] = {
        {{{"w_0", "p1"}, {"w_1", "p1"}, {"w_2", "p1"}, {"w_3", "p1"}, {"w_4", "p1"}}, 4, "w_4"},
        {{{"w_1", "p1"}, {"w_3", "p1"}}, 2, "w_3"},
        {{{"w_0", "p1"}, {"w_2", "p1"}, {"w_4", "p1"}}, 3, "w_4"},
        {{{"w_0", "p1"}}, 1, "w_0"},
        {{{"w", "p1"}, {"w_1", "p1"}}, 0, "w"},
    };
    for (const kind_case_t& c : cases) {
        auto holder = Make(c.animations);
        holder->view_angle = 0.0f;
        ASSERT_TRUE(holder->play(Name("w"), kNaN, false)) << c.played;
        EXPECT_EQ(holder->selector.kind, c.kind) << c.played;
        EXPECT_EQ(holder->sprite()->animation_name, c.played);
        // The selector keeps the name as it was asked for, not the variant found, because a later
        // turn has to build other variant names from it.
        EXPECT_EQ(holder->selector.base_name.view(), "w");
    }
}

TEST_F(SpriteHolder, PaddedNamesUseTheSecondFormat) {
    auto holder = Make({{"w_00", "p1"}}, 1);
    ASSERT_TRUE(holder->play(Name("w"), kNaN, false));
    EXPECT_EQ(holder->selector.kind, 1);
    EXPECT_EQ(holder->sprite()->animation_name, "w_00");
}

TEST_F(SpriteHolder, AnUnknownNameChangesNothing) {
    auto holder = Make({{"w_0", "p1-4"}});
    ASSERT_TRUE(holder->play(Name("w"), kNaN, false));
    // A refused play leaves the running animation alone, whereas a refused play_from, tried next,
    // stops it.
    EXPECT_FALSE(holder->play(Name("other"), kNaN, false));
    EXPECT_TRUE(holder->playing);
    EXPECT_FALSE(holder->play_from(Name("other"), kNaN, 0.0));
    EXPECT_FALSE(holder->playing);
}

// --- Lengths ----------------------------------------------------------------------------------

TEST_F(SpriteHolder, LengthsTryTheDigitsOneToFourThenZero) {
    // Each frame lasts 0.02 s here. For "run" the digits 1 and 2 are missing and 3 is found, so
    // the answer is five frames, 0.1 s, ahead of run_0. "jog" has none of 1 to 4 and falls back to
    // jog_0, 0.06 s.
    auto holder = Make({{"run", "p1-2"},
                        {"run_0", "p1-3"},
                        {"run_3", "p1-5"},
                        {"jog", "p1-2"},
                        {"jog_0", "p1-3"}});
    EXPECT_DOUBLE_EQ(holder->anime_length(Name("run")), 0.1);
    EXPECT_DOUBLE_EQ(holder->anime_length(Name("jog")), 0.06);
    // The exact length takes the name as written and tries no digits, so "run" gives its own two
    // frames.
    EXPECT_DOUBLE_EQ(holder->exact_anime_length(Name("run")), 0.04);
    EXPECT_DOUBLE_EQ(holder->exact_anime_length(Name("run_3")), 0.1);
    // Never the plain name.
    auto plain = Make({{"idle", "p1-2"}});
    EXPECT_EQ(plain->anime_length(Name("idle")), 0.0);
    EXPECT_DOUBLE_EQ(plain->exact_anime_length(Name("idle")), 0.04);
}

// --- Plays ------------------------------------------------------------------------------------

TEST_F(SpriteHolder, APlayLoopsAndRunsOnlyWhenAdvanced) {
    auto holder = Make({{"w_0", "p1-4"}});
    ASSERT_TRUE(holder->play(Name("w"), kNaN, false));
    EXPECT_TRUE(holder->playing);
    ISprite& s = *holder->sprite();
    // The sprite loops but is not marked as playing, so its own Advance does nothing. Time moves
    // only through the holder's advance, which keeps the sprite from being advanced twice.
    EXPECT_EQ(s.flags & (ISprite::kPlaying | ISprite::kLooping), ISprite::kLooping);
    s.Advance(0.05);
    EXPECT_DOUBLE_EQ(s.animation_time, 0.0);
    holder->advance(0.05);
    EXPECT_DOUBLE_EQ(s.animation_time, 0.05);
    EXPECT_EQ(s.flags & ISprite::kPlaying, 0u);
    holder->stop();
    EXPECT_FALSE(holder->playing);
    // After stop the holder ignores further time, and the sprite stays where it was.
    holder->advance(0.05);
    EXPECT_DOUBLE_EQ(s.animation_time, 0.05);
}

TEST_F(SpriteHolder, ThreePassesFromTwoAndAHalfPlayTheLastHalfPass) {
    auto holder = Make({{"w_0", "p1-4"}});
    const double length = holder->exact_anime_length(Name("w_0"));
    ASSERT_DOUBLE_EQ(length, 0.08);
    // A start of 2.5 lengths uses up two of the three passes and leaves one, begun at 0.5 x 0.08 =
    // 0.04 s.
    ASSERT_TRUE(holder->play_passes(Name("w"), kNaN, 2.5 * length, 3));
    EXPECT_EQ(holder->remaining_passes(), 1);
    EXPECT_NEAR(holder->sprite()->animation_time, 0.5 * length, 1e-12);
    EXPECT_TRUE(holder->playing);
    holder->advance(0.25 * length);
    EXPECT_TRUE(holder->playing);
    // The time goes from 0.04 to 0.06 and then to 0.084, past the length of 0.08, so the last pass
    // ends here and the end callback is taken off the sprite.
    holder->advance(0.3 * length);
    EXPECT_FALSE(holder->playing);
    EXPECT_EQ(holder->sprite()->end_callback, nullptr);
}

TEST_F(SpriteHolder, CountedPassesEndAfterTheirCount) {
    auto holder = Make({{"w_0", "p1-4"}});
    ASSERT_TRUE(holder->play_passes(Name("w"), kNaN, 0.0, 2));
    // 0.09 s is one pass of 0.08 and 0.01 of the second. Another 0.08 makes 0.17, past the 0.16 of
    // both passes.
    holder->advance(0.09);
    EXPECT_TRUE(holder->playing);
    EXPECT_EQ(holder->remaining_passes(), 1);
    holder->advance(0.08);
    EXPECT_FALSE(holder->playing);
}

TEST_F(SpriteHolder, PlaysAtTheEndStopWithinTheCall) {
    struct end_case_t {
        double start;
        std::int32_t passes;
    };
    // Each case has nothing left to play: no passes at all, a start beyond any count of passes, a
    // start at exactly 2 x 0.08, and a negative count. The play still counts as accepted, but it
    // is already over on return and shows the last frame.
    const end_case_t cases[] = {{0.0, 0}, {DBL_MAX, 3}, {0.16, 2}, {0.3, -1}};
    for (const end_case_t& c : cases) {
        auto holder = Make({{"w_0", "p1-4"}});
        ASSERT_TRUE(holder->play_passes(Name("w"), kNaN, c.start, c.passes)) << c.start;
        EXPECT_FALSE(holder->playing) << c.start;
        EXPECT_EQ(holder->sprite()->current_frame, 4) << c.start;
    }
}

TEST_F(SpriteHolder, ARandomStartIsInTheFirstThreeQuartersFromTheOneGenerator) {
    auto holder = Make({{"w_0", "p1-4"}, {"z_0", "s0p1-3"}});
    // A copy taken before the play draws the same next number, so the expected start can be worked
    // out here.
    tavrin::Xorshift::xorshift_t<64> expected = random_;
    ASSERT_TRUE(holder->play(Name("w"), kNaN, true));
    const auto u = static_cast<float>(expected.next() / 4294967296.0);
    // The drawn number is narrowed to float before it is scaled, and the check has to do the same
    // to match. With a length of 0.08 the start lies between 0 and 0.06 s.
    EXPECT_DOUBLE_EQ(holder->sprite()->animation_time, static_cast<double>(u) * 0.75 * 0.08);
    // Equal states show that the play drew exactly one number.
    EXPECT_EQ(random_, expected);
    // A zero-length animation starts at 0 and draws nothing.
    ASSERT_DOUBLE_EQ(holder->exact_anime_length(Name("z_0")), 0.0);
    ASSERT_TRUE(holder->play(Name("z"), kNaN, true));
    EXPECT_DOUBLE_EQ(holder->sprite()->animation_time, 0.0);
    EXPECT_EQ(random_, expected);
}

TEST_F(SpriteHolder, PlayFromWrapsTheOffset) {
    auto holder = Make({{"w_0", "p1-4"}});
    ASSERT_TRUE(holder->play_from(Name("w"), kNaN, 0.1));
    // 0.1 s is one whole length of 0.08 and 0.02 over, and only the remainder is used.
    EXPECT_NEAR(holder->sprite()->animation_time, 0.02, 1e-12);
    EXPECT_TRUE(holder->playing);
}

// --- Placement and variant switches -------------------------------------------------------------

TEST_F(SpriteHolder, ATurnSwitchesTheVariantKeepingItsPlace) {
    auto holder =
        Make({{"w_0", "p1-4"}, {"w_1", "p1-4"}, {"w_2", "p1-8"}, {"w_3", "p1-4"}, {"w_4", "p1-4"}});
    holder->view_angle = 0.0f;
    holder->facing = 0.0f;
    ASSERT_TRUE(holder->play(Name("w"), kNaN, false));
    EXPECT_EQ(holder->sprite()->animation_name, "w_4");
    // Moves the play off its start, so that the switch below has a place to keep.
    holder->advance(0.05);
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float scale[2] = {1.0f, 1.0f};
    holder->facing = Degrees(90);
    holder->set_transform(nullptr, position, scale, 0.5f, kNaN, 1.0f, 0xFFFFFFFFu);
    ISprite& s = *holder->sprite();
    EXPECT_EQ(s.animation_name, "w_2");
    // The time in seconds is kept, not the share of the animation. w_2 is twice as long, and
    // keeping the share, 0.05 / 0.08, would have given 0.1 s.
    EXPECT_NEAR(s.animation_time, 0.05, 1e-12);
    EXPECT_TRUE(holder->mirrored);
    // A mirrored sprite gets the negated angle.
    EXPECT_FLOAT_EQ(s.angle, -0.5f);
    // The argument before the colour decides this flag: 1 sets it here, and the NaN in the second
    // placement clears it.
    EXPECT_NE(s.flags & ISprite::kSubPixel, 0u);
    // The new variant has to be set up like the old one: still looping, and still advanced only by
    // the holder.
    EXPECT_NE(s.flags & ISprite::kLooping, 0u);
    EXPECT_EQ(s.flags & ISprite::kPlaying, 0u);
    // A mirror request turns the mirror round.
    holder->mirror_request = true;
    // Direction and request are combined, and two mirrors cancel out. So the sprite is plain again
    // and the angle keeps its sign.
    holder->set_transform(nullptr, position, scale, 0.5f, kNaN, kNaN, 0xFFFFFFFFu);
    EXPECT_FALSE(holder->mirrored);
    EXPECT_FLOAT_EQ(s.angle, 0.5f);
    EXPECT_EQ(s.flags & ISprite::kSubPixel, 0u);
}

TEST_F(SpriteHolder, SetTransformPlacesTheSprite) {
    auto holder = Make({{"w_0", "p1-4"}});
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const float scale[2] = {2.0f, 3.0f};
    holder->set_transform(nullptr, position, scale, 0.25f, 0.5f, kNaN, 0x80FF0000u);
    const ISprite& s = *holder->sprite();
    EXPECT_EQ(s.color, 0x80FF0000u);
    EXPECT_EQ(s.position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    // The scale is given for two axes only, and the third is filled with 1.
    EXPECT_EQ(s.scale, D3DXVECTOR3(2.0f, 3.0f, 1.0f));
    EXPECT_FLOAT_EQ(s.pivot_height, 0.5f);
    EXPECT_FLOAT_EQ(s.angle, 0.25f);
    // The first placement always chose a direction.
    EXPECT_EQ(holder->selector.last_inputs[0], 0.0f);
}

// --- Copies and resources
// ----------------------------------------------------------------------------

TEST_F(SpriteHolder, ACloneIsAnIndependentCopy) {
    auto holder = Make({{"w_0", "p1-4"}});
    holder->facing = 1.0f;
    holder->set_fogged(true);
    ASSERT_TRUE(holder->play_passes(Name("w"), kNaN, 0.0, 3));
    holder->advance(0.03);
    std::unique_ptr<tavrin::puppet::holder_t> copy = holder->clone();
    auto* sprite_copy = dynamic_cast<sprite_t*>(copy.get());
    ASSERT_NE(sprite_copy, nullptr);
    // The copy takes over settings, passes and animation time, but it does not run until it is
    // played itself.
    EXPECT_FALSE(sprite_copy->playing);
    EXPECT_EQ(sprite_copy->facing, 1.0f);
    EXPECT_TRUE(sprite_copy->fogged());
    EXPECT_EQ(sprite_copy->remaining_passes(), 3);
    ASSERT_NE(sprite_copy->sprite(), nullptr);
    EXPECT_NE(sprite_copy->sprite(), holder->sprite());
    // Each holder has its own sprite, while the loaded data behind the two sprites is one and the
    // same.
    EXPECT_EQ(sprite_copy->sprite()->shared, holder->sprite()->shared);
    EXPECT_DOUBLE_EQ(sprite_copy->sprite()->animation_time, 0.03);
    // The end of a play must be reported to the copy. Had the pointer been copied as it was, it
    // would refer to the original, which is destroyed below.
    EXPECT_EQ(sprite_copy->sprite()->end_user, sprite_copy);
    holder.reset();
    // The original is gone, so the copy has to manage this call and the look at its sprite on its
    // own.
    sprite_copy->advance(0.01);
    EXPECT_EQ(sprite_copy->sprite()->animation_name, "w_0");
}

TEST_F(SpriteHolder, CollectedResourcesKeepTheSpriteDataLoaded) {
    auto holder = Make({{"w_0", "p1-4"}});
    std::vector<std::shared_ptr<void>> keep;
    holder->collect_resources(keep);
    ASSERT_EQ(keep.size(), 1u);
    // Taken before the holder goes, because its sprite cannot be asked afterwards.
    const ISprite::SSharedData* data = holder->sprite()->shared;
    // One reference belongs to the holder's sprite and one to the collected resource; destroying
    // the holder leaves the second.
    EXPECT_EQ(data->reference_count, 2);
    holder.reset();
    // The collected resource is itself a sprite on the same data, which is why the cast from void
    // is valid.
    EXPECT_EQ(static_cast<ISprite*>(keep[0].get())->shared, data);
    EXPECT_EQ(data->reference_count, 1);
}

}  // namespace sprite_holder_test
