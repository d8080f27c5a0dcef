// The companion walks over the party chain: order, the lazy purge of
// expired entries, nesting, a throwing visitor and the members.

#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/state.h"
#include "tools/battle_kit/state/game_seeder.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

using tavrin::battle::chain_key_t;
using tavrin::battle::state_t;
namespace unit = tavrin::battle::unit;

// Builds small party chains on a bare battle state and checks what the chain walks visit, erase,
// find and number. The valet helper puts a unit both in the state's unit table and in the chain,
// and visited() turns a walk into a list of serials to compare. The state keeps the units alive,
// so a test may drop the returned pointer; expiry has to be provoked by releasing both owners.
class Roster : public ::testing::Test {
protected:
    std::shared_ptr<battle_kit::test_valet_t> valet(std::uint32_t serial, chain_key_t key,
                                                    std::int32_t x = 0, std::int32_t y = 0) {
        unit::init_record_t init;
        init.system = &state_;
        init.serial = serial;
        init.record = &row_;
        init.side.ally = unit::side_t::ally_valet;
        init.x = x;
        init.y = y;
        auto made = std::make_shared<battle_kit::test_valet_t>(init);
        // Set before registration; the searches below compare against the first number of this
        // key.
        made->chain_key = key;
        state_.add_unit(made);
        state_.register_in_party_chain(made);
        return made;
    }
    std::vector<std::uint32_t> visited() {
        std::vector<std::uint32_t> out;
        state_.for_each_valet([&out](unit::valet_unit_t& v) { out.push_back(v.serial); });
        return out;
    }

    Roster() { state_.attach_game(&game_); }

    // Units hold the address of this row, so it is declared before state_ and destroyed after it.
    // Size 2 gives each valet a 2 x 2 footprint.
    tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 100, .size = 2});
    // The player's records; they outlive the state.
    battle_kit::game_seeder_t game_;
    state_t state_;
};

TEST_F(Roster, AnEmptyRosterAnswersAtOnce) {
    EXPECT_TRUE(visited().empty());
    EXPECT_FALSE(state_.any_valet([](unit::valet_unit_t&) { return true; }));
    // An arbitrary bound that must come back unchanged when nothing is found.
    std::uint32_t bound = 9;
    EXPECT_EQ(state_.find_valet_below(bound, [](unit::valet_unit_t&) { return 1; }), nullptr);
    EXPECT_EQ(bound, 9u);
    EXPECT_TRUE(state_.any_valet_with_groups(true));
}

TEST_F(Roster, ThePlayerIsNeverVisited) {
    unit::init_record_t init;
    init.system = &state_;
    init.serial = 0x20000001;
    init.record = &row_;
    init.side.ally = unit::side_t::ally_player;
    auto player = tavrin::battle::make_player_unit(init);
    state_.add_unit(player);
    state_.register_in_party_chain(player);
    // The valet proves that the walk ran and passed over the player, rather than finding an empty
    // chain.
    valet(0x20000002, {1, false});
    EXPECT_EQ(visited(), (std::vector<std::uint32_t>{0x20000002}));
}

TEST_F(Roster, AnExpiredEntryIsErasedByAnOuterWalkAndKeptByANestedOne) {
    auto a = valet(0x20000001, {1, false});
    auto b = valet(0x20000002, {2, false});
    // Erasing the table entry and resetting b releases both owners, while the chain entry itself
    // stays behind.
    state_.units.erase(0x20000002);
    b.reset();
    std::size_t seen_inside = 0;
    state_.for_each_valet([&](unit::valet_unit_t&) {
        EXPECT_EQ(state_.walk_depth, 1);
        // This inner walk runs at a depth above zero, so it skips the expired entry but leaves it
        // in the map, where the outer walk is still iterating.
        seen_inside = visited().size();
        EXPECT_EQ(state_.chain_map.size(), 2u);
    });
    EXPECT_EQ(seen_inside, 1u);
    // The outer walk passed the expired entry after the visit.
    EXPECT_EQ(state_.chain_map.size(), 1u);
    EXPECT_EQ(state_.walk_depth, 0);
}

TEST_F(Roster, AThrowingVisitorRestoresTheDepth) {
    valet(0x20000001, {1, false});
    EXPECT_THROW(state_.for_each_valet([](unit::valet_unit_t&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    // A depth left at 1 would make later walks count as nested, and expired entries would stay.
    EXPECT_EQ(state_.walk_depth, 0);
}

TEST_F(Roster, FindBelowTakesTheLowestOrderAcceptedBeforeAStop) {
    auto five = valet(0x20000001, {5, false});
    auto three = valet(0x20000002, {3, true});
    std::uint32_t bound = 0xFFFFFFFFu;
    // The visitor answers 1 to accept, 2 to stop and 0 to pass over. With orders 5 and 3 both
    // accepted, 3 wins and becomes the new bound.
    EXPECT_EQ(state_.find_valet_below(bound, [](unit::valet_unit_t&) { return 1; }), three);
    EXPECT_EQ(bound, 3u);
    bound = 0xFFFFFFFFu;
    EXPECT_EQ(state_.find_valet_below(bound, [](unit::valet_unit_t&) { return 2; }), nullptr);
    EXPECT_EQ(bound, 0xFFFFFFFFu);
    bound = 0xFFFFFFFFu;
    // Refusing order 3 leaves order 5 as the lowest accepted.
    EXPECT_EQ(state_.find_valet_below(
                  bound, [&](unit::valet_unit_t& v) { return &v == five.get() ? 1 : 0; }),
              five);
}

TEST_F(Roster, ValetAtUsesExclusiveEnds) {
    auto a = valet(0x20000001, {1, false}, 2, 3);  // footprint {2, 3, 4, 5}
    EXPECT_EQ(state_.valet_at(3, 4), a);
    EXPECT_EQ(state_.valet_at(4, 4), nullptr);
    EXPECT_EQ(state_.valet_at(3, 5), nullptr);
    // With no hit points left the valet is skipped by valet_at, yet any_valet_at still reports its
    // cell.
    a->raw_hp_value = 0.0;
    EXPECT_EQ(state_.valet_at(3, 4), nullptr);
    EXPECT_TRUE(state_.any_valet_at(3, 4));
}

TEST_F(Roster, NumberingTwiceKeepsTheFirstNumbers) {
    auto a = valet(0x20000001, {1, false});
    auto b = valet(0x20000002, {2, false});
    std::int32_t counter = 10;
    std::map<state_t::valet_ptr, std::int32_t> numbers;
    state_.number_valets(counter, numbers);
    // The second pass still advances the counter from 12 to 14, but the map keeps 11 and 12.
    state_.number_valets(counter, numbers);
    EXPECT_EQ(counter, 14);
    EXPECT_EQ(numbers.at(a), 11);
    EXPECT_EQ(numbers.at(b), 12);
}

}  // namespace
