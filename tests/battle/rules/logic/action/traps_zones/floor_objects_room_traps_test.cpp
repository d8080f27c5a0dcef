// Traps over the floor's rooms: the shares of the room cells (kind 63), the
// parameter record's candidates (kind 66) and the act's area (kind 90), on
// copies of the battle's rules generator.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/floor_records.h"
#include "traps_board.h"

namespace battle_floor_objects_room_traps {

using namespace traps_board;

constexpr std::uint64_t battle_state = 0x1234567887654321ull;

// The walkable room cells of the two-room floor as indexes (width 14), room
// by room, row by row; the player's origin (2, 2) left out.
std::vector<std::int32_t> room_cells_without(cell_t skipped) {
    std::vector<std::int32_t> out;
    for (const std::int32_t x0 : {1, 9}) {
        for (std::int32_t y = 1; y < 4; ++y) {
            for (std::int32_t x = x0; x < x0 + 4; ++x) {
                if (x != skipped.x || y != skipped.y) {
                    out.push_back(y * 14 + x);
                }
            }
        }
    }
    return out;
}

cell_t cell_of(std::int32_t index) {
    return {index % 14, index / 14};
}

// Kind 63: record, text key, revealed share r0, recorded share r1.
info::skillinf_t share_row(std::int32_t record, float revealed, float recorded,
                           std::int32_t key = 0) {
    info::skillinf_t row = trap_row(63);
    row.set_i32_at(32, record);
    row.set_i32_at(36, key);
    put_f32(row, 52, revealed);
    put_f32(row, 56, recorded);
    return row;
}

class RoomTraps : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        hero_ = battle_.player(2, 2);
        user_ = npc(10, 2);
    }
    // The battle's generator after `steps` steps from the test's state.
    static xorshift64 advanced(int steps) {
        xorshift64 g(battle_state);
        for (int i = 0; i < steps; ++i) {
            g.step();
        }
        return g;
    }
    std::shared_ptr<unit::player_unit_t> hero_;
    std::shared_ptr<unit::enemy_unit_t> user_;
};

TEST_F(RoomTraps, SharesOfTheRoomCellsRoundHalvesToEvenAndPlaceFromTheBack) {
    // 24 room cells: 24 x 0.0625 = 1.5 gives 2 placed as recorded, 24 x
    // 0.1875 = 4.5 gives 4 revealed.
    EXPECT_TRUE(use(user_, share_row(spike_id, 0.1875f, 0.0625f, 512)));
    std::vector<std::int32_t> cells = room_cells_without({2, 2});
    reference_t reference{battle_state};
    reference.shuffle(cells);
    std::vector<cell_t> expected;
    for (std::size_t k = 0; k < 6; ++k) {
        expected.push_back(cell_of(cells[cells.size() - 1 - k]));
    }
    EXPECT_EQ(placed_cells(), expected);
    EXPECT_EQ(placed_flags(), "hhrrrr");
    EXPECT_EQ(names(), (std::vector<std::string>{"discard_object_t<4>", "show_log_t<5>"}));
    EXPECT_EQ(logs(), std::vector<std::string>{"show_log_t<5> [ff8000]Imp[] sets traps."});
    // The stored generator moved by one step.
    EXPECT_EQ(battle().state().trap_generator, advanced(1));
}

TEST_F(RoomTraps, ACrowdedFloorGetsFewerTrapsThanTheShare) {
    // Objects on 20 of the 23 cells: the shares still count all 24.
    std::int32_t covered = 0;
    for (const std::int32_t index : room_cells_without({2, 2})) {
        if (covered++ < 20) {
            object_at(index % 14, index / 14, rock_id);
        }
    }
    EXPECT_TRUE(use(user_, share_row(spike_id, 0.1875f, 0.0625f)));
    EXPECT_EQ(placed_flags(), "hhr");
    // No key: the discard alone.
    EXPECT_EQ(names(), std::vector<std::string>{"discard_object_t<4>"});
}

TEST_F(RoomTraps, TheDifficultyFlagDropsTheHiddenShare) {
    info::difficultyinf_t difficulty = info::default_difficultyinf();
    difficulty.bytes[192] = 0x01;
    battle().difficulty = &difficulty;
    EXPECT_TRUE(use(user_, share_row(spike_id, 0.1875f, 0.5f)));
    EXPECT_EQ(placed_flags(), "rrrr");
    battle().difficulty = nullptr;
}

TEST_F(RoomTraps, AKind12RecordIsPlacedOnTakenCellsToo) {
    object_at(3, 3, rock_id);
    EXPECT_TRUE(use(user_, share_row(mist_id, 1.0f, 0.0f)));
    std::vector<cell_t> cells = placed_cells();
    EXPECT_EQ(cells.size(), 24u);
    EXPECT_NE(std::find(cells.begin(), cells.end(), cell_t{2, 2}), cells.end());
    EXPECT_NE(std::find(cells.begin(), cells.end(), cell_t{3, 3}), cells.end());
}

TEST_F(RoomTraps, WithoutAnNpcUserOrARecordTheSharesDoNothing) {
    EXPECT_TRUE(use(hero_, share_row(spike_id, 1.0f, 1.0f, 512)));
    EXPECT_TRUE(use(user_, share_row(0x01009999, 1.0f, 1.0f, 512)));
    EXPECT_TRUE(placed().empty());
    EXPECT_TRUE(suborders().empty());
    EXPECT_EQ(battle().state().trap_generator, advanced(0));
}

// ---- Kind 66.

class ParameterTraps : public RoomTraps {};

TEST_F(ParameterTraps, TheTrapCounterWalksTheCandidateSetsOnTwoCopies) {
    para(skill_id & ~0x00800000, {spike_id, pit_id}, std::nan(""));
    // Bit 23 of the skill id is cleared for the lookup.
    EXPECT_TRUE(use(user_, trap_row(66, skill_id | 0x00800000)));
    // 23 free cells x 0.25 (the default) = 5.75: the first 6 of the shuffled
    // list, placed from the back.
    std::vector<std::int32_t> cells = room_cells_without({2, 2});
    reference_t reference{battle_state};
    reference.shuffle(cells);
    std::vector<cell_t> expected;
    for (std::size_t k = 6; k-- > 0;) {
        expected.push_back(cell_of(cells[k]));
    }
    EXPECT_EQ(placed_cells(), expected);
    for (const auto& object : placed()) {
        EXPECT_EQ(object->record->id(), spike_id);
    }
    EXPECT_EQ(names(), std::vector<std::string>{"discard_object_t<4>"});
    EXPECT_EQ(logic::ai_of(*user_)->trap_count, 1);
    EXPECT_EQ(battle().state().trap_generator, advanced(1));

    // The second use takes the second set.
    const std::size_t before = placed().size();
    EXPECT_TRUE(use(user_, trap_row(66)));
    const auto all = placed();
    ASSERT_GT(all.size(), before);
    EXPECT_EQ(all.back()->record->id(), pit_id);
    EXPECT_EQ(logic::ai_of(*user_)->trap_count, 2);
}

TEST_F(ParameterTraps, TheAreaRatioBoundsTheCells) {
    para(skill_id, {spike_id}, 0.0);
    EXPECT_FALSE(use(user_, trap_row(66)));
    EXPECT_TRUE(placed().empty());
    EXPECT_TRUE(suborders().empty());
    // Found, so the counter and the generator moved.
    EXPECT_EQ(logic::ai_of(*user_)->trap_count, 1);
    EXPECT_EQ(battle().state().trap_generator, advanced(1));

    para(skill_id, {spike_id}, 2.5);
    EXPECT_TRUE(use(user_, trap_row(66)));
    EXPECT_EQ(placed().size(), 23u);
}

TEST_F(ParameterTraps, NoCandidatesOrAUserWithoutDecisionStateAnswerFalse) {
    // No parameter record: the counter still rises, the generator stays.
    EXPECT_FALSE(use(user_, trap_row(66)));
    EXPECT_EQ(logic::ai_of(*user_)->trap_count, 1);
    EXPECT_EQ(battle().state().trap_generator, advanced(0));

    // Mended: the player has no decision state; nothing changes.
    para(skill_id, {spike_id}, 1.0);
    EXPECT_FALSE(use(hero_, trap_row(66)));
    EXPECT_TRUE(placed().empty());
    EXPECT_TRUE(suborders().empty());
    EXPECT_EQ(battle().state().trap_generator, advanced(0));
}

// ---- Kind 90.

info::skillinf_t area_row(std::int32_t record, std::int32_t key) {
    info::skillinf_t row = trap_row(90);
    row.set_i32_at(32, record);
    row.set_i32_at(36, key);
    return row;
}

TEST_F(RoomTraps, TheAreaCellsInsideTheUsersRoomAreRevealed) {
    const auto user = npc(2, 1);
    start(user, area_row(spike_id, 512));
    act_->area_cells = {{1, 1}, {9, 1}, {3, 2}, {6, 1}};
    EXPECT_TRUE(run_global());
    EXPECT_EQ(placed_cells(), (std::vector<cell_t>{{1, 1}, {9, 1}, {3, 2}, {6, 1}}));
    EXPECT_EQ(placed_flags(), "rhrh");
    EXPECT_EQ(logs(), std::vector<std::string>{"show_log_t<5> [ff8000]Imp[] sets traps."});

    // From the corridor no cell is inside a room.
    for (const auto& object : placed()) {
        battle().lowers->erase_by_serial(object->serial);
    }
    const auto walker = npc(7, 1);
    start(walker, area_row(spike_id, 0));
    act_->area_cells = {{1, 1}, {6, 1}};
    EXPECT_TRUE(run_global());
    EXPECT_EQ(placed_flags(), "hh");
    EXPECT_EQ(names(), std::vector<std::string>{"discard_object_t<4>"});
}

TEST_F(RoomTraps, AnAreaWithoutARecordPlacesNothing) {
    start(user_, area_row(0x01009999, 512));
    act_->area_cells = {{9, 1}};
    EXPECT_TRUE(run_global());
    EXPECT_TRUE(placed().empty());
    EXPECT_TRUE(suborders().empty());
}

}  // namespace battle_floor_objects_room_traps
