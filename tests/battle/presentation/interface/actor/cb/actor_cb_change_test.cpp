// Changing actors through the actors port: every row whose work another
// part of the actors brings calls its actor operation once with its values
// when its node runs (and not before); the base scale, the radar hiders,
// the shown passive, the walk token, the hugs and the end of a one-shot
// play act on the actor themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "battle/presentation/interface/actor/actor_hug.h"
#include "battle/presentation/interface/actor/later_text.h"
#include "cb_world.h"
#include "device/effect_runtime_fake.h"
#include "puppet/player.h"
#include "puppet/puppet.h"

namespace actor_cb_change_test {

using namespace actor_cb_testing;

struct later_row_t {
    const char* row;
    // Builds the row's node for unit 1 (unit 2 is the partner).
    std::function<node_ptr(actors_port_t&, const std::shared_ptr<int>&)> build;
    // The actor operation it calls and the values of the call.
    const char* operation;
    const char* values;
};

TEST(ActorCallbackChange, EachLaterRowCallsItsActorOperationOnceWithItsValues) {
    using handle_t = const std::shared_ptr<int>&;
    const std::vector<later_row_t> rows = {
        {"pause bogey", [](actors_port_t& p, handle_t h) { return p.pause_bogey(1, h); },
         "pause_bogeys", "live, 1"},
        {"pause bogey which",
         [](actors_port_t& p, handle_t h) { return p.pause_bogey_which(1, h, 2); }, "pause_bogeys",
         "live, 2"},
        {"puppet point",
         [](actors_port_t& p, handle_t) {
             return p.place_puppet(1, false, {2.5f, 7.0f});
         },
         "place_puppet", "false, (2.5, 7)"},
        {"begin hug", [](actors_port_t& p, handle_t) { return p.begin_hug(1, 2, true); },
         "begin_hug", "2, true"},
        {"hold hug", [](actors_port_t& p, handle_t) { return p.hold_hug(1, 2); },
         "begin_hug_at_once", "2"},
        {"connect bogeys",
         [](actors_port_t& p, handle_t) {
             return p.connect_bogeys({2, 1});
         },
         "connect_bogey", "2"},
    };
    for (const later_row_t& row : rows) {
        CbWorld w;
        const auto actor = w.Add(1, 1);
        ASSERT_NE(w.Add(2, 2), nullptr);
        ASSERT_NE(actor, nullptr);
        auto handle = std::make_shared<int>(0);
        const node_ptr node = row.build(w.port(), handle);
        EXPECT_TRUE(actor->later_calls.empty()) << row.row;
        w.Run(node);
        ASSERT_EQ(actor->later_calls.size(), 1u) << row.row;
        const auto found = actor->later_calls.find(row.operation);
        ASSERT_NE(found, actor->later_calls.end()) << row.row;
        EXPECT_EQ(found->second.count, 1) << row.row;
        EXPECT_EQ(found->second.values, row.values) << row.row;
    }
}

TEST(ActorCallbackChange, ConditionsShowTheirMarkAndSwitchTheirAurasWhenTheNodeRuns) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    const node_ptr node = w.port().set_conditions(1, {17, 3}, {{2, 1.5f, 0.5f}});
    EXPECT_EQ(actor->conditions, nullptr);
    w.Run(node);
    ASSERT_NE(actor->conditions, nullptr);
    EXPECT_NE(actor->auras[2], nullptr);
    EXPECT_EQ(actor->aura_params.a, 1.5f);
    EXPECT_EQ(actor->aura_params.b, 0.5f);
    EXPECT_TRUE(actor->later_calls.empty());
    // An empty list releases the mark and switches the aura off.
    w.Run(w.port().set_conditions(1, {}, {}));
    EXPECT_EQ(actor->conditions, nullptr);
    EXPECT_EQ(actor->auras[2], nullptr);
}

// The effect runtime of the smoke tests: the named spawns with the
// nested-spawn flag at the time.
class smoke_runtime_t final : public effect_testing::quiet_effects_t {
public:
    bool spawn_named(std::string_view name, const tavrin::effect::named_spawn_t& args) override {
        EXPECT_EQ(name, "SpawnGreySmokePuff");
        EXPECT_EQ(group2_, 1);
        puffs.push_back(args);
        return true;
    }
    std::vector<tavrin::effect::named_spawn_t> puffs;
};

TEST(ActorCallbackChange, TheVanishingSmokeBurstsEightPuffsAroundTheBasePosition) {
    CbWorld w;
    const auto actor = w.Add(1, 1, {3, 4});
    ASSERT_NE(actor, nullptr);
    smoke_runtime_t runtime;
    std::vector<std::string> sounds;
    w.world.system.effects = [&runtime]() -> tavrin::effect::runtime_port_t& { return runtime; };
    w.world.system.sound = [&sounds](const basic_string_t<char16_t>& name, float volume) {
        sounds.push_back(std::string(name.view().begin(), name.view().end()) + " " +
                         std::to_string(volume));
    };
    const D3DXVECTOR3 base = actor->base_position;
    const RandomState128 seed{1u, 2u, 3u, 4u};
    SetGlobalXorShift128(seed);
    // Size 0: eight puffs of size 0 in two rows behind the actor, no draws.
    w.Run(w.port().vanish_smoke(1, 0));
    ASSERT_EQ(runtime.puffs.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const tavrin::effect::named_spawn_t& puff = runtime.puffs[i];
        EXPECT_EQ(puff.size, 0.0f);
        EXPECT_EQ(puff.position[0], base.x);
        EXPECT_EQ(puff.position[1], base.y);
        EXPECT_FLOAT_EQ(puff.position[2], base.z - (i < 4 ? 3.3f : 6.65f));
    }
    EXPECT_EQ(GetGlobalXorShift128(), seed);
    EXPECT_EQ(runtime.spawn_group2(), 0);
    EXPECT_EQ(sounds, std::vector<std::string>{"sc113 1.000000"});
    // Size 3: the height first, then the side, from the process-wide state.
    runtime.puffs.clear();
    w.Run(w.port().vanish_smoke(1, 3));
    ASSERT_EQ(runtime.puffs.size(), 8u);
    RandomState128 replay = seed;
    for (std::size_t i = 0; i < 8; ++i) {
        const float up = RandomFloatRange({-3.0f, 3.0f}, replay);
        const float side = RandomFloatRange({-3.0f, 3.0f}, replay);
        const tavrin::effect::named_spawn_t& puff = runtime.puffs[i];
        EXPECT_EQ(puff.size, 30.0f);
        EXPECT_FLOAT_EQ(puff.position[0], base.x + side) << i;
        EXPECT_FLOAT_EQ(puff.position[1], base.y + (i < 4 ? 3.0f : 6.0f) + up) << i;
    }
    EXPECT_EQ(GetGlobalXorShift128(), replay);
}

TEST(ActorCallbackChange, AScaleAtOnceSetsTheBaseScaleUnlessItIsTheSame) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    tavrin::puppet::implement_t& figure = actor->puppet->implement();
    // 0 s at the base scale: nothing, not even a recompute.
    figure.hscale = 3.0f;
    w.Run(w.port().scale_actor(1, 1.0f, 0.0));
    EXPECT_EQ(actor->base_scale, 1.0f);
    EXPECT_EQ(figure.hscale, 3.0f);
    EXPECT_TRUE(actor->later_calls.empty());
    // A new factor is applied at once with the live factors.
    const std::shared_ptr<float> factor = actor->add_scale_factor(0.5f);
    w.Run(w.port().scale_actor(1, 4.0f, -1.0));
    EXPECT_EQ(actor->base_scale, 4.0f);
    EXPECT_EQ(figure.hscale, 2.0f);
    EXPECT_EQ(figure.vscale, 2.0f);
    // Mended: a NaN factor changes nothing.
    w.Run(w.port().scale_actor(1, std::nanf(""), 0.0));
    w.Run(w.port().scale_actor(1, std::nanf(""), 1.0));
    EXPECT_EQ(actor->base_scale, 4.0f);
    EXPECT_EQ(figure.hscale, 2.0f);
    EXPECT_TRUE(actor->later_calls.empty());
}

TEST(ActorCallbackChange, ModifyAndAurasReachTheActor) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    w.Run(w.port().change_aura(1, {5, 2.0f, 3.0f}, true));
    ASSERT_NE(actor->auras[5], nullptr);
    w.Run(w.port().change_aura(1, {5, 2.0f, 3.0f}, false));
    EXPECT_EQ(actor->auras[5], nullptr);
    w.Run(w.port().modify_actor(1, {.actor_id = 2, .size = 1.5f, .opacity = 1.0f, .category = 7}));
    EXPECT_EQ(actor->actor_id, 2);
    EXPECT_EQ(actor->current_size, 1.5f);
    EXPECT_EQ(actor->marker.category, 7);
}

TEST(ActorCallbackChange, AnExpiredRadarHiderLeavesTheActorOnTheRadar) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto gone = std::make_shared<int>(0);
    const node_ptr late = w.port().hide_on_radar(1, gone);
    gone.reset();
    w.Run(late);
    EXPECT_TRUE(actor->marker.radar_hiders.empty());
    // Live hiders are appended; expired ones at the back go first.
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    auto third = std::make_shared<int>(3);
    w.Run(w.port().hide_on_radar(1, first));
    w.Run(w.port().hide_on_radar(1, second));
    second.reset();
    w.Run(w.port().hide_on_radar(1, third));
    ASSERT_EQ(actor->marker.radar_hiders.size(), 2u);
    EXPECT_EQ(actor->marker.radar_hiders[0].lock(), first);
    EXPECT_EQ(actor->marker.radar_hiders[1].lock(), third);
}

TEST(ActorCallbackChange, ThePassiveIsStoredAndTheWalkTokenKeptPerBattle) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    const node_ptr passive = w.port().set_passive(1, 27, true, false);
    EXPECT_EQ(actor->passive.passive, 0);
    w.Run(passive);
    EXPECT_EQ(actor->passive.passive, 27);
    EXPECT_TRUE(actor->passive.first);
    EXPECT_FALSE(actor->passive.second);

    auto token = std::make_shared<int>(0);
    const node_ptr walk = w.port().walk_token(token);
    EXPECT_TRUE(w.actors().walking_token().expired());
    w.Run(walk);
    EXPECT_EQ(w.actors().walking_token().lock(), token);
    // A new battle starts without one.
    CbWorld next;
    EXPECT_TRUE(next.actors().walking_token().expired());
}

TEST(ActorCallbackChange, HugsNeedTheirPartnerAndAnEndReachesALiveHug) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    const auto partner = w.Add(2, 2);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(partner, nullptr);
    // A partner without an actor: nothing.
    w.Run(w.port().begin_hug(1, 9, false));
    w.Run(w.port().hold_hug(1, 9));
    EXPECT_TRUE(actor->later_calls.empty());
    // Without a hug the end does nothing; with one it ends it gracefully.
    w.Run(w.port().end_hug(1));
    EXPECT_TRUE(actor->later_calls.empty());
    auto hug = std::make_shared<actor_t::hug_t>(*partner, *actor);
    actor->hug = hug;
    w.Run(w.port().end_hug(1));
    ASSERT_EQ(actor->later_calls.count("hug_end"), 1u);
    EXPECT_EQ(actor->later_calls["hug_end"].values, "false");
    // Connecting needs a first actor and a second.
    w.Run(w.port().connect_bogeys({1}));
    w.Run(w.port().connect_bogeys({1, 9}));
    EXPECT_EQ(actor->later_calls.count("connect_bogey"), 0u);
}

TEST(ActorCallbackChange, EndOneShotEndsARunningPlayOnly) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    tavrin::puppet::implement_t& figure = actor->puppet->implement();
    // Its passive stand: not a one-shot, left alone.
    ASSERT_NE(figure.player, nullptr);
    ASSERT_FALSE(figure.player->active);
    const auto* stand = figure.player.get();
    w.Run(w.port().end_one_shot(1));
    EXPECT_EQ(figure.player.get(), stand);
    // A play of "DAMAGE" (0.75 s) still running: ended, the stand again.
    w.Run(w.port().play_animation(1, "DAMAGE", true, 0, 1, nullptr, 0.0));
    w.Steps(1);
    ASSERT_NE(figure.player, nullptr);
    ASSERT_TRUE(figure.player->active);
    w.Run(w.port().end_one_shot(1));
    ASSERT_NE(figure.player, nullptr);
    EXPECT_FALSE(figure.player->active);
    const auto current = actor->puppet->current_passive();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::string(current->name.view()), "STAND");
}

TEST(ActorCallbackChange, ReleasingAMotionsHandleEndsTheMotion) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto completion = std::make_shared<int>(0);
    w.Run(w.port().play_motion(1, 12, completion, nullptr, false));
    w.Steps(1);
    std::weak_ptr<const void> request;
    {
        const auto playing = actor->puppet->current_passive();
        ASSERT_NE(playing, nullptr);
        EXPECT_EQ(std::string(playing->name.view()), "DAMAGE");
        request = playing;
    }
    EXPECT_FALSE(request.expired());
    completion.reset();
    w.Steps(2);
    EXPECT_TRUE(request.expired());
}

}  // namespace actor_cb_change_test
