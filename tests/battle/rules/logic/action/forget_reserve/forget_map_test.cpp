// The floor forgetting (kind 27): what is forgotten, the traps that hide
// again, the markers and lines it records, and the cases that forget
// nothing.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/globals.h"
#include "field/floor/cell.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "field/floor/rogue_map.h"
#include "forget_reserve_board.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/tables/floor_records.h"

namespace battle_forget_map {

using namespace forget_reserve_board;

// Runs the global step of a kind 27 effect row against a floor whose detection words, sight and
// revealed map are all set, then checks what was cleared and what the act recorded. SetUp fills
// that state. Each test adjusts it or lays traps, calls start to make the act and its use context,
// then run_global, and reads the battle, the status record and the act's suborders. The refusal
// cases reuse the same state and compare it with expect_untouched, so SetUp and that method have
// to change together.
class ForgetMap : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        texts({{2, {{117, "forgot the floor"}, {118, "lost the sight"}}}});
        hero_ = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
        monster_ = unit_at(0x20000002, sides(0, 1), 10, 2);
        game().dungeon_record.floor_start_flags = 0xFF;
        // Differs from the sight of 4 set below, so a check can tell the cached radius from the
        // floor's own sight.
        game().status_record.cached_sight_radius = 5;
        auto& settings = battle().floor_settings;
        settings.base(2) = 0xFF;
        settings.modifiers.push_back({3, 0x40});
        settings.sight = 4;
        // The base word and the modifier were written directly, so the combined word is brought up
        // to date after them.
        settings.recompute_flags();
        // Sets map_revealed on the cells; without it the later checks of a cleared map would have
        // nothing to clear.
        battle().floor->reveal_floor_map();
    }
    // The flags of the floor's first cell.
    std::uint8_t first_cell_flags() {
        // The first cell stands for the whole map, which is enough because these tests reveal or
        // forget the floor as a whole.
        return battle().floor->implementation()->layout_map().cells.front().flags();
    }
    // Whether the state is as SetUp left it.
    void expect_untouched() {
        EXPECT_EQ(game().dungeon_record.floor_start_flags, 0xFFu);
        EXPECT_EQ(battle().floor_settings.base(2), 0xFFu);
        EXPECT_EQ(battle().floor_settings.modifiers.size(), 1u);
        EXPECT_EQ(battle().floor_settings.sight, 4);
        EXPECT_EQ(game().status_record.cached_sight_radius, 5);
        // Masks the one bit, so other flags on the cell do not matter here.
        EXPECT_NE(first_cell_flags() & tavrin::stratum::cell_flag::map_revealed, 0);
        EXPECT_TRUE(act_->suborders.empty());
        EXPECT_TRUE(battle().globals->per_battle.moved_units.empty());
    }

    std::shared_ptr<battle_kit::test_unit_t> hero_;
    std::shared_ptr<battle_kit::test_unit_t> monster_;
};

TEST_F(ForgetMap, ForgetsTheDetectionsTheSightAndTheExploredMap) {
    start(hero_, effect_row(27));
    EXPECT_TRUE(run_global());
    // The low four bits go and the high four stay: 0xFF becomes 0xF0.
    EXPECT_EQ(game().dungeon_record.floor_start_flags, 0xF0u);
    const auto& settings = battle().floor_settings;
    // Here the low six bits go and bits 6 and 7 stay: 0xFF becomes 0xC0.
    EXPECT_EQ(settings.base(2), 0xC0u);
    // Checked apart from combined(), which reads 0xC0 just as the remaining base word does and so
    // would not show a modifier left behind.
    EXPECT_TRUE(settings.modifiers.empty());
    EXPECT_EQ(settings.combined(), 0xC0u);
    EXPECT_EQ(settings.sight, 0);
    EXPECT_EQ(game().status_record.cached_sight_radius, 0);
    // The whole flag byte is zero, not just the map_revealed bit.
    EXPECT_EQ(first_cell_flags(), 0);
    // No object and no fixed unit: the detection display alone.
    EXPECT_TRUE(suborders_of<act::reset_marker_t>().empty());
    ASSERT_EQ(suborders_of<act::update_detect_so>().size(), 1u);
    EXPECT_EQ(suborders_of<act::update_detect_so>()[0]->cells, std::vector<std::int32_t>{0xC0});
    // Full detection (bit 0) came from base word 2 alone: both lines.
    EXPECT_EQ(logs(), (std::vector<std::string>{"forgot the floor", "lost the sight"}));
    ASSERT_EQ(battle().globals->per_battle.moved_units.size(), 1u);
    // The entry is a weak reference, so it is locked before it is compared with the hero.
    EXPECT_EQ(battle().globals->per_battle.moved_units[0].lock(), hero_);
    // A use of the player's own choice records no code.
    EXPECT_TRUE(act_->user.result_codes.empty());
}

TEST_F(ForgetMap, FullDetectionHeldByAnotherWordRevealsTheMapAgainWithoutTheSightLine) {
    // Bit 0 set in a word the forgetting does not clear: 0xC0 left in word 2 joined with 0x01 from
    // word 1 gives the 0xC1 expected below.
    battle().floor_settings.base(1) = 0x01;
    battle().floor_settings.recompute_flags();
    start(hero_, effect_row(27));
    EXPECT_TRUE(run_global());
    EXPECT_EQ(battle().floor_settings.combined(), 0xC1u);
    EXPECT_NE(first_cell_flags() & tavrin::stratum::cell_flag::map_revealed, 0);
    EXPECT_EQ(logs(), std::vector<std::string>{"forgot the floor"});
}

// The cached radius is cleared only along with a sight that was not zero. With the sight already 0
// it keeps its 5, and the step still answers true.
TEST_F(ForgetMap, ASightOfZeroLeavesTheStatusRecordAlone) {
    battle().floor_settings.sight = 0;
    start(hero_, effect_row(27));
    EXPECT_TRUE(run_global());
    EXPECT_EQ(game().status_record.cached_sight_radius, 5);
}

TEST_F(ForgetMap, HidingTrapsHideAgainButTheOneTheUseComesFrom) {
    // Lies on the hero's own cell and is the trap whose serial is handed to start, which exempts
    // it from hiding.
    auto source = trap_at(0x20000010, 2, 2, false);
    auto other = trap_at(0x20000011, 4, 1, false);
    // Its record lacks the bit that lets a trap hide again, so it stays visible although it is not
    // the source.
    auto plain = trap_at(0x20000012, 9, 1, false, plain_trap_id);
    auto already = trap_at(0x20000013, 12, 3, true);
    start(hero_, effect_row(27), hiding_trap_id, 0x20000010);
    EXPECT_TRUE(run_global());
    EXPECT_FALSE(source->hidden);
    EXPECT_TRUE(other->hidden);
    EXPECT_FALSE(plain->hidden);
    EXPECT_TRUE(already->hidden);
    // Every floor object is marked; the re-hidden ones fade in list order.
    const auto resets = suborders_of<act::reset_marker_t>();
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_TRUE(resets[0]->set_mode);
    EXPECT_EQ(resets[0]->marker_mode, 0xC0);
    EXPECT_EQ(resets[0]->request,
              (std::set<std::int32_t>{0x20000010, 0x20000011, 0x20000012, 0x20000013}));
    // The marker reset takes the place of the detection update; with nothing to mark, as in the
    // first test, it is the other way round.
    EXPECT_TRUE(suborders_of<act::update_detect_so>().empty());
    // A vector keeps the order of the suborders, which the set used for the marker request could
    // not show.
    std::vector<std::uint32_t> ignited;
    for (const act::ignite_actor_t* ignite : suborders_of<act::ignite_actor_t>()) {
        EXPECT_FALSE(ignite->first_flag);
        EXPECT_FALSE(ignite->second_flag);
        ignited.push_back(static_cast<std::uint32_t>(ignite->unit));
    }
    // The trap that was hidden beforehand fades too, while the source and the plain trap do not.
    EXPECT_EQ(ignited, (std::vector<std::uint32_t>{0x20000011, 0x20000013}));
    // An object use by the player's character.
    EXPECT_EQ(act_->user.result_codes, std::vector<std::int32_t>{13});
}

// With serial 0 the source is found by place and record: the trap at (2, 2) shares the hero's cell
// and is spared, and the one at (3, 2) has the same record but hides.
TEST_F(ForgetMap, WithoutASourceSerialTheSourceIsTheTrapOfItsRecordUnderTheUser) {
    auto under = trap_at(0x20000010, 2, 2, false);
    auto elsewhere = trap_at(0x20000011, 3, 2, false);
    start(hero_, effect_row(27), hiding_trap_id, 0);
    EXPECT_TRUE(run_global());
    EXPECT_FALSE(under->hidden);
    EXPECT_TRUE(elsewhere->hidden);
}

TEST_F(ForgetMap, FixedUnitsAreMarkedInSerialOrder) {
    auto fixed = unit_at(0x20000005, sides(0, 1), 11, 3, fixed_id);
    start(hero_, effect_row(27));
    EXPECT_TRUE(run_global());
    const auto resets = suborders_of<act::reset_marker_t>();
    ASSERT_EQ(resets.size(), 1u);
    // The hero and the ordinary monster are not in the request, because their records lack the
    // fixed flag. The request is a std::set, so serials come out in ascending order.
    EXPECT_EQ(resets[0]->request, std::set<std::int32_t>{0x20000005});
}

// One way for the forgetting to be refused, with the result codes the user should end up with.
struct refusal_case_t {
    const char* name;
    bool difficulty_flag;
    std::int32_t object_record;
    // Has an effect only with a non-zero object_record; start ignores it for a use that comes from
    // no object.
    bool hit_roll;
    bool by_player;
    std::vector<std::int32_t> codes;
};

class ForgetMapRefusal : public ForgetMap, public testing::WithParamInterface<refusal_case_t> {};

TEST_P(ForgetMapRefusal, ChangesNothing) {
    const refusal_case_t& c = GetParam();
    info::difficultyinf_t difficulty{};
    // Bit 0 of this byte is the flag under test; the rest of the record stays zero.
    difficulty.bytes[192] = c.difficulty_flag ? 0x01 : 0x00;
    battle().difficulty = &difficulty;
    start(c.by_player ? std::shared_ptr<unit::unit_t>(hero_) : monster_, effect_row(27),
          c.object_record, 0, c.hit_roll);
    // A row without a global step would also give false, but run_global then reports its own
    // failure, so a pass here means a real refusal.
    EXPECT_FALSE(run_global());
    expect_untouched();
    EXPECT_EQ(act_->user.result_codes, c.codes);
    // The battle holds a raw pointer to a local that dies with this body, while the battle itself
    // lives until the fixture is destroyed. The EXPECT checks do not return early, so this line is
    // reached.
    battle().difficulty = nullptr;
}

// A flagged difficulty refuses any of these uses, but code 14 is recorded only when the player
// used an object. An object use without a hit roll is refused even on a plain difficulty and
// leaves no code.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForgetMapRefusal,
    testing::Values(
        refusal_case_t{"flagged_difficulty", true, 0, true, true, {}},
        refusal_case_t{
            "flagged_difficulty_object_use_by_the_player", true, hiding_trap_id, true, true, {14}},
        refusal_case_t{
            "flagged_difficulty_object_use_by_an_enemy", true, hiding_trap_id, true, false, {}},
        refusal_case_t{"object_use_without_hit_tests", false, hiding_trap_id, false, true, {}}),
    [](const testing::TestParamInfo<refusal_case_t>& info) { return info.param.name; });

}  // namespace battle_forget_map
