// The decision-code tests of the ring traps (kind 59) and of the usage rate
// (kind 65): watched hidden traps, and the "usage-rate" values with their
// chance tests on fresh copies of one state.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "traps_board.h"

namespace battle_floor_objects_trap_tests {

using namespace traps_board;

constexpr std::uint64_t decision_state = 0x0BADC0FFEE0DDF00ull;

class TrapTests : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        user_ = npc(2, 2);
    }
    std::int32_t ring_test(std::int16_t mode_word) {
        info::skillinf_t row = trap_row(59);
        put_i16(row, 32, mode_word);
        return logic::ring_trap_usability(*user_, *user_, row, 0);
    }
    // The "btParam" entry of the skill: "usage-rate" with the members given
    // as JSON-like pairs of a key and a list of numbers (one number is
    // written plain).
    void usage(const std::vector<std::pair<std::string, std::vector<double>>>& members) {
        auto w = tavrin::tdl::writer_t::open_object();
        w.put_string(std::to_string(skill_id).c_str());
        {
            auto entry = w.begin_object();
            w.put_string("usage-rate");
            auto rate = w.begin_object();
            for (const auto& [key, values] : members) {
                w.put_string(key.c_str());
                if (values.size() == 1) {
                    w.put_double(values[0]);
                    continue;
                }
                auto list = w.begin_array();
                for (const double v : values) {
                    w.put_double(v);
                }
            }
        }
        gamedata_test::write_data(battle_.tree, "btParam", w.finish());
        tavrin::info::reset_para();
    }
    std::int32_t rate(std::int32_t mode = 0) {
        return logic::usage_rate_usability(*user_, *user_, trap_row(65), mode);
    }
    std::shared_ptr<unit::enemy_unit_t> user_;
};

TEST_F(TrapTests, TheRingTestWatchesTheMarkedTrapsWhileAllAreHidden) {
    // No watched trap: H fails.
    trap_at(5, 1, spike_id, false);
    EXPECT_EQ(ring_test(0), 2);
    EXPECT_EQ(ring_test(1), 0);
    trap_at(9, 1, pit_id, true);
    trap_at(10, 3, pit_id, true);
    EXPECT_EQ(ring_test(0), 0);
    EXPECT_EQ(ring_test(-1), 2);
    // One watched trap revealed: H fails.
    trap_at(11, 3, pit_id, false);
    EXPECT_EQ(ring_test(0), 2);
    EXPECT_EQ(ring_test(1), 0);
}

TEST_F(TrapTests, AModeArgumentOrNoUsageRateAnswersWithoutADraw) {
    EXPECT_EQ(rate(0), 0);  // no parameter record
    usage({{"life", {0.5}}});
    EXPECT_EQ(rate(1), 0);
    EXPECT_EQ(rate(2), 1);
    EXPECT_EQ(rate(3), 1);
    EXPECT_EQ(logic::ai_of(*user_)->stream[0], xorshift64(decision_state));
}

TEST_F(TrapTests, TheUsageRateValues) {
    struct case_t {
        const char* name;
        std::vector<std::pair<std::string, std::vector<double>>> members;
        std::int32_t expected;
    };
    const case_t cases[] = {
        // Full HP: the life ratio 1.0 reaches any L up to 1 and ends the
        // test before the sure chance of B.
        {"life reached", {{"life", {1.0}}, {"friendly-unit", {1.0}}}, 1},
        {"life above", {{"life", {1.5}}, {"friendly-unit", {1.0}}}, 0},
        // One living enemy-side unit (the user): the value at index 1.
        {"friendly sure", {{"friendly-unit", {0.0, 1.0}}}, 0},
        {"friendly never", {{"friendly-unit", {1.0, 0.0}}}, 1},
        // C = 1 passes its chance; scaled by A = 0 it fails.
        {"trap sure", {{"trap", {1.0}}}, 1},
        {"trap scaled to zero", {{"trap", {1.0}}, {"distance", {0.0}}}, 0},
        {"nothing", {{"other", {1.0}}}, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        usage(c.members);
        const xorshift64 before = logic::ai_of(*user_)->stream[0];
        EXPECT_EQ(rate(), c.expected);
        // The stored stream moved by one step.
        xorshift64 after = before;
        after.step();
        EXPECT_EQ(logic::ai_of(*user_)->stream[0], after);
    }
}

TEST_F(TrapTests, EveryChanceTestDrawsTheSameNumber) {
    // B = 0.5 then C = 0.5: a first draw at or above 0.5 fails B, and the
    // same number fails C: 0 either way.
    usage({{"friendly-unit", {0.5}}, {"trap", {0.5}}});
    EXPECT_EQ(rate(), 0);
    // B = D = 0.5 with the chance of u: 0 when u < 0.5, else 1 (with the
    // next state: the stored stream moved once).
    reference_t second{decision_state};
    second.next();
    const double v = second.real();
    usage({{"friendly-unit", {0.5}}, {"ignited-trap", {0.5}}});
    EXPECT_EQ(rate(), v < 0.5 ? 0 : 1);
}

TEST_F(TrapTests, TheDistanceScalesTheChancesByThePlayersDistance) {
    // The player three cells away: "distance" index 3 gives 0.0, so B x A
    // is 0 and never passes.
    battle_.player(5, 1);
    usage({{"friendly-unit", {1.0}}, {"distance", {1.0, 1.0, 1.0, 0.0}}});
    EXPECT_EQ(rate(), 1);
    usage({{"friendly-unit", {1.0}}, {"distance", {0.0, 0.0, 0.0, 1.0}}});
    EXPECT_EQ(rate(), 0);
}

}  // namespace battle_floor_objects_trap_tests
