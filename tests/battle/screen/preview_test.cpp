// The range previews of the battle's game-data interface on the kit's two
// rooms: the player's cell mark, which cells a preview marks (reach, aim,
// targets), the nearest of several groups, the units hidden while the
// outcome is computed, the second outcome of a thrown item, the line arrow,
// and the overlays asked of the floor through the recording overlay port.
//
// The floor (battle_kit::two_room_floor): room 0 at x 1..4 and room 1 at x
// 9..12, y 1..3; the corridor (5..8, 1); walls everywhere else. The outcomes
// are stand-ins handed in through the interface's options, so each case
// says exactly which groups the preview sees.

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/ports.h"
#include "battle/io/io_fixture.h"
#include "battle/io/range_preview.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/relocate/formation.h"
#include "battle/rules/range/range_row.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/state/data/globals.h"
#include "field/floor/direction.h"
#include "field/floor/floor.h"
#include "field/floor/grid.h"
#include "support/log_capture.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/recording/recording_hud.h"
#include "tools/battle_kit/state/test_unit.h"

namespace {

using namespace battle_io_kit;
namespace logic = tavrin::battle::logic;
using logic::area_t;
using logic::offset_t;

constexpr std::int32_t preview_enemy = 500;
constexpr std::int32_t preview_valet = 300;
constexpr std::int32_t formation_row = 1900;
// The thrown item whose own skill adds a second outcome, and a plain one.
constexpr std::int32_t second_item = 0x03000061;
constexpr std::int32_t plain_item = 0x03000062;

std::string cells_text(const area_t& cells) {
    std::string out;
    for (const offset_t& c : cells) {
        out += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    }
    return out;
}

logic::outcome_entry_t group(tavrin::h_rect_t<std::int32_t> rect, area_t cells,
                             logic::outcome_targets_t targets = {}) {
    return {rect, std::move(cells), std::move(targets)};
}

class BattlePreview : public testing::Test {
protected:
    BattlePreview() {
        battle_.unit_records(
            {battle_kit::unit_row({.id = 10}), battle_kit::unit_row({.id = preview_valet}),
             battle_kit::unit_row({.id = preview_enemy}),
             battle_kit::unit_row({.id = second_item, .appearance = 0x21000061, .kind = 10}),
             battle_kit::unit_row({.id = plain_item, .appearance = 0x21000061, .kind = 6})});
        battle_.rig.game.ints.resize(16, 0);
        battle_.rig.game.ints[0] = 10;
    }
    ~BattlePreview() override { tavrin::info::invalidate_tables(); }

    battle::system_t& system() { return battle_.system(); }

    // The interface with the stand-in outcomes: each call is kept in
    // `calls` and answered by `answer`.
    std::unique_ptr<battle::io_t> io() {
        battle::io_options_t options;
        options.preview_outcome = [this](const battle::preview_outcome_call_t& call,
                                         battle::unit::unit_t& user) {
            calls.push_back(call);
            return answer ? answer(call, user) : logic::skill_outcome_t{};
        };
        return std::make_unique<battle::io_t>(system(), screen_, std::move(options));
    }
    // The cells through the same stand-in.
    std::optional<battle::preview_cells_t> cells_of(const tavrin::info::skillinf_t& skill,
                                                    const tavrin::info::skillinf_t* item,
                                                    bool item_flag,
                                                    const battle::preview_view_t* view = nullptr) {
        return battle::range_preview_cells(
            system(), skill, item, item_flag, view,
            [this](const battle::preview_outcome_call_t& call, battle::unit::unit_t& user) {
                calls.push_back(call);
                return answer ? answer(call, user) : logic::skill_outcome_t{};
            });
    }
    // An answer of one outcome whatever is asked.
    void answer_with(logic::skill_outcome_t outcome) {
        answer = [outcome](const battle::preview_outcome_call_t&, battle::unit::unit_t&) {
            return outcome;
        };
    }
    battle_kit::recording_hud_t& hud() {
        return dynamic_cast<battle_kit::recording_hud_t&>(*system().interface_view->state()->hud());
    }

    battle_kit::floor_battle_t battle_;
    recording_screen_t screen_;
    std::vector<battle::preview_outcome_call_t> calls;
    std::function<logic::skill_outcome_t(const battle::preview_outcome_call_t&,
                                         battle::unit::unit_t&)>
        answer;
};

TEST_F(BattlePreview, WithoutAPlayerNothingIsMarked) {
    battle_kit::recording_overlays_t overlays;
    PortInstallation<tavrin::stratum::overlay_port_t> installed(overlays);
    const tavrin::info::skillinf_t row = skill_row(0x22001F00);
    const auto interface = io();
    EXPECT_EQ(interface->player_cell_marker(), nullptr);
    for (const tavrin::camp::range_preview_t& preview :
         {interface->skill_range_preview(&row), interface->item_range_preview(&row, nullptr)}) {
        EXPECT_EQ(preview.holder, nullptr);
        EXPECT_FALSE(preview.extends_below);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(overlays.requests.empty());
}

TEST_F(BattlePreview, ThePlayerCellMarkIsAYellowOutlineOverItsTopLeftCell) {
    battle_kit::recording_overlays_t overlays;
    PortInstallation<tavrin::stratum::overlay_port_t> installed(overlays);
    battle_.player(3, 2);
    const std::shared_ptr<void> mark = io()->player_cell_marker();
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(overlays.requests.size(), 1u);
    EXPECT_EQ(overlays.requests[0],
              (battle_kit::overlay_request_t{"outlines", 0xFFFFFF00u, {{3, 2}}}));
    // Asked again while held: the same overlay, nothing new asked.
    EXPECT_EQ(io()->player_cell_marker(), mark);
    EXPECT_EQ(overlays.requests.size(), 1u);
}

// The single-group outcome keeps the group nearest to the player at (2, 2):
// by the first point, then the second, then the nearest cell (an empty
// list counting as the largest float); equal groups keep the earlier.
struct nearest_case_t {
    const char* name;
    std::vector<logic::outcome_entry_t> groups;
    bool single_group;
    const char* aim;
};

TEST_F(BattlePreview, ASingleGroupOutcomeShowsOnlyTheNearestGroup) {
    const std::vector<nearest_case_t> cases = {
        // First points at squared distances 5, 1, 2.
        {"first point",
         {group({4, 1, 5, 2}, {{4, 1}}), group({3, 2, 4, 3}, {{3, 2}}),
          group({1, 3, 2, 4}, {{1, 3}})},
         true,
         "(3,2)"},
        // First points tie at 1; second points at 13 and 1.
        {"second point",
         {group({3, 2, 5, 4}, {{3, 3}}), group({1, 2, 2, 3}, {{1, 2}}),
          group({4, 4, 5, 5}, {{4, 3}})},
         true,
         "(1,2)"},
        // Both points tie; the nearest cells lie at 5 and 1.
        {"nearest cell",
         {group({3, 2, 4, 3}, {{4, 3}}), group({3, 2, 4, 3}, {{3, 2}}),
          group({4, 1, 5, 2}, {{4, 1}})},
         true,
         "(3,2)"},
        // An empty cell list is farther than any cell.
        {"empty list",
         {group({3, 2, 4, 3}, {}), group({3, 2, 4, 3}, {{4, 3}}), group({4, 1, 5, 2}, {{4, 1}})},
         true,
         "(4,3)"},
        // Everything ties (cells at 2 each): the earlier group stays.
        {"earlier wins",
         {group({3, 2, 4, 3}, {{3, 3}}), group({3, 2, 4, 3}, {{1, 1}}),
          group({4, 1, 5, 2}, {{4, 1}})},
         true,
         "(3,3)"},
        // Without the flag the groups stay and none is marked alone.
        {"no flag",
         {group({4, 1, 5, 2}, {{4, 1}}), group({3, 2, 4, 3}, {{3, 2}}),
          group({1, 3, 2, 4}, {{1, 3}})},
         false,
         ""},
    };
    battle_.player(2, 2);
    const tavrin::info::skillinf_t row = skill_row(0x22001F01);
    for (const nearest_case_t& c : cases) {
        logic::skill_outcome_t outcome;
        outcome.entries = c.groups;
        outcome.nearest_target = c.single_group;
        answer_with(outcome);
        const auto cells = cells_of(row, nullptr, false);
        ASSERT_TRUE(cells) << c.name;
        EXPECT_EQ(cells_text(cells->aim), c.aim) << c.name;
        EXPECT_TRUE(cells->reach.empty()) << c.name;
    }
}

TEST_F(BattlePreview, TheSkillMenuPutsTheRangeIntoTheAimList) {
    battle_kit::recording_overlays_t overlays;
    PortInstallation<tavrin::stratum::overlay_port_t> installed(overlays);
    battle_.player(2, 2);
    auto foe = battle_.enemy(3, 1, preview_enemy);
    logic::skill_outcome_t outcome;
    outcome.entries = {group({3, 1, 4, 2}, {{2, 1}, {3, 1}, {4, 1}}, {foe})};
    answer_with(outcome);
    const tavrin::info::skillinf_t row = skill_row(0x22001F02);
    const tavrin::camp::range_preview_t preview = io()->skill_range_preview(&row);
    ASSERT_NE(preview.holder, nullptr);
    EXPECT_FALSE(preview.extends_below);
    // A plain skill asks for the plain preview outcome in the facing.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].plain);
    // Yellow marks only; the orange list stays empty; the foe's box.
    const std::vector<battle_kit::overlay_request_t> expected = {
        {"grid", 0, {}},
        {"outlines", 0xFFFF8000u, {}},
        {"outlines", 0xFFFFFF00u, {{2, 1}, {3, 1}, {4, 1}}},
        {"boxes", 0x80FF4000u, {{3, 1}}},
    };
    EXPECT_EQ(overlays.requests, expected);
    // The holder keeps the four overlays in that order.
    const auto array = std::static_pointer_cast<battle::preview_overlays_t>(preview.holder);
    for (std::size_t i = 0; i < array->size(); ++i) {
        EXPECT_EQ(*std::static_pointer_cast<std::size_t>((*array)[i]), i + 1);
    }
}

TEST_F(BattlePreview, AGroupCellOnAWallIsNotMarkedButAWallOfTheOwnCellsIs) {
    battle_.player(2, 2);
    logic::skill_outcome_t outcome;
    // (0, 1) and (2, 0) are walls; so is (0, 2) of the outcome's own cells.
    outcome.entries = {group({1, 1, 2, 2}, {{2, 0}, {0, 1}, {1, 1}, {2, 1}})};
    outcome.cells = {{0, 2}};
    answer_with(outcome);
    const tavrin::info::skillinf_t row = skill_row(0x22001F03);
    const auto cells = cells_of(row, nullptr, false);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells_text(cells->aim), "(1,1)(2,1)(0,2)");
    // With the item flag the same cells are the reach.
    const auto item_cells = cells_of(row, nullptr, true);
    ASSERT_TRUE(item_cells);
    EXPECT_EQ(cells_text(item_cells->reach), "(1,1)(2,1)(0,2)");
    EXPECT_TRUE(item_cells->aim.empty());
}

TEST_F(BattlePreview, ByteEightyThreeMakesTheOwnCellsTheAim) {
    battle_.player(2, 2);
    auto foe = battle_.enemy(3, 1, preview_enemy);
    logic::skill_outcome_t outcome;
    outcome.entries = {group({3, 1, 4, 2}, {{3, 1}}, {foe})};
    outcome.cells = {{4, 4}, {0, 2}, {4, 4}};
    answer_with(outcome);
    tavrin::info::skillinf_t row = skill_row(0x22001F04);
    row.set_u8_at(83, 0x08);
    const auto cells = cells_of(row, nullptr, true);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells_text(cells->aim), "(0,2)(4,4)");
    EXPECT_TRUE(cells->reach.empty());
    EXPECT_TRUE(cells->targets.empty());
    // (4, 4) lies more than one row below the player.
    EXPECT_TRUE(cells->extends_below);
}

TEST_F(BattlePreview, AnAttackSkillAsksForItsOutcomeWithTheAttackFormAndTheSeed) {
    battle_.player(2, 2)->dir = 2;
    tavrin::info::skillinf_t row = skill_row(0x22001F05);
    row.set_i32_at(16, static_cast<std::int32_t>(0x220000F7u));
    row.set_u8_at(84, 0xC0);
    static_cast<void>(cells_of(row, nullptr, false));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].plain);
    EXPECT_TRUE(calls[0].in_line);
    EXPECT_EQ(calls[0].facing, 2);
    EXPECT_EQ(calls[0].request.range_id, 0);
    // The folded id and the fixed seed; id 0 gives seed 0.
    EXPECT_EQ(calls[0].seed.id, static_cast<std::int32_t>(0x220000F0u));
    EXPECT_EQ(calls[0].seed.seed, 88172645463325252ull);
    row.set_i32_at(16, 0);
    static_cast<void>(cells_of(row, nullptr, false));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].seed.id, 0);
    EXPECT_EQ(calls[1].seed.seed, 0u);
}

TEST_F(BattlePreview, TheWholeFloorSpreadMarksTheTargetsFootprints) {
    battle_.player(2, 2);
    auto near = battle_.enemy(3, 1, preview_enemy);
    auto far = battle_.enemy(10, 2, preview_enemy);
    logic::skill_outcome_t outcome;
    outcome.entries = {group({3, 1, 4, 2}, {}, {near}), group({10, 2, 11, 3}, {}, {far, near})};
    outcome.cells = {{1, 1}};
    answer_with(outcome);
    tavrin::info::skillinf_t row = skill_row(0x22001F06);
    row.set_i32_at(12, static_cast<std::int32_t>(0x220000F5u));
    row.set_i32_at(16, static_cast<std::int32_t>(0x220000FDu));
    const auto cells = cells_of(row, nullptr, false);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells_text(cells->aim), "(3,1)(10,2)");
}

TEST_F(BattlePreview, AThrownItemAimsAtTheNearestSeenTargetOrAtItsSecondOutcome) {
    battle_.player(2, 2);
    auto foe = battle_.enemy(4, 2, preview_enemy);
    tavrin::info::skillinf_t release = skill_row(0x10000020);
    release.set_i32_at(12, 1234);
    release.set_u8_at(84, 0x40);
    answer = [&](const battle::preview_outcome_call_t& call, battle::unit::unit_t&) {
        logic::skill_outcome_t outcome;
        if (call.skill == &release) {
            outcome.entries = {group({4, 2, 5, 3}, {{4, 2}, {3, 2}}, {foe})};
        } else {
            outcome.entries = {group({1, 1, 2, 3}, {{1, 2}, {1, 1}})};
        }
        return outcome;
    };
    // An item of another kind: the aim is the foe's cell, the rest reach.
    tavrin::info::skillinf_t plain = skill_row(plain_item);
    plain.set_i32_at(16, 0x22001F07);
    auto cells = cells_of(release, &plain, true);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells_text(cells->aim), "(4,2)");
    EXPECT_EQ(cells_text(cells->reach), "(3,2)");
    EXPECT_EQ(cells_text(cells->targets), "(4,2)");
    EXPECT_EQ(calls.size(), 1u);
    // The kind-10 item of code 0x21000061: the second outcome's cells are
    // the aim and its (no) targets replace the foe.
    tavrin::info::skillinf_t second = skill_row(second_item);
    second.set_i32_at(16, 0x22001F07);
    calls.clear();
    cells = cells_of(release, &second, true);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells_text(cells->aim), "(1,1)(1,2)");
    EXPECT_EQ(cells_text(cells->reach), "(3,2)(4,2)");
    EXPECT_TRUE(cells->targets.empty());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].skill, &second);
    EXPECT_EQ(calls[1].request.range_id, 1234);
    EXPECT_TRUE(calls[1].in_line);
    EXPECT_EQ(calls[1].seed.id, 0x22001F07);
    // A folded id of the whole floor asks for no second outcome.
    second.set_i32_at(16, static_cast<std::int32_t>(0x220000F6u));
    calls.clear();
    cells = cells_of(release, &second, true);
    EXPECT_EQ(cells_text(cells->aim), "(4,2)");
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(BattlePreview, AFormationAddsItsPlacementCellsToTheTargetsAndTheReach) {
    // The formation's candidates: the eight cells around the player.
    auto table = std::make_shared<logic::range_table_t>();
    logic::rangeinf_t& ring = table->rows[logic::range_key(formation_row, 1)];
    ring.id = formation_row;
    ring.size = 1;
    ring.offsets = logic::make_offsets(false);
    ring.offsets->lists[0] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    ring.offsets->lists[1] = ring.offsets->lists[0];
    system().globals->kept.range_table = table;
    auto player = battle_.player(2, 2);
    player->dir = 4;
    battle::unit::init_record_t init;
    battle::unit::side_t side;
    side.ally = battle::unit::side_t::ally_valet;
    battle::unit::make_init_record(init, &system(), *system().serial_counter,
                                   tavrin::info::find_unitinf(preview_valet), {4, 1}, 4, side,
                                   system().state().seeds, nullptr);
    auto valet = std::make_shared<battle_kit::test_valet_t>(init);
    system().register_in_party_chain(valet);
    system().add_unit(valet);
    tavrin::info::skillinf_t row = skill_row(0x22001F11, 55);
    row.set_i32_at(32, formation_row);
    // The plan alone, for the cell it gives (and leaves every unit as is).
    std::map<std::int32_t, logic::valet_place_t> places;
    ASSERT_TRUE(logic::plan_valet_positions(*player, places, row));
    ASSERT_EQ(places.size(), 1u);
    const logic::valet_place_t place = places.begin()->second;
    const std::string placed = cells_text({{place.x, place.y}});
    EXPECT_EQ(valet->footprint, (tavrin::h_rect_t<std::int32_t>{4, 1, 5, 2}));
    // An empty outcome: the placement is the whole preview.
    auto cells = cells_of(row, nullptr, false);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells_text(cells->targets), placed);
    EXPECT_EQ(cells_text(cells->reach), placed);
    EXPECT_EQ(valet->footprint, (tavrin::h_rect_t<std::int32_t>{4, 1, 5, 2}));
    // A placement cell that is an aim cell is a target but no reach.
    logic::skill_outcome_t outcome;
    outcome.entries = {group({place.x, place.y, place.x + 1, place.y + 1}, {{place.x, place.y}})};
    answer_with(outcome);
    cells = cells_of(row, nullptr, false);
    EXPECT_EQ(cells_text(cells->aim), placed);
    EXPECT_EQ(cells_text(cells->targets), placed);
    EXPECT_TRUE(cells->reach.empty());
}

TEST_F(BattlePreview, TargetsOutOfViewOrFreeForCommandGetNoBox) {
    battle_.player(6, 1);
    battle_.rig.game.status_record.cached_sight_radius = 1;
    auto seen = battle_.enemy(7, 1, preview_enemy);
    auto unseen = battle_.enemy(9, 1, preview_enemy);
    logic::skill_outcome_t outcome;
    outcome.entries = {group({7, 1, 8, 2}, {{7, 1}, {8, 1}, {9, 1}}, {seen, unseen})};
    answer_with(outcome);
    const std::optional<battle::preview_view_t> view = battle::preview_view_of(system());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->room, -1);
    EXPECT_EQ(view->radius, 1);
    const tavrin::info::skillinf_t row = skill_row(0x22001F08);
    auto cells = cells_of(row, nullptr, false, &*view);
    EXPECT_EQ(cells_text(cells->targets), "(7,1)");
    // Without a view every unit counts as seen.
    cells = cells_of(row, nullptr, false);
    EXPECT_EQ(cells_text(cells->targets), "(7,1)(9,1)");
    // In a room, with limited sight, the preview uses no view.
    system().get_player()->footprint = {2, 2, 3, 3};
    EXPECT_FALSE(battle::preview_view_of(system()));
}

// Which units a preview hides while its outcome is computed, with the
// player in the corridor at (6, 1) seeing one cell around it.
struct hiding_case_t {
    const char* name;
    std::uint8_t byte_82;
    std::uint8_t byte_83;
    bool near_hidden;
    bool far_hidden;
};

TEST_F(BattlePreview, UnseenUnitsAreOffTheGridOnlyWhileTheOutcomeIsComputed) {
    const std::vector<hiding_case_t> cases = {
        {"unseen outside the party", 0x20, 0, false, true},
        // The near enemy stands in the player's sight: seen, it stays.
        {"unseen without the party bit", 0, 0x08, false, true},
        {"none", 0, 0, false, false},
    };
    auto player = battle_.player(6, 1);
    battle_.rig.game.status_record.cached_sight_radius = 1;
    auto near = battle_.enemy(7, 1, preview_enemy);
    auto far = battle_.enemy(10, 2, preview_enemy);
    const auto off = battle::off_grid_cell;
    for (const hiding_case_t& c : cases) {
        tavrin::info::skillinf_t row = skill_row(0x22001F09);
        row.set_u8_at(82, c.byte_82);
        row.set_u8_at(83, c.byte_83);
        std::vector<std::string> during;
        answer = [&](const battle::preview_outcome_call_t&, battle::unit::unit_t&) {
            for (const auto& unit : {near, far}) {
                during.push_back(unit->footprint ==
                                         tavrin::h_rect_t<std::int32_t>{off, off, off + 1, off + 1}
                                     ? "off"
                                     : "on");
            }
            return logic::skill_outcome_t{};
        };
        static_cast<void>(io()->skill_range_preview(&row));
        const std::vector<std::string> expected = {c.near_hidden ? "off" : "on",
                                                   c.far_hidden ? "off" : "on"};
        EXPECT_EQ(during, expected) << c.name;
        EXPECT_EQ(near->footprint, (tavrin::h_rect_t<std::int32_t>{7, 1, 8, 2})) << c.name;
        EXPECT_EQ(far->footprint, (tavrin::h_rect_t<std::int32_t>{10, 2, 11, 3})) << c.name;
        EXPECT_EQ(player->footprint, (tavrin::h_rect_t<std::int32_t>{6, 1, 7, 2})) << c.name;
    }
}

TEST_F(BattlePreview, AThrowingOutcomeLeavesEveryUnitWhereItWas) {
    auto player = battle_.player(6, 1);
    battle_.rig.game.status_record.cached_sight_radius = 1;
    auto far = battle_.enemy(10, 2, preview_enemy);
    tavrin::info::skillinf_t row = skill_row(0x22001F0A);
    row.set_u8_at(82, 0x20);
    bool hidden_then = false;
    answer = [&](const battle::preview_outcome_call_t&,
                 battle::unit::unit_t&) -> logic::skill_outcome_t {
        hidden_then = far->footprint.x0 == battle::off_grid_cell;
        throw std::runtime_error("outcome stand-in");
    };
    const auto interface = io();
    EXPECT_THROW(static_cast<void>(interface->skill_range_preview(&row)), std::runtime_error);
    EXPECT_THROW(static_cast<void>(interface->item_range_preview(&row, nullptr)),
                 std::runtime_error);
    EXPECT_TRUE(hidden_then);
    EXPECT_EQ(far->footprint, (tavrin::h_rect_t<std::int32_t>{10, 2, 11, 3}));
    EXPECT_EQ(player->footprint, (tavrin::h_rect_t<std::int32_t>{6, 1, 7, 2}));
}

// The line arrow of a type-1 skill: the length L in cells recovered from
// the recorded end point, the start height, the arc value and whether the
// markings extend below.
struct arrow_case_t {
    const char* name;
    std::int32_t dir;
    std::int32_t reach;
    float arc_value;
    float length;
    float start_height;
    float arc;
    bool below;
};

TEST_F(BattlePreview, TheLineArrowRunsInTheFacingForTheTabledLength) {
    const std::vector<arrow_case_t> cases = {
        // (5 - 0.15) x 0.8; 2^(5/6).
        {"north long", 0, 5, 2.0f, 3.88f, 7.5f, 1.7817974f, false},
        // min(6 - 0.9, 3.75); 0.5^(5/6).
        {"south-east short", 3, 6, 0.5f, 3.75f, 3.75f, 0.5612310f, true},
        // (4 - 0.15) x 1.2.
        {"south long", 4, 4, 1.0f, 4.62f, 7.5f, 1.0f, true},
        // West keeps 4 - 0.15; a negative arc value has no power: 0.01.
        {"west long", 6, 4, -3.0f, 3.85f, 7.5f, 0.01f, false},
        // min(6 - 0.9, 4.0); 0 -> 0.01.
        {"north-west short", 7, 6, 0.0f, 4.0f, 3.75f, 0.01f, false},
    };
    auto player = battle_.player(6, 1);
    const auto grid = system().floor->implementation();
    const auto width = static_cast<std::uint32_t>(grid->width());
    const auto height = static_cast<std::uint32_t>(grid->height());
    for (const arrow_case_t& c : cases) {
        player->dir = c.dir;
        tavrin::info::skillinf_t row = skill_row(0x22001F0B, 1);
        row.set_i32_at(32, c.reach);
        row.set_f32_at(52, c.arc_value);
        hud().arrows.clear();
        const tavrin::camp::range_preview_t preview = io()->item_range_preview(&row, nullptr);
        ASSERT_EQ(hud().arrows.size(), 1u) << c.name;
        const auto& arrow = hud().arrows[0];
        const tavrin::stratum::cell_pos_t step = tavrin::stratum::direction_offset(c.dir);
        const float start_x = tavrin::stratum::world_to_grid(arrow.from.x, width, false);
        const float start_y = tavrin::stratum::world_to_grid(arrow.from.z, height, true);
        const float end_x = tavrin::stratum::world_to_grid(arrow.to.x, width, false);
        const float end_y = tavrin::stratum::world_to_grid(arrow.to.z, height, true);
        EXPECT_NEAR(start_x, 6.0f + 0.35f * static_cast<float>(step.x), 1e-4f) << c.name;
        EXPECT_NEAR(start_y, 1.0f + 0.35f * static_cast<float>(step.y), 1e-4f) << c.name;
        EXPECT_NEAR(end_x, 6.0f + c.length * static_cast<float>(step.x), 1e-4f) << c.name;
        EXPECT_NEAR(end_y, 1.0f + c.length * static_cast<float>(step.y), 1e-4f) << c.name;
        EXPECT_EQ(arrow.from.y, c.start_height) << c.name;
        EXPECT_EQ(arrow.to.y, 3.75f) << c.name;
        EXPECT_NEAR(arrow.arc, c.arc, 1e-5f) << c.name;
        EXPECT_EQ(arrow.colour, 0xFFFF0000u) << c.name;
        EXPECT_EQ(preview.extends_below, c.below) << c.name;
    }
    // Another type has no arrow.
    const tavrin::info::skillinf_t other = skill_row(0x22001F0C, 2);
    hud().arrows.clear();
    static_cast<void>(io()->item_range_preview(&other, nullptr));
    EXPECT_TRUE(hud().arrows.empty());
}

TEST_F(BattlePreview, AnArrowTokenMakesTheHolderAPair) {
    battle_kit::recording_overlays_t overlays;
    PortInstallation<tavrin::stratum::overlay_port_t> installed(overlays);
    battle_.player(2, 2);
    tavrin::info::skillinf_t row = skill_row(0x22001F0D, 1);
    row.set_i32_at(32, 3);
    // Without a token the holder is the array.
    tavrin::camp::range_preview_t preview = io()->item_range_preview(&row, nullptr);
    ASSERT_NE(preview.holder, nullptr);
    EXPECT_EQ(std::static_pointer_cast<battle::preview_overlays_t>(preview.holder)->size(), 4u);
    hud().arrow_tokens = true;
    const tavrin::camp::range_preview_t paired = io()->item_range_preview(&row, nullptr);
    using pair_t = std::pair<std::shared_ptr<void>, std::shared_ptr<tavrin::Interface::arrow_t>>;
    const auto pair = std::static_pointer_cast<pair_t>(paired.holder);
    EXPECT_EQ(*std::static_pointer_cast<battle::preview_overlays_t>(pair->first),
              *std::static_pointer_cast<battle::preview_overlays_t>(preview.holder))
        << "the same overlays, held twice";
    EXPECT_NE(pair->second, nullptr);
}

TEST_F(BattlePreview, AnIdenticalRequestWhileTheFirstLivesGetsTheSameOverlay) {
    battle_kit::recording_overlays_t overlays;
    PortInstallation<tavrin::stratum::overlay_port_t> installed(overlays);
    battle_.player(2, 2);
    logic::skill_outcome_t outcome;
    outcome.entries = {group({3, 2, 4, 3}, {{3, 2}})};
    answer_with(outcome);
    const tavrin::info::skillinf_t row = skill_row(0x22001F0E);
    const auto interface = io();
    tavrin::camp::range_preview_t first = interface->skill_range_preview(&row);
    const tavrin::camp::range_preview_t second = interface->skill_range_preview(&row);
    const auto a = std::static_pointer_cast<battle::preview_overlays_t>(first.holder);
    const auto b = std::static_pointer_cast<battle::preview_overlays_t>(second.holder);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(overlays.requests.size(), 4u);
}

TEST_F(BattlePreview, AReleasedOverlayIsAskedForAgain) {
    battle_kit::recording_overlays_t overlays;
    PortInstallation<tavrin::stratum::overlay_port_t> installed(overlays);
    battle_.player(2, 2);
    const tavrin::info::skillinf_t row = skill_row(0x22001F0F);
    const auto interface = io();
    static_cast<void>(interface->skill_range_preview(&row));
    EXPECT_EQ(overlays.requests.size(), 4u);
    static_cast<void>(interface->skill_range_preview(&row));
    EXPECT_EQ(overlays.requests.size(), 8u);
}

TEST_F(BattlePreview, WithoutTheOverlayPortOneLineIsLoggedAndTheMarksAreStillWorkedOut) {
    // The absence is logged once per start (as if the program started here).
    ResetPortsForTesting();
    testing_support::log_capture log;
    battle_.player(2, 1);
    logic::skill_outcome_t outcome;
    outcome.entries = {group({3, 1, 4, 2}, {{3, 1}, {3, 3}})};
    answer_with(outcome);
    const tavrin::info::skillinf_t row = skill_row(0x22001F10);
    const auto interface = io();
    const tavrin::camp::range_preview_t first = interface->skill_range_preview(&row);
    const tavrin::camp::range_preview_t second = interface->skill_range_preview(&row);
    EXPECT_EQ(interface->player_cell_marker(), nullptr);
    EXPECT_EQ(first.holder, nullptr);
    EXPECT_EQ(second.holder, nullptr);
    // (3, 3) lies two rows below the player.
    EXPECT_TRUE(first.extends_below);
    const std::string text = log.text();
    const std::string line = "the grid overlays are not installed";
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "logged once";
}

}  // namespace
