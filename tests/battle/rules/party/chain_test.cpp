// The unit registry and the party chain: keys, collisions, disorder,
// expired members, the walks and the lookups by member id.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/chain_walk.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/unit_tables/passive_table.h"
#include "tools/battle_kit/state/game_seeder.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

using tavrin::battle::chain_key_t;
using tavrin::battle::state_t;
namespace unit = tavrin::battle::unit;

// Each test works on a state with a game attached. Units enter the registry through make, and
// enter the party chain only when a test registers them, so a test can leave a unit in one and out
// of the other.
class Chain : public ::testing::Test {
protected:
    // Sets the member id and the chain key, then adds the unit to the registry alone. The result
    // of add_unit is not looked at: with a serial already taken, the returned unit would not be in
    // the registry.
    template <class Unit>
    std::shared_ptr<Unit> make(std::uint32_t serial, std::uint8_t ally, std::int32_t member,
                               chain_key_t key) {
        unit::init_record_t init;
        init.system = &state_;
        init.serial = serial;
        init.record = &row_;
        init.side.ally = ally;
        auto made = std::make_shared<Unit>(init);
        made->member_id = member;
        made->chain_key = key;
        state_.add_unit(made);
        return made;
    }
    // The member id is the low byte of the serial: 0x20000002 becomes member 2. The lookups by id
    // further down rely on this.
    std::shared_ptr<battle_kit::test_valet_t> valet(std::uint32_t serial, chain_key_t key) {
        return make<battle_kit::test_valet_t>(serial, unit::side_t::ally_valet,
                                              static_cast<std::int32_t>(serial & 0xFF), key);
    }
    // Gives the chain order as serials. It is not a pure read: the walk behind it drops expired
    // entries when no other walk is open.
    std::vector<std::uint32_t> serials(bool live = false) {
        std::vector<std::uint32_t> out;
        for (const auto& u : state_.chain_units(live)) {
            out.push_back(u->serial);
        }
        return out;
    }

    // The body runs after all members are built, so both objects exist when the state is given the
    // pointer to the game.
    Chain() { state_.attach_game(&game_); }

    tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 100});
    // The player's records; they outlive the state.
    battle_kit::game_seeder_t game_;
    // Declared last, so it is destroyed first, while the row and the game it points to are still
    // there.
    state_t state_;
};

TEST_F(Chain, TheRegistryRefusesNullAndTakenSerialsAndCountsInsertions) {
    auto a = valet(0x20000001, {1, false});
    EXPECT_EQ(state_.units_change_counter, 1);
    EXPECT_FALSE(state_.add_unit(nullptr));
    // A different unit under a serial already in use is refused, and the next line checks that the
    // first one has not been replaced.
    EXPECT_FALSE(state_.add_unit(battle_kit::make_test_unit(&row_, 0x20000001)));
    EXPECT_EQ(state_.units.at(0x20000001), a);
    state_.units_change_counter = -1;
    valet(0x20000002, {2, false});
    // Counting on from -1 gives 1: the value 0 is skipped.
    EXPECT_EQ(state_.units_change_counter, 1);
}

TEST_F(Chain, ATakenKeyGoesAfterTheGreatestKeepingItsTailFlag) {
    auto a = valet(0x20000001, {1, false});
    auto b = valet(0x20000002, {4, true});
    auto c = valet(0x20000003, {1, false});
    for (const auto& u : {a, b, c}) {
        state_.register_in_party_chain(u);
    }
    // Order 1 is taken by a, so c goes behind b, the greatest: 4 + 1 = 5. The true flag is the one
    // b had; c came in with false.
    EXPECT_EQ(c->chain_key, (chain_key_t{5, true}));
    // The key is kept twice, on the unit and in key_map under its serial, and the two have to
    // agree.
    EXPECT_EQ(state_.key_map.at(0x20000003), (chain_key_t{5, true}));
    EXPECT_EQ(serials(), (std::vector<std::uint32_t>{0x20000001, 0x20000002, 0x20000003}));
    // Entered twice: one entry.
    state_.register_in_party_chain(c);
    // The key that c finds in use is its own, so it is not moved to 6.
    EXPECT_EQ(state_.chain_map.size(), 3u);
    EXPECT_EQ(state_.walk_depth, 0);
}

TEST_F(Chain, AGreatestOrderAtTheTopRenumbersInsteadOfWrapping) {
    // Saved orders default to -2: four companions all keep their places.
    std::vector<std::shared_ptr<battle_kit::test_valet_t>> valets;
    for (std::uint32_t i = 1; i <= 4; ++i) {
        // As an unsigned number -2 is 0xFFFFFFFE. One more gives 0xFFFFFFFF, and one more again
        // would wrap to 0 and put a later companion at the front.
        valets.push_back(valet(0x20000000 + i, {0xFFFFFFFEu, false}));
        state_.register_in_party_chain(valets.back());
    }
    state_.normalize_party_chain();
    EXPECT_EQ(state_.chain_map.size(), 4u);
    EXPECT_EQ(serials(),
              (std::vector<std::uint32_t>{0x20000001, 0x20000002, 0x20000003, 0x20000004}));
    for (std::size_t i = 1; i < valets.size(); ++i) {
        // Only a strictly rising order is required; the numbers chosen by the renumbering are not
        // pinned.
        EXPECT_LT(valets[i - 1]->chain_key, valets[i]->chain_key) << i;
    }
}

TEST_F(Chain, DisorderIsSortedAndEqualKeysRenumbered) {
    auto a = valet(0x20000001, {1, false});
    auto b = valet(0x20000002, {2, false});
    auto c = valet(0x20000003, {3, false});
    for (const auto& u : {a, b, c}) {
        state_.register_in_party_chain(u);
    }
    // The keys are changed on the units only, so the map still holds the old places 1 and 2 until
    // it is normalised.
    a->chain_key = {5, false};
    b->chain_key = {5, false};
    state_.normalize_party_chain();
    // Sorted by the units' own keys: c with 3, then a and b with 5. The equal pair keeps its
    // earlier order, and b is raised to 6.
    EXPECT_EQ(serials(), (std::vector<std::uint32_t>{0x20000003, 0x20000001, 0x20000002}));
    EXPECT_EQ(a->chain_key, (chain_key_t{5, false}));
    EXPECT_EQ(b->chain_key, (chain_key_t{6, false}));
    EXPECT_EQ(state_.key_map.at(0x20000002), (chain_key_t{6, false}));
}

TEST_F(Chain, ADestroyedMemberLeavesAtOnceAndIsErasedOnlyAtDepthZero) {
    auto a = valet(0x20000001, {1, false});
    auto b = valet(0x20000002, {2, false});
    state_.register_in_party_chain(a);
    state_.register_in_party_chain(b);
    // The registry and the local pointer both have to let go. The chain entry does not keep the
    // unit alive, so it then expires.
    state_.units.erase(0x20000002);
    b.reset();
    {
        // A nested walk skips the expired entry and leaves it.
        tavrin::battle::chain_walk::depth_guard_t outer(state_.walk_depth);
        EXPECT_EQ(serials(), (std::vector<std::uint32_t>{0x20000001}));
        EXPECT_EQ(state_.chain_map.size(), 2u);
    }
    // The guard is gone, so this walk starts at depth zero and may erase the entry that the nested
    // one had to leave.
    EXPECT_EQ(serials(), (std::vector<std::uint32_t>{0x20000001}));
    EXPECT_EQ(state_.chain_map.size(), 1u);
}

TEST_F(Chain, WalksFindTheFirstNextAndLastMembers) {
    auto player = make<unit::player_unit_t>(0x20000001, unit::side_t::ally_player, 10, {0, false});
    auto a = valet(0x20000002, {1, false});
    auto b = valet(0x20000003, {2, false});
    for (const auto& u : std::vector<std::shared_ptr<unit::unit_t>>{player, a, b}) {
        state_.register_in_party_chain(u);
    }
    // Half a hit point is above zero, yet the unit does not count as living: the live walks below
    // pass over a.
    a->raw_hp_value = 0.5;
    EXPECT_EQ(state_.first_chain_unit(false), player);
    EXPECT_EQ(state_.next_chain_unit(*player, true), b);
    EXPECT_EQ(state_.next_chain_unit(*player, false), a);
    EXPECT_EQ(state_.live_chain_count(), 2);
    EXPECT_EQ(state_.last_live_chain_unit(), b);
    // The second flag asks for living units: with it the step back from b passes a and reaches the
    // player, without it a is the answer.
    EXPECT_EQ(state_.previous_chain_unit(*b, false, true, false), player);
    EXPECT_EQ(state_.previous_chain_unit(*b, false, false, false), a);
}

TEST_F(Chain, ThePreviousOfTheFirstFallsBackToThePlayerOrTheHeldUnit) {
    auto player = make<unit::player_unit_t>(0x20000001, unit::side_t::ally_player, 10, {0, false});
    auto a = valet(0x20000002, {1, false});
    state_.register_in_party_chain(a);
    // The player was never registered in the chain here, so the answer comes from the fallback and
    // not from a step back.
    EXPECT_EQ(state_.previous_chain_unit(*a, true, true, false), player);
    auto held = valet(0x20000003, {2, false});
    state_.held_act_unit = held;
    // With the last flag set the held unit is preferred to the player, though it is not in the
    // chain either.
    EXPECT_EQ(state_.previous_chain_unit(*a, true, true, true), held);
    game_.status_record.hp = 0.0;
    // The player's hit points come from the game's status record. At zero the result is null even
    // though the held unit is still set.
    EXPECT_EQ(state_.previous_chain_unit(*a, true, true, true), nullptr);
}

TEST_F(Chain, ThePlayerIsFoundByPartyBitAndClass) {
    EXPECT_EQ(state_.get_player(), nullptr);
    EXPECT_EQ(state_.player_serial(), 0u);
    // Party bit 0 on a unit that is not a player unit: none.
    make<battle_kit::test_valet_t>(0x20000001, unit::side_t::ally_player, 0, {});
    EXPECT_EQ(state_.get_player(), nullptr);
    // The unit with the player's party bit has to go first, so that the player unit is the only
    // candidate.
    state_.units.clear();
    auto player = make<unit::player_unit_t>(0x20000004, unit::side_t::ally_player, 10, {});
    EXPECT_EQ(state_.get_player(), player);
    EXPECT_EQ(state_.player_serial(), 0x20000004u);
}

TEST_F(Chain, ThePassiveFlagsAreComputedForABestLevelOfZero) {
    // Best level 0 is a key like any other: the first ask computes the
    // flags; they stay until the best level changes.
    game_.best_level = 0;
    auto player = make<unit::player_unit_t>(0x20000004, unit::side_t::ally_player, 10, {});
    // The table entries point at these rows. A deque keeps its elements in place when it grows at
    // the end; a vector could move them and leave the pointers dangling.
    std::deque<tavrin::info::passiveinf_t> rows;
    const auto give = [&](std::int32_t kind) {
        tavrin::info::passiveinf_t& row = rows.emplace_back();
        row.set_i32_at(0, 0x24000100);
        row.set_i32_at(12, kind);
        game_.player_table->insert(
            {tavrin::info::passive_kind(kind), {tavrin::data::passive_t{0x24000100, 0, &row}, 1u}});
        // Clears what the unit itself has stored, so that a missing flag below can only come from
        // the flags kept by the state.
        player->clear_caches();
    };
    give(152);
    EXPECT_TRUE(state_.player_passive_flags().kind152);
    EXPECT_FALSE(state_.player_passive_flags().kind153);
    give(153);
    // The row of kind 153 is already in the table, but the best level is still 0, so the flags
    // computed earlier are returned.
    EXPECT_FALSE(state_.player_passive_flags().kind153);
    game_.best_level = 1;
    EXPECT_TRUE(state_.player_passive_flags().kind152);
    EXPECT_TRUE(state_.player_passive_flags().kind153);
}

TEST_F(Chain, MemberLookupsAndChainKeys) {
    auto player = make<unit::player_unit_t>(0x20000001, unit::side_t::ally_player, 10, {0, false});
    auto a = valet(0x20000002, {3, true});
    state_.register_in_party_chain(a);
    a->raw_hp_value = 0.0;
    EXPECT_FALSE(state_.is_unit_present(0, false));
    EXPECT_TRUE(state_.is_unit_present(2, false));
    // The unit has no hit points: it is present as a member but not as a living one.
    EXPECT_FALSE(state_.is_unit_present(2, true));
    EXPECT_EQ(state_.find_member(2, false), a);
    EXPECT_FALSE(state_.is_unit_present(7, false));
    // The player is not in the chain, and its own key {0, false} is not what comes back.
    EXPECT_EQ(state_.chain_key_of(*player), (chain_key_t{0xFFFFFFFFu, false}));
    EXPECT_EQ(state_.chain_key_of(*a), (chain_key_t{3, true}));
    auto stranger = valet(0x20000009, {1, false});
    // An unregistered companion gives the fixed key too, not its own {1, false}. The fixed order
    // is far above the small ones used here.
    EXPECT_EQ(state_.chain_key_of(*stranger), (chain_key_t{0x7FFFFFFFu, false}));
    auto enemy = battle_kit::make_test_unit(&row_, 0x2000000A);
    EXPECT_EQ(state_.chain_key_of(*enemy), (chain_key_t{0x7FFFFFFFu, false}));
}

}  // namespace
