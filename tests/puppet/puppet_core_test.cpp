// The puppet's front object and engine loop: registration, the steps and
// their sub-steps, trails fed and aged, copies, the holder factory, child
// nodes outliving the puppet, and the load accelerator.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "puppet/accelerator.h"
#include "puppet_fixture.h"

namespace puppet_core_test {

using namespace tavrin::puppet;
using namespace puppet_testing;

TEST(PuppetCore, ANewPuppetIsRegisteredInItsScene) {
    PuppetWorld world;
    auto puppet = world.Make(kind_model);
    EXPECT_EQ(world.render.size(), 1u);
    int advanced = 0;
    world.EachNode([&](const std::shared_ptr<tavrin::advancer::node_t>& node) {
        EXPECT_EQ(node.get(), static_cast<tavrin::advancer::node_t*>(&puppet->implement()));
        // Five below the largest signed 32-bit integer.
        EXPECT_EQ(node->priority(), 2147483642);
        ++advanced;
    });
    EXPECT_EQ(advanced, 1);
    EXPECT_EQ(puppet->implement().order, 1.0f);
    EXPECT_EQ(puppet->implement().owner, puppet.get());

    auto loose = std::make_shared<puppet_t>(world.system, &world.scene, kind_model,
                                            basic_string_t<char16_t>(u"q"), 1.0f, false, true);
    EXPECT_EQ(world.render.size(), 1u) << "no_register adds the puppet nowhere";
}

TEST(PuppetCore, AStepThatDoesNotAdvanceOnlyReposesTheHolder) {
    PuppetWorld world;
    // RUN starts with two timed parts of 0.1 each, so the step of 0.5 below would run past both if
    // it moved time.
    world.Define(json::parse(R"({"m": {"p": {"RUN": [[1, 0.1], [1, 0.1], [8, "STAND"]]}}})"));
    auto puppet = world.Make(kind_model);
    ASSERT_TRUE(puppet->play(basic_string_t<char>("RUN"), {}, true, 0.0).started);
    const double elapsed = puppet->implement().player->elapsed;
    // Starting the play has already left entries in both records. Clearing them makes the checks
    // below see the step alone.
    world.last->advances->clear();
    world.Take();
    PuppetWorld::Step(*puppet, 0.5, false);
    // The holder is still called once, with zero time, which renews the pose; the player's clock
    // and the log stay untouched.
    EXPECT_EQ(*world.last->advances, std::vector<double>{0.0});
    EXPECT_EQ(puppet->implement().player->elapsed, elapsed);
    EXPECT_TRUE(world.Take().empty());
}

TEST(PuppetCore, AStepIsSplitIntoSubStepsOfTheHoldersFrameRate) {
    const struct {
        const char* what;
        std::int32_t kind;
        std::int32_t trail_rate;  // 0: no trail
        // The step of 0.05 times the rate in force, which is the larger of the holder's and the
        // live trail's: 0.05 x 60 = 3, 0.05 x 200 = 10, and at the limit 0.05 x 1000 = 50. A trail
        // at 30 does not slow a model at 60, and with no rate at all the step stays whole.
        std::size_t sub_steps;
    } cases[] = {
        {"a model at 60", kind_model, 0, 3},
        {"a sprite at no rate", kind_sprite, 0, 1},
        {"a sprite with a live trail at 200", kind_sprite, 200, 10},
        {"a model with a trail slower than its rate", kind_model, 30, 3},
        // Mended: the rate stops at 1000 a second.
        {"a trail at 1e9", kind_sprite, 1000000000, 50},
    };
    for (const auto& c : cases) {
        PuppetWorld world;
        // Both kinds are defined because the cases mix them. SWING's part lasts 5, far beyond the
        // step of 0.05, so the play and its trail are alive in every sub-step.
        world.Define(json::parse(R"({"m": {"p": {"SWING": [[1, 5]]}},
                                     "s": {"p": {"SWING": [[1, 5]]}}})"));
        auto puppet = world.Make(c.kind);
        implement_t& implement = puppet->implement();
        std::shared_ptr<RecordingLocus> trail;
        if (c.trail_rate != 0) {
            ASSERT_TRUE(puppet->play(basic_string_t<char>("SWING"), {}, true, 0.0).started);
            trail = std::make_shared<RecordingLocus>(c.trail_rate);
            // The rate is taken from the trail of the current play, so a play must have been
            // started before one can be attached to its scope.
            implement.player->play_scope().trail = trail;
        }
        world.last->advances->clear();
        PuppetWorld::Step(*puppet, 0.05);
        ASSERT_EQ(world.last->advances->size(), c.sub_steps) << c.what;
        // The sub-steps are equal shares that add up to the whole step, for example ten of 0.005
        // for the trail at 200.
        for (const double dt : *world.last->advances)
            EXPECT_DOUBLE_EQ(dt, 0.05 / static_cast<double>(c.sub_steps)) << c.what;
    }
}

TEST(PuppetCore, TheLiveTrailOfThePlayIsSampledAndEveryTrailAgesTillItDies) {
    PuppetWorld world;
    world.Define(json::parse(R"({"s": {"p": {"SWING": [[1, 5]]}}})"));
    auto puppet = world.Make(kind_sprite);
    implement_t& implement = puppet->implement();
    ASSERT_TRUE(puppet->play(basic_string_t<char>("SWING"), {}, true, 0.0).started);
    auto fed = std::make_shared<RecordingLocus>(60);
    auto old = std::make_shared<RecordingLocus>(60);
    implement.trails = std::make_unique<implement_t::trail_list_t>();
    // Both trails are in the list that ages, but only fed is also attached to the play, and only
    // the attached one is sampled.
    implement.trails->trails = {old, fed};
    implement.player->play_scope().trail = fed;
    // At a trail rate of 60, a step of 0.01 covers 0.6 of an interval. That still makes one
    // sub-step, hence one sample and one ageing.
    PuppetWorld::Step(*puppet, 0.01);
    EXPECT_EQ(fed->samples, 1);
    EXPECT_EQ(old->samples, 0);
    EXPECT_EQ(fed->ages, 1);
    EXPECT_EQ(old->ages, 1);

    // The local pointer still holds the trail, so its removal from the list follows from its own
    // report that it is dead and not from an expired pointer.
    old->alive = false;
    PuppetWorld::Step(*puppet, 0.01);
    ASSERT_EQ(implement.trails->trails.size(), 1u);
    EXPECT_EQ(implement.trails->trails[0], fed);

    // Once the play that began it is over, the trail only ages.
    puppet->implement().select_passive(false);
    PuppetWorld::Step(*puppet, 0.01);
    // The first two steps sampled the trail and the third did not, while all three aged it: two
    // samples, three ages.
    EXPECT_EQ(fed->samples, 2);
    EXPECT_EQ(fed->ages, 3);
}

TEST(PuppetCore, CloningAModelGivesNothing) {
    PuppetWorld world;
    auto puppet = world.Make(kind_model);
    EXPECT_EQ(puppet->clone(), nullptr);
    // The refused clone must leave nothing behind in the scene, so the render list still holds the
    // source alone.
    EXPECT_EQ(world.render.size(), 1u);
}

TEST(PuppetCore, CloningASpriteGivesARegisteredCopyStartingItsTopPassiveAfresh) {
    PuppetWorld world;
    auto puppet = world.Make(kind_sprite);
    implement_t& source = puppet->implement();
    source.colour = 0x80FF0000u;
    source.origin[1] = 2.5f;
    auto alpha = std::make_shared<double>(0.5);
    // The list holds its factors weakly, so the local alpha has to live until the checks are done.
    source.alpha_factors = std::make_unique<factor_list_t<double>>();
    source.alpha_factors->values.push_back(alpha);
    source.inverts.push_back(std::make_shared<bool>(true));
    PuppetWorld::Step(*puppet, 0.25);
    // Empties the log of the source's own plays, so that what is read after clone() was caused by
    // the cloning.
    world.Take();

    const std::shared_ptr<puppet_t> copy = puppet->clone();
    ASSERT_NE(copy, nullptr);
    implement_t& made = copy->implement();
    // The back pointer must name the copy. Carried over from the source, it would tie the new
    // implementation to the wrong puppet.
    EXPECT_EQ(made.owner, copy.get());
    EXPECT_EQ(made.entry, source.entry);
    EXPECT_EQ(made.colour, 0x80FF0000u);
    EXPECT_EQ(made.origin[1], 2.5f);
    ASSERT_NE(made.alpha_factors, nullptr);
    EXPECT_EQ(made.alpha_factors->values[0].lock(), alpha) << "the same factor value";
    EXPECT_TRUE(made.inverts.empty());
    EXPECT_EQ(made.inverts_counter, 0u);
    // The very same request object, not an equal one: a change to the shared request reaches both
    // puppets.
    EXPECT_EQ(made.stand, source.stand);
    // The copy follows the same requests and starts STAND from its beginning.
    EXPECT_EQ(world.Take(), (lines_t{"play STAND c=nan random"}));
    EXPECT_EQ(copy->current_passive(), puppet->current_passive());
    EXPECT_EQ(world.render.size(), 2u);
    // Counted rather than flagged, so that registering the copy twice would fail as well.
    int registered = 0;
    world.EachNode([&](const std::shared_ptr<tavrin::advancer::node_t>& node) {
        registered += node.get() == static_cast<tavrin::advancer::node_t*>(&made) ? 1 : 0;
    });
    EXPECT_EQ(registered, 1);
}

TEST(PuppetCore, ChildNodesOfADroppedPuppetGoOnAdvancingInTheScene) {
    PuppetWorld world;
    auto puppet = world.Make(kind_sprite);
    auto spawned = std::make_shared<CountingNode>();
    // The list is told which scene nodes to fall back on; its entries go there when the puppet is
    // dropped.
    puppet->implement().holder->child_nodes(&world.nodes).push_back(spawned);
    PuppetWorld::Step(*puppet, 0.02);
    EXPECT_EQ(spawned->count, 1) << "advanced with the puppet";

    // Watches the implementation without holding it. Its expiry below proves that the scene's
    // registrations do not keep a dropped puppet alive.
    std::weak_ptr<implement_t> gone = puppet->impl;
    puppet.reset();
    EXPECT_TRUE(gone.expired());
    // There is no puppet left to step, so the test builds the state and sends it to the scene's
    // nodes directly.
    tavrin::advancer::state_t state;
    state.step_time = 0.02;
    state.advancing = true;
    world.nodes.broadcast(state);
    EXPECT_EQ(spawned->count, 2) << "handed to the scene when the puppet went";
}

TEST(PuppetCore, ChildNodesAdvanceWithTheSubStepsTime) {
    PuppetWorld world;
    auto puppet = world.Make(kind_model);
    struct TimedNode final : tavrin::advancer::node_t {
        void advance(const tavrin::advancer::state_t& state) override {
            // Records the time of each call, so that a node given the whole step three times would
            // be told apart from one given thirds.
            times.push_back(state.step_time);
        }
        std::vector<double> times;
    };
    auto spawned = std::make_shared<TimedNode>();
    puppet->implement().holder->child_nodes(&world.nodes).push_back(spawned);
    PuppetWorld::Step(*puppet, 0.05);
    // The model's holder runs at 60, so 0.05 is split into three sub-steps and the node is called
    // once in each. The assertion also guards the indexed read below.
    ASSERT_EQ(spawned->times.size(), 3u);
    EXPECT_DOUBLE_EQ(spawned->times[0], 0.05 / 3);
}

TEST(PuppetCore, AChildNodeAddedDuringTheWalkTakesItsFirstStepWithTheNext) {
    PuppetWorld world;
    auto puppet = world.Make(kind_sprite);
    // A reference to the holder's own list, the one being walked during the step, so the node
    // below appends to it in mid-walk.
    tavrin::puppet::child_nodes_t& children = puppet->implement().holder->child_nodes(&world.nodes);
    auto second = std::make_shared<CountingNode>();
    // The first node hands over to the second on its first step, as a
    // command that ends starts the one queued behind it.
    struct HandingNode final : tavrin::advancer::node_t {
        void advance(const tavrin::advancer::state_t&) override {
            if (next) {
                // Growing the list here can move its storage, so the walk must not rely on
                // iterators or references taken before the call.
                list->push_back(next);
                // Clears the pointer so the hand-over happens once; otherwise each later step
                // would append the second node again.
                next.reset();
            }
        }
        tavrin::puppet::child_nodes_t* list = nullptr;
        std::shared_ptr<CountingNode> next;
    };
    auto first = std::make_shared<HandingNode>();
    first->list = &children;
    first->next = second;
    children.push_back(first);
    // A sprite without a trail is not split into sub-steps, so one step is one walk. With a model
    // at 60, a step of 0.02 could need more than one walk, and the second node might already have
    // been called.
    PuppetWorld::Step(*puppet, 0.02);
    EXPECT_EQ(second->count, 0);
    PuppetWorld::Step(*puppet, 0.02);
    EXPECT_EQ(second->count, 1);
}

TEST(PuppetCore, TheMirrorRequestRecomputesTheMirrorWithTheFlip) {
    PuppetWorld world;
    auto puppet = world.Make(kind_sprite);
    holder_t& holder = *puppet->implement().holder;
    EXPECT_EQ(&puppet->set_mirror_request(true), puppet.get());
    EXPECT_TRUE(holder.mirrored);
    // Set directly, behind the setter's back, so mirrored keeps its old value until something
    // recomputes it.
    holder.flipped = true;
    // True XOR flipped would give false here. Mirrored staying true shows that a repeated request
    // returns before the recomputation.
    puppet->set_mirror_request(true);
    EXPECT_TRUE(holder.mirrored) << "an unchanged request changes nothing";
    puppet->set_mirror_request(false);
    EXPECT_TRUE(holder.mirrored) << "false XOR flipped";
    EXPECT_FALSE(holder.mirror_request);
}

TEST(PuppetCore, RefreshAdvancesTheHolderByTheTimeGiven) {
    PuppetWorld world;
    auto puppet = world.Make(kind_model);
    world.last->advances->clear();
    puppet->refresh(0.25);
    // Negative time is raised to zero, not dropped: the holder is still called, as the second
    // entry, 0.0, shows.
    puppet->refresh(-1.0);
    EXPECT_EQ(*world.last->advances, (std::vector<double>{0.25, 0.0}));
}

TEST(PuppetCore, TheFactoryAsksTheMakersForTheDefinitionsHolder) {
    const struct {
        // The kinds are character codes. E differs from S only in asking the sprite maker not to
        // load, and a fast turn doubles the model's turn speed from 5 to 10.
        std::int32_t kind;
        bool fast_turn;
        const char* expected;
    } cases[] = {
        {'M', false, "model flag=1 options=272 turn=5"},
        {'M', true, "model flag=1 options=272 turn=10"},
        {'S', false, "sprite load=1 format=3 option=3"},
        {'E', false, "sprite load=0 format=3 option=3"},
    };
    for (const auto& c : cases) {
        PuppetWorld world;
        // Each maker overwrites this text, so the check reads the latest request, the one from the
        // direct call to make_holder().
        std::string asked;
        world.system.holder_makers.model = [&](const model_holder_request_t& r) {
            asked = "model flag=" + std::to_string(r.model_flag) +
                    " options=" + std::to_string(r.load_options) + " turn=" + Num(r.turn_speed);
            return world.Holder(60, false);
        };
        world.system.holder_makers.sprite = [&](const sprite_holder_request_t& r) {
            asked = "sprite load=" + std::to_string(r.load ? 1 : 0) +
                    " format=" + std::to_string(r.name_format) +
                    " option=" + std::to_string(r.loader_option);
            return world.Holder(0, true);
        };
        // make_holder() takes the implementation the holder is meant for, so one has to exist
        // before the direct call.
        implement_t implement(world.system, nullptr, &world.scene, c.kind,
                              basic_string_t<char16_t>(u"p"), 1.0f, c.fast_turn);
        (void)implement;
        std::unique_ptr<holder_t> made = make_holder(
            world.system, c.kind, basic_string_t<char16_t>(u"p"), c.fast_turn, 1, 3, implement);
        EXPECT_EQ(asked, c.expected);
        EXPECT_NE(made, nullptr);
    }
}

TEST(PuppetCore, WithoutAMakerAPuppetGetsAHolderWithoutAResource) {
    PuppetWorld world;
    // Clears all the makers before the puppet is made, which forces the fallback holder.
    world.system.holder_makers = {};
    auto puppet = world.Make(kind_model);
    // The puppet still gets an object and not null, so callers can use it without a check. It
    // refuses to play and reports zero for lengths and frame rate.
    holder_t& holder = *puppet->implement().holder;
    EXPECT_FALSE(holder.play(basic_string_t<char>("STAND"), NAN, false));
    EXPECT_EQ(holder.anime_length(basic_string_t<char>("STAND")), 0.0);
    EXPECT_EQ(holder.frame_rate(), 0);
    // The flag lives in the system and not in the puppet, so it is shared by the puppets made from
    // that system.
    EXPECT_TRUE(world.system.holder_absence_logged);
    EXPECT_EQ(puppet->current_passive(), nullptr) << "neither default request could start";
}

TEST(PuppetCore, AnEffectPuppetHasItsEffectHolderAndNoPassives) {
    PuppetWorld world;
    effect_request_t asked;
    world.system.holder_makers.effect = [&](const effect_request_t& r, implement_t&) {
        // Copied, because the reference is only lent for the length of the call.
        asked = r;
        return world.Holder(0, false);
    };
    const effect_request_t request{57, true, 3, 0.5f, 1.5f};
    const std::shared_ptr<implement_t> implement =
        make_implement(world.system, nullptr, &world.scene, kind_effect,
                       basic_string_t<char16_t>(u"fx"), 2.0f, request);
    EXPECT_EQ(asked.number, 57);
    EXPECT_TRUE(asked.own_group);
    EXPECT_EQ(asked.parameter, 3);
    EXPECT_EQ(asked.variant, 0.5f);
    EXPECT_EQ(asked.second, 1.5f);
    // An effect puppet has no player, so code that serves all kinds must test for null before
    // using the play state.
    EXPECT_EQ(implement->player, nullptr);
    EXPECT_TRUE(implement->passives.empty());
    EXPECT_EQ(implement->stand, nullptr);
    // This call throws unless a shared_ptr already owns the object, so it also proves how
    // make_implement() created it.
    EXPECT_EQ(implement->shared_from_this(), implement);
    EXPECT_EQ(implement->scale, 2.0f);
}

TEST(PuppetCore, ThePullIsTheLargestOverrideOrTheBasePlusTheOffsets) {
    PuppetWorld world;
    auto puppet = world.Make(kind_model);
    implement_t& implement = puppet->implement();
    // With neither overrides nor offsets, the base value passes through unchanged.
    implement.base_pull_effective = 2.0f;
    implement.update_pull();
    EXPECT_EQ(implement.pull, 2.0f);

    auto negative = std::make_shared<float>(-3.0f);
    auto nan = std::make_shared<float>(NAN);
    // The lists hold weak pointers: a contributor takes part for as long as it keeps its value
    // alive, and there is no call for removal.
    implement.pull_overrides = std::make_unique<std::vector<std::weak_ptr<float>>>();
    implement.pull_overrides->push_back(negative);
    implement.pull_overrides->push_back(nan);
    auto offset = std::make_shared<float>(0.5f);
    implement.pull_offsets = std::make_unique<std::vector<std::weak_ptr<float>>>();
    implement.pull_offsets->push_back(offset);
    // The larger of 0 and -3 is 0, and the offset makes it 0.5. Without an override the result
    // would be 2.0 + 0.5 = 2.5.
    implement.update_pull();
    EXPECT_EQ(implement.pull, 0.5f) << "-3 counts as 0 and hides the base; NaN is ignored";

    // Dropping the values is the whole withdrawal. The next update_pull() finds the entries
    // expired, prunes them and falls back to the base.
    negative.reset();
    nan.reset();
    offset.reset();
    implement.update_pull();
    EXPECT_EQ(implement.pull, 2.0f);
    EXPECT_EQ(implement.pull_overrides, nullptr) << "emptied lists are freed";
    EXPECT_EQ(implement.pull_offsets, nullptr);
}

TEST(PuppetCore, TheNewestLiveInvertRequestDecides) {
    PuppetWorld world;
    auto puppet = world.Make(kind_model);
    implement_t& implement = puppet->implement();
    EXPECT_FALSE(implement.is_inverted());
    auto on = std::make_shared<bool>(true);
    auto off = std::make_shared<bool>(false);
    // Oldest first, so the last entry is the newest: off hides on while it lives. The locals must
    // be kept, since the list does not own them.
    implement.inverts = {on, off};
    EXPECT_FALSE(implement.is_inverted());
    off.reset();
    EXPECT_TRUE(implement.is_inverted());
    // The query itself removed the expired entry, so is_inverted() changes the list and must not
    // be called while walking it.
    EXPECT_EQ(implement.inverts.size(), 1u);
}

TEST(PuppetLoadAccelerator, LivesWhileAnOwnerKeepsIt) {
    PuppetWorld world;
    EXPECT_EQ(load_accelerator_storage_t::current(world.system), nullptr);
    // obtain() creates the storage on first use, but the system does not own it: the caller's
    // pointer is what keeps it alive.
    std::shared_ptr<load_accelerator_storage_t> kept =
        load_accelerator_storage_t::obtain(world.system);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(load_accelerator_storage_t::current(world.system), kept);
    // A second obtain() joins the living storage instead of replacing it. The temporary it returns
    // is gone by the end of the line, so kept is again the only owner.
    EXPECT_EQ(load_accelerator_storage_t::obtain(world.system), kept);
    EXPECT_FALSE(kept->busy);
    EXPECT_FALSE(kept->field_map);
    // Releases the last owner; current() must then answer null rather than a stale pointer.
    kept.reset();
    EXPECT_EQ(load_accelerator_storage_t::current(world.system), nullptr);
}

}  // namespace puppet_core_test
