// The step routines of moved units on the kit's floors: trails, doorways,
// perception of a computer-controlled unit's step, crushing, the danger
// sense of passive kinds 152 and 153, and the refresh after a placement.
//
// Reach: the basic attack of every unit here is one range row (the
// request's range id, size 1) whose offsets run along the row, 1 to 7
// cells either way: a unit reaches what stands on its own row within 7
// cells, nothing on another row.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/rules/logic/step/moved_units.h"
#include "battle/rules/logic/step/step_board.h"
#include "battle/rules/logic/step/step_core.h"
#include "battle/rules/logic/turn/follow_ups.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/shared/area.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/side.h"
#include "gamedata/sections/status_record.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/npc_test_units.h"

namespace battle_step {
namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
using step_board::cell;
using step_board::classes_of;
using step_board::lines_of;

// The two-room floor with a second doorway of room 0 below its bottom row
// at (3, 4): room 0's doorways are (5, 1) and (3, 4).
// clang-format off
const std::vector<std::string> step_two_door_floor = {
    "##############",
    "#1111....2222#",
    "#1111####2222#",
    "#1111####2222#",
    "###.##########",
};
// clang-format on

struct danger_call_t {
    int calls = 0;
    bool a = false;
    bool b = false;
};

class Step : public ::testing::Test {
protected:
    explicit Step(const std::vector<std::string>& rows = battle_kit::two_room_floor)
        : battle_(rows) {
        battle_.units(
            {{.id = 10, .bases = {50, 5, 5, 5}}, {.id = 500, .kind = 1, .bases = {20, 1, 1, 1}}});
        player_ = battle_.player(2, 1);
    }

    tavrin::battle::system_t& system() { return battle_.system(); }

    std::shared_ptr<battle_kit::test_enemy_t> enemy(std::uint32_t serial, std::int32_t x,
                                                    std::int32_t y) {
        unit::init_record_t init;
        init.system = &system();
        init.serial = serial;
        init.record = tavrin::info::find_unitinf(500);
        init.side.foe = 1;
        init.x = x;
        init.y = y;
        auto made = std::make_shared<battle_kit::test_enemy_t>(init);
        system().add_unit(made);
        return made;
    }

    // The row of the reach described at the top, for the request ids of
    // the player and of `units`.
    void give_reach(const std::vector<const unit::unit_t*>& units) {
        auto table = std::make_shared<logic::range_table_t>();
        std::vector<const unit::unit_t*> all = units;
        all.push_back(player_.get());
        for (const unit::unit_t* u : all) {
            const std::int32_t id = u->own_basic_attack_request().range_id;
            logic::rangeinf_t& row = table->rows[logic::range_key(id, 1)];
            row.id = id;
            row.size = 1;
            row.offsets = logic::make_offsets(false);
            for (std::int32_t d = 1; d <= 7; ++d) {
                row.offsets->lists[0].push_back({d, 0});
                row.offsets->lists[0].push_back({-d, 0});
            }
            row.offsets->lists[1] = row.offsets->lists[0];
        }
        system().globals->kept.range_table = table;
    }
    // The player's passive kinds 152 and 153 as the battle caches them.
    void senses(bool k152, bool k153) {
        system().passive_cache_key = system().game()->player_best_level();
        system().passive_cache = {k152, k153};
    }
    void stand(unit::unit_t& u, std::int32_t x, std::int32_t y) {
        u.footprint = {x, y, x + u.size, y + u.size};
    }
    danger_call_t player_step(std::int32_t to, std::int32_t from) {
        danger_call_t call;
        logic::player_step_core(*player_, to, from, player_->sight(), {}, [&call](bool a, bool b) {
            ++call.calls;
            call.a = a;
            call.b = b;
        });
        return call;
    }

    battle_kit::floor_battle_t battle_;
    std::shared_ptr<unit::player_unit_t> player_;
};

class StepTwoDoors : public Step {
protected:
    StepTwoDoors() : Step(step_two_door_floor) {}
};

TEST_F(Step, AnUnmovedPlayerKeepsOneTrailEntryAndNeverSensesDanger) {
    const auto e = enemy(0x20000010, 3, 1);
    give_reach({e.get()});
    senses(true, true);
    logic::log_t& log = *logic::log_of(*player_);
    const std::int32_t here = cell(2, 1);
    EXPECT_EQ(player_step(here, here).calls, 0);
    EXPECT_EQ(player_step(here, here).calls, 0);
    EXPECT_EQ(log.recent_cells, logic::cell_list_t{here});
    EXPECT_TRUE(log.moved);
}

TEST_F(Step, TheTrailIsResetWhenItsStampIsTheStepCounter) {
    logic::log_t& log = *logic::log_of(*player_);
    log.recent_cells = {cell(1, 1), cell(1, 2)};
    log.mark_id = static_cast<std::int32_t>(system().state().turn_pc);
    player_step(cell(2, 1), cell(1, 1));
    EXPECT_EQ(log.mark_id, -1);
    EXPECT_EQ(log.stamp, static_cast<std::int32_t>(system().state().turn_pc));
    EXPECT_EQ(log.recent_cells, logic::cell_list_t{cell(2, 1)});
    // The next step keeps the previous cell: newest first.
    player_step(cell(3, 1), cell(2, 1));
    EXPECT_EQ(log.recent_cells, (logic::cell_list_t{cell(3, 1), cell(2, 1)}));
}

TEST_F(Step, TheDangerSenseTellsWhichReachAStepOpened) {
    // The player steps from (2, 2) up to (2, 1); the enemy on row 1 reaches
    // (2, 1) and is reached from there, but neither from row 2.
    const auto e = enemy(0x20000010, 7, 1);  // 5 cells from (2, 1)
    give_reach({e.get()});
    ASSERT_FALSE(logic::basic_attack_area(*e).empty());
    struct sense_case_t {
        bool k152;
        bool k153;
        int calls;
        bool a;
        bool b;
    };
    for (const sense_case_t c :
         {sense_case_t{true, true, 1, true, true}, sense_case_t{true, false, 1, true, false},
          sense_case_t{false, true, 1, false, true}, sense_case_t{false, false, 0, false, false}}) {
        senses(c.k152, c.k153);
        const danger_call_t call = player_step(cell(2, 1), cell(2, 2));
        EXPECT_EQ(call.calls, c.calls) << c.k152 << c.k153;
        EXPECT_EQ(call.a, c.a) << c.k152 << c.k153;
        EXPECT_EQ(call.b, c.b) << c.k152 << c.k153;
    }
    // The player's footprint is back where it stands after the test move.
    EXPECT_EQ(player_->footprint, (tavrin::h_rect_t<std::int32_t>{2, 1, 3, 2}));
}

TEST_F(Step, TheDangerSenseIgnoresFarDisguisedHiddenAndFreeEnemies) {
    const auto e = enemy(0x20000010, 7, 1);
    give_reach({e.get()});
    senses(true, true);
    struct ignore_case_t {
        const char* name;
        std::function<void()> set;
        std::function<void()> undo;
    };
    const std::vector<ignore_case_t> cases = {
        {"6 cells away", [&] { stand(*e, 8, 1); }, [&] { stand(*e, 7, 1); }},
        {"parked", [&] { stand(*e, INT_MIN, INT_MIN); }, [&] { stand(*e, 7, 1); }},
        {"disguised", [&] { e->grant_group(0x24000019); }, [&] { e->clear_granted(); }},
        {"hidden",
         [&] {
             e->stealthy = true;
             logic::ai_of(*e)->hiding = true;
         },
         [&] {
             e->stealthy = false;
             logic::ai_of(*e)->hiding = false;
         }},
        {"free for command", [&] { e->special_state = true; }, [&] { e->special_state = false; }},
    };
    ASSERT_EQ(player_step(cell(2, 1), cell(2, 2)).calls, 1) << "the control case";
    for (const ignore_case_t& c : cases) {
        c.set();
        EXPECT_EQ(player_step(cell(2, 1), cell(2, 2)).calls, 0) << c.name;
        c.undo();
        EXPECT_EQ(player_step(cell(2, 1), cell(2, 2)).calls, 1) << c.name << " undone";
    }
}

TEST(StepDistance, FootprintDistancesAreTakenIn64Bits) {
    EXPECT_EQ(logic::footprint_distance({2, 1, 3, 2}, {7, 1, 8, 2}), 5);
    EXPECT_EQ(logic::footprint_distance({2, 1, 3, 2}, {3, 2, 4, 3}), 1);
    EXPECT_EQ(logic::footprint_distance({2, 1, 4, 3}, {3, 2, 4, 3}), 0);
    EXPECT_GT(logic::footprint_distance({2, 1, 3, 2}, {INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1}),
              std::int64_t{INT_MAX});
}

TEST_F(StepTwoDoors, LeavingARoomRecordsTheDoorwayAndGivesItsEnemiesTheOthers) {
    const auto inside = enemy(0x20000010, 2, 3);
    const auto other_room = enemy(0x20000011, 10, 2);
    stand(*player_, 5, 1);
    player_step(cell(5, 1), cell(4, 1));
    EXPECT_EQ(logic::pc_of(*player_)->last_cell, cell(5, 1));
    EXPECT_EQ(logic::ai_of(*inside)->recent_entries, logic::cell_list_t{cell(3, 4)});
    EXPECT_TRUE(logic::ai_of(*other_room)->recent_entries.empty());
}

TEST_F(StepTwoDoors, AUnitEnteringARoomRemembersTheDoorway) {
    const auto e = enemy(0x20000010, 4, 1);
    logic::npc_step_core(*e, cell(4, 1), cell(5, 1), false, {}, {}, {});
    EXPECT_EQ(logic::ai_of(*e)->recent_entries, logic::cell_list_t{cell(5, 1)});
    // Its trail runs on the turn counter.
    EXPECT_EQ(logic::ai_of(*e)->recent_cells, (logic::cell_list_t{cell(4, 1), cell(5, 1)}));
}

TEST_F(Step, AnUnmovedUnitIsPerceivedButNeverSensed) {
    const auto e = enemy(0x20000010, 3, 1);
    give_reach({e.get()});
    senses(true, true);
    int views = 0;
    bool marked = false;
    std::set<std::int32_t> visible;
    int dangers = 0;
    const auto view = [&](logic::scoped_t&& s) {
        ++views;
        marked = s.marker_flag;
        visible = s.visible_serials;
    };
    const auto danger = [&](unit::player_unit_t&, bool, bool) { ++dangers; };
    // Standing on the terrain without kind 79: the presence is evaluated
    // once more and reported off.
    logic::log_of(*e)->standing = 1;
    std::vector<bool> presences;
    const auto presence = [&presences](bool on) { presences.push_back(on); };
    logic::npc_step_core(*e, cell(3, 1), cell(3, 1), true, view, presence, danger);
    EXPECT_EQ(presences, std::vector<bool>{false});
    EXPECT_EQ(views, 1);
    EXPECT_TRUE(marked);
    EXPECT_EQ(visible, std::set<std::int32_t>{static_cast<std::int32_t>(e->serial)});
    EXPECT_EQ(dangers, 0);
    EXPECT_EQ(logic::ai_of(*e)->recent_cells, logic::cell_list_t{cell(3, 1)});
    // A move within the player's room is not perceived by the room rule;
    // the danger sense answers for it.
    stand(*e, 3, 2);
    logic::npc_step_core(*e, cell(3, 2), cell(4, 1), true, view, {}, danger);
    EXPECT_EQ(views, 1);
    stand(*e, 5, 1);
    logic::npc_step_core(*e, cell(5, 1), cell(5, 2), true, view, {}, danger);
    EXPECT_EQ(dangers, 1) << "a move onto the player's row";
}

TEST_F(Step, ACrusherOverTwoSmallUnitsListsBothInUnitMapOrder) {
    tavrin::info::unitinf_t crusher_row = *tavrin::info::find_unitinf(500);
    tavrin::info::unitinf_t small_row = crusher_row;
    crusher_row.bytes[0x4A] |= 0x01;
    small_row.bytes[0x45] |= 0x40;
    const auto first = enemy(0x20000010, 3, 3);
    const auto second = enemy(0x20000011, 2, 2);
    const auto apart = enemy(0x20000012, 1, 1);
    const auto crusher = enemy(0x20000013, 2, 2);
    first->record = &small_row;
    second->record = &small_row;
    apart->record = &small_row;
    crusher->record = &crusher_row;
    crusher->size = 2;
    stand(*crusher, 2, 2);
    logic::npc_step_core(*crusher, cell(2, 2), cell(2, 1), false, {}, {}, {});
    ASSERT_NE(system().crushed, nullptr);
    EXPECT_EQ(*system().crushed,
              (std::vector<std::int32_t>{static_cast<std::int32_t>(first->serial),
                                         static_cast<std::int32_t>(second->serial)}));
    crusher->record = tavrin::info::find_unitinf(500);
    first->record = second->record = apart->record = crusher->record;
}

TEST_F(Step, APlacementWithAnUnchangedWordRecordsNoMarkerOrderButPerceivesTheRoom) {
    const auto near = enemy(0x20000010, 3, 2);
    const act::order_list_t orders = logic::player_placement_orders(*player_);
    // In room 0 without a scope, the forced step runs the room pass: the
    // enemy of the room is marked; the word is unchanged (0): no
    // upd_marker_t.
    const std::string k = std::to_string(player_->serial);
    EXPECT_EQ(
        lines_of(orders),
        (std::vector<std::string>{"marker_blind_t key=" + k + " keys=[] A=0 B=1 mode=0 unlimited=0",
                                  "marker_t key=" + k + " keys=[] A=0 B=1 mode=0 units=[" +
                                      std::to_string(near->serial) + "]"}));
}

TEST_F(Step, APlacementWithANewWordRecordsTheMarkerMode) {
    system().game()->status().cached_passive_mask = 0x10;
    const act::order_list_t orders = logic::player_placement_orders(*player_);
    const std::vector<std::string> lines = lines_of(orders);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "upd_marker_t key=" + std::to_string(player_->serial) +
                                " keys=[] A=0 B=1 mode=0 set_mode=1 mode=16 refresh_all=0");
    EXPECT_EQ(system().floor_settings.base(3), 0x10u);
    // The same word again: nothing more.
    const act::order_list_t again = logic::player_placement_orders(*player_);
    const std::vector<std::string> classes = classes_of(lines_of(again));
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "upd_marker_t"), 0);
}

}  // namespace
}  // namespace battle_step

namespace battle_step_report {
namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
using step_board::cell;
using step_board::classes_of;
using step_board::lines_of;

// The report of moved units on the two-room floor: the player in room 0 at
// (2, 1), an enemy moved inside room 1.
class StepReport : public ::testing::Test {
protected:
    StepReport() : player_(board_.player(2, 1)), enemy_(board_.enemy(10, 2)) {}

    logic::moved_units_t moved(const std::shared_ptr<unit::unit_t>& u, std::int32_t old_cell) {
        logic::moved_units_t m;
        m.moved[u->serial] = {u, old_cell};
        return m;
    }

    step_board::board_t board_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::shared_ptr<unit::enemy_unit_t> enemy_;
};

TEST_F(StepReport, OnlyComputerControlledUnitsMovedMarksTheViewForARedo) {
    bool force = false;
    act::order_list_t orders;
    EXPECT_EQ(logic::refresh_moved_units(orders, moved(enemy_, cell(11, 2)), force, false), -1);
    EXPECT_TRUE(force);
    // With the player refresh: the player's scoped step in room 0 (forced:
    // the room pass) and 0.
    act::order_list_t refreshed;
    force = false;
    EXPECT_EQ(logic::refresh_moved_units(refreshed, moved(enemy_, cell(11, 2)), force, true), 0);
    EXPECT_EQ(classes_of(lines_of(refreshed)).back(), "marker_t");
}

TEST_F(StepReport, AMovedPlayerRunsItsStepAndAnswersOne) {
    player_->footprint = {3, 1, 4, 2};
    bool force = false;
    act::order_list_t orders;
    EXPECT_EQ(logic::refresh_moved_units(orders, moved(player_, cell(2, 1)), force, false), 1);
    EXPECT_FALSE(force);
    EXPECT_EQ(logic::log_of(*player_)->recent_cells, (logic::cell_list_t{cell(3, 1), cell(2, 1)}));
    // The act form: every enemy learns that the player moved.
    act::action_t action(*player_, step_board::step_skill(), {});
    player_->footprint = {4, 1, 5, 2};
    EXPECT_EQ(
        logic::refresh_moved_units_into_action(action, moved(player_, cell(3, 1)), force, false),
        1);
    EXPECT_TRUE(logic::ai_of(*enemy_)->player_moved);
}

}  // namespace
}  // namespace battle_step_report
