// The zone under the user: the blocker in its footprint, the hit memo, the
// placement with its line and discard, and the blocked-place line.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "traps_board.h"

namespace battle_floor_objects_zones {

using namespace traps_board;

info::skillinf_t zone_row(std::int32_t record) {
    info::skillinf_t row = trap_row(35);
    row.set_i32_at(32, record);
    return row;
}

class Zones : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        user_ = npc(2, 2);
    }
    logic::add_zone_t& zone() { return dynamic_cast<logic::add_zone_t&>(action()); }
    // The zone's step on the user itself with the subject's hit grade.
    bool compute(std::int32_t record, std::int32_t grade) {
        start(user_, zone_row(record));
        act::subject_t subject(*user_);
        subject.hit() = grade;
        return zone().compute(subject, *user_target_);
    }
    std::shared_ptr<unit::enemy_unit_t> user_;
};

TEST_F(Zones, AFreeFootprintTakesTheZoneWithItsLineAndAnEarlyDiscard) {
    EXPECT_TRUE(compute(zone_id, 2));
    const auto objects = placed();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->record->id(), zone_id);
    EXPECT_EQ(placed_cells(), (std::vector<cell_t>{{2, 2}}));
    EXPECT_EQ(names(), (std::vector<std::string>{"discard_object_t<3>", "show_log_t<4>"}));
    EXPECT_EQ(logs(), std::vector<std::string>{"show_log_t<4> [ff8000]Imp[] lays a zone[40ff40]."});
}

TEST_F(Zones, ABlockerIsNamedInTheColourOfItsIdKind) {
    struct case_t {
        std::int32_t blocker;
        bool trap;
        std::int32_t zone_record;
        std::int32_t grade;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> none;
    const case_t cases[] = {
        // Id kind 1 (traps): the trap colour, the safe trap the zone's.
        {spike_id, true, zone_id, 2, {"show_log_t<4> [40ff40]Spike is in the way[40ff40]!"}},
        {safe_id, true, zone_id, 2, {"show_log_t<4> [40ff40]Haven is in the way[40ff40]!"}},
        // Id kinds 2 to 8: the item colour; any other kind: uncoloured.
        {jar_id, false, zone_id, 2, {"show_log_t<4> [ffff40]Jar is in the way[40ff40]!"}},
        {rock_id, false, zone_id, 2, {"show_log_t<4> Rock is in the way[40ff40]!"}},
        // A miss or a missing record with a blocker: the same line.
        {spike_id, true, zone_id, 1, {"show_log_t<4> [40ff40]Spike is in the way[40ff40]!"}},
        {spike_id, true, 0x01009999, 2, {"show_log_t<4> [40ff40]Spike is in the way[40ff40]!"}},
        // A kind-7 trap or a kind-12 object lets the zone through; without
        // a zone to place, nothing at all is said.
        {gate_id, true, 0x01009999, 2, none},
        {mist_id, true, zone_id, 1, none},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.blocker);
        SCOPED_TRACE(c.grade);
        for (const auto& entry : std::vector(battle().lowers->entries())) {
            battle().lowers->erase_by_serial(entry.object->serial);
        }
        if (c.trap) {
            trap_at(2, 2, c.blocker);
        } else {
            object_at(2, 2, c.blocker);
        }
        EXPECT_FALSE(compute(c.zone_record, c.grade));
        EXPECT_TRUE(placed().empty());
        EXPECT_EQ(logs(), c.lines);
        EXPECT_EQ(names().size(), c.lines.size());
    }
}

TEST_F(Zones, AKind7TrapOrAKind12ObjectDoNotBlock) {
    trap_at(2, 2, gate_id);
    trap_at(2, 2, mist_id);
    EXPECT_TRUE(compute(zone_id, 2));
    EXPECT_EQ(placed().size(), 1u);
}

TEST_F(Zones, TheHitTestRemembersOnlyWhenNothingBlocks) {
    start(user_, zone_row(zone_id));
    const auto blocker = trap_at(2, 2, spike_id);
    EXPECT_FALSE(zone().is_hit(*user_target_));
    EXPECT_TRUE(zone().hit_memo.empty());
    battle().lowers->erase_by_serial(blocker->serial);
    EXPECT_TRUE(zone().is_hit(*user_target_));
    ASSERT_EQ(zone().hit_memo.size(), 1u);
    EXPECT_EQ(zone().hit_memo.begin()->second, 0);
    // A remembered miss code answers false.
    zone().hit_memo.begin()->second = 1;
    EXPECT_FALSE(zone().is_hit(*user_target_));
}

}  // namespace battle_floor_objects_zones
