// The number rows' cases: colours by variant and element (listed, or the
// row's default outside the list), counts from request values through the
// checked conversion, the breaths of 216, the caller's group-2 flag kept
// by 10, 105 dropped unactivated, and 69 against 70. What a number calls
// is read from its call record.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/thunder/thunder_beam.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_fixture.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/registry.h"
#include "support/log_capture.h"

using namespace tavrin::effect;

namespace effect_rows_cases_test {

// Each case follows one path: request_of builds a request, calls_of spawns it with a log attached
// and returns what was recorded, and named and colours narrow that record down to the values
// compared. The runtime comes from the base fixture and is shared by every request within a test,
// so the helpers must leave it detached from the log and emptied of effects.
class EffectRowsCases : public factory_testing::factory_test {
protected:
    // The target lies 5 along x and -5 along z from the position, so a case that aims from one to
    // the other gets a direction of non-zero length. Fields not set here keep the request's own
    // defaults; the tests overwrite the one selector they vary.
    EffectRequest request_of(std::int32_t number) const {
        EffectRequest request;
        request.number = number;
        request.position[0] = 1.0f;
        request.position[2] = 2.0f;
        request.target[0] = 6.0f;
        request.target[2] = -3.0f;
        request.scale[0] = 1.5f;
        return request;
    }

    // The calls `request` makes directly.
    std::vector<call_entry_t> calls_of(const EffectRequest& request) {
        call_log_t log;
        // The runtime holds only a pointer to this local log, so it has to be reset before the
        // function returns or later spawns would write into a destroyed object.
        runtime.call_log = &log;
        (void)SpawnEffect(runtime, request);
        runtime.call_log = nullptr;
        // Runs after the log is detached, so nothing done while clearing can reach the record.
        // Without it the effects of up to twenty requests in one test would pile up in the same
        // runtime.
        ClearAllEffects(runtime);
        return log.calls;
    }

    // The colours of `call`'s arguments, in order.
    static std::vector<std::uint32_t> colours(const call_entry_t& call) {
        // Colours share the numeric field of the other arguments, so the role decides which ones
        // are taken and the cast restores the 32-bit value. Index 0 is therefore the first colour
        // argument, not the first argument of the call.
        std::vector<std::uint32_t> out;
        for (const call_arg_t& arg : call.args) {
            if (arg.role == call_arg_t::role_t::colour)
                out.push_back(static_cast<std::uint32_t>(arg.number));
        }
        return out;
    }

    // The calls named `name`.
    static std::vector<call_entry_t> named(const std::vector<call_entry_t>& calls,
                                           const std::string& name) {
        // Returns copies, because callers pass the temporary result of calls_of and go on using
        // the entries after it is gone. A name that was not called gives an empty vector, which is
        // why the tests assert the size before indexing.
        std::vector<call_entry_t> out;
        for (const call_entry_t& call : calls) {
            if (call.name == name)
                out.push_back(call);
        }
        return out;
    }
};

// The selectors of the case table: -1, 0, 1..7 and 9.
constexpr std::int32_t kSelectors[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 9};

TEST_F(EffectRowsCases, SixTakesItsRingColourByVariant) {
    // 1..6 listed; any other value keeps white.
    const std::uint32_t want[] = {0x64FFFFFFu, 0x64FFFFFFu, 0x64C85050u, 0x646464C8u, 0x5064FA14u,
                                  0x64969632u, 0x78643296u, 0x64C86432u, 0x64FFFFFFu, 0x64FFFFFFu};
    // The tables run parallel to kSelectors and are read by the same index: index 2 is variant 1
    // and expects 0x64C85050, index 8 is variant 7 and falls back to white. Adding a selector
    // means adding an entry at the same place in every table of this file that is indexed this
    // way.
    for (std::size_t i = 0; i < std::size(kSelectors); ++i) {
        EffectRequest request = request_of(6);
        request.variant = kSelectors[i];
        const auto rings = named(calls_of(request), "SpawnBillboard");
        ASSERT_EQ(rings.size(), 6u) << "variant " << kSelectors[i];
        EXPECT_EQ(colours(rings[0]).at(0), want[i]) << "variant " << kSelectors[i];
        // The third billboard stays white for every variant, so the selector must recolour the
        // first without spilling over to this one.
        EXPECT_EQ(colours(rings[2]).at(0), 0x64FFFFFFu) << "variant " << kSelectors[i];
    }
}

TEST_F(EffectRowsCases, TwoNinetyTwoTakesSetAOfElementP2) {
    // Line and core colours of the flash, the streaks' colour.
    struct row_t {
        std::uint32_t line, core, streaks;
    };
    // Expected for elements -1, 0, 7 and 9, which lie just outside and further beyond the listed
    // range 1..6 on both sides.
    const row_t other{0x8C6464C8u, 0xC86464C8u, 0xB43232C8u};
    const row_t want[] = {other,
                          other,
                          {0xB4C83232u, 0xFFC83232u, 0xA0C85032u},
                          {0xB43232C8u, 0xFF3232C8u, 0xA06464C8u},
                          {0x7864F064u, 0xC864F064u, 0x8C32C832u},
                          {0x64969632u, 0xC8969632u, 0x8CC86432u},
                          {0xA0643296u, 0xF0643296u, 0x8CC86496u},
                          {0x6EC86432u, 0xDCC86432u, 0x8C502814u},
                          other,
                          other};
    for (std::size_t i = 0; i < std::size(kSelectors); ++i) {
        EffectRequest request = request_of(292);
        // The element travels as a float; small whole numbers such as these are exact in that
        // type, so no selector is blurred on the way in.
        request.param2 = static_cast<float>(kSelectors[i]);
        const auto calls = calls_of(request);
        const auto flash = named(calls, "SpawnHitFlash");
        const auto streaks = named(calls, "SpawnBallStreaks");
        ASSERT_EQ(flash.size(), 1u);
        ASSERT_EQ(streaks.size(), 1u);
        const auto flash_colours = colours(flash[0]);
        // SpawnHitFlash takes the core first, the line after the position.
        EXPECT_EQ(flash_colours.at(0), want[i].core) << "element " << kSelectors[i];
        EXPECT_EQ(flash_colours.at(1), want[i].line) << "element " << kSelectors[i];
        EXPECT_EQ(colours(streaks[0]).at(0), want[i].streaks) << "element " << kSelectors[i];
    }
}

TEST_F(EffectRowsCases, TwoNinetySevenAndThreeHundredTakeSetsCAndBOfElementP1) {
    // Element 6 and the default share their lower 24 bits in both tables of this set. Only the top
    // byte tells them apart, 0x6E against 0x8C here and 0xDC against 0xC8 in the second, so the
    // comparison has to cover all 32 bits.
    const std::uint32_t set_c_first[] = {0x8CC86432u, 0x8CC86432u, 0xB4C83232u, 0xB43232C8u,
                                         0x7864F064u, 0x64969632u, 0xA0643296u, 0x6EC86432u,
                                         0x8CC86432u, 0x8CC86432u};
    const std::uint32_t set_c_second[] = {0xC8C86432u, 0xC8C86432u, 0xFFC83232u, 0xFF3232C8u,
                                          0xC864F064u, 0xC8969632u, 0xDC643296u, 0xDCC86432u,
                                          0xC8C86432u, 0xC8C86432u};
    const std::uint32_t set_b_second[] = {0x506464C8u, 0x506464C8u, 0x78C83232u, 0x783232C8u,
                                          0x5A64F064u, 0x5A969632u, 0x6E643296u, 0x64C86432u,
                                          0x506464C8u, 0x506464C8u};
    for (std::size_t i = 0; i < std::size(kSelectors); ++i) {
        EffectRequest request = request_of(297);
        request.set_param1(static_cast<float>(kSelectors[i]));
        auto calls = calls_of(request);
        ASSERT_EQ(named(calls, "SpawnBallStreaks").size(), 1u);
        EXPECT_EQ(colours(named(calls, "SpawnBallStreaks")[0]).at(0), set_c_first[i]);
        ASSERT_EQ(named(calls, "SpawnCircleFlash").size(), 1u);
        EXPECT_EQ(colours(named(calls, "SpawnCircleFlash")[0]).at(0), set_c_second[i]);
        // Only the number changes; the request keeps the param1 set above, so both numbers are
        // checked against the same element in one pass.
        request.number = 300;
        calls = calls_of(request);
        ASSERT_EQ(named(calls, "SpawnCircleFlash").size(), 1u);
        EXPECT_EQ(colours(named(calls, "SpawnCircleFlash")[0]).at(0), set_b_second[i])
            << "element " << kSelectors[i];
    }
}

TEST_F(EffectRowsCases, TwoNinetyFiveTakesItsSparkColourByKind) {
    const std::uint32_t other = 0xC8C86432u;
    // The list here ends at 5, one short of the other tables: kind 6, at index 7, already takes
    // the default. Kind 1 differs from that default only in its third byte, 0x50 against 0x64.
    const std::uint32_t want[] = {other,       other,       0xC8C85032u, 0xC86464C8u, 0xC832C832u,
                                  0xC8969632u, 0xC8643296u, other,       other,       other};
    for (std::size_t i = 0; i < std::size(kSelectors); ++i) {
        EffectRequest request = request_of(295);
        request.set_param1(static_cast<float>(kSelectors[i]));
        const auto sparks = named(calls_of(request), "SpawnHitSparksAt");
        ASSERT_EQ(sparks.size(), 1u);
        EXPECT_EQ(colours(sparks[0]).at(0), want[i]) << "kind " << kSelectors[i];
    }
}

TEST_F(EffectRowsCases, OneFiftyFourMakesIntP1CopiesEachWithItsSound) {
    EffectRequest request = request_of(154);
    request.set_param1(3.0f);
    const auto calls = calls_of(request);
    const auto copies = named(calls, "SpawnElementHitFlash");
    const auto sounds = named(calls, "PlaySE");
    ASSERT_EQ(copies.size(), 3u);
    ASSERT_EQ(sounds.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The copies are staggered by 0.05 each, giving 0, 0.05 and 0.1 as the last argument, and
        // each sound carries the same offset as its copy. The tolerance is tight enough to fail if
        // the step were held as a float, whose 0.05 is off by about 7e-10.
        EXPECT_NEAR(copies[i].args.back().number, 0.05 * static_cast<double>(i), 1e-12);
        EXPECT_EQ(sounds[i].args.at(0).text, u"sb024");
        EXPECT_NEAR(sounds[i].args.at(2).number, 0.05 * static_cast<double>(i), 1e-12);
    }
}

TEST_F(EffectRowsCases, OneFiftyFourTakesItsCountThroughTheCheckedConversion) {
    // Has to exist before the first request, since the message is expected from the very first
    // conversion.
    const testing_support::log_capture log;
    EffectRequest request = request_of(154);
    // Converting NaN to an integer directly is undefined in C++, so the count is taken as 0
    // instead, and the lower bound of one copy still applies.
    request.set_param1(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(named(calls_of(request), "SpawnElementHitFlash").size(), 1u);
    // Both large values lie below 2147483648, yet each yields exactly 1000 copies, so the count is
    // capped rather than followed.
    request.set_param1(1e9f);
    EXPECT_EQ(named(calls_of(request), "SpawnElementHitFlash").size(), 1000u);
    request.set_param1(2e9f);
    EXPECT_EQ(named(calls_of(request), "SpawnElementHitFlash").size(), 1000u);
    // One line for the number, whatever its later values.
    const std::string text = log.text();
    const std::string line = "effects: number 154: count nan taken as 0";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // The search resumes just past the first message and uses a shorter prefix, so a second line
    // for this number would be found whatever value it reported.
    EXPECT_EQ(text.find("effects: number 154", text.find(line) + line.size()), std::string::npos)
        << text;
}

TEST_F(EffectRowsCases, TwoSixteenMakesABreathPerFifthOfASecondAtLeastOne) {
    // The count is param1 divided by 0.2 with the fraction dropped, but at least one: 0.5 gives
    // 2.5 and so 2, 1.0 gives 5, while 0 and -3 are both raised to 1.
    const struct {
        float p1;
        std::size_t breaths;
    } cases[] = {{0.5f, 2}, {0.0f, 1}, {0.2f, 1}, {1.0f, 5}, {-3.0f, 1}};
    for (const auto& c : cases) {
        EffectRequest request = request_of(216);
        request.set_param1(c.p1);
        const auto breaths = named(calls_of(request), "CFireBreath");
        EXPECT_EQ(breaths.size(), c.breaths) << "p1 " << c.p1;
    }
    // Spawned directly this time, because calls_of clears the effects before it returns and the
    // live objects are needed to read their clocks.
    EffectRequest request = request_of(216);
    request.set_param1(0.5f);
    (void)SpawnEffect(runtime, request);
    const auto made = effects_of<efEffect::CFireBreath>();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->time, 0.0);
    // The second breath starts its clock at -0.2, one fifth of a second behind the first, so the
    // delay is held as negative time.
    EXPECT_NEAR(made[1]->time, -0.2, 1e-12);
}

TEST_F(EffectRowsCases, TenAndItsNeighboursLeaveTheCallersGroupFlagAsItWas) {
    for (const std::int32_t number : {10, 178, 179}) {
        for (const std::uint8_t outer : {std::uint8_t{0}, std::uint8_t{1}}) {
            // Both values are tried because a case that simply reset the flag to 0 on its way out
            // would pass with 0 and fail only with 1.
            runtime.spawn_scope = outer;
            (void)SpawnEffect(runtime, request_of(number));
            EXPECT_EQ(runtime.spawn_scope, outer) << number;
            // Put back to 0 so that the clearing and the next number do not run under the flag set
            // for this one.
            runtime.spawn_scope = 0;
            ClearAllEffects(runtime);
        }
    }
}

TEST_F(EffectRowsCases, OneHundredFiveDroppedUnactivatedIsDeletedWithNothingLeftFollowingIt) {
    { EffectHandle dropped = SpawnEffect(runtime, request_of(105)); }
    // The handle was destroyed at the closing brace above, and that alone must remove the spark,
    // before any update has run. The 90 steps below then cover 1.5 s.
    EXPECT_TRUE(effects_of<efEffect::CPlanetThunderSpark>().empty());
    // Whatever stayed registered runs on without the spark.
    for (int i = 0; i < 90; ++i)
        UpdateAllEffects(runtime, 1.0 / 60.0);
    // The same number held in a living handle is valid and owned, which ties the empty list above
    // to the end of the handle's scope and not to a spawn that made nothing.
    EffectHandle kept = SpawnEffect(runtime, request_of(105));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept.owned());
}

// The ground flames record the request, the colour and the strong flag and
// nothing more; the failed-item clouds both their colours, the second
// unused.
TEST_F(EffectRowsCases, GroundFlamesAndFailedItemCloudsRecordTheirOwnArguments) {
    for (const std::int32_t number : {97, 126, 143}) {
        const std::vector<call_entry_t> calls = calls_of(request_of(number));
        ASSERT_EQ(calls.size(), 1u) << number;
        EXPECT_EQ(calls[0].name, "CGroundFlame");
        ASSERT_EQ(calls[0].args.size(), 3u) << number;
        EXPECT_EQ(calls[0].args[0].role, call_arg_t::role_t::request);
        // The strong flag is recorded as a number, 1 for 143 and 0 for 97 and 126.
        EXPECT_EQ(calls[0].args[2].number, number == 143 ? 1.0 : 0.0);
    }
    EXPECT_EQ(colours(calls_of(request_of(37)).at(0)),
              (std::vector<std::uint32_t>{0xA0B4B4B4u, 0x78B4B4B4u}));
    EXPECT_EQ(colours(calls_of(request_of(364)).at(0)),
              (std::vector<std::uint32_t>{0xA0C86432u, 0x78C86432u}));
}

// A field is recorded by the case itself only: not from inside a call it
// makes, not without a log; it carries its values by role.
TEST_F(EffectRowsCases, FieldsAreRecordedAtTheCasesOwnDepthOnly) {
    // No log is attached yet, so this call must be accepted and leave no trace; the count of four
    // further down confirms it.
    RecordField(runtime, "nothing", 1.0f);
    call_log_t log;
    runtime.call_log = &log;
    RecordField(runtime, "alpha_track", 0.8f, 0.9f);
    {
        // Opening the scope records SomeCall itself as an ordinary call and goes one level deeper,
        // so the field inside is skipped. The enclosing block matters: the scope must close before
        // the next fields, or they would be skipped too.
        const call_scope_t inner(runtime, "SomeCall", 2.0f);
        RecordField(runtime, "hidden", 3.0f);
    }
    const float at[3] = {1.0f, 2.0f, 3.0f};
    // An array of three is recorded as a single argument with the position role, not as three
    // numbers.
    RecordField(runtime, "position", at);
    RecordField(runtime, "texture", u"ball_03");
    runtime.call_log = nullptr;
    // The four entries are alpha_track, SomeCall, position and texture, in that order; "nothing"
    // and "hidden" must both be absent.
    ASSERT_EQ(log.calls.size(), 4u);
    EXPECT_TRUE(log.calls[0].field);
    EXPECT_EQ(log.calls[0].name, "alpha_track");
    ASSERT_EQ(log.calls[0].args.size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(log.calls[0].args[1].number), 0.9f);
    EXPECT_FALSE(log.calls[1].field);
    EXPECT_EQ(log.calls[1].name, "SomeCall");
    EXPECT_EQ(log.calls[2].args.at(0).role, call_arg_t::role_t::position);
    EXPECT_EQ(log.calls[2].args.at(0).position[2], 3.0f);
    EXPECT_EQ(log.calls[3].args.at(0).text, u"ball_03");
}

// Mended: a railgun of scale 0 (104, 384) gave its beam an infinite
// texture height; the beam has none.
TEST_F(EffectRowsCases, AZeroScaleRailgunsBeamHasAFiniteTexture) {
    for (const std::int32_t number : {104, 384}) {
        EffectRequest request = request_of(number);
        request.scale[0] = 0.0f;
        { EffectHandle made = SpawnEffect(runtime, request); }
        // Counted so that the loop cannot pass by finding no billboards at all.
        std::size_t beams = 0;
        for (CBillboard* b : billboards(5)) {
            // The check rejects NaN as well as infinity, so both 1/0 and 0/0 in the texture height
            // would be caught.
            for (const float uv : b->base.uv)
                EXPECT_TRUE(std::isfinite(uv)) << number;
            ++beams;
        }
        EXPECT_GT(beams, 0u) << number;
        ClearAllEffects(runtime);
    }
}

// The cases that make their pieces themselves: 220 its sounds, shine and
// laser; 222 the ground burst and its three glows; 409 its column and the
// crush with the mesh set after the constructor; 208 and 221 their effect
// built in place with its sound(s).
TEST_F(EffectRowsCases, CasesMakeTheirOwnPiecesInTheirOrder) {
    // Fields are prefixed so that a value set after a constructor cannot be mistaken for a call of
    // the same name. Comparing whole vectors then fixes the order and the exact number of entries,
    // not just their presence.
    const auto names = [this](std::int32_t number) {
        std::vector<std::string> out;
        for (const call_entry_t& call : calls_of(request_of(number)))
            out.push_back((call.field ? "field " : "") + call.name);
        return out;
    };
    EXPECT_EQ(names(220), (std::vector<std::string>{"PlaySE", "PlaySE", "PlaySE", "PlaySE",
                                                    "PlaySE", "SpawnShine", "CLaser"}));
    EXPECT_EQ(names(222), (std::vector<std::string>{"SpawnGroundBurst", "SpawnGlowPrimitive",
                                                    "SpawnGlowPrimitive", "SpawnGlowPrimitive"}));
    EXPECT_EQ(names(409), (std::vector<std::string>{"SpawnFlameColumn", "CCrush", "field mesh",
                                                    "PlaySE", "PlaySE"}));
    EXPECT_EQ(names(221),
              (std::vector<std::string>{"CLastCurse", "field stage", "PlaySE", "PlaySE"}));
    // Only the two ends are fixed for this number: the effect comes first and a sound last, and
    // the entries between them are left open.
    EXPECT_EQ(names(208).back(), "PlaySE");
    EXPECT_EQ(names(208).front(), "CQuillStrike");
}

// The record names what the number tables call it: 70's "SpawnArrowHit2" is
// the body the code calls SpawnArrowHit (effect/aliases.h).
TEST_F(EffectRowsCases, SixtyNineIsTheSmallArrowHitAndSeventyTheArrowHit) {
    ASSERT_FALSE(calls_of(request_of(69)).empty());
    EXPECT_EQ(calls_of(request_of(69)).at(0).name, "SpawnArrowHitSmall");
    EXPECT_EQ(calls_of(request_of(70)).at(0).name, "SpawnArrowHit2");
    // 237 begins with the same call as 69, so a change to the small arrow hit affects both
    // numbers.
    EXPECT_EQ(calls_of(request_of(237)).at(0).name, "SpawnArrowHitSmall");
}

}  // namespace effect_rows_cases_test
