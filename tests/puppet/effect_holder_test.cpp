// The effect holder over a recording effect runtime: the request it fills,
// spawning at the first visible placement, release and re-arming at alpha
// 16, moves and scales only on change, inactive results activated and kept,
// the group-2 switch around the spawn, numbers that hand back nothing, and
// the release when the holder goes.

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/effect_runtime_fake.h"
#include "device/texture/view_snapshot.h"
#include "puppet/effect_holder.h"
#include "puppet/implement.h"
#include "puppet_fixture.h"

namespace effect_holder_test {

using puppet_testing::lines_t;
using puppet_testing::Num;
using tavrin::effect::EffectRequest;
using tavrin::puppet::effect_t;

// Drives an effect_t holder through set_transform and checks, as lines of text, what it asks of
// the effect runtime. RecordingEffects logs the spawn and hands back a RecordingEffect that writes
// to the same log, so the order of calls across both can be compared. Tests call Place to show,
// move or hide the holder, then Take to read and empty the log. Point gives positions the text
// form used in those lines.
std::string Point(const float p[3]) {
    return Num(p[0]) + " " + Num(p[1]) + " " + Num(p[2]);
}

// An effect handed back by the recording runtime: writes down what the
// holder asks of it, and how it goes.
class RecordingEffect final : public tavrin::effect::port_effect_t {
public:
    // The log is shared, so an effect can still write its release line whichever of runtime and
    // effect goes first.
    RecordingEffect(std::shared_ptr<lines_t> log, bool registered)
        : log_(std::move(log)), registered_(registered) {}
    // The line carries the flags as they stand at the end, so one release line also shows whether
    // the effect had been activated and kept.
    ~RecordingEffect() override {
        log_->push_back(std::string("release") + (registered_ ? " registered" : "") +
                        (kept_ ? " kept" : ""));
    }

    void activate(std::int32_t mode) override {
        log_->push_back("activate " + std::to_string(mode));
        // An effect made unregistered counts as registered from here on, which is why its release
        // line reads like that of one registered at the spawn.
        registered_ = true;
    }
    void set_keep(bool keep) override {
        log_->push_back(keep ? "keep" : "unkeep");
        kept_ = keep;
    }
    bool registered() const override { return registered_; }
    void set_position(const float position[3]) override {
        log_->push_back("position " + Point(position));
    }
    void set_scale(float scale) override { log_->push_back("scale " + Num(scale)); }
    // Colour, alpha and step leave a line although no test expects one: the logs are compared
    // whole, so an unwanted call makes a test fail.
    void set_colour(std::uint32_t) override { log_->push_back("colour"); }
    void set_alpha(std::int32_t) override { log_->push_back("alpha"); }
    bool step(double) override {
        log_->push_back("step");
        return true;
    }

private:
    std::shared_ptr<lines_t> log_;
    bool registered_;
    bool kept_ = false;
};

// A runtime whose spawn makes a main and an accompanying effect (noting
// the group-2 switch each was made under) and hands back the main one:
// registered or not, or none at all (the default puff of a number without
// an effect object).
class RecordingEffects final : public effect_testing::quiet_effects_t {
public:
    tavrin::effect::spawned_effect_t spawn(const EffectRequest& request) override {
        // A copy, because the holder goes on changing its own request after the spawn, setting its
        // number to 0 for one.
        requests.push_back(request);
        log->push_back("spawn " + std::to_string(request.number));
        // One entry for the main effect and one for the accompanying one. They are noted before
        // the early return, so a spawn that hands back nothing is recorded too.
        made_groups.push_back(group2_);
        made_groups.push_back(group2_);
        if (!hands_back) {
            log->push_back("default puff");
            return nullptr;
        }
        return std::make_unique<RecordingEffect>(log, registers);
    }

    std::shared_ptr<lines_t> log = std::make_shared<lines_t>();
    std::vector<EffectRequest> requests;
    std::vector<std::uint8_t> made_groups;
    // Whether the effect handed back is already registered; if it is not, the holder has to
    // activate it.
    bool registers = true;
    bool hands_back = true;
};

class EffectHolder : public ::testing::Test {
protected:
    EffectHolder() {
        // The runtime is reached through a function that returns a reference to effects_, so tests
        // can change its flags after the holder is made.
        world_.system.effects = [this]() -> tavrin::effect::runtime_port_t& { return effects_; };
    }

    std::unique_ptr<effect_t> Make(std::int32_t number, bool own_group = true) {
        // The fixed 7, 0.25 and 1.5 come back in the spawn request as variant, param1_bits and
        // param2.
        return std::make_unique<effect_t>(world_.system, number, own_group, 7, 0.25f, 1.5f);
    }
    void Place(effect_t& holder, std::uint32_t alpha, float x = 1.0f, float vscale = 2.0f) {
        const float position[3] = {x, 2.0f, 3.0f};
        // The two scales differ so that a test can tell which one reaches the effect; it is the
        // second, vertical one.
        const float scale[2] = {5.0f, vscale};
        // Alpha sits in the top byte of the colour, and this value decides between spawning and
        // releasing.
        holder.set_transform(nullptr, position, scale, 0.3f, 0.4f, NAN,
                             (alpha << 24) | 0x00FFFFFFu);
    }
    lines_t Take() {
        lines_t taken = *effects_.log;
        // Emptied in place and not replaced, since living effects hold the same log. Each Take
        // therefore returns just the lines since the last one.
        effects_.log->clear();
        return taken;
    }

    puppet_testing::PuppetWorld world_;
    RecordingEffects effects_;
};

TEST_F(EffectHolder, TheFirstVisiblePlacementSpawnsTheRequestOnce) {
    std::unique_ptr<effect_t> holder = Make(42);
    // Set before the first placement, because the request takes the facing at the spawn.
    holder->facing = 0.75f;
    EXPECT_EQ(holder->request().number, 42);
    EXPECT_EQ(holder->effect(), nullptr);
    Place(*holder, 17);
    // Position and scale are sent once more right after the spawn, although the request already
    // carries them. There is no activate line, as this effect comes back registered.
    EXPECT_EQ(Take(), (lines_t{"spawn 42", "keep", "position 1 2 3", "scale 2"}));
    ASSERT_EQ(effects_.requests.size(), 1u);
    const EffectRequest& asked = effects_.requests[0];
    EXPECT_EQ(asked.time, 0.0);
    EXPECT_EQ(Point(asked.position), "1 2 3");
    EXPECT_EQ(Point(asked.target), "0 0 0");
    EXPECT_EQ(asked.rotation[0], 0.75f) << "the facing at the spawn";
    EXPECT_EQ(asked.scale[0], 2.0f) << "the vertical scale";
    EXPECT_EQ(asked.variant, 7);
    // The request carries this parameter as the bit pattern of the float, so the bits are compared
    // and not a converted number.
    EXPECT_EQ(asked.param1_bits, std::bit_cast<std::uint32_t>(0.25f));
    EXPECT_EQ(asked.param2, 1.5f);
    // Number 0 marks the request as spent and stops later placements from spawning; saved_number
    // keeps 42 for arming it again.
    EXPECT_EQ(holder->request().number, 0) << "spawned once";
    EXPECT_EQ(holder->saved_number(), 42);
    // The alpha rises from 17 to 255, yet the log stays empty: alpha switches the effect on or off
    // and is not passed on to it.
    Place(*holder, 255);
    EXPECT_TRUE(Take().empty()) << "nothing moved";
}

TEST_F(EffectHolder, AlphaSixteenReleasesAndRearmsAndSeventeenSpawnsAgain) {
    std::unique_ptr<effect_t> holder = Make(42);
    Place(*holder, 17);
    Take();
    // 16 is the highest alpha that counts as hidden and 17 the lowest that shows, so the two calls
    // test both sides of the limit.
    Place(*holder, 16);
    EXPECT_EQ(Take(), lines_t{"release registered kept"});
    EXPECT_EQ(holder->effect(), nullptr);
    EXPECT_EQ(holder->request().number, 42) << "armed again";
    // Hidden again with nothing held: no second release.
    Place(*holder, 0);
    EXPECT_TRUE(Take().empty());
    Place(*holder, 17);
    EXPECT_EQ(Take(), (lines_t{"spawn 42", "keep", "position 1 2 3", "scale 2"}));
}

TEST_F(EffectHolder, MovesAndScalesReachTheEffectOnlyWhenTheyChange) {
    std::unique_ptr<effect_t> holder = Make(42);
    Place(*holder, 255);
    Take();
    // Only x differs, so the position is sent without the scale; the next placement shows the
    // reverse.
    Place(*holder, 255, 4.0f);
    EXPECT_EQ(Take(), lines_t{"position 4 2 3"});
    Place(*holder, 255, 4.0f, 3.0f);
    EXPECT_EQ(Take(), lines_t{"scale 3"});
    Place(*holder, 255, NAN, 3.0f);
    Place(*holder, 255, NAN, 3.0f);
    EXPECT_EQ(Take(), (lines_t{"position nan 2 3", "position nan 2 3"})) << "a NaN always differs";
    // The request keeps the latest scale too, not just the one from the spawn.
    EXPECT_EQ(holder->request().scale[0], 3.0f);
}

TEST_F(EffectHolder, AnInactiveResultIsActivatedReusingAFreedSlotAndKept) {
    effects_.registers = false;
    std::unique_ptr<effect_t> holder = Make(42);
    Place(*holder, 255);
    // Activation comes straight after the spawn, before the effect is kept or moved.
    EXPECT_EQ(Take(), (lines_t{"spawn 42", "activate 1", "keep", "position 1 2 3", "scale 2"}));
    holder.reset();
    EXPECT_EQ(Take(), lines_t{"release registered kept"}) << "the holder's end releases it";
}

TEST_F(EffectHolder, WithoutItsOwnGroupEveryEffectOfTheSpawnJoinsGroupTwo) {
    struct group_case_t {
        bool own_group;
        std::uint8_t before;
        std::uint8_t during;
    };
    // The switch during the spawn depends on own_group alone: off with its own group, on without
    // it, whatever it was before. The pairs starting at 1 show that it is also switched off when
    // needed.
    for (const group_case_t& c : {group_case_t{false, 0, 1}, group_case_t{true, 0, 0},
                                  group_case_t{false, 1, 1}, group_case_t{true, 1, 0}}) {
        effects_.set_spawn_group2(c.before);
        // The runtime adds to this list at each spawn, so the entries of the case before must go.
        effects_.made_groups.clear();
        std::unique_ptr<effect_t> holder = Make(42, c.own_group);
        Place(*holder, 255);
        EXPECT_EQ(effects_.made_groups, (std::vector<std::uint8_t>{c.during, c.during}))
            << "own group " << c.own_group;
        EXPECT_EQ(effects_.spawn_group2(), c.before) << "the switch is put back";
    }
}

TEST_F(EffectHolder, ANumberWithoutAnEffectObjectHoldsNothingUntilRearmed) {
    effects_.hands_back = false;
    std::unique_ptr<effect_t> holder = Make(106);
    Place(*holder, 255);
    EXPECT_EQ(Take(), (lines_t{"spawn 106", "default puff"}));
    // The request is spent even though nothing came back; otherwise each visible placement would
    // produce another puff.
    EXPECT_EQ(holder->effect(), nullptr);
    Place(*holder, 255, 9.0f);
    EXPECT_TRUE(Take().empty()) << "nothing to move, nothing spawned again";
    // Hiding arms the number again even with no effect to release, so no release line appears and
    // the next placement spawns.
    Place(*holder, 16);
    Place(*holder, 255);
    EXPECT_EQ(Take(), (lines_t{"spawn 106", "default puff"}));
}

TEST_F(EffectHolder, NumberZeroSpawnsNothing) {
    std::unique_ptr<effect_t> holder = Make(0);
    Place(*holder, 255);
    // Arming again brings back the saved number, which is 0 here, so the last placement has
    // nothing to spawn either.
    Place(*holder, 16);
    Place(*holder, 255);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(holder->effect(), nullptr);
}

TEST_F(EffectHolder, ItHasNoAnimationsAndCannotBeCopied) {
    std::unique_ptr<effect_t> holder = Make(42);
    const tavrin::basic_string_t<char> name("STAND");
    EXPECT_EQ(holder->anime_length(name), 0.0);
    EXPECT_EQ(holder->exact_anime_length(name), 0.0);
    EXPECT_FALSE(holder->play(name, 0.0, false));
    EXPECT_FALSE(holder->play_from(name, 0.0, 1.0));
    EXPECT_FALSE(holder->play_passes(name, 0.0, 0.0, 2));
    EXPECT_EQ(holder->frame_rate(), 0);
    EXPECT_EQ(holder->clone(), nullptr);
    EXPECT_EQ(holder->locater(nullptr, name), nullptr);
    std::vector<std::shared_ptr<void>> keep;
    holder->collect_resources(keep);
    EXPECT_TRUE(keep.empty());
    // The holder was never placed and has no effect, so advancing and stopping must cope with that
    // and log nothing.
    holder->advance(1.0);
    holder->stop();
    EXPECT_TRUE(Take().empty());
}

TEST_F(EffectHolder, AnEffectPuppetSpawnsFromItsImplementsPlacement) {
    // Has to come before make_implement, so that an effect puppet gets an effect_t as its holder,
    // as the cast below checks.
    tavrin::puppet::use_effect_holder(world_.system);
    const tavrin::puppet::effect_request_t request{57, false, 3, 0.5f, 1.5f};
    std::shared_ptr<tavrin::puppet::implement_t> implement = tavrin::puppet::make_implement(
        world_.system, nullptr, &world_.scene, tavrin::puppet::kind_effect,
        tavrin::basic_string_t<char16_t>(u"fx"), 2.0f, request);
    auto* holder = dynamic_cast<effect_t*>(implement->holder.get());
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->own_group());
    implement->origin[0] = 4.0f;
    const tavrin::graphic::view_t view;
    // prepare passes the implement's placement on to the holder: origin x = 4 becomes the
    // position, and the puppet's scale 2 the effect's scale.
    implement->prepare(view);
    ASSERT_EQ(effects_.requests.size(), 1u);
    EXPECT_EQ(effects_.requests[0].number, 57);
    EXPECT_EQ(effects_.requests[0].scale[0], 2.0f) << "the puppet's scale";
    EXPECT_EQ(effects_.requests[0].position[0], 4.0f);
    Take();
    // 0.06 × 255 = 15.3 gives 15, below the visible 17, so the next prepare releases the effect.
    const std::shared_ptr<double> fade = implement->add_alpha(0.06);  // alpha byte 15
    implement->prepare(view);
    EXPECT_EQ(Take(), lines_t{"release registered kept"});
    // The effect is already gone, so the end of the puppet must not release it a second time.
    implement.reset();
    EXPECT_TRUE(Take().empty());
}

}  // namespace effect_holder_test
