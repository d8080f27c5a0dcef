// The actor registry: its two-entry cache, re-adding and removing, the
// geometry of removed units, the commands bound to actors and the figures'
// resources a battle's backup keeps.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/implement.h"
#include "device/model/model_instance.h"
#include "device/texture/d3d_texture.h"
#include "puppet/accessory.h"
#include "puppet/common/locater.h"
#include "puppet/definitions.h"
#include "puppet/faces.h"
#include "registry_world.h"

namespace actor_registry_test {

using namespace actor_testing;
using cache_entry_t = actor_registry_t::cache_entry_t;

// Drives the actor registry through its life cycle: adding, looking up, replacing and removing
// units, then the commands that reach actors by unit id and the resources gathered for a backup.
// The registry, the queued commands and the tests can each hold an actor, so many cases drop their
// own reference first and then watch what remains. Once a removed actor is destroyed, a snapshot
// of its geometry answers for the unit. Commands only take effect when the harness steps, so a
// push is followed by a step before anything is checked.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Keeps the recorded lines that start with the prefix, in the order they were recorded. Searching
// backwards from position 0 can match only at the very start, so a prefix found later in a line
// does not count.
std::vector<std::string> Lines(battle_kit::recorder_t& recorder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : recorder.lines) {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

// Units and table rows are numbered apart: Add(10, 2) puts unit 10 on row 2. Row 1 gives a sprite
// figure and row 2 a model.
class ActorRegistry : public ::testing::Test {
protected:
    RegistryWorld w{{{.id = 1, .kind = 'S', .number = 1},
                     {.id = 2, .kind = 'M', .model = "slime"},
                     {.id = 3, .kind = 'E', .number = 4}}};

    // Entry 0 is the unit used last and entry 1 the one before it. An id of 0 marks a cleared
    // entry, which works because unit 0 is never registered.
    std::vector<unit_t> CacheIds() {
        const auto& cache = w.registry().cache();
        return {cache[0].unit, cache[1].unit};
    }
};

TEST_F(ActorRegistry, LookingUpABAServesTheThirdFromEntryOneAndSwaps) {
    const auto a = w.Add(10, 1);
    const auto b = w.Add(20, 1);
    const auto c = w.Add(30, 1);
    // Adding fills the cache too: the third unit enters at the front, 20 moves to entry 1 and 10
    // drops out, so the lookup of 10 below has to go to the map.
    EXPECT_EQ(CacheIds(), (std::vector<unit_t>{30, 20}));
    // A and B miss the cache and come from the map.
    EXPECT_EQ(w.registry().find_actor(10), a);
    EXPECT_EQ(CacheIds(), (std::vector<unit_t>{10, 30}));
    EXPECT_EQ(w.registry().find_actor(20), b);
    EXPECT_EQ(CacheIds(), (std::vector<unit_t>{20, 10}));
    // The third lookup is entry 1's: the entries swap.
    EXPECT_EQ(w.registry().find_actor(10), a);
    EXPECT_EQ(CacheIds(), (std::vector<unit_t>{10, 20}));
    // The fourth hits entry 0 and changes nothing.
    EXPECT_EQ(w.registry().find_actor(10), a);
    EXPECT_EQ(CacheIds(), (std::vector<unit_t>{10, 20}));
    // Three actors were added, and none of the lookups or swaps moved the generation.
    EXPECT_EQ(w.registry().generation(), 3);
}

TEST_F(ActorRegistry, NothingIsMadeWithoutAUnitARowOrAUnitRecord) {
    // An init record of the base type that is not a unit's record, for the last of the four
    // refusals below. The others are a null record, unit 0 and a row the table lacks.
    class other_init_t : public actor_init_t {};
    EXPECT_EQ(w.registry().add_actor(nullptr), nullptr);
    EXPECT_EQ(w.registry().add_actor(RegistryWorld::Init(0, 1)), nullptr);
    EXPECT_EQ(w.registry().add_actor(RegistryWorld::Init(5, 99)), nullptr);
    EXPECT_EQ(w.registry().add_actor(std::make_shared<other_init_t>()), nullptr);
    EXPECT_TRUE(w.registry().actors().empty());
    // A refused add must leave no trace: no map entry, no new generation and no message to the
    // world effect.
    EXPECT_EQ(w.registry().generation(), 0);
    EXPECT_EQ(w.registry().find_actor(0), nullptr);
    EXPECT_EQ(w.registry().find_actor(5), nullptr);
    EXPECT_TRUE(Lines(w.recorder(), "join_world_effect").empty());
}

TEST_F(ActorRegistry, EveryNewActorIsHandedToTheWorldEffect) {
    w.Add(10, 1);
    w.Add(20, 2);
    EXPECT_EQ(Lines(w.recorder(), "join_world_effect"),
              (std::vector<std::string>{"join_world_effect(10)", "join_world_effect(20)"}));
}

TEST_F(ActorRegistry, ReAddingReplacesAndTheOldActorLivesWhileACommandHoldsIt) {
    // Held weakly, so that the test itself does not keep the old actor alive and expiry shows when
    // the last real owner lets go.
    std::weak_ptr<battle_actor_t> old = w.Add(10, 1);
    // A command queued behind a wait holds the old actor.
    auto wait = w.world.harness.facade().wait_time(1.0);
    // The lambda's capture is the owning reference. Locking here, before unit 10 is added again,
    // is what carries the old actor past its replacement.
    auto hold = make_callback(&w.state(), [held = old.lock()] {});
    w.state().main_container()->push(wait)->push(hold);
    // The container now has the callback. Had the test kept its own reference, the captured actor
    // would outlive the command and the expiry check below would fail.
    hold.reset();
    const auto fresh = w.Add(10, 2);
    EXPECT_NE(fresh, old.lock());
    EXPECT_EQ(w.registry().find_actor(10), fresh);
    EXPECT_EQ(w.registry().actors().size(), 1u);
    EXPECT_FALSE(old.expired());
    // Sixty-one steps of 1/60 s make about 1.017 s, just past the wait of 1.0 s, so the callback
    // has run and been released with the actor it held.
    w.world.harness.steps(61, 1.0 / 60.0);
    EXPECT_TRUE(old.expired());
    // The live actor answers for the unit, not the old one's snapshot.
    EXPECT_EQ(w.registry().informer_of(10), fresh.get());
}

TEST_F(ActorRegistry, RemovingHidesAtOnceClearsTheCacheIdsAndTellsTheCockpit) {
    const auto a = w.Add(10, 2);
    const auto b = w.Add(20, 1);
    ASSERT_EQ(CacheIds(), (std::vector<unit_t>{20, 10}));
    w.registry().remove_actor(10);
    EXPECT_EQ(w.registry().find_actor(10), nullptr);
    // The id is zeroed in place: 20 stays in entry 0 and nothing moves up. A stale id would let
    // the cache go on answering for a removed unit.
    EXPECT_EQ(CacheIds(), (std::vector<unit_t>{20, 0}));
    EXPECT_EQ(Lines(w.recorder(), "remove_valet"),
              (std::vector<std::string>{"remove_valet(10, 0)"}));
    // The figure is hidden for those that still hold it: a factor 0 on its
    // puppet, kept by the actor.
    ASSERT_TRUE(a->puppet);
    const auto& factors = a->puppet->implement().alpha_factors;
    ASSERT_NE(factors, nullptr);
    // The factors are held weakly, so a zero counts only while something still owns it. Here the
    // owner is the actor, through its kept handles, and the figure stays hidden as long as the
    // actor lives.
    const bool hidden = std::any_of(factors->values.begin(), factors->values.end(),
                                    [](const std::weak_ptr<double>& f) {
                                        const auto live = f.lock();
                                        return live && *live == 0.0;
                                    });
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(a->kept_handles.empty());
    // The other unit is untouched; removing an unknown unit still tells the
    // cockpit, unit 0 does nothing.
    EXPECT_EQ(w.registry().find_actor(20), b);
    w.registry().remove_actor(77);
    w.registry().remove_actor(0);
    EXPECT_EQ(Lines(w.recorder(), "remove_valet"),
              (std::vector<std::string>{"remove_valet(10, 0)", "remove_valet(77, 0)"}));
}

TEST_F(ActorRegistry, ARemovedUnitsInformerIsItsSnapshotOnceTheActorIsGone) {
    auto actor = w.Add(10, 1, {2, 3});
    const D3DXVECTOR3 anchor = actor->base_position;
    actor->set_position(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(w.registry().informer_of(10), actor.get());
    w.registry().remove_actor(10);
    // Still held here: neither registered nor destroyed.
    EXPECT_EQ(w.registry().informer_of(10), nullptr);
    // Destroying the actor is what writes the snapshot. Until this last reference goes, the
    // removed unit has no informer at all.
    actor.reset();
    const action_informer_t* snapshot = w.registry().informer_of(10);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->position(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(snapshot->center(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    // The snapshot gives its one stored position as centre and anchor alike; the actor's base
    // position from before the move is not kept.
    EXPECT_EQ(snapshot->anchor(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_NE(snapshot->anchor(), anchor);
    EXPECT_EQ(snapshot->width(), 5.0f);
    EXPECT_EQ(snapshot->height(), 1.0f);
    EXPECT_EQ(snapshot->size(), 1.0f);
    EXPECT_NE(snapshot->row(), nullptr);
    // Never added, and unit 0: null.
    EXPECT_EQ(w.registry().informer_of(11), nullptr);
    EXPECT_EQ(w.registry().informer_of(0), nullptr);
    // The state's query ends at the same snapshot object, not at a copy.
    EXPECT_EQ(w.state().informer_of(10), snapshot);
}

TEST_F(ActorRegistry, AnExistingSnapshotIsNeverOverwritten) {
    // A map of the test's own, apart from the registry's. What is stored here has no bearing on
    // the snapshots the registry takes below.
    residua_t map;
    auto first = w.Add(10, 1);
    first->set_position(D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(residuum_store(map, 10, *first).second);
    first->set_position(D3DXVECTOR3(9.0f, 0.0f, 0.0f));
    // The second store reports false and hands back the entry already there, so x is still 1
    // although the actor now stands at 9.
    const auto [entry, made] = residuum_store(map, 10, *first);
    EXPECT_FALSE(made);
    EXPECT_EQ(entry->second.position().x, 1.0f);
    // The destroyed actor finds its unit's earlier snapshot in the
    // registry's map and leaves it.
    w.registry().remove_actor(10);
    first.reset();
    auto second = w.Add(10, 1);
    second->set_position(D3DXVECTOR3(4.0f, 0.0f, 0.0f));
    w.registry().remove_actor(10);
    second.reset();
    // The first actor was destroyed at x = 9 and left that snapshot; the second was destroyed at x
    // = 4 and found the place taken, so the unit still answers 9.
    EXPECT_EQ(w.registry().informer_of(10)->position().x, 9.0f);
}

// A sustained command that counts its advances and what it was told.
class counting_t : public sustained_actor_command_t, public tavrin::advancer::node_t {
public:
    counting_t(implement_t* state, unit_t unit, bool paced, int steps)
        : sustained_actor_command_t(state, unit, paced), steps_(steps) {}

    // Once stopped it no longer counts, so the count cannot pass the step limit however many steps
    // follow. The tests rely on this when they step further than needed.
    void advance(const tavrin::advancer::state_t&) override {
        if (stopped())
            return;
        if (++advanced >= steps_)
            stop();
    }
    void on_begin(battle_actor_t& actor) override { begun = actor.unit; }
    // A finish without an actor is noted as -1, to tell it from the initial 0 of a command that
    // has not finished.
    void on_finish(battle_actor_t* actor) override {
        ++finishes;
        finished_with = actor != nullptr ? actor->unit : -1;
    }

    int advanced = 0;
    unit_t begun = 0;
    int finishes = 0;
    unit_t finished_with = 0;

private:
    int steps_;
};

TEST_F(ActorRegistry, ASustainedCommandWithoutActorStopsAtOnceAndItsChainStarts) {
    // No actor was added for unit 99, so the command has nothing to begin on: it finishes without
    // advancing once, and a single step is enough for the chained callback to run as well.
    auto command = std::make_shared<counting_t>(&w.state(), 99, false, 5);
    bool chained = false;
    auto handle = w.state().main_container()->push(command);
    handle->push(make_callback(&w.state(), [&] { chained = true; }));
    w.world.harness.step(1.0 / 60.0);
    EXPECT_TRUE(command->stopped());
    EXPECT_TRUE(chained);
    EXPECT_EQ(command->advanced, 0);
    EXPECT_EQ(command->begun, 0);
    EXPECT_EQ(command->finishes, 1);
    EXPECT_EQ(command->finished_with, -1);
    EXPECT_EQ(command->actor(), nullptr);
}

TEST_F(ActorRegistry, APuppetPacedCommandAdvancesWithThePuppet) {
    const auto actor = w.Add(10, 1);
    ASSERT_TRUE(actor->puppet);
    auto command = std::make_shared<counting_t>(&w.state(), 10, true, 3);
    w.state().main_container()->push(command);
    w.world.harness.step(1.0 / 60.0);
    EXPECT_EQ(command->begun, 10);
    EXPECT_EQ(command->actor(), actor);
    // Its advancer part is the puppet's child, not the mode's node.
    const auto* children = actor->puppet->implement().holder->children();
    ASSERT_NE(children, nullptr);
    EXPECT_FALSE(children->empty());
    // Once per step, by the puppet alone.
    const int after_start = command->advanced;
    w.world.harness.step(1.0 / 60.0);
    EXPECT_EQ(command->advanced, after_start + 1);
    // Five more steps are more than the limit of 3 needs; the count must stay at 3 and the finish
    // must come once.
    w.world.harness.steps(5, 1.0 / 60.0);
    EXPECT_TRUE(command->stopped());
    EXPECT_EQ(command->advanced, 3);
    EXPECT_EQ(command->finishes, 1);
    EXPECT_EQ(command->finished_with, 10);
}

TEST_F(ActorRegistry, AnUnpacedCommandIsAdvancedByTheModeOncePerStep) {
    const auto actor = w.Add(10, 1);
    auto command = std::make_shared<counting_t>(&w.state(), 10, false, 4);
    w.state().main_container()->push(command);
    w.world.harness.step(1.0 / 60.0);
    const int first = command->advanced;
    w.world.harness.step(1.0 / 60.0);
    EXPECT_EQ(command->advanced, first + 1);
    // Without pacing, the command does not hang on the puppet, whose child list is never made.
    EXPECT_EQ(actor->puppet->implement().holder->children(), nullptr);
    w.world.harness.steps(4, 1.0 / 60.0);
    EXPECT_EQ(command->advanced, 4);
    EXPECT_EQ(command->finished_with, 10);
}

TEST_F(ActorRegistry, ACommandWhoseUnitIsRemovedRunsOnTheHiddenActorAndFinishesWithIt) {
    auto actor = w.Add(10, 1);
    auto command = std::make_shared<counting_t>(&w.state(), 10, false, 3);
    w.state().main_container()->push(command);
    w.world.harness.step(1.0 / 60.0);
    w.registry().remove_actor(10);
    // With the registry's entry already removed, this drops the test's reference too, and the
    // command has to run its remaining steps without its actor.
    actor.reset();
    w.world.harness.steps(3, 1.0 / 60.0);
    EXPECT_EQ(command->advanced, 3);
    // The command held the actor weakly: it is gone and the finish hears
    // nothing.
    EXPECT_EQ(command->finished_with, -1);
}

TEST_F(ActorRegistry, ActorCallbacksFindTheirActorsInAscendingOrder) {
    w.Add(30, 1);
    w.Add(10, 1);
    std::vector<unit_t> seen;
    auto push = [&](node_ptr node) { w.state().main_container()->push(std::move(node)); };
    push(make_actor_callback(&w.state(), 10, [&](battle_actor_t& a) { seen.push_back(a.unit); }));
    push(make_actor_callback(&w.state(), 20, [&](battle_actor_t& a) { seen.push_back(a.unit); }));
    // An empty function for a unit that does have an actor must be accepted; it adds nothing to
    // the list.
    push(make_actor_callback(&w.state(), 30, {}));
    // The ids are sorted and the repeated 30 is visited once, while 20 has no actor and is
    // skipped. This call therefore adds 10 and 30 after the 10 from the first callback.
    push(make_actors_callback(&w.state(), {30, 20, 10, 30},
                              [&](battle_actor_t& a) { seen.push_back(a.unit); }));
    std::vector<bool> block;
    // The block form is called once with the whole list, and a unit without an actor keeps its
    // place as a null pointer instead of being left out.
    push(make_actor_block_callback(&w.state(), {30, 20, 10},
                                   [&](const std::vector<std::shared_ptr<battle_actor_t>>& actors) {
                                       for (const auto& a : actors)
                                           block.push_back(a != nullptr);
                                   }));
    w.world.harness.step(1.0 / 60.0);
    EXPECT_EQ(seen, (std::vector<unit_t>{10, 10, 30}));
    EXPECT_EQ(block, (std::vector<bool>{true, false, true}));
}

// A holder that hands the backup a token of its figure.
class KeptHolder : public TestHolder {
public:
    KeptHolder(const std::map<std::string, double>& lengths, std::shared_ptr<int> token)
        : TestHolder(lengths), token_(std::move(token)) {}
    // Hands over a shared token whose address the test knows, so the holder's share can be
    // recognised among the untyped pointers of the backup.
    void collect_resources(std::vector<std::shared_ptr<void>>& keep) override {
        keep.push_back(token_);
    }

private:
    std::shared_ptr<int> token_;
};

TEST_F(ActorRegistry, TheBackupKeepsModelsSpritesAccessoriesAndFaceTextures) {
    auto model_token = std::make_shared<int>(1);
    auto sprite_token = std::make_shared<int>(2);
    // The makers must be replaced before the units are added, since the holder is asked for while
    // the actor's puppet is made.
    w.world.system.holder_makers.model = [&](const tavrin::puppet::model_holder_request_t&) {
        return std::unique_ptr<tavrin::puppet::holder_t>(
            std::make_unique<KeptHolder>(w.world.lengths, model_token));
    };
    w.world.system.holder_makers.sprite = [&](const tavrin::puppet::sprite_holder_request_t&) {
        return std::unique_ptr<tavrin::puppet::holder_t>(
            std::make_unique<KeptHolder>(w.world.lengths, sprite_token));
    };
    const auto model = w.Add(10, 2);
    const auto sprite = w.Add(20, 1);
    ASSERT_TRUE(model->puppet && sprite->puppet);
    // An accessory with its model, and a face with one texture.
    tavrin::puppet::implement_t& impl = model->puppet->implement();
    impl.accessories = std::make_shared<tavrin::puppet::implement_t::accessory_list_t>();
    auto accessory = std::make_shared<tavrin::puppet::implement_t::accessory_t>(
        w.world.system, 0, tavrin::basic_string_t<char16_t>(u"ring"), false, nullptr);
    accessory->model = Ref<CModel>::adopt(new CModel);
    // A bare pointer, used only to compare addresses later; the accessory keeps the ownership.
    CModel* accessory_model = accessory->model.get();
    impl.accessories->slots.push_back(accessory);
    impl.face = std::make_shared<tavrin::puppet::face_texture_t>(
        w.world.system, tavrin::basic_string_t<char16_t>(),
        tavrin::puppet::implement_t::face_table_t{}, nullptr, nullptr);
    tavrin::puppet::face_texture_t::item_t face;
    face.texture = Ref<D3DTexture>::adopt(new D3DTexture);
    // Taken before the face is moved into the list, because the local item gives up its texture
    // there.
    D3DTexture* face_texture = face.texture.get();
    impl.face->items.push_back(std::move(face));

    std::vector<std::shared_ptr<void>> keep;
    w.state().collect_actor_resources(keep);
    // The entries have no type left, so the only way to recognise one is by its address.
    auto holds = [&](const void* p) {
        return std::any_of(keep.begin(), keep.end(),
                           [p](const std::shared_ptr<void>& k) { return k.get() == p; });
    };
    EXPECT_TRUE(holds(model_token.get()));
    EXPECT_TRUE(holds(sprite_token.get()));
    EXPECT_TRUE(holds(accessory_model));
    // The face textures come as one list.
    bool face_kept = false;
    for (const auto& k : keep) {
        // The three known entries have to be skipped before the cast. The pointers are untyped,
        // and reading a token or a model as a texture list would be undefined behaviour, so a new
        // kind of kept resource must be excluded here as well.
        if (k.get() == model_token.get() || k.get() == sprite_token.get() ||
            k.get() == accessory_model)
            continue;
        const auto* list = static_cast<const std::vector<Ref<D3DTexture>>*>(k.get());
        face_kept = face_kept || (list->size() == 1 && (*list)[0].get() == face_texture);
    }
    EXPECT_TRUE(face_kept);
    // One entry each for the model token, the sprite token, the accessory's model and the texture
    // list. A resource kept twice would raise the count.
    EXPECT_EQ(keep.size(), 4u);
}

TEST_F(ActorRegistry, QueriesOfAUnitWithoutActorAnswerNothing) {
    w.Add(10, 1);
    EXPECT_FALSE(w.registry().locater(11, 0));
    // The puppet's definition names no attachment point.
    EXPECT_FALSE(w.registry().locater(10, 0));
    EXPECT_FALSE(w.registry().locater(10, -1));
    // The holder's table does give "STAND" a length of 1.0, so the zero comes from the missing
    // actor and not from an unknown animation.
    EXPECT_EQ(w.registry().motion_time(11, tavrin::basic_string_t<char>("STAND")), 0.0);
    EXPECT_EQ(w.registry().motion_points(11, tavrin::basic_string_t<char>("STAND")),
              motion_points_t{});
}

TEST_F(ActorRegistry, LaterOperationsAnswerANodeThatDoesNothing) {
    w.Add(10, 1);
    // The facade must answer with a real node, not null, since callers chain on it. The node ends
    // at once: the callback behind it runs within one step and the actor is not left busy.
    const auto node = w.world.harness.facade().play_motion(10, 1, {}, {}, false);
    ASSERT_NE(node, nullptr);
    bool after = false;
    w.state().main_container()->push(node)->push(make_callback(&w.state(), [&] { after = true; }));
    w.world.harness.step(1.0 / 60.0);
    EXPECT_TRUE(after);
    EXPECT_FALSE(w.registry().is_actor_busy(10));
}

}  // namespace actor_registry_test
