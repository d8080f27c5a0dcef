// The battle system in its life: the battle body that owns it, the hand-over
// of resources and of the devil companions when it ends, and the battle
// objects' restore links and actor attachment on a system made as the
// battle makes it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/mode/life/battle_body.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/data/game_link.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "gamedata/items/passives.h"
#include "gamedata/sections/status_record.h"
#include "support/file_tree.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace {

using tavrin::battle::system_t;
namespace unit = tavrin::battle::unit;
namespace iface = tavrin::Interface;
using holder_t = tavrin::process::stepping::process_t;

// ---- The battle body

TEST(BattleBody, TheBodyOwnsTheSystemAndServicesFindItThere) {
    battle_kit::system_harness_t rig;
    // Declared after the rig and so destroyed before it; a body still held at the end of the test
    // would go while the rig's root exists.
    holder_t holder("Battle");
    EXPECT_EQ(tavrin::battle::system_of(holder), nullptr);
    // A weak pointer watches the system without adding an owner, which is what lets the count of
    // one and the later expiry be tested.
    std::weak_ptr<system_t> made;
    // The answer is 1 when a body was made, 0 when the maker failed and -1 when the holder already
    // has a body.
    ASSERT_EQ(tavrin::battle::create_battle_body(holder,
                                                 [&] {
                                                     // This local reference ends when the maker returns,
                                                     // so the body is left as the sole owner.
                                                     auto system = tavrin::battle::make_system(
                                                         rig.setup(), true, false);
                                                     made = system;
                                                     return system;
                                                 }),
              1);
    ASSERT_NE(holder.body, nullptr);
    system_t* system = tavrin::battle::system_of(holder);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system, made.lock().get());
    // The body holds the only owning reference.
    EXPECT_EQ(made.use_count(), 1);
    // The system gets the root's shared values.
    EXPECT_EQ(system->globals, &rig.root.globals);
    // A second battle is refused while the body lives.
    EXPECT_EQ(tavrin::battle::create_battle_body(holder, [&] { return rig.shared(); }), -1);

    holder.release_body();
    EXPECT_EQ(holder.body, nullptr);
    EXPECT_TRUE(made.expired());
    EXPECT_EQ(tavrin::battle::system_of(holder), nullptr);
}

TEST(BattleBody, AFailedMakingLeavesNoBody) {
    // The rig is set to throw during the making. The exception must not leave create_battle_body:
    // it becomes the answer 0, the same as for a maker that returns null.
    battle_kit::system_harness_t rig({.actors_throw = true});
    holder_t holder("Battle");
    EXPECT_EQ(tavrin::battle::create_battle_body(
                  holder, [&] { return tavrin::battle::make_system(rig.setup(), true, false); }),
              0);
    EXPECT_EQ(holder.body, nullptr);
    EXPECT_EQ(tavrin::battle::create_battle_body(holder, [] { return nullptr; }), 0);
    EXPECT_EQ(holder.body, nullptr);
}

// ---- The start and the end of a battle

std::vector<std::string> plain_answer_lines(const file_testing::LogLines& log) {
    // Picks the report out of the log by its fixed wording, so other lines logged during a making
    // do not disturb the count.
    std::vector<std::string> out;
    for (const std::string& line : log.Lines()) {
        if (line.find("answered plainly") != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

TEST(SystemStart, OneLineNamesTheHooksStillEmpty) {
    {
        // The inner block ends this log and its battle before the second half begins, so the line
        // expected here cannot be found by the check that expects none. The log opens before the
        // rig in order to catch what the making writes.
        file_testing::LogLines log;
        battle_kit::system_harness_t rig;
        rig.make();
        const auto lines = plain_answer_lines(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("backup_resources"), std::string::npos);
        for (const char* name : {"load_stage", "save_follow_up", "floor_start", "emit_hide_order",
                                 "register_player_controller"}) {
            EXPECT_NE(lines[0].find(name), std::string::npos) << name;
        }
    }
    file_testing::LogLines log;
    battle_kit::system_harness_t rig;
    // The hooks must be filled before make, because the report on empty ones is written during the
    // making.
    rig.fill_hooks();
    rig.make();
    EXPECT_TRUE(plain_answer_lines(log).empty());
}

TEST(SystemEnd, ResourcesAreHandedOnWhileTheMembersStillLive) {
    battle_kit::system_harness_t rig;
    int calls = 0;
    std::size_t units_seen = 0;
    // The hook is set before the making and runs from within the system's end. It looks at the
    // units and the facade at that moment; a call made after the members were destroyed would find
    // neither.
    rig.root.hooks.backup_resources.Set([&](tavrin::battle::state_t& system) {
        ++calls;
        units_seen = system.units.size();
        EXPECT_NE(system.interface_view, nullptr);
    });
    system_t& system = rig.make();
    const auto row = battle_kit::unit_row({.id = 5});
    system.add_unit(battle_kit::make_test_unit(&row, 0x20000001));
    // Dropping the rig's reference ends the battle here, while the row and the counters the hook
    // writes to are still in scope.
    rig.shared().reset();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(units_seen, 1u);
}

// The first is the id under which the test writes a passives row, the second the passive that row
// grants. A companion gets the passive by having the row's id added to its own passives.
constexpr std::int32_t devil_carrier = 0x7131;
constexpr std::int32_t passive_devil = 131;

class DevilCompanions : public unit_data::UnitData {
protected:
    // Makes a companion known in three places: the status record by member id, the system's units
    // by serial, and the party chain. The caller may change the returned unit, but the HP in the
    // status record was copied before that.
    std::shared_ptr<battle_kit::test_valet_t> valet(system_t& system, std::uint32_t serial,
                                                    std::int32_t member, bool devil) {
        unit::init_record_t init;
        init.system = &system;
        init.serial = serial;
        init.record = &row_;
        init.side.ally = unit::side_t::ally_valet;
        auto made = std::make_shared<battle_kit::test_valet_t>(init);
        made->member_id = member;
        made->chain_key = {static_cast<std::uint32_t>(member), false};
        // Its battle state, which the companion reads as it goes.
        tavrin::data::valet_state_t& state = system.game()->status().valets[member];
        state.parts.loaded = 1;
        state.hp = made->raw_hp_value;
        if (devil) {
            tavrin::data::add_passives_by_id(devil_carrier, *made->own, 1);
        }
        system.add_unit(made);
        system.register_in_party_chain(made);
        return made;
    }

    const tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 500});
};

// Of the four companions only 52 is kept: 53 lacks the passive, 54 is too low on HP and 55 is no
// longer among the units. Member 7 was active beforehand and stays, so the result is added to the
// set and does not replace it.
TEST_F(DevilCompanions, StayActiveWhenTheBattleEndsWhileTheyLive) {
    write_passives({unit_data::passive(devil_carrier, passive_devil, 1)});
    battle_kit::system_harness_t rig;
    system_t& system = rig.make();
    valet(system, 0x20000002, 52, true);
    valet(system, 0x20000003, 53, false);
    valet(system, 0x20000004, 54, true)->raw_hp_value = 0.5;
    // The helper copied the full HP into the status record, so the lower value has to be written
    // there too. Half a point is above zero but not enough to count as living.
    rig.game.status_record.valets[54].hp = 0.5;
    // One that left the battle: its entry has expired.
    valet(system, 0x20000005, 55, true);
    // Erasing the entry drops the last owner, so what remains in the party chain points to nothing
    // and has to be passed over.
    system.units.erase(static_cast<gameid::UNIT_ID>(0x20000005));
    rig.game.active_valets = {7};
    rig.shared().reset();
    EXPECT_EQ(rig.game.active_valet_touches, 1);
    EXPECT_EQ(rig.game.active_valets, (std::set<std::int32_t>{7, 52}));
}

// ---- Battle objects on a made system

class ObjectsOnTheSystem : public testing::Test {
protected:
    std::shared_ptr<battle_kit::test_unit_t> add(std::uint32_t serial,
                                                 std::shared_ptr<void> attachment = nullptr) {
        unit::init_record_t init;
        init.system = &system_;
        init.serial = serial;
        init.record = &row_;
        init.actor_attachment = std::move(attachment);
        auto made = battle_kit::make_test_unit(init);
        system_.add_unit(made);
        return made;
    }

    // The order of these members matters: system_ is initialised by calling make on rig_, which
    // must therefore be constructed first.
    battle_kit::system_harness_t rig_;
    system_t& system_ = rig_.make();
    const tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 5});
};

TEST_F(ObjectsOnTheSystem, AttachActorReachesTheSystemsFacade) {
    // The actor is added under the same serial the unit gets below, and before attach_actor is
    // called, since the attachment is handed to the actor that already stands for that unit.
    const auto actor =
        system_.interface_view->state()->add_actor(std::make_shared<iface::unit_actor_init_t>(
            static_cast<iface::unit_t>(0x20000001), 1, 0, 0.0, false, iface::grid_cell_t{0, 0}));
    // The value 3 has no meaning; the check compares pointers, so it is this very object that must
    // arrive at the actor.
    const auto marker = std::make_shared<int>(3);
    const auto u = add(0x20000001, marker);
    EXPECT_EQ(u->attach_actor(), system_.interface.get());
    ASSERT_EQ(actor->attachments.size(), 1u);
    EXPECT_EQ(actor->attachments[0], marker);
}

TEST_F(ObjectsOnTheSystem, RelinkFindsTheHeldUnitInTheRegistry) {
    const auto holder = add(0x20000001);
    const auto held = add(0x20000002);
    auto hug = std::make_shared<unit::hug_t>();
    hug->holder_serial = 0x20000070;
    hug->held_serial = 0x20000071;
    holder->hug = hug;
    // The hug still carries the old serials. Through this map 0x20000070 becomes the holder's
    // 0x20000001 and 0x20000071 the held unit's 0x20000002, and the units are then found in the
    // system under the new numbers.
    const unit::serial_map_t old_to_new{{0x20000070, 0x20000001}, {0x20000071, 0x20000002}};
    holder->relink(old_to_new, {});
    ASSERT_NE(holder->hug, nullptr);
    EXPECT_EQ(holder->hug->held_unit(), held);
    EXPECT_EQ(held->hugger(), holder);
    // A held serial the registry does not know drops the hug.
    const auto lone = add(0x20000003);
    auto stray = std::make_shared<unit::hug_t>();
    stray->holder_serial = 0x20000072;
    stray->held_serial = 0x20000073;
    lone->hug = stray;
    // The holder's serial maps correctly to the lone unit, but the held one leads to 0x20000009,
    // which no unit here has. The hug is dropped whole instead of staying with an empty partner.
    lone->relink({{0x20000072, 0x20000003}, {0x20000073, 0x20000009}}, {});
    EXPECT_EQ(lone->hug, nullptr);
}

}  // namespace
