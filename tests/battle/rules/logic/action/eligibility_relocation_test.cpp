// The relocation record, its two filling constructors, and the use flags.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "action_board.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/rules/unit/warping.h"
#include "gamedata/config_cells.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/unit_records.h"
#include "tools/battle_kit/passive_rows.h"

namespace battle_eligibility_relocation {

namespace logic = tavrin::battle::logic;
namespace info = tavrin::info;
namespace data = tavrin::data;
using action_board::side_of;

constexpr std::int32_t unset = logic::unset_coordinate;

// The flag bytes are parameters in the order 84, 81, 80, so a test that wants only byte 80 must
// pass zeros for the two before it. The rest of the row stays zero apart from the id and the 2 at
// offset 28.
info::skillinf_t skill_row(std::int32_t id, std::uint8_t byte_84 = 0, std::uint8_t byte_81 = 0,
                           std::uint8_t byte_80 = 0) {
    info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(28, 2);
    row.set_u8_at(80, byte_80);
    row.set_u8_at(81, byte_81);
    row.set_u8_at(84, byte_84);
    return row;
}

// Converts to the base pointer while sharing ownership, so a record's partner.lock() still
// compares equal to the pointer the test holds.
std::shared_ptr<tavrin::battle::unit::unit_t> as_unit(
    const std::shared_ptr<battle_kit::test_unit_t>& unit) {
    return unit;
}

// gtest builds a new fixture for each test, so marks and step counters set in dungeon2_ never
// reach another test. Records keep its address, which is why it is a member that outlives them.
class Relocation : public action_board::Board {
protected:
    data::dungeon2_state_t dungeon2_;
    battle_kit::passive_rows_t rows_;
};

TEST_F(Relocation, FreshRecordRestrictsNothing) {
    logic::warpable_t fresh(dungeon2_);
    auto unit = unit_at(0x20000001, side_of(2, 0));
    EXPECT_FALSE(fresh.warp_flag());
    EXPECT_EQ(fresh.warping_object(), nullptr);
    // An unbound record accepts a row without flag bits; a bound one refuses the same row, as the
    // end of WarpFilterKeepsOrderAndDropsOthers shows.
    EXPECT_TRUE(fresh.skill_test(*unit, skill_row(1)));
    EXPECT_FALSE(fresh.unit_test(*unit, 10));
    EXPECT_EQ(fresh.home, (logic::warp_place_t{unset, unset, -1}));
    EXPECT_EQ(fresh.destination, (logic::warp_place_t{unset, unset, -1}));
    EXPECT_EQ(fresh.dungeon, &dungeon2_);
    EXPECT_TRUE(fresh.free);
}

TEST_F(Relocation, MakeWarpingTwiceGivesOneObject) {
    auto unit = unit_at(0x20000001, side_of(2, 0), 3, 4);
    logic::warpable_t record(dungeon2_);
    record.unit = unit;
    // An expired entry at the back is dropped before the new one goes in.
    {
        auto gone = std::make_shared<logic::warping_t>(logic::warping_t::home_t{});
        // The list holds weak references, so leaving this block destroys the object and leaves an
        // expired entry behind.
        unit->warps.push_back(gone);
    }
    auto first = record.make_warping();
    auto second = record.make_warping();
    EXPECT_EQ(first, second);
    ASSERT_EQ(unit->warps.size(), 1u);
    EXPECT_EQ(unit->warps.front().lock(), first);
    EXPECT_EQ(first->unit.lock(), unit);
    // The first object gone, a new one is made.
    first.reset();
    // Both references have to go: either one would keep the object alive, and make_warping would
    // hand it out again.
    second.reset();
    auto third = record.make_warping();
    EXPECT_EQ(unit->warps.size(), 1u);
    EXPECT_EQ(unit->warps.front().lock(), third);
}

TEST_F(Relocation, OwnerPlacesDecodeTheirStoredIndex) {
    auto mover = unit_at(0x20000001, side_of(2, 0), 1, 2);
    mover->dir = 3;
    auto owner = unit_at(0x20000002, side_of(2, 0), 7, 8, 1);
    owner->dir = 5;
    // No entry: the owner's own cell and facing.
    logic::warpable_t own(dungeon2_, 20, 10, as_unit(owner), mover);
    // The destination comes from the owner and the home from the mover, each as column, row and
    // facing.
    EXPECT_EQ(own.destination, (logic::warp_place_t{7, 8, 5}));
    EXPECT_EQ(own.home, (logic::warp_place_t{1, 2, 3}));
    EXPECT_FALSE(own.free);
    EXPECT_TRUE(own.warp);
    EXPECT_EQ(own.partner.lock(), owner);
    EXPECT_EQ(own.unit.lock(), mover);
    EXPECT_EQ(own.value, 0);
    EXPECT_EQ(own.pointer, nullptr);
    // Width 20: 45 is (5, 2); -1 and 200 (= 20 x 10) are off the floor.
    const struct {
        std::int32_t index;
        logic::warp_place_t place;
    } cases[] = {
        {45, {5, 2, 6}}, {-1, {unset, unset, 6}}, {200, {unset, unset, 6}}, {199, {19, 9, 6}}};
    for (const auto& c : cases) {
        // Each pass overwrites the mark under the same owner id, and a new record is built because
        // the constructor decodes it. Index 199 is the last cell: 199 % 20 = 19, 199 / 20 = 9. An
        // index off the floor loses both coordinates but keeps the stored facing 6.
        data::set_companion_mark(dungeon2_, owner->record_id(), {c.index, 6});
        logic::warpable_t marked(dungeon2_, 20, 10, as_unit(owner), mover);
        EXPECT_EQ(marked.destination, c.place) << c.index;
    }
}

TEST_F(Relocation, PlaceObjectsTakeTheSingleUseMark) {
    auto mover = unit_at(0x20000001, side_of(1, 0), 1, 2);
    auto object = unit_at(0x20000003, side_of(0, 0), 4, 4);
    data::set_use_mark(dungeon2_, {45, 2});
    EXPECT_EQ(data::use_mark_changes(dungeon2_), 0u);  // from all bits set
    // The tag selects the constructor that reads the one use mark instead of a mark kept per
    // owner. The object then lands in place_owner and partner stays empty.
    logic::warpable_t record(logic::warpable_t::at_use_mark_t{}, dungeon2_, 20, 10, object, mover);
    EXPECT_EQ(record.destination, (logic::warp_place_t{5, 2, 2}));
    EXPECT_EQ(record.place_owner.lock(), object);
    EXPECT_TRUE(record.partner.expired());
}

TEST_F(Relocation, UnitTestFollowsPartnerStepsDistanceAndGroups) {
    auto player = unit_at(0x20000001, side_of(1, 0), 5, 5);
    auto follower = unit_at(0x20000002, side_of(2, 0), 7, 5);
    follower->ai = std::make_shared<logic::ai_t>();
    // The two units stand 2 cells apart. This one record serves the whole test, so unit_test has
    // to read the use mark, the step counter and turn_a at each call, not once at construction.
    logic::warpable_t record(dungeon2_, 20, 20, as_unit(player), follower);
    // The player's mark is not set yet.
    EXPECT_FALSE(record.unit_test(*follower, 5));
    data::set_use_mark(dungeon2_, {0, 0});
    // The follower has acted in this step (turn_a 0 = counter 0).
    EXPECT_FALSE(record.unit_test(*follower, 5));
    dungeon2_.step_counter_a = 1;
    EXPECT_TRUE(record.unit_test(*follower, 5));
    // Distance 2 needs at least two live listeners.
    EXPECT_FALSE(record.unit_test(*follower, 1));
    // Acted in this step already.
    dungeon2_.step_counter_a = 4;
    follower->ai->turn_a = 4;
    EXPECT_FALSE(record.unit_test(*follower, 5));
    // Only equality with the counter blocked the follower: 3 against 4 passes again, so the
    // refusal leaves nothing behind.
    follower->ai->turn_a = 3;
    EXPECT_TRUE(record.unit_test(*follower, 5));
    // The step stamp still passes here, so the next refusal comes from the group alone.
    follower->grant_group(0x24000006);
    EXPECT_FALSE(record.unit_test(*follower, 5));
    // Only the linked unit passes.
    EXPECT_FALSE(record.unit_test(*player, 5));
}

TEST_F(Relocation, WarpFilterKeepsOrderAndDropsOthers) {
    // Bit 0x20 of byte 84 lets a skill through, and bit 0x02 of byte 81 overrides it. The fourth
    // row has neither, and id 0x22000009, used below, has no row at all.
    write_skills({skill_row(0x22000001, 0x20), skill_row(0x22000002, 0x20, 0x02),
                  skill_row(0x22000003, 0x20), skill_row(0x22000004)});
    std::vector<std::array<unsigned char, 12>> entries;
    for (const std::int32_t id : {0x22000001, 0x22000002, 0x22000003, 0x22000004, 0x22000009}) {
        std::array<unsigned char, 12> bytes{};
        std::memcpy(bytes.data(), &id, 4);
        entries.push_back(bytes);
    }
    // The candidates take pointers into entries, so they are built only once that vector has
    // stopped growing; a reallocation would leave earlier pointers dangling.
    std::vector<logic::skill_candidate_t> list;
    list.push_back({info::learn_entry_ref_t(nullptr), 0, 1});
    for (const auto& bytes : entries) {
        list.push_back({info::learn_entry_ref_t(bytes.data()), 0, 1});
    }
    // The record is unbound, yet the unflagged 0x22000004 is dropped, so the filter applies the
    // flag rule even where skill_test would accept everything. The null entry goes too: six
    // candidates in, two out.
    logic::warpable_t(dungeon2_).warp_filter(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].entry.skill_id(), 0x22000001);
    EXPECT_EQ(list[1].entry.skill_id(), 0x22000003);
    auto unit = unit_at(0x20000001, side_of(2, 0));
    logic::warpable_t bound(dungeon2_, 20, 20, as_unit(unit), unit);
    EXPECT_TRUE(bound.skill_test(*unit, skill_row(1, 0x20)));
    EXPECT_FALSE(bound.skill_test(*unit, skill_row(1, 0x20, 0x02)));
    EXPECT_FALSE(bound.skill_test(*unit, skill_row(1)));
}

class UseFlags : public Relocation {
protected:
    // The reset must follow the write, so that a second table in the same test replaces values
    // already read from the first.
    void config(const gamedata_test::cells_t& cells) {
        gamedata_test::write_config_cells(tree_, cells);
        tavrin::config::reset();
    }
    logic::use_flags_t roll(tavrin::battle::unit::unit_t& unit, const info::skillinf_t& skill) {
        logic::use_context_t use(skill, 0, {}, false);
        return logic::roll_use_flags(unit, use);
    }
};

TEST_F(UseFlags, CellAtTheEndsDecidesWithoutADraw) {
    auto unit = unit_at(0x20000002, side_of(2, 0));
    rows_.give(*unit, {{.kind = 26}});
    // A copy of the state, not a reference, so it can show afterwards that neither roll advanced
    // the generator.
    const std::uint32_t before = rig_.game.dungeon_record.generator(7);
    config({{31, 1.0}});
    EXPECT_EQ(roll(*unit, skill_row(1)), (logic::use_flags_t{false, true}));
    config({{31, 0.0}});
    EXPECT_EQ(roll(*unit, skill_row(1)), (logic::use_flags_t{false, false}));
    EXPECT_EQ(rig_.game.dungeon_record.generator(7), before);
    // Each roll counts as one dungeon change even though a chance of 1 or 0 needs no draw.
    EXPECT_EQ(rig_.game.dungeon_changes, 2);
}

TEST_F(UseFlags, ViewAloneLeavesTheDungeonAlone) {
    auto unit = unit_at(0x20000002, side_of(2, 0));
    rows_.give(*unit, {{.kind = 132}});
    // Kind 132 sets the first flag without a chance, so no config cell is written here.
    EXPECT_EQ(roll(*unit, skill_row(1)), (logic::use_flags_t{true, false}));
    EXPECT_EQ(rig_.game.dungeon_changes, 0);
}

TEST_F(UseFlags, PlayerRollsOnlyForBasicAttacks) {
    auto player = unit_at(0x20000001, side_of(1, 0));
    rows_.give(*player, {{.kind = 26}, {.kind = 132}});
    // With a chance of 1, a false flag below can only come from the player rule, not from luck.
    config({{31, 1.0}});
    EXPECT_EQ(roll(*player, skill_row(1)), (logic::use_flags_t{false, false}));
    EXPECT_EQ(roll(*player, skill_row(1, 0x80)), (logic::use_flags_t{true, true}));
    // Bit 0x40 of byte 80 is enough alone, just as bit 0x80 of byte 84 is in the line before.
    EXPECT_EQ(roll(*player, skill_row(1, 0, 0, 0x40)), (logic::use_flags_t{true, true}));
}

TEST_F(UseFlags, HalfChanceDrawsOnTheUseRollStream) {
    auto unit = unit_at(0x20000002, side_of(2, 0));
    rows_.give(*unit, {{.kind = 26}});
    // No cell 31 in the table: 0.5, one uniform draw (two outputs) of G7.
    rig_.game.dungeon_record.generator(7) = 1;
    const logic::use_flags_t flags = roll(*unit, skill_row(1));
    // Starts from the same state 1 and repeats the draw independently. Equal end states then show
    // that the roll took exactly this one draw.
    tavrin::Xorshift::xorshift_t<32> check(1);
    const double u = check.uniform_real();
    // The comparison is strict, so a draw of exactly 0.5 does not confuse.
    EXPECT_EQ(flags.confused, 0.5 > u);
    EXPECT_EQ(rig_.game.dungeon_record.generator(7), check.state());
}

}  // namespace battle_eligibility_relocation
