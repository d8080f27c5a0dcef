// The numbers 301 to 733 through the factory: every one has its case;
// zero fields take the numbers' defaults (a zero scale behaves as the
// default scale, a zero duration or height as the default one); the pop-up
// rows read the first parameter's bits as an integer; the fixed layout of
// 681; the group-2 flag of 331, 674 and 675 given back; the unregistered
// auras of 372 and 675; 673, 620 and 464 make their pieces in order; 573 is
// not 571; and the rows wired with the sparkle numbers make their pieces.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "device/effect_request.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/rising/popup.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/spells/spells.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"
#include "effect/factory/factory_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/registry.h"
#include "support/image_fixtures.h"

using namespace tavrin::effect;

namespace effect_late_numbers_test {

class EffectLateNumbers : public factory_testing::factory_test {
protected:
    void SetUp() override {
        spawn_testing::spawn_test::SetUp();
        for (const char* key : {"ball_05", "explo_00", "cross_01", "circle_01", "ring00", "ice_00",
                                "leaf00", "sakura", "thunder_00", "thunder_04", "musical01"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const se_start_t& start) {
            std::ostringstream line;
            line << std::string(start.key.begin(), start.key.end()) << " " << start.percent << " "
                 << start.delay;
            sounds.push_back(line.str());
        };
    }

    static EffectRequest request(std::int32_t number, float scale = 1.0f) {
        EffectRequest r;
        r.number = number;
        r.scale[0] = scale;
        return r;
    }

    // Everything registered, in slot and category order: each effect's
    // class, time and update group, each billboard's texture, category,
    // time, position, size and colour.
    std::vector<std::string> registry_lines() const {
        std::vector<std::string> out;
        for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
            const CEffect* const e = runtime.effects[slot];
            if (e == nullptr)
                continue;
            std::ostringstream line;
            line.precision(9);
            line << typeid(*e).name() << " " << e->time << " " << e->updateMask;
            out.push_back(line.str());
        }
        for (CBillboard* b : all_billboards()) {
            std::ostringstream line;
            line.precision(9);
            line << texture_key(*b) << " " << b->category << " " << b->time << " "
                 << b->base.position[0] << " " << b->base.position[1] << " " << b->base.position[2]
                 << " " << b->base.size[0] << " " << b->base.size[1] << " " << b->base.colour;
            out.push_back(line.str());
        }
        return out;
    }

    // What `r` makes from the fixed seed, then after half a second of
    // steps, with its sounds.
    std::vector<std::string> made_by(const EffectRequest& r) {
        ClearAllEffects(runtime);
        sounds.clear();
        runtime.random = RandomState128{1, 2, 3, 4};
        { EffectHandle kept = SpawnEffect(runtime, r); }
        std::vector<std::string> lines = registry_lines();
        for (int i = 0; i < 30; ++i)
            step(i == 0 ? 0.0 : 1.0 / 60.0);
        for (const std::string& line : registry_lines())
            lines.push_back(line);
        for (const std::string& sound : sounds)
            lines.push_back("se " + sound);
        return lines;
    }

    std::vector<std::string> sounds;
};

}  // namespace effect_late_numbers_test

using namespace effect_late_numbers_test;

TEST_F(EffectLateNumbers, EveryNumberFrom301To733HasItsCase) {
    for (std::int32_t number = 301; number <= 733; ++number)
        EXPECT_TRUE(HasEffectCase(number)) << number;
}

// A zero field behaves as the row's default value.
TEST_F(EffectLateNumbers, ZeroFieldsBehaveAsTheRowsDefaults) {
    struct row_t {
        std::int32_t number;
        float scale, param1, param2;  // the default request
    };
    const row_t rows[] = {
        {601, 6.0f, 0.0f, 0.0f}, {633, 6.0f, 0.0f, 0.0f}, {634, 6.0f, 0.0f, 0.0f},
        {602, 7.0f, 0.0f, 0.0f}, {636, 7.0f, 0.0f, 0.0f}, {676, 3.0f, 0.0f, 0.0f},
        {637, 5.0f, 0.0f, 0.0f}, {718, 1.0f, 2.0f, 0.0f}, {719, 1.0f, 2.0f, 0.0f},
        {720, 1.0f, 2.0f, 0.0f}, {721, 1.0f, 2.0f, 0.0f}, {318, 1.0f, 0.0f, 1.0f},
        {319, 1.0f, 0.0f, 1.0f}, {348, 1.0f, 0.0f, 1.0f}, {349, 1.0f, 0.0f, 1.0f},
    };
    for (const row_t& row : rows) {
        EffectRequest zero = request(row.number, row.scale == 1.0f ? 1.0f : 0.0f);
        EffectRequest given = request(row.number, row.scale);
        given.set_param1(row.param1);
        given.param2 = row.param2;
        const std::vector<std::string> from_zero = made_by(zero);
        const std::vector<std::string> from_given = made_by(given);
        EXPECT_FALSE(from_zero.empty()) << row.number;
        EXPECT_EQ(from_zero, from_given) << row.number;
    }
}

// 706 shows the first parameter's 32 bits as a signed integer: its
// magnitude (the smallest int in 64 bits).
TEST_F(EffectLateNumbers, ThePopUpShowsTheFirstParametersBitsAsAnInteger) {
    const struct {
        std::int32_t value;
        std::uint32_t digits;
        std::int32_t last;
    } rows[] = {{123, 3, 1}, {-7, 1, 7}, {INT_MIN, 10, 2}};
    for (const auto& row : rows) {
        ClearAllEffects(runtime);
        EffectRequest r = request(706);
        r.set_param1_int(row.value);
        EXPECT_FALSE(SpawnEffect(runtime, r));
        const std::vector<efEffect::CPopup*> made = effects_of<efEffect::CPopup>();
        ASSERT_EQ(made.size(), 1u) << row.value;
        EXPECT_EQ(made[0]->digit_count, row.digits) << row.value;
        EXPECT_EQ(made[0]->digits[row.digits - 1], row.last) << row.value;
        EXPECT_EQ(made[0]->digits[0], row.value == 123 ? 3 : (row.value == -7 ? 7 : 8));
    }
}

// 681 twice: the same bolts at the same delays with the same sounds, and
// the runtime's sequence goes on as if 681 had not drawn.
TEST_F(EffectLateNumbers, TheFixedLayoutIsTheSameEachTimeAndLeavesTheSequenceAlone) {
    const auto layout = [this](RandomState128& after) {
        ClearAllEffects(runtime);
        sounds.clear();
        mix_seed();
        EffectRequest r = request(681, 1.5f);
        r.set_param1(0.25f);
        EXPECT_FALSE(SpawnEffect(runtime, r));
        after = runtime.random;
        std::vector<std::string> lines;
        for (efEffect::CThunderVolt* volt : effects_of<efEffect::CThunderVolt>()) {
            std::ostringstream line;
            line.precision(9);
            line << volt->position[0] << " " << volt->position[1] << " " << volt->position[2] << " "
                 << volt->time << " " << volt->size;
            lines.push_back(line.str());
            // Within 5 s of the point, at most 1.2 s late.
            EXPECT_LE(std::hypot(volt->position[0], volt->position[2]), 7.5f + 1e-4f);
            EXPECT_LE(volt->time, 0.0);
            EXPECT_GT(volt->time, -1.2);
        }
        for (int i = 0; i < 200; ++i)
            step(i == 0 ? 0.0 : 1.0 / 60.0);
        for (const std::string& sound : sounds)
            lines.push_back(sound);
        return lines;
    };
    RandomState128 after_first{};
    RandomState128 after_second{};
    const std::vector<std::string> first = layout(after_first);
    const std::vector<std::string> second = layout(after_second);
    ASSERT_GT(first.size(), 16u);
    EXPECT_NE(std::find(first.begin(), first.end(), "ef930 100 0.25"), first.end());
    EXPECT_EQ(first, second);
    mix_seed();
    RandomState128 without = runtime.random;
    EXPECT_EQ(after_first, without);
    EXPECT_EQ(XorShift128Next(after_second), XorShift128Next(without));
}

// 331, 674 and 675 make their group-2 effects inside the scope and give the
// caller's flag back, whichever it was.
TEST_F(EffectLateNumbers, TheGroupTwoRowsGiveTheCallersFlagBack) {
    for (const std::int32_t number : {331, 674, 675}) {
        for (const std::uint8_t outer : {std::uint8_t{0}, std::uint8_t{1}}) {
            ClearAllEffects(runtime);
            runtime.spawn_scope = outer;
            EffectRequest r = request(number);
            r.set_param1(2.0f);
            EffectHandle handle = SpawnEffect(runtime, r);
            EXPECT_EQ(runtime.spawn_scope, outer) << number;
            runtime.spawn_scope = 0;
            bool grouped = false;
            for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
                if (runtime.effects[slot] != nullptr && runtime.effects[slot]->updateMask == 2u)
                    grouped = true;
            }
            EXPECT_TRUE(grouped) << number;
        }
    }
    EXPECT_EQ(effects_of<efEffect::CCombo>().size(), 1u);
}

// 331: the burst's colours by element int p1; outside 1..6 (and NaN) the
// row's own pair.
TEST_F(EffectLateNumbers, TheElementBurstTakesItsColoursFromTheFirstParameter) {
    const struct {
        float element;
        std::uint32_t first, second;
    } rows[] = {
        {1.0f, 0x64C86432u, 0x78C83232u},
        {3.7f, 0x6464FA14u, 0x78145014u},
        {6.0f, 0x64C86432u, 0x78502814u},
        {0.0f, 0x646464C8u, 0x786464C8u},
        {7.0f, 0x646464C8u, 0x786464C8u},
        {std::numeric_limits<float>::quiet_NaN(), 0x646464C8u, 0x786464C8u},
    };
    for (const auto& row : rows) {
        ClearAllEffects(runtime);
        sounds.clear();
        EffectRequest r = request(331);
        r.set_param1(row.element);
        EXPECT_FALSE(SpawnEffect(runtime, r));
        const std::vector<efEffect::CCombo*> made = effects_of<efEffect::CCombo>();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->colour, row.first) << row.element;
        EXPECT_EQ(made[0]->streakColour, row.second) << row.element;
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0], "ef109 100 0");
    }
}

// 372 and 675 hand back an aura that the registry does not hold; the handle
// owns it and deletes it when dropped (the sanitizing build sees no leak).
TEST_F(EffectLateNumbers, TheAurasComeBackUnregisteredAndOwned) {
    for (const std::int32_t number : {372, 675}) {
        ClearAllEffects(runtime);
        EffectRequest r = request(number);
        r.param2 = 1.0f;
        EffectHandle handle = SpawnEffect(runtime, r);
        ASSERT_TRUE(handle) << number;
        EXPECT_TRUE(handle.owned()) << number;
        EXPECT_NE(dynamic_cast<efEffect::CEffectEnchant*>(handle.get()), nullptr) << number;
        EXPECT_FALSE(IsEffectRegistered(runtime, handle.get())) << number;
        EXPECT_TRUE(effects_of<efEffect::CEffectEnchant>().empty()) << number;
    }
}

// 673: twenty-four ice rains of size 2 s (each as many pieces as one rain
// of 671 at that size), then the glaciation, the last effect made.
TEST_F(EffectLateNumbers, TheIceRainIsTwentyFourFieldsThenAGlaciation) {
    ClearAllEffects(runtime);
    EXPECT_FALSE(SpawnEffect(runtime, request(671, 2.0f)));
    const std::size_t one = all_billboards().size();
    ASSERT_GT(one, 0u);
    ClearAllEffects(runtime);
    EXPECT_FALSE(SpawnEffect(runtime, request(673)));
    EXPECT_EQ(all_billboards().size(), 24u * one);
    const std::vector<efEffect::CGlaciation*> glaciations = effects_of<efEffect::CGlaciation>();
    ASSERT_EQ(glaciations.size(), 1u);
    const CEffect* last = nullptr;
    for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
        if (runtime.effects[slot] != nullptr)
            last = runtime.effects[slot];
    }
    EXPECT_EQ(last, glaciations[0]);
}

// 620: the note of int p1, or for a negative p1 a random one of the first
// twelve; the note's cell in the sheet tells it (four to a row).
TEST_F(EffectLateNumbers, TheMusicNoteTakesItsIndexOrDrawsOne) {
    ClearAllEffects(runtime);
    EffectRequest r = request(620);
    r.set_param1(5.0f);
    EXPECT_FALSE(SpawnEffect(runtime, r));
    std::vector<CBillboard*> notes = keyed("musical01");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->base.uv[0], 0.25f);
    EXPECT_EQ(notes[0]->base.uv[1], 0.25f);
    for (int seed = 1; seed <= 8; ++seed) {
        ClearAllEffects(runtime);
        runtime.random = RandomState128{static_cast<std::uint32_t>(seed), 2, 3, 4};
        r.set_param1(-1.0f);
        EXPECT_FALSE(SpawnEffect(runtime, r));
        notes = keyed("musical01");
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_LE(notes[0]->base.uv[1], 0.5f) << seed;
    }
}

// 464: the two lots of rising motes, then fourteen wind puffs in seven
// rounds 0.1 s apart.
TEST_F(EffectLateNumbers, TheWindRowMakesMotesThenSevenRoundsOfPuffs) {
    ClearAllEffects(runtime);
    EXPECT_FALSE(SpawnEffect(runtime, request(464)));
    std::vector<CBillboard*> puffs;
    for (CBillboard* b : keyed("wind_00")) {
        if (b->base.colour == 0x50643296u)
            puffs.push_back(b);
    }
    ASSERT_EQ(puffs.size(), 14u);
    for (std::size_t i = 0; i < puffs.size(); ++i) {
        EXPECT_NEAR(puffs[i]->time, -0.1 * static_cast<double>(i / 2), 1e-12) << i;
        EXPECT_EQ(puffs[i]->category, 5);
        EXPECT_GE(puffs[i]->lifetime, 0.7);
        EXPECT_LT(puffs[i]->lifetime, 0.9);
    }
}

// 573 is the deep blue ring of the spark pairs, not 571's ring.
TEST_F(EffectLateNumbers, TheBallSparkRingIsNotTheSparkleRing) {
    EffectRequest r = request(571);
    r.set_param1(1.0f);
    const std::vector<std::string> plain = made_by(r);
    r.number = 573;
    const std::vector<std::string> deep = made_by(r);
    EXPECT_FALSE(plain.empty());
    EXPECT_FALSE(deep.empty());
    EXPECT_NE(plain, deep);
}

// The cures, downers and healing spirals wired beside their kin take the
// rows' colours.
TEST_F(EffectLateNumbers, TheKinRowsTakeTheirColours) {
    const struct {
        std::int32_t number;
        std::uint32_t colour;
    } cures[] = {{367, 0xA0C86496u}, {368, 0xA0C86432u}, {369, 0xA0969632u}, {370, 0xA064FA14u},
                 {371, 0x78FFFFFFu}, {638, 0xA05050FFu}, {639, 0xA0C83232u}};
    for (const auto& row : cures) {
        ClearAllEffects(runtime);
        EXPECT_FALSE(SpawnEffect(runtime, request(row.number)));
        const std::vector<efEffect::CCureBadStatus*> made = effects_of<efEffect::CCureBadStatus>();
        ASSERT_EQ(made.size(), 1u) << row.number;
        EXPECT_EQ(made[0]->colour, row.colour) << row.number;
    }
}

// The sparkle rows: 320 makes eight rings 0.07 s apart; 373 two rings 0.04
// s apart with "sc015"; 580 a ring and one smoke cloud of the row's colour
// 3 above the point; 617 and 618 three rounds of hit sparks at 0, 0.2 and
// 0.6 s.
TEST_F(EffectLateNumbers, TheSparkleRowsMakeTheirPieces) {
    ClearAllEffects(runtime);
    sounds.clear();
    EXPECT_FALSE(SpawnEffect(runtime, request(320)));
    const std::vector<CEffectModel*> rings = models();
    ASSERT_EQ(rings.size(), 8u);
    for (std::size_t i = 0; i < rings.size(); ++i)
        EXPECT_NEAR(rings[i]->time, -0.07 * static_cast<double>(i), 1e-12);
    EXPECT_EQ(sounds, (std::vector<std::string>{"ef70z2 100 0", "ef933 100 0"}));

    ClearAllEffects(runtime);
    sounds.clear();
    EXPECT_FALSE(SpawnEffect(runtime, request(373, 2.0f)));
    const std::vector<CBillboard*> flat = keyed("circle_30");
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[1]->time, -0.04);
    EXPECT_EQ(flat[0]->lifetime, 0.32);
    EXPECT_EQ(sounds, (std::vector<std::string>{"sc015 100 0"}));

    ClearAllEffects(runtime);
    sounds.clear();
    EffectRequest smoke = request(580, 2.0f);
    smoke.position[1] = 1.0f;
    EXPECT_FALSE(SpawnEffect(runtime, smoke));
    const std::vector<efEffect::CSmoke*> clouds = effects_of<efEffect::CSmoke>();
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(clouds[0]->colour, 0xA0C8C8C8u);
    EXPECT_EQ(clouds[0]->endRadius, 2.0f);
    EXPECT_EQ(clouds[0]->position[1], 4.0f);
    EXPECT_EQ(clouds[0]->period, 0.012);
    EXPECT_EQ(models().size(), 1u);
    EXPECT_EQ(sounds, (std::vector<std::string>{"sb006 100 0"}));
}

TEST_F(EffectLateNumbers, TheHitStarBurstsMakeThreeStarsAtTheirTimes) {
    for (const std::int32_t number : {617, 618}) {
        ClearAllEffects(runtime);
        EXPECT_FALSE(SpawnEffect(runtime, request(number)));
        std::size_t stars = 0;
        std::size_t late = 0;
        for (CBillboard* b : keyed("hit2")) {
            if (b->base.colour == 0xC8C86496u) {
                ++stars;
                if (b->time <= -0.6 + 1e-9)
                    ++late;
            }
        }
        EXPECT_EQ(stars, 36u) << number;
        EXPECT_EQ(late, 12u) << number;
        std::size_t orange = 0;
        for (CBillboard* b : keyed("hit2"))
            orange += b->base.colour == 0xF0C85032u ? 1 : 0;
        EXPECT_EQ(orange, number == 618 ? 12u : 0u);
    }
}

// The numbers from 301 that hand back their main effect, and those of them
// that hand it back inactive (the caller activates or deletes it).
namespace effect_late_numbers_test {
bool hands_back(std::int32_t n) {
    return n == 332 || n == 348 || n == 349 || n == 372 || n == 402 || (n >= 469 && n <= 480) ||
           n == 598 || n == 599 || n == 666 || n == 675 || n == 687 || n == 689 ||
           (n >= 713 && n <= 716) || n == 723;
}
bool hands_back_inactive(std::int32_t n) {
    return n == 372 || n == 675 || n == 687 || n == 689 || n == 715 || n == 716;
}
}  // namespace effect_late_numbers_test

// Each number hands back what its row says (active or not), and runs
// three seconds at 1/60 without a NaN position.
TEST_F(EffectLateNumbers, EveryNumberHandsBackItsRowsResultAndRunsWithoutANaNPosition) {
    for (std::int32_t number = 301; number <= 733; ++number) {
        ClearAllEffects(runtime);
        EffectRequest r = request(number);
        r.target[0] = 10.0f;
        r.target[2] = 5.0f;
        r.set_param1(1.0f);
        r.param2 = 1.0f;
        r.variant = 1;
        EffectHandle handle = SpawnEffect(runtime, r);
        EXPECT_EQ(static_cast<bool>(handle), hands_back(number)) << number;
        EXPECT_EQ(handle.owned(), hands_back_inactive(number)) << number;
        EXPECT_EQ(ReturnsEffect(number), hands_back(number)) << number;
        EXPECT_EQ(ReturnsInactive(number), hands_back_inactive(number)) << number;
        if (handle && !handle.owned()) {
            EXPECT_TRUE(IsEffectRegistered(runtime, handle.get())) << number;
        }
        if (handle.owned()) {
            EXPECT_FALSE(IsEffectRegistered(runtime, handle.get())) << number;
            static_cast<void>(handle.Activate(1));
        }
        for (int i = 0; i < 180; ++i) {
            step(i == 0 ? 0.0 : 1.0 / 60.0);
            for (CBillboard* b : all_billboards()) {
                for (float c : b->current.position)
                    ASSERT_FALSE(std::isnan(c)) << number << " step " << i;
            }
        }
    }
}

// The cut-in's record takes its screen position and scale pairs by value:
// 674 with scale 1.5 records the point (0, 0, 0) and the pair as two
// numbers (the sanitizing build sees no read past the pairs).
TEST_F(EffectLateNumbers, TheCutInRecordsItsPairsByValue) {
    call_log_t log;
    runtime.call_log = &log;
    EffectRequest r = request(674, 1.5f);
    r.set_param1(3.0f);
    EXPECT_FALSE(SpawnEffect(runtime, r));
    runtime.call_log = nullptr;
    ASSERT_EQ(log.calls.size(), 1u);
    const call_entry_t& entry = log.calls[0];
    EXPECT_EQ(entry.name, "CCutIn");
    std::vector<double> numbers;
    std::size_t points = 0;
    for (const call_arg_t& arg : entry.args) {
        if (arg.role == call_arg_t::role_t::position) {
            ++points;
            EXPECT_EQ(arg.position, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
        } else if (arg.role == call_arg_t::role_t::number) {
            numbers.push_back(arg.number);
        }
    }
    EXPECT_EQ(points, 1u);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 1.5), 2);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 3.0), 1);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 10.0), 1);
}
