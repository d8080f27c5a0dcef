// Traps in rings around an NPC user: the rings' cells, the keep chances and
// the shuffle on a copy of the user's first decision stream, the configured
// trap table and the presentation of the batch.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "traps_board.h"

namespace battle_floor_objects_rings {

using namespace traps_board;

constexpr std::uint64_t decision_state = 0x0BADC0FFEE0DDF00ull;

// Kind 59 with the four ring counts and chances, text key `key`.
info::skillinf_t ring_row(std::array<std::int8_t, 4> counts, std::array<float, 4> chances,
                          std::int16_t key = 0) {
    info::skillinf_t row = trap_row(59);
    put_i16(row, 34, key);
    for (std::size_t r = 0; r < 4; ++r) {
        row.bytes[36 + r] = static_cast<std::uint8_t>(counts[r]);
        put_f32(row, 52 + 4 * r, chances[r]);
    }
    return row;
}

constexpr float nan_chance = std::numeric_limits<float>::quiet_NaN();
constexpr std::array<float, 4> keep_all = {1.0f, 1.0f, 1.0f, 1.0f};

class Rings : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        // The trap table: the spike alone.
        battle_.config({{206, spike_id}, {207, 1.0}});
        user_ = npc(2, 2);
    }
    std::shared_ptr<unit::enemy_unit_t> user_;
};

// The user at (2, 2): ring 0's square is x 1..3, y 1..3; ring 1's adds the
// room's column x = 4; ring 2 the corridor cell (5, 1), ring 3 (6, 1).
const std::vector<cell_t> ring0_cells = {{1, 1}, {2, 1}, {3, 1}, {1, 2},
                                         {3, 2}, {1, 3}, {2, 3}, {3, 3}};
const std::vector<cell_t> ring1_cells = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {3, 2},
                                         {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}};

TEST_F(Rings, ARingWithoutACountPassesItsCellsToTheNextRingThatHoldsThem) {
    struct case_t {
        std::array<std::int8_t, 4> counts;
        std::vector<cell_t> cells;
    };
    const std::vector<cell_t> none;
    const case_t cases[] = {
        // Ring 0 alone: the room's column x = 4 is in no ring with a count.
        {{20, 0, 0, 0}, ring0_cells},
        // Ring 0 at 0 or below: ring 1 takes its cells, in scan order.
        {{0, 20, 0, 0}, ring1_cells},
        {{-3, 20, 0, 0}, ring1_cells},
        // No count above 0: nothing.
        {{0, 0, -1, 0}, none},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.counts));
        for (const auto& object : placed()) {
            battle().lowers->erase_by_serial(object->serial);
        }
        EXPECT_TRUE(use(user_, ring_row(c.counts, keep_all)));
        EXPECT_EQ(placed_cells(), c.cells);
        // The batch is presented even when no cell is left.
        EXPECT_EQ(names(), std::vector<std::string>{"discard_object_t<4>"});
    }
}

TEST_F(Rings, OccupiedAndWallCellsAreLeftOut) {
    trap_at(2, 1, pit_id);
    object_at(4, 2, rock_id);
    EXPECT_TRUE(use(user_, ring_row({0, 20, 0, 0}, keep_all)));
    const std::vector<cell_t> expected = {{1, 1}, {3, 1}, {4, 1}, {1, 2}, {3, 2},
                                          {1, 3}, {2, 3}, {3, 3}, {4, 3}};
    EXPECT_EQ(placed_cells(), expected);
}

TEST_F(Rings, AChanceOfOneOrNaNKeepsEveryCellWithoutADrawAndZeroKeepsNone) {
    // With a count below the list, the shuffle shows the state the chance
    // step left: the copy as the user's stream stands.
    for (const float chance : {1.0f, nan_chance, 3.0f}) {
        SCOPED_TRACE(chance);
        for (const auto& object : placed()) {
            battle().lowers->erase_by_serial(object->serial);
        }
        EXPECT_TRUE(use(user_, ring_row({0, 0, 0, 5}, {chance, chance, chance, chance})));
        // Ring 3 holds every scanned cell: ring 1's, then (5, 1) and (6, 1)
        // in scan order.
        std::vector<cell_t> all = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {1, 2},
                                   {3, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}};
        reference_t reference{decision_state};
        reference.shuffle(all);
        all.resize(5);
        EXPECT_EQ(placed_cells(), all);
    }
    for (const auto& object : placed()) {
        battle().lowers->erase_by_serial(object->serial);
    }
    EXPECT_TRUE(use(user_, ring_row({20, 0, 0, 0}, {0.0f, 1.0f, 1.0f, 1.0f})));
    EXPECT_TRUE(placed().empty());
}

TEST_F(Rings, AChanceBelowOneDrawsOncePerCellInScanOrder) {
    EXPECT_TRUE(use(user_, ring_row({20, 0, 0, 0}, {0.5f, 1.0f, 1.0f, 1.0f})));
    reference_t reference{decision_state};
    std::vector<cell_t> kept;
    for (const cell_t& cell : ring0_cells) {
        if (0.5 > reference.real()) {
            kept.push_back(cell);
        }
    }
    // The list is not above its count: kept in scan order.
    EXPECT_EQ(placed_cells(), kept);
    ASSERT_FALSE(kept.empty());
    ASSERT_LT(kept.size(), ring0_cells.size());
}

TEST_F(Rings, TheTrapTableIsPickedByWeightFromTheSameCopy) {
    // Cell 206 names a record that does not exist: skipped, the walk goes
    // on; 210 and 211 follow; 212 is missing and ends the table.
    battle_.config(
        {{206, 0x01009999}, {207, 5.0}, {208, spike_id}, {209, 1.0}, {210, pit_id}, {211, 3.0}});
    EXPECT_TRUE(use(user_, ring_row({0, 20, 0, 0}, keep_all)));
    reference_t reference{decision_state};
    std::string expected;
    for (std::size_t k = 0; k < ring1_cells.size(); ++k) {
        // d = u x 4: the spike when d is at most its weight 1.
        expected += reference.real() * 4.0 <= 1.0 ? 'S' : 'P';
    }
    std::string records;
    for (const auto& object : placed()) {
        records += object->record->id() == spike_id ? 'S' : 'P';
    }
    EXPECT_EQ(records, expected);
    EXPECT_NE(records.find('S'), std::string::npos);
    EXPECT_NE(records.find('P'), std::string::npos);
}

TEST_F(Rings, TheUsersStreamIsLeftAsItWas) {
    EXPECT_TRUE(use(user_, ring_row({0, 0, 0, 3}, {0.5f, 0.5f, 0.5f, 0.5f})));
    EXPECT_FALSE(placed().empty());
    EXPECT_EQ(logic::ai_of(*user_)->stream[0], xorshift64(decision_state));
}

TEST_F(Rings, WithoutATrapTableOrAnNpcUserNothingIsPlacedOrPresented) {
    battle_.config({{206, 0}, {207, 1.0}});
    EXPECT_TRUE(use(user_, ring_row({20, 0, 0, 0}, keep_all, 512)));
    EXPECT_TRUE(placed().empty());
    EXPECT_TRUE(suborders().empty());

    battle_.config({{206, spike_id}, {207, 1.0}});
    const auto hero = battle_.player(10, 2);
    EXPECT_TRUE(use(hero, ring_row({20, 0, 0, 0}, keep_all, 512)));
    EXPECT_TRUE(placed().empty());
    EXPECT_TRUE(suborders().empty());
}

TEST_F(Rings, TheBatchHoldsOneHandleAndNamesTheUserInItsSideColour) {
    EXPECT_TRUE(use(user_, ring_row({2, 0, 0, 0}, keep_all, 512)));
    ASSERT_EQ(placed().size(), 2u);
    EXPECT_EQ(names(), (std::vector<std::string>{"discard_object_t<4>", "show_log_t<5>"}));
    EXPECT_EQ(logs(), std::vector<std::string>{"show_log_t<5> [ff8000]Imp[] sets traps."});
    // Placed with the record's own flag: the spike starts hidden.
    EXPECT_EQ(placed_flags(), "hh");
}

}  // namespace battle_floor_objects_rings
