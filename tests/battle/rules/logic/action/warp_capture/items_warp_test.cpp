// The warp (kind 7): where each mode sends a unit, the party landing
// beside the member warped before it, the destination draw, the own cell,
// the log keys and the hostile unit's hidden marker; its planner test.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/action/warp_capture/warp.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/system.h"
#include "gamedata/state/dungeon_record.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_items_warp {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using cell_t = tavrin::horizontal_t<std::int32_t>;

// Warps units about one walled room and checks the cell each ends on, the log text and the act's
// suborders. A test places units and traps, builds a warp_t with make, then calls run for a single
// unit, or global_before_compute and run_all when the party travels together. Where the
// destination is drawn, the test steps a generator of its own from the same state and predicts the
// cell. make has to come first, since the other helpers work on the action and act it stores.
constexpr std::int32_t hero_id = 10;
constexpr std::int32_t aide_id = 20;
constexpr std::int32_t slime_id = 500;
constexpr std::int32_t teleporter_id = 0x01000004;
constexpr std::int32_t exit_id = 0x01000002;
// The warp generator's index among the dungeon record's generators.
constexpr std::size_t warp_generator = 22;

// One room of 14 x 8 cells (x 1..14, y 1..8) inside a wall.
// clang-format off
const std::vector<std::string> open_floor = {
    "################",
    "#11111111111111#",
    "#11111111111111#",
    "#11111111111111#",
    "#11111111111111#",
    "#11111111111111#",
    "#11111111111111#",
    "#11111111111111#",
    "#11111111111111#",
    "################",
};
// clang-format on

info::skillinf_t warp_row(std::int32_t mode, std::int32_t p0 = 0, std::uint8_t flags_b = 0) {
    info::skillinf_t row{};
    row.set_i32_at(0, 0x22001400);
    row.set_i32_at(28, 7);
    row.set_i32_at(32, p0);
    // The field order is the reverse of the argument order: p0 goes to offset 32 and the mode to
    // 36. Swapping them would still compile, as both are 32-bit integers.
    row.set_i32_at(36, mode);
    row.set_u8_at(85, flags_b);
    return row;
}

// A diagonal step counts as one, so a distance of 1 means one of the eight surrounding cells: (1,
// 1) to (2, 2) gives max(1, 1) = 1.
std::int32_t chebyshev(cell_t a, cell_t b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// Keeps the current action with all it was built over, and a list of targets that
// global_before_compute may extend and reorder. The room is open, so the units and traps a test
// places are what shapes the choice of cells.
class Warp : public testing::Test {
protected:
    void SetUp() override {
        std::vector<info::unitinf_t> rows = {
            battle_kit::unit_row({.id = hero_id, .kind = 1, .bases = {50, 5, 5, 5}}),
            battle_kit::unit_row({.id = aide_id, .kind = 1, .bases = {30, 4, 4, 4}}),
            battle_kit::unit_row({.id = slime_id, .kind = 1, .bases = {20, 1, 1, 1}}),
            battle_kit::unit_row({.id = teleporter_id, .kind = 4}),
            battle_kit::unit_row({.id = exit_id, .kind = 3}),
        };
        // Patches the last row, so the exit's record has to stay at the end of the list.
        rows.back().set_i32_at(0x14, 2);  // the exit's sub-kind
        battle_.unit_records(rows);
        texts_.texts({{1, {{hero_id, "Hero"}, {aide_id, "Aide"}, {slime_id, "Slime"}}},
                      {2,
                       {{136, "<unit> vanished"},
                        {137, "<unit> warped"},
                        {155, "<unit> warps away"},
                        {219, "<unit> slips away"}}}});
        // Distinct fixed states make the draws repeatable. The warp's own, at index 22, starts at
        // 0x2468ACE + 131 * 22 = 0x2469610.
        for (std::size_t i = 0; i < 30; ++i) {
            dungeon().g[i] = 0x2468ACEu + 131u * static_cast<std::uint32_t>(i);
        }
    }
    // The action goes first because it was built over the act, the user's target and the use
    // context released after it.
    void TearDown() override {
        action_.reset();
        targets_.clear();
        user_target_.reset();
        act_.reset();
        use_.reset();
    }

    tavrin::battle::system_t& system() { return battle_.system(); }
    tavrin::data::dungeon_state_t& dungeon() { return battle_.rig.game.dungeon_record; }

    std::shared_ptr<unit::player_unit_t> player(cell_t cell) {
        auto made = battle_.player(cell.x, cell.y, hero_id);
        made->set_hp(50.0, false);
        return made;
    }
    std::shared_ptr<unit::unit_t> enemy(cell_t cell) {
        auto made = battle_.enemy(cell.x, cell.y, slime_id);
        made->set_hp(20.0, false);
        return made;
    }
    // Joins the party chain on creation, so the order in which a test creates companions is the
    // order in which the warp lines them up behind the player.
    std::shared_ptr<unit::unit_t> companion(cell_t cell) {
        unit::side_t side;
        side.ally = unit::side_t::ally_valet;
        unit::valet_init_record_t init;
        unit::make_init_record(init, &system(), *system().serial_counter,
                               info::find_unitinf(aide_id), {cell.x, cell.y}, 4, side,
                               system().state().seeds, nullptr);
        auto made = tavrin::battle::make_valet_unit(init);
        system().add_unit(made);
        system().register_in_party_chain(made);
        made->set_hp(30.0, false);
        return made;
    }
    // Traps go into the system's lowers, not among its units, so a unit can stand on the same
    // cell. The returned pointer gives tests the serial to look for later.
    std::shared_ptr<unit::ltrap_t> trap(std::int32_t id, cell_t cell) {
        unit::trap_init_record_t init;
        init.system = &system();
        init.serial = system().take_serial();
        init.record = info::find_unitinf(id);
        init.x = cell.x;
        init.y = cell.y;
        auto made = tavrin::battle::make_ltrap(init);
        system().lowers->add(made);
        return made;
    }

    // The act of `user` with a warp over `row`.
    logic::warp_t& make(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row) {
        // Keeps a copy, because callers pass a temporary row while the act, the use context and
        // the action are built over this member.
        row_ = row;
        act_ = std::make_unique<act::action_t>(*user, row_, act::action_t::creation_t{});
        user_target_ = std::make_unique<logic::target_t>(user);
        use_ =
            std::make_unique<logic::use_context_t>(row_, 0, std::weak_ptr<unit::object_t>{}, false);
        action_ = std::make_unique<logic::warp_t>(*act_, *user_target_, identified_, *use_, row_,
                                                  nullptr);
        return *action_;
    }
    logic::target_t& target_of(const std::shared_ptr<unit::unit_t>& unit) {
        // Targets are held by pointer, so a reference handed out earlier survives additions to the
        // list.
        targets_.push_back(std::make_unique<logic::target_t>(unit));
        return *targets_.back();
    }
    // Runs the warp over every target in list order, each subject hit at
    // grade 2.
    void run_all() {
        // The order matters: a companion lands beside the member warped just before it, so that
        // member must already be on its new cell.
        for (const auto& target : targets_) {
            act::subject_t& subject = action_->subject_for(*target->unit);
            subject.hit() = 2;
            action_->compute(subject, *target);
        }
    }
    bool run(const std::shared_ptr<unit::unit_t>& unit) {
        // Adds a new target on each call and leaves earlier ones in the list; compute sees just
        // this one.
        logic::target_t& target = target_of(unit);
        act::subject_t& subject = action_->subject_for(*unit);
        subject.hit() = 2;
        return action_->compute(subject, target);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& line : battle_kit::dump_act(*act_).lines) {
            const std::size_t at = line.find(" text=\"");
            // The warp's log entries appear in the dump as show_log_t<3>; lines of another kind,
            // or without a text, are passed over.
            if (line.find("show_log_t<3>") == std::string::npos || at == std::string::npos) {
                continue;
            }
            const std::size_t from = at + 7;
            out.push_back(line.substr(from, line.find('"', from) - from));
        }
        return out;
    }

    battle_kit::floor_battle_t battle_{open_floor};
    battle_kit::floor_data_t texts_{battle_.tree};
    info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    logic::target_list_t targets_;
    // Typed as warp_t rather than the base action, so that tests can call global_before_compute
    // and subject_for on it directly.
    std::unique_ptr<logic::warp_t> action_;
};

TEST_F(Warp, WithoutAnExitTheFirstFreeCellWithinThreeCellsDecides) {
    auto slime = enemy({7, 4});
    // Stands on the very first cell of the scan, which forces the search one cell further.
    auto other = enemy({4, 1});
    make(other, warp_row(1));
    const std::uint32_t stream = dungeon().g[warp_generator];
    ASSERT_TRUE(run(slime));
    // The rectangle x 4..10, y 1..7 row by row: (4, 1) is taken, (5, 1)
    // is the first free cell.
    EXPECT_EQ(slime->x, 5);
    EXPECT_EQ(slime->y, 1);
    EXPECT_LE(chebyshev({slime->x, slime->y}, {7, 4}), 3);
    // The subject has to record the landing place too, as it equals the footprint the slime has
    // after the move.
    EXPECT_EQ(action_->subject_for(*slime).after_cell, slime->footprint);
    // Taking the first free cell is a fixed scan, so the generator must not have moved.
    EXPECT_EQ(dungeon().g[warp_generator], stream);
    EXPECT_EQ(lines(), (std::vector<std::string>{"[ff8000]Slime[] warped"}));
}

TEST_F(Warp, OfTwoTeleportersOnlyTheFarOneIsChosenWithoutADraw) {
    auto slime = enemy({3, 4});
    trap(teleporter_id, {5, 4});   // 2 cells away
    trap(teleporter_id, {11, 4});  // 8 cells away
    make(slime, warp_row(2));
    // Remembered before the warp. The trap 2 cells away is left out, which leaves one candidate
    // and nothing to draw.
    const std::uint32_t stream = dungeon().g[warp_generator];
    ASSERT_TRUE(run(slime));
    EXPECT_EQ(slime->x, 11);
    EXPECT_EQ(slime->y, 4);
    EXPECT_EQ(dungeon().g[warp_generator], stream) << "one candidate draws nothing";
}

TEST_F(Warp, TwoFarCandidatesAreDrawnFromTheWarpGenerator) {
    auto slime = enemy({1, 1});
    trap(teleporter_id, {12, 2});
    trap(teleporter_id, {12, 7});
    make(slime, warp_row(2));
    // Starts from the state the warp is about to use, so it has to be built before run advances
    // that state.
    tavrin::Xorshift::xorshift_t<32> expected(dungeon().g[warp_generator]);
    const std::uint32_t x = expected.step();
    ASSERT_TRUE(run(slime));
    const cell_t cells[] = {{12, 2}, {12, 7}};
    // The lowest bit is dropped before the remainder is taken. For a step value of 6, 6 >> 1 = 3
    // and 3 % 2 = 1, which picks (12, 7), the trap placed second.
    const cell_t chosen = cells[(x >> 1) % 2];
    EXPECT_EQ(slime->x, chosen.x);
    EXPECT_EQ(slime->y, chosen.y);
    // One step and no more: the state matches the rehearsal after a single draw.
    EXPECT_EQ(dungeon().g[warp_generator], expected.state());
}

TEST_F(Warp, ABlockedTeleporterDrawsAmongTheFreeRingCellsInRowOrder) {
    auto slime = enemy({1, 1});
    trap(teleporter_id, {10, 5});
    // An enemy on the teleporter's cell rules it out as a landing place and moves the choice to
    // the cells around it.
    auto blocker = enemy({10, 5});
    make(slime, warp_row(2));
    tavrin::Xorshift::xorshift_t<32> expected(dungeon().g[warp_generator]);
    const std::uint32_t x = expected.step();
    ASSERT_TRUE(run(slime));
    // Ring 1 around (10, 5), by row then column.
    const cell_t ring[] = {{9, 4}, {10, 4}, {11, 4}, {9, 5}, {11, 5}, {9, 6}, {10, 6}, {11, 6}};
    // The order of the list decides the result. A step value of 10 gives 10 >> 1 = 5 and 5 % 8 =
    // 5, so the cell is (9, 6).
    const cell_t chosen = ring[(x >> 1) % 8];
    EXPECT_EQ(slime->x, chosen.x);
    EXPECT_EQ(slime->y, chosen.y);
}

TEST_F(Warp, ThePlayerAndTwoCompanionsLandEachBesideTheOneBefore) {
    auto hero = player({2, 2});
    auto first = companion({12, 7});
    auto second = companion({7, 7});
    make(hero, warp_row(0));
    // Just the player is targeted; the global step has to add both companions, in the order they
    // joined the party.
    target_of(hero);
    ASSERT_TRUE(action_->global_before_compute(targets_));
    ASSERT_EQ(targets_.size(), 3u);
    EXPECT_EQ(targets_[0]->unit, hero.get());
    EXPECT_EQ(targets_[1]->unit, first.get());
    EXPECT_EQ(targets_[2]->unit, second.get());
    run_all();
    // The player goes to the first free cell within 3 cells of it.
    EXPECT_EQ(hero->x, 1);
    // The search rectangle around (2, 2) reaches past the wall, so the first free cell of the
    // room, (1, 1), is the first hit.
    EXPECT_EQ(hero->y, 1);
    EXPECT_EQ(chebyshev({first->x, first->y}, {hero->x, hero->y}), 1);
    EXPECT_EQ(chebyshev({second->x, second->y}, {first->x, first->y}), 1);
    // No log line for the members that followed.
    EXPECT_EQ(lines(), (std::vector<std::string>{"[80ffff]Hero[] warped"}));
}

TEST_F(Warp, TheGlobalStepKeepsOtherTargetsAfterTheParty) {
    auto slime = enemy({9, 3});
    auto hero = player({2, 2});
    auto aide = companion({4, 4});
    make(slime, warp_row(0));
    target_of(slime);
    // The list starts as slime, aide. One party member in it is enough to bring in the player, and
    // the party is then moved to the front: hero, aide, slime.
    target_of(aide);
    ASSERT_TRUE(action_->global_before_compute(targets_));
    ASSERT_EQ(targets_.size(), 3u);
    EXPECT_EQ(targets_[0]->unit, hero.get());
    EXPECT_EQ(targets_[1]->unit, aide.get());
    EXPECT_EQ(targets_[2]->unit, slime.get());
}

TEST_F(Warp, AnEnemyOnlyListIsLeftAlone) {
    auto slime = enemy({9, 3});
    player({2, 2});
    make(slime, warp_row(0));
    target_of(slime);
    ASSERT_TRUE(action_->global_before_compute(targets_));
    // The player is on the floor but is not added, because no party member was among the targets.
    EXPECT_EQ(targets_.size(), 1u);
    // With no health left the slime no longer counts as a target, and the step reports that there
    // is nobody to warp.
    slime->set_hp(0.0, false);
    EXPECT_FALSE(action_->global_before_compute(targets_));
}

TEST_F(Warp, WarpingOntoItsOwnCellForgetsThePlayersRememberedCell) {
    auto hero = player({5, 4});
    auto tele = trap(teleporter_id, {5, 4});
    // An arbitrary value other than -1, so that the reset is visible. The player does not change
    // cells here, so a reset that depended on movement would be missed.
    system().player_cell = 42;
    make(hero, warp_row(2));
    ASSERT_TRUE(run(hero));
    // The rectangle's far edges are exclusive: {5, 4, 6, 5} covers the single cell (5, 4).
    EXPECT_EQ(hero->footprint, (tavrin::h_rect_t<std::int32_t>{5, 4, 6, 5}));
    EXPECT_EQ(system().player_cell, -1);
    // The trap under the player is noted, so that it is not sprung again.
    const logic::pc_t* pc = logic::pc_of(*hero);
    ASSERT_NE(pc, nullptr);
    ASSERT_NE(pc->owned_set, nullptr);
    EXPECT_TRUE(pc->owned_set->contains(tele->serial));
}

TEST_F(Warp, APartyMemberCountsAsFreeForThePlayer) {
    auto hero = player({2, 2});
    // Stands on the teleporter just as the enemy does in the blocked case, but a companion does
    // not push the player to the cells around it.
    auto aide = companion({11, 4});
    trap(teleporter_id, {11, 4});
    make(hero, warp_row(2));
    ASSERT_TRUE(run(hero));
    EXPECT_EQ(hero->x, 11);
    EXPECT_EQ(hero->y, 4);
    // The lifted companion is back where it stood.
    EXPECT_EQ(aide->footprint, (tavrin::h_rect_t<std::int32_t>{11, 4, 12, 5}));
}

TEST_F(Warp, TheLogKeyFollowsTheUseAndTheSide) {
    struct case_t {
        bool self;
        std::int32_t p0;
        std::uint8_t flags_b;
        std::string line;
    };
    // When a unit warps itself, the first parameter picks the text: 2 gives warps away, 3 gives
    // slips away and 0 gives vanished. The 0x02 flag overrides a 2 and gives vanished. When
    // another unit is the user, a 2 gives plain warped.
    const case_t cases[] = {
        {true, 2, 0, "[ff8000]Slime[] warps away"},  {true, 3, 0, "[ff8000]Slime[] slips away"},
        {true, 2, 0x02, "[ff8000]Slime[] vanished"}, {true, 0, 0, "[ff8000]Slime[] vanished"},
        {false, 2, 0, "[ff8000]Slime[] warped"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        auto slime = enemy({3, 3});
        auto other = enemy({12, 7});
        // The user is the slime itself or the other enemy; the unit warped is the slime in both
        // cases.
        make(c.self ? slime : other, warp_row(0, c.p0, c.flags_b));
        ASSERT_TRUE(run(slime));
        EXPECT_EQ(lines(), (std::vector<std::string>{c.line}));
        // Both units leave the system after each pass, so that the next pass can place new ones on
        // the same two cells.
        system().units.erase(slime->serial);
        system().units.erase(other->serial);
        targets_.clear();
    }
}

TEST_F(Warp, AWarpedEnemysMarkerStaysHiddenUntilMomentSix) {
    auto slime = enemy({3, 3});
    auto hero = player({12, 7});
    make(hero, warp_row(0));
    ASSERT_TRUE(run(slime));
    const act::hide_marker_t* marker = nullptr;
    // The suborders are of mixed types, so the marker is found by dynamic_cast; a null result
    // means another kind.
    for (const auto& suborder : act_->suborders) {
        if (auto* found = dynamic_cast<const act::hide_marker_t*>(suborder.get())) {
            marker = found;
        }
    }
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->unit, static_cast<gameid::UNIT_ID>(slime->serial));
    // The marker does not keep its token alive. It has not expired, so something else in the act
    // still holds it.
    EXPECT_FALSE(marker->hider.expired()) << "the discard suborder holds the token";
    bool discard = false;
    for (const auto& suborder : act_->suborders) {
        // The 6 is part of the type, so a discard at another moment would not match.
        discard =
            discard || dynamic_cast<const act::discard_object_t<6>*>(suborder.get()) != nullptr;
    }
    EXPECT_TRUE(discard);
}

TEST_F(Warp, AFellOrSkippedUnitStays) {
    auto slime = enemy({3, 3});
    make(slime, warp_row(0));
    logic::target_t& target = target_of(slime);
    // A set skip stops both steps: is_hit refuses, and compute refuses even at hit grade 2.
    target.skip = 1;
    EXPECT_FALSE(action_->is_hit(target));
    act::subject_t& subject = action_->subject_for(*slime);
    subject.hit() = 2;
    EXPECT_FALSE(action_->compute(subject, target));
    // Clearing skip makes the same target valid again, so the earlier refusal was not remembered.
    target.skip = 0;
    EXPECT_TRUE(action_->is_hit(target));
    // Grade 1 is not enough for compute, although is_hit has just accepted the target.
    subject.hit() = 1;
    EXPECT_FALSE(action_->compute(subject, target));
    EXPECT_EQ(slime->x, 3);
}

TEST_F(Warp, ThePlannerWarpsEnemiesAwayAndRefusesObjects) {
    auto hero = player({2, 2});
    auto slime = enemy({5, 5});
    auto aide = companion({3, 3});
    // In the answers below 0 means the warp is worth using and 2 that it is not. The user comes
    // first and the target second.
    const info::skillinf_t row = warp_row(0);
    // An enemy warps the player away; the party warps an enemy while the
    // player is well.
    EXPECT_EQ(logic::warp_worth(*slime, *hero, row, 0), 0);
    EXPECT_EQ(logic::warp_worth(*aide, *slime, row, 0), 0);
    // Same side, nobody in a pinch: not worth it.
    EXPECT_EQ(logic::warp_worth(*hero, *aide, row, 0), 2);
}

}  // namespace battle_items_warp
