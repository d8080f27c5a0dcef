// Actors of units and floor objects: the initialisation records with their
// classes, the follow-up chains (companion gauge, aura, footer,
// accessories, visibility) and the attach routing by the set-up token.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "battle/kit/floor_battle.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/recording/call_text.h"
#include "tools/battle_kit/recording/recording_actors.h"
#include "tools/battle_kit/state/test_unit.h"

namespace {

namespace unit = tavrin::battle::unit;
using battle_kit::op_names;
using tavrin::battle::actor_node_t;

// An appearance with this value means the row has no model of its own: the initialisation record
// then takes the row's id as its actor_id, such as 30 for row 30.
constexpr std::int32_t no_model = 0x21FFFFFF;

// Each test makes units from the rows of SetUp, asks the system for an initialisation record or
// queues follow-ups, and reads what happened from the recorder's lines. The recorder keeps growing
// through a test, so a test notes the line count first and looks only at the lines after it.
class Actors : public testing::Test {
protected:
    void SetUp() override {
        // Rows 10, 20 and 30 differ in nothing but their id, which shows what the id alone
        // decides. Row 40 is the plain unit with a model. Rows 500 to 504 each set a different mix
        // of flag bits in bytes 70 and 74 and name no appearance.
        rows_ = {
            battle_kit::unit_row({.id = 10, .appearance = no_model}),
            battle_kit::unit_row({.id = 20, .appearance = no_model}),
            battle_kit::unit_row({.id = 30, .appearance = no_model}),
            battle_kit::unit_row({.id = 40, .appearance = 0x17000005, .size = 2}),
            battle_kit::unit_row({.id = 500, .flags_70 = 0x08}),
            battle_kit::unit_row({.id = 501, .flags_70 = 0x02}),
            battle_kit::unit_row({.id = 502, .flags_70 = 0x10}),
            battle_kit::unit_row({.id = 503, .flags_70 = 0x10, .flags_74 = 0x80}),
            battle_kit::unit_row({.id = 504, .flags_74 = 0x80}),
        };
        // The rows have to be in place before make() runs, because it looks its record up by id.
        battle_.unit_records(rows_);
    }
    tavrin::battle::system_t& system() { return battle_.system(); }
    tavrin::Interface::interface_t& facade() { return *system().interface_view; }
    // Places a unit at cell (3, 2) with direction 6 and adds it to the system. The two side bytes
    // and `general` are what the class tests vary; `Unit` lets a test ask for a companion type.
    // The id must be one of rows_.
    template <class Unit = battle_kit::test_unit_t>
    std::shared_ptr<Unit> make(std::int32_t id, std::uint8_t ally, std::uint8_t foe,
                               std::int32_t general = 0) {
        unit::init_record_t init;
        init.system = &system();
        // A fresh serial for each unit keeps several units of one row apart; ran_create() searches
        // the recorder by it.
        init.serial = system().take_serial();
        init.record = tavrin::info::find_unitinf(id);
        init.x = 3;
        init.y = 2;
        init.dir = 6;
        init.side.ally = ally;
        init.side.foe = foe;
        init.general = general;
        auto made = std::make_shared<Unit>(init);
        system().add_unit(made);
        return made;
    }
    // The operations chained behind a new node for the unit.
    std::vector<std::string> updates(unit::unit_t& u, std::int32_t mode) {
        const std::size_t from = battle_.rig.kit.recorder.lines.size();
        // The wait of 0 s only gives the follow-ups a node to hang on; the expected lists do not
        // contain it.
        actor_node_t chain = facade().wait_time(0.0);
        system().queue_unit_actor_updates(chain, u, mode);
        return op_names(battle_.built(from));
    }

    // Whether the unit's actor was made since line `from`.
    bool ran_create(const unit::unit_t& u, std::size_t from) {
        const std::string made = "create_actor(" + std::to_string(u.serial);
        const auto& lines = battle_.rig.kit.recorder.lines;
        for (std::size_t i = from; i < lines.size(); ++i) {
            // rfind with position 0 is a starts-with test. Only lines beginning with "t=" count,
            // so an actor that is still queued behind a wait gives false.
            if (lines[i].rfind("t=", 0) == 0 && lines[i].find(made) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<tavrin::info::unitinf_t> rows_;
    battle_kit::floor_battle_t battle_;
};

TEST_F(Actors, TheAppearanceClassFollowsTheSideBytes) {
    struct case_t {
        std::int32_t id;
        std::uint8_t ally;
        std::uint8_t foe;
        std::int32_t general;
        std::int32_t cls;
    };
    // The ally byte decides first: bit 0 gives 13 and bit 1 gives 12. After it come foe bit 1,
    // then bit 2. Under foe bit 1, `general` 2 gives 10, 7 gives 11, and 1, 0 and -3 give 9. So
    // foe 0x06 with general 2 has both bits set and gives 10, not the 8 of bit 2.
    const case_t cases[] =
        {
            {10, 0x01, 0, 0, 13},     // the player
            {10, 0x02, 0x01, 0, 12},  // another party member, whatever its second byte
            {40, 0, 0, 0, 0},        {40, 0, 0x02, 1, 9},  // by the creation record's field
            {40, 0, 0x02, 2, 10},    {40, 0, 0x02, 7, 11},
            {40, 0, 0x02, 0, 9},     {40, 0, 0x02, -3, 9},
            {40, 0, 0x06, 2, 10},  // bit 1 before bit 2
            {40, 0, 0x04, 0, 8},     {40, 0, 0x01, 0, 7},
            {501, 0, 0x01, 0, 6},  // record byte 70 bit 1
            {40, 0, 0x10, 0, 7},
        };
    for (const case_t& c : cases) {
        auto u = make(c.id, c.ally, c.foe, c.general);
        const auto init = system().make_unit_actor_init(*u);
        EXPECT_EQ(init->category, c.cls) << c.id << " " << int(c.ally) << " " << int(c.foe);
        // Class 8 alone, reached here by foe 0x04, brings an aura kind.
        EXPECT_EQ(init->aura.kind, c.cls == 8 ? 5 : 0);
    }
}

TEST_F(Actors, TheUnitRecordCarriesTheUnitsState) {
    auto u = make(40, 0x01, 0);
    const auto init = system().make_unit_actor_init(*u);
    EXPECT_EQ(init->unit, static_cast<std::int32_t>(u->serial));
    EXPECT_TRUE(init->shown);
    EXPECT_TRUE(init->footer_option);       // player side
    EXPECT_EQ(init->actor_id, 0x17000005);  // the record's model id
    EXPECT_EQ(init->cells, 2);              // the record's value at 16
    // Not the row's size of 2, which went into `cells`: this field stays at 1 for the same unit.
    EXPECT_EQ(init->size, 1.0f);
    EXPECT_EQ(init->opacity, 1.0f);
    EXPECT_FALSE(init->flag_a);
    EXPECT_TRUE(init->flag_b);
    // Cell and direction are the ones make() put into the creation record, not values of the row.
    EXPECT_EQ(init->cell, (tavrin::Interface::grid_cell_t{3, 2}));
    EXPECT_EQ(init->direction, 6);
    EXPECT_FALSE(init->puppet_option);
    EXPECT_FALSE(init->prewarm);  // not a companion
    // A record whose model is 0x21FFFFFF shows its own id; byte 70 bit 3
    // is the record flag; a second side byte marks the companion field.
    EXPECT_EQ(system().make_unit_actor_init(*make(30, 0x01, 0))->actor_id, 30);
    auto other = make(500, 0, 0x01);
    const auto second = system().make_unit_actor_init(*other);
    // Row 500 names no appearance, so its model id is 0 and is passed on as it is; only 0x21FFFFFF
    // is replaced by the row's id.
    EXPECT_EQ(second->actor_id, 0);
    EXPECT_TRUE(second->puppet_option);
    EXPECT_TRUE(second->prewarm);
    EXPECT_FALSE(second->footer_option);
}

TEST_F(Actors, FloorObjectsTakeTheirClassModelAndFadeFlag) {
    struct case_t {
        std::int32_t kind;
        std::uint8_t flags_70;
        std::uint8_t flags_71;
        std::int32_t appearance;
        std::int32_t cls;
    };
    // The item kinds 6 and 11 give 2, kind 6 even with byte 70 bit 0 set. For kind 3 that bit
    // gives 5 and its absence 1. Kinds 4 and 5 give 4 and 3, and kinds 12 and 0 fall through to 0.
    const case_t cases[] = {
        {6, 0x01, 0, 0, 2},                      // items first
        {11, 0, 0, 0, 2},   {3, 0x01, 0, 0, 5},  // byte 70 bit 0 before the trap kinds
        {3, 0, 0x01, 0, 1}, {4, 0, 0, no_model, 4}, {5, 0, 0, 0, 3},
        {12, 0, 0, 0, 0},   {0, 0, 0, 0, 0},
    };
    for (const case_t& c : cases) {
        // The creation record points at this local row, so the row has to outlive the object made
        // from it in the same pass.
        const tavrin::info::unitinf_t row = battle_kit::unit_row({.id = 0x01000007,
                                                                  .appearance = c.appearance,
                                                                  .kind = c.kind,
                                                                  .flags_70 = c.flags_70,
                                                                  .flags_71 = c.flags_71});
        unit::lower_init_record_t init;
        init.system = &system();
        init.serial = 0x20000077;
        init.record = &row;
        init.x = 4;
        init.y = 3;
        const auto object = tavrin::battle::make_lower(init);
        const auto made = system().make_lower_actor_init(*object);
        EXPECT_EQ(made->category, c.cls) << c.kind;
        EXPECT_EQ(made->unit, 0x20000077);
        // The cases with appearance 0 expect an actor_id of 0; the one with no_model expects the
        // row's id.
        EXPECT_EQ(made->actor_id, c.appearance == no_model ? 0x01000007 : c.appearance);
        EXPECT_EQ(made->flag_a, c.flags_71 != 0);
        EXPECT_EQ(made->cell, (tavrin::Interface::grid_cell_t{4, 3}));
    }
}

TEST_F(Actors, PlayerAccessoriesComeFromTheModelOrThePlayersId) {
    // The set_markers expected below needs a player in the battle; without one the visibility
    // refresh is left out.
    battle_.player(1, 1);
    // Players 10 and 20 without a model: their bases 0x23 and 0x21; the
    // chain goes on to the visibility refresh of a second side byte.
    EXPECT_EQ(updates(*make(10, 0x01, 0x01), 2),
              (std::vector<std::string>{"set_footer_gauge", "attach_model", "attach_model",
                                        "attach_model", "set_markers"}));
    // Any other id without a model ends the chain: no resources, nothing
    // after them.
    EXPECT_EQ(updates(*make(30, 0x01, 0x01), 2), (std::vector<std::string>{"set_footer_gauge"}));
    // The steps of updates() by hand, because the arguments of the calls are wanted here and not
    // just their names.
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    actor_node_t chain = facade().wait_time(0.0);
    system().queue_unit_actor_updates(chain, *make(40, 0x01, 0), 2);
    const auto calls = battle_.built(from);
    // One gauge and three models; the foe byte is 0, so no set_markers follows. The assertion also
    // guards the indexing below. The low part 5 of the model 0x17000005 reappears in each resource
    // id, over the bases 0x2E, 0x30 and 0x32 for the indices 0, 1 and 2.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_NE(calls[1].find(", 0, " + std::to_string(0x2E000005) + ")"), std::string::npos)
        << calls[1];
    EXPECT_NE(calls[2].find(", 1, " + std::to_string(0x30000005) + ")"), std::string::npos)
        << calls[2];
    EXPECT_NE(calls[3].find(", 2, " + std::to_string(0x32000005) + ")"), std::string::npos)
        << calls[3];
}

// Both side bytes are 0, which keeps the player accessories and the visibility refresh out of the
// lists, so the row's flags alone make the difference. Byte 70 bit 4 adds the effect only on top
// of byte 74 bit 7.
TEST_F(Actors, OtherUnitsGetTheirResourceAndEffectOnlyWithByte74Bit7) {
    struct case_t {
        std::int32_t id;
        std::vector<std::string> ops;
    };
    const case_t cases[] = {
        {502, {"set_footer_gauge"}},                  // byte 70 bit 4 alone: neither
        {504, {"set_footer_gauge", "attach_model"}},  // the resource of index 0
        {503, {"set_footer_gauge", "attach_model", "singly_on_actor"}},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(updates(*make(c.id, 0, 0), 2), c.ops) << c.id;
    }
}

TEST_F(Actors, CompanionsJoinTheCockpitOutsideTheRefreshMode) {
    battle_.player(1, 1);
    auto valet = make<battle_kit::test_valet_t>(40, 0x02, 0);
    // Only the first operation is compared, since the mode decides whether the chain opens with
    // joining the cockpit.
    EXPECT_EQ(updates(*valet, 1).front(), "add_valet");
    EXPECT_EQ(updates(*valet, 2).front(), "set_footer_gauge");
    // The visibility refresh runs in mode 2 only.
    auto enemy = make(40, 0, 0x01);
    EXPECT_EQ(updates(*enemy, 1), (std::vector<std::string>{"set_footer_gauge"}));
    EXPECT_EQ(updates(*enemy, 2), (std::vector<std::string>{"set_footer_gauge", "set_markers"}));
}

TEST_F(Actors, AnUnperceivedUnitIsHiddenAtOnce) {
    battle_.player(1, 1);
    auto& hooks = battle_.rig.root.hooks;
    // With both hooks cleared nothing reports the enemy as perceived. The same unit with the hooks
    // in place gets no hide_actor in mode 2.
    hooks.perceive_in_room.Clear();
    hooks.perceive_in_sight.Clear();
    auto enemy = make(40, 0, 0x01);
    EXPECT_EQ(updates(*enemy, 2),
              (std::vector<std::string>{"set_footer_gauge", "hide_actor", "set_markers"}));
    // Without a player nothing is refreshed.
    battle_kit::floor_battle_t alone;
    // The second battle is set up by hand, because make() and updates() work on battle_ only.
    alone.unit_records(rows_);
    unit::init_record_t init;
    init.system = &alone.system();
    init.serial = 0x20000050;
    init.record = tavrin::info::find_unitinf(40);
    // The side byte that brought set_markers above, so that the missing player is the only reason
    // for its absence here.
    init.side.foe = 1;
    auto lone = battle_kit::make_test_unit(init);
    const std::size_t from = alone.rig.kit.recorder.lines.size();
    actor_node_t chain = alone.system().interface_view->wait_time(0.0);
    alone.system().queue_unit_actor_updates(chain, *lone, 2);
    EXPECT_EQ(op_names(alone.built(from)), (std::vector<std::string>{"set_footer_gauge"}));
}

TEST_F(Actors, AStandingLogStateOrAPresenceShowsTheAura) {
    auto u = make(40, 0, 0);
    EXPECT_EQ(updates(*u, 1), (std::vector<std::string>{"set_footer_gauge"}));
    tavrin::battle::logic::log_of(*u)->standing = 1;
    EXPECT_EQ(updates(*u, 1), (std::vector<std::string>{"change_aura", "set_footer_gauge"}));
    tavrin::battle::logic::log_of(*u)->standing = 0;
    auto& hooks = battle_.rig.root.hooks;
    // Cleared first, so that the handler set next is the one that answers.
    hooks.has_presence_1014.Clear();
    hooks.has_presence_1014.Set([](unit::unit_t&) { return true; });
    EXPECT_EQ(updates(*u, 1), (std::vector<std::string>{"change_aura", "set_footer_gauge"}));
    // The presence hook still answers true here: a standing of -1 suppresses the aura regardless,
    // while 0 leaves the decision to the hook.
    tavrin::battle::logic::log_of(*u)->standing = -1;
    EXPECT_EQ(updates(*u, 1), (std::vector<std::string>{"set_footer_gauge"}));
}

TEST_F(Actors, BeforeTheStartEveryAttachWaitsInTheFirstContainer) {
    auto u = make(40, 0, 0x01);
    // Holding this token is what counts as before the start; the update mode is 0 as long as it is
    // there.
    ASSERT_NE(system().init_token, nullptr);
    EXPECT_EQ(system().actor_update_flags(), 0);
    for (const bool sequence : {false, true}) {
        const std::size_t from = battle_.rig.kit.recorder.lines.size();
        const auto link = system().attach_unit_actor(*u, sequence);
        ASSERT_NE(link.node, nullptr);
        EXPECT_EQ(link.chain, link.node);
        // Mode 0: no visibility refresh in the follow-ups.
        EXPECT_EQ(op_names(battle_.built(from)),
                  (std::vector<std::string>{"create_actor", "set_footer_gauge"}));
        EXPECT_TRUE(ran_create(*u, from)) << sequence;
    }
    // A wait behind the chain runs in the chain's container: the first.
    EXPECT_TRUE(facade().sub_container()->detail()->first_alive());
    // The 5 s wait is a probe: first_alive() was true just before, and turns false only because
    // the wait sits in the container it watches.
    system().attach_unit_actor(*u, true).chain->push(facade().wait_time(5.0));
    EXPECT_FALSE(facade().sub_container()->detail()->first_alive());
}

TEST_F(Actors, AfterTheStartAttachesGoToTheSecondContainer) {
    battle_.player(1, 1);
    auto u = make(40, 0, 0x01);
    // Dropping the token is the start for the attach routing: the update mode goes from 0 to 2,
    // and with it the visibility refresh joins the follow-ups.
    system().init_token.reset();
    EXPECT_EQ(system().actor_update_flags(), 2);
    // Keeps the second container busy. Without it a sequenced attach would have nothing to wait
    // for, and the two passes of the loop could not be told apart.
    facade().container()->push(facade().wait_time(5.0));
    for (const bool sequence : {false, true}) {
        const std::size_t from = battle_.rig.kit.recorder.lines.size();
        const auto link = system().attach_unit_actor(*u, sequence);
        ASSERT_NE(link.chain, nullptr);
        EXPECT_EQ(op_names(battle_.built(from)).back(), "set_markers");
        // At once, or in sequence behind the 5 s wait the second container
        // already holds.
        EXPECT_EQ(ran_create(*u, from), !sequence) << sequence;
        // Not in the first container.
        link.chain->push(facade().wait_time(5.0));
        // Had the attach gone to the first container, the wait just pushed would make this false,
        // as it does before the start.
        EXPECT_TRUE(facade().sub_container()->detail()->first_alive()) << sequence;
    }
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    system().attach_party_actor(*u).chain->push(facade().wait_time(5.0));
    // The party attach runs at once, although the second container still has waits pending.
    EXPECT_TRUE(ran_create(*u, from));
    EXPECT_TRUE(facade().sub_container()->detail()->first_alive());
}

TEST_F(Actors, ARefusedActorStillGivesANodeAndAChain) {
    // The refusal switch exists only on the recording type behind the actors interface, hence the
    // cast and the null check before its use.
    auto* actors = dynamic_cast<battle_kit::recording_actors_t*>(facade().state()->actors());
    ASSERT_NE(actors, nullptr);
    actors->refuse_actors = true;
    auto u = make(40, 0, 0x01);
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    const auto link = system().attach_unit_actor(*u, true);
    EXPECT_NE(link.node, nullptr);
    EXPECT_NE(link.chain, nullptr);
    EXPECT_TRUE(battle_.built(from).empty());  // no follow-ups
    const auto object =
        system().add_floor_object(tavrin::info::find_unitinf(40), {2, 2}, 0, 0, nullptr, false);
    // A refused floor object has a chain too, so a caller can go on pushing behind it.
    EXPECT_NE(object.chain, nullptr);
}

TEST_F(Actors, TheLiveSystemRunsCommandsOnlyWhileItLives) {
    const actor_node_t chain = facade().wait_time(0.0);
    int runs = 0;
    const auto count = [&runs](tavrin::battle::state_t&) { ++runs; };
    // A weak pointer, so that holding it does not keep the system alive.
    std::weak_ptr<tavrin::core::core_t> live = battle_.rig.shared();
    EXPECT_EQ(tavrin::battle::system_t::with_live_system(live, count, chain), chain);
    EXPECT_EQ(runs, 1);
    // An empty weak pointer plays the part of a system that is gone: the command is skipped, the
    // count stays at 1, and the chain passed in still comes back.
    EXPECT_EQ(tavrin::battle::system_t::with_live_system({}, count, chain), chain);
    EXPECT_EQ(runs, 1);
}

}  // namespace
