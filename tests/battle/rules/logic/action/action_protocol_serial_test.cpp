// The logic serial counter that every action and act takes from.

#include <cstdint>

#include <gtest/gtest.h>

#include "battle/rules/logic/action/action.h"
#include "battle/state/data/globals.h"

namespace battle_action_protocol_serial {

namespace logic = tavrin::battle::logic;

TEST(ActionSerial, WrapsAsAnUnsignedWordAndSkipsZero) {
    struct case_t {
        std::uint32_t counter;
        std::int32_t next;
    };
    // counter + 1 as a signed word; the sum 0 (counter 0xFFFFFFFF) gives 1.
    const case_t cases[] = {
        {0u, 1},
        {41u, 42},
        {0x7FFFFFFEu, 2147483647},
        {0x7FFFFFFFu, static_cast<std::int32_t>(0x80000000u)},
        {0xFFFFFFFEu, -1},
        {0xFFFFFFFFu, 1},
    };
    for (const case_t& c : cases) {
        tavrin::battle::battle_globals_t globals;
        globals.kept.action_serial = c.counter;
        EXPECT_EQ(logic::next_action_serial(globals), c.next) << "counter " << c.counter;
        EXPECT_EQ(globals.kept.action_serial, static_cast<std::uint32_t>(c.next));
    }
}

TEST(ActionSerial, SurvivesTheBattleStartReset) {
    tavrin::battle::battle_globals_t globals;
    globals.kept.action_serial = 7u;
    globals.reset_for_battle();
    EXPECT_EQ(logic::next_action_serial(globals), 8);
}

}  // namespace battle_action_protocol_serial
