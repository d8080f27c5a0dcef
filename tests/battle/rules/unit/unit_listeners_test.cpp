// The walks over the battle's unit listeners (broadcasts, the unit at a
// cell) and the reveal map.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/fnv1a.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/unit_listeners.h"
#include "battle/state/data/state.h"
#include "tools/battle_kit/state/settable_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace battle = tavrin::battle;
using battle::chain_key_t;

// Checks the walks over the listener map, whose entries refer to units without owning them, and
// the reveal map, the id hash and the owner lock next to them. The fixture enters units into both
// the registry and the listener map, and the tests then let some expire. A walk counts its nesting
// in walk_depth; a nested broadcast leaves expired entries alone, as erasing them could pull an
// entry out from under the outer walk, and the outermost one removes them.
class UnitListeners : public ::testing::Test {
protected:
    // A unit of `size` at (x, y) entered into the registry and the listener
    // map under key `order`.
    std::shared_ptr<battle_kit::test_unit_t> listen(std::uint32_t serial, std::int32_t order,
                                                    std::int32_t x = 0, std::int32_t y = 0) {
        tavrin::battle::unit::init_record_t init;
        init.system = &state_;
        init.serial = serial;
        init.record = &row_;
        init.x = x;
        init.y = y;
        auto made = battle_kit::make_test_unit(init);
        state_.add_unit(made);
        state_.chain_map[chain_key_t{static_cast<std::uint32_t>(order), false}] = made;
        return made;
    }

    tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 100, .size = 2});
    battle::state_t state_;
};

TEST_F(UnitListeners, ANestedBroadcastErasesNothingAndTheOuterWalkGoesOn) {
    auto a = listen(0x20000001, 1);
    auto b = listen(0x20000002, 2);
    auto c = listen(0x20000003, 3);
    // Both owners have to go, the registry's and the local one, before the entry of b expires; its
    // key stays in the chain map.
    state_.units.erase(b->serial);
    b.reset();
    std::vector<std::uint32_t> outer;
    std::vector<std::uint32_t> inner;
    battle::broadcast_units(state_, [&](tavrin::battle::unit::unit_t& unit) {
        outer.push_back(unit.serial);
        if (unit.serial == 0x20000001) {
            battle::broadcast_units(state_, [&](tavrin::battle::unit::unit_t& nested) {
                inner.push_back(nested.serial);
            });
            // The expired entry is still there for the outer walk.
            EXPECT_EQ(state_.chain_map.size(), 3u);
        }
    });
    EXPECT_EQ(outer, (std::vector<std::uint32_t>{0x20000001, 0x20000003}));
    EXPECT_EQ(inner, (std::vector<std::uint32_t>{0x20000001, 0x20000003}));
    // The outermost walk erased it on its way.
    EXPECT_EQ(state_.chain_map.size(), 2u);
    EXPECT_EQ(state_.walk_depth, 0);
}

TEST_F(UnitListeners, AThrowingOperationLeavesTheNestingCounterAsItWas) {
    listen(0x20000001, 1);
    EXPECT_THROW(battle::broadcast_units(state_, [](tavrin::battle::unit::unit_t&) { throw 1; }),
                 int);
    // A counter left at 1 would make later walks look nested, and expired entries would then stay
    // in the map.
    EXPECT_EQ(state_.walk_depth, 0);
}

TEST_F(UnitListeners, TheCellTestTakesTheLeftAndUpperEdgesButNotTheRightAndLower) {
    // A 2 x 2 footprint {3, 4, 5, 6}.
    listen(0x20000001, 1, 3, 4);
    struct cell_case_t {
        std::int32_t x;
        std::int32_t y;
        bool covered;
    };
    // Covered means 3 <= x < 5 and 4 <= y < 6, so (4,5) is the last cell inside, while (5,4) and
    // (3,6) are the first ones past the edges.
    const std::vector<cell_case_t> cases{{3, 4, true},  {4, 5, true},  {5, 4, false}, {3, 6, false},
                                         {2, 4, false}, {3, 3, false}, {5, 6, false}, {4, 4, true}};
    for (const cell_case_t& c : cases) {
        EXPECT_EQ(battle::unit_at_cell(state_, {c.x, c.y}), c.covered) << c.x << "," << c.y;
        EXPECT_EQ(state_.walk_depth, 0);
    }
}

TEST_F(UnitListeners, TheCellTestSkipsExpiredListenersAndStopsAtTheFirstHit) {
    auto gone = listen(0x20000001, 1, 0, 0);
    listen(0x20000002, 2, 0, 0);
    state_.units.erase(gone->serial);
    gone.reset();
    // The expired entry is stepped over. The second unit covers 0 to 1 in both directions, so
    // (1,1) hits and (2,2) misses, and by the end the dead entry is gone.
    EXPECT_TRUE(battle::unit_at_cell(state_, {1, 1}));
    EXPECT_FALSE(battle::unit_at_cell(state_, {2, 2}));
    EXPECT_EQ(state_.chain_map.size(), 1u);
}

TEST_F(UnitListeners, RevealingEntersALiveUnitOnceAndHidingErasesIt) {
    auto a = listen(0x20000001, 1);
    battle::set_revealed(state_, 0x20000001, true);
    ASSERT_EQ(state_.reveal_map.count(0x20000001), 1u);
    EXPECT_EQ(state_.reveal_map.at(0x20000001).lock(), a);
    // An existing entry stays as it is.
    state_.reveal_map[0x20000001].reset();
    battle::set_revealed(state_, 0x20000001, true);
    EXPECT_EQ(state_.reveal_map.at(0x20000001).lock(), nullptr);
    // No unit of that id: nothing is entered.
    battle::set_revealed(state_, 0x20000009, true);
    EXPECT_EQ(state_.reveal_map.count(0x20000009), 0u);
    battle::set_revealed(state_, 0x20000001, false);
    EXPECT_TRUE(state_.reveal_map.empty());
}

TEST(RevealHash, IsFnv1aOverTheIdsFourBytesLowestFirst) {
    constexpr tavrin::int32_fnv1a_t hash;
    EXPECT_EQ(hash(0), 0x4B95F515u);
    // 0x01 then three zero bytes.
    std::uint32_t expected = 0x811C9DC5u;
    for (const std::uint32_t byte : {0x01u, 0x00u, 0x00u, 0x00u}) {
        // FNV-1a takes the byte in with xor first and multiplies afterwards; the uint32 product
        // wraps modulo 2^32, as the hash needs.
        expected = (expected ^ byte) * 16777619u;
    }
    EXPECT_EQ(hash(1), expected);
    // -1 is four bytes of 0xFF.
    EXPECT_EQ(hash(-1), 0xE3160FB1u);
}

TEST(OwnerLock, AnExpiredOwnerGivesAnEmptyReference) {
    auto owner = std::make_shared<int>(5);
    const std::weak_ptr<int> weak = owner;
    EXPECT_EQ(battle::lock_owner(weak), owner);
    owner.reset();
    EXPECT_EQ(battle::lock_owner(weak), nullptr);
}

}  // namespace
