// Puppet events when their play reaches them: sounds, smoke in update group
// 2, showing, hiding and animating accessories through the play's tokens,
// and the inert callback event.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/effect_runtime_fake.h"
#include "point_holder.h"
#include "puppet/accessory.h"
#include "puppet/events.h"
#include "puppet/player.h"
#include "puppet/system.h"
#include "puppet_fixture.h"

namespace puppet_events_test {

using puppet_testing::PointHolder;
using puppet_testing::PuppetWorld;
using tavrin::basic_string_t;
using tavrin::puppet::implement_t;

// Writes down every spawn by name with the group-2 flag it met.
class SpawnLog final : public effect_testing::quiet_effects_t {
public:
    // `group2_` is the base's flag. It is copied at the moment of the spawn, since the event puts
    // it back before a test can look. The name is copied because a view need not outlive the call.
    bool spawn_named(std::string_view name, const tavrin::effect::named_spawn_t& args) override {
        spawns.push_back({std::string(name), args, group2_});
        return true;
    }
    struct spawn_t {
        std::string name;
        tavrin::effect::named_spawn_t args;
        std::uint8_t group2;
    };
    std::vector<spawn_t> spawns;
};

// Puts recorders in place of the world's effects and sound, and makes one puppet of kind 'M' whose
// points and slots the tests address by index. The hooks and the definition are filled in before
// Make is called.
class FiredEvents : public ::testing::Test {
protected:
    void SetUp() override {
        world_.system.effects = [this]() -> tavrin::effect::runtime_port_t& { return effects_; };
        world_.system.sound = [this](const basic_string_t<char16_t>& name, float volume) {
            sounds_.push_back({std::u16string(name.view()), volume});
        };
        // The holder knows one point, HAND at (1, 2, 3). FOOT is in the name list below but has no
        // point here, so index 0 resolves and index 1 does not.
        world_.system.holder_makers.model = [this](const tavrin::puppet::model_holder_request_t&) {
            return std::make_unique<PointHolder>(
                world_.log, world_.lengths,
                std::map<std::string, D3DXVECTOR3>{{"HAND", D3DXVECTOR3(1, 2, 3)}});
        };
        tavrin::puppet::definition_t& definition = world_.Definition('M', u"p");
        definition.names = {basic_string_t<char>("HAND"), basic_string_t<char>("FOOT")};
        // Two slots, so 0 and 1 are the valid numbers.
        definition.accessory_slots =
            std::make_unique<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 0});
        world_.lengths["SWING"] = 1.0;
        puppet_ = world_.Make('M');
    }

    implement_t& Implement() { return puppet_->implement(); }

    // Starts a play so that the events have a player.
    void Play() {
        ASSERT_TRUE(puppet_->play(basic_string_t<char>("SWING"), {}, true, 0.0).started);
    }

    struct sound_t {
        std::u16string name;
        float volume;
    };
    // Members are destroyed in reverse order: the puppet and the world go before the recorders
    // that the world's lambdas refer to.
    SpawnLog effects_;
    std::vector<sound_t> sounds_;
    PuppetWorld world_;
    std::shared_ptr<tavrin::puppet::puppet_t> puppet_;
};

TEST_F(FiredEvents, ASoundPlaysItsNameEvenAnEmptyOne) {
    tavrin::puppet::sound_t sound;
    sound.name = basic_string_t<char16_t>(u"se012");
    sound.volume = 0.5f;
    sound.fire(nullptr, Implement());
    sound.name = basic_string_t<char16_t>();
    sound.fire(puppet_.get(), Implement());
    ASSERT_EQ(sounds_.size(), 2u);
    EXPECT_EQ(sounds_[0].name, u"se012");
    EXPECT_EQ(sounds_[0].volume, 0.5f);
    EXPECT_EQ(sounds_[1].name, u"");
}

TEST_F(FiredEvents, SmokeRisesAtItsPointSizedByTheScalesAlwaysInGroupTwo) {
    Implement().scale = 2.0f;
    Implement().hscale = 1.5f;
    tavrin::puppet::smoke_t smoke;
    smoke.point = 0;
    smoke.size = 3.0f;
    // No play has been started and the puppet pointer is null: the implement alone supplies the
    // point and the scales.
    smoke.fire(nullptr, Implement());
    smoke.raised = true;
    smoke.fire(nullptr, Implement());
    ASSERT_EQ(effects_.spawns.size(), 2u);
    EXPECT_EQ(effects_.spawns[0].name, "SpawnGreySmokePuff");
    EXPECT_EQ(effects_.spawns[1].name, "SpawnGreySmokeBurst");
    for (const SpawnLog::spawn_t& spawn : effects_.spawns) {
        EXPECT_EQ(spawn.group2, 1);
        // 3.0 * 2.0 * 1.5 = 9.0: both scales apply to the size, while the position stays the
        // holder's unscaled point.
        EXPECT_EQ(spawn.args.size, 9.0f);
        EXPECT_EQ(spawn.args.position[0], 1.0f);
        EXPECT_EQ(spawn.args.position[1], 2.0f);
        EXPECT_EQ(spawn.args.position[2], 3.0f);
    }
    EXPECT_EQ(effects_.spawn_group2(), 0) << "the flag comes back";
}

TEST_F(FiredEvents, SmokeWithoutAPointSpawnsNothing) {
    tavrin::puppet::smoke_t smoke;
    for (const std::int32_t point : {-1, 1, 2, 1000}) {
        smoke.point = point;  // 1: a name without a frame; 2 and on: past the list
        smoke.fire(nullptr, Implement());
    }
    EXPECT_TRUE(effects_.spawns.empty());
    // Point 0 does resolve, so the empty hook is what stops this event. Nothing is checked after
    // the call; the test passes if it returns without throwing.
    world_.system.effects = nullptr;
    smoke.point = 0;
    smoke.fire(nullptr, Implement());
}

TEST_F(FiredEvents, AHideBeforeAnyShowDoesNothing) {
    tavrin::puppet::hide_accessory_t hide;
    hide.slot = 0;
    hide.fire(nullptr, Implement());  // no player
    Play();
    hide.fire(nullptr, Implement());
    EXPECT_EQ(Implement().player->scope, nullptr) << "a hide makes no scope";
    // Makes the scope that the hide did not make. The next hide finds an empty token list and must
    // not grow it to its slot.
    Implement().player->play_scope();
    hide.fire(nullptr, Implement());
    EXPECT_TRUE(Implement().player->scope->tokens.empty());
}

TEST_F(FiredEvents, TwoShowsShareOneTokenAndTheSecondMovesTheAccessory) {
    Implement().set_accessory({1, basic_string_t<char16_t>(u"sword"), false});
    implement_t::accessory_t* item = Implement().accessory(1);
    ASSERT_NE(item, nullptr);
    Play();
    tavrin::puppet::show_accessory_t show;
    show.slot = 1;
    show.fire(nullptr, Implement());
    ASSERT_NE(Implement().player->scope, nullptr);
    // The list grows to the slot's index plus one: slot 1 gives size 2.
    ASSERT_EQ(Implement().player->scope->tokens.size(), 2u);
    // Holding a copy keeps the first token alive, so a newly made one could not have the same
    // address and pass the comparison below.
    const std::shared_ptr<void> token = Implement().player->scope->tokens[1];
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(item->local, nullptr);
    show.translation[1] = 2.0f;
    show.fire(nullptr, Implement());
    EXPECT_EQ(Implement().player->scope->tokens[1], token);
    EXPECT_EQ(Implement().player->scope->tokens.size(), 2u);
    ASSERT_NE(item->local, nullptr);
    // _42 is the y part of a Direct3D translation matrix and takes translation[1]. The first show,
    // before a translation was set, left `local` null.
    EXPECT_EQ(item->local->translation._42, 2.0f);

    tavrin::puppet::hide_accessory_t hide;
    hide.slot = 1;
    hide.fire(nullptr, Implement());
    EXPECT_EQ(Implement().player->scope->tokens[1], nullptr);
}

TEST_F(FiredEvents, ShowsOutsideTheSlotListDoNothing) {
    Play();
    tavrin::puppet::show_accessory_t show;
    // 2 is the first number past the two slots, and 2147483647 is the largest int32, where slot +
    // 1 would overflow. A refused slot must not leave a scope behind, as the null check below
    // shows.
    for (const std::int32_t slot : {-1, -5, 2, 2147483647}) {
        show.slot = slot;
        show.fire(nullptr, Implement());
    }
    EXPECT_EQ(Implement().player->scope, nullptr);
    tavrin::puppet::hide_accessory_t hide;
    hide.slot = -5;
    hide.fire(nullptr, Implement());
}

TEST_F(FiredEvents, AnimationAndTrailEventsNeedARunningPlay) {
    tavrin::puppet::anime_accessory_t anime;
    anime.slot = 0;
    anime.animation = basic_string_t<char>("IDLE");
    anime.fire(nullptr, Implement());
    tavrin::puppet::begin_locus_t begin;
    // A param is given, so that the null trails come from the missing play and not from an event
    // without data.
    begin.param = std::make_shared<implement_t::locus_param_t>();
    begin.fire(nullptr, Implement());
    EXPECT_EQ(Implement().trails, nullptr);
    Play();
    anime.fire(nullptr, Implement());  // no accessory: nothing
    tavrin::puppet::callback_t callback;
    callback.number = 3;
    callback.fire(puppet_.get(), Implement());
    EXPECT_TRUE(effects_.spawns.empty());
    EXPECT_TRUE(sounds_.empty());
}

}  // namespace puppet_events_test
