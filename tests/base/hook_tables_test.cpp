/*
 * Checks that registered tables of hook slots report those still empty, each by its name and the
 * library that fills it. The fixture registers one table of two slots, and its callback reads them
 * anew for each report, so a Set between two reports shows in the second.
 */
#include "base/hook_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "support/file_tree.h"

namespace {

using Names = std::vector<std::string>;

// Two slots of a table, each naming the library that fills it.
struct TwoSlots {
    HookSlot<int()> load{"test.load", "lib_load"};
    HookSlot<void(int)> show{"test.show", "lib_show"};
};

class HookTables : public testing::Test {
protected:
    void SetUp() override {
        ResetHookTablesForTesting();
        AddHookTable([this](const std::function<void(const HookSlotView&)>& visit) {
            visit({slots.load.Name(), slots.load.Filler(), static_cast<bool>(slots.load)});
            visit({slots.show.Name(), slots.show.Filler(), static_cast<bool>(slots.show)});
        });
    }
    // The registered callback captures this fixture, so it has to be dropped before the slots are
    // destroyed.
    void TearDown() override { ResetHookTablesForTesting(); }
    TwoSlots slots;
};

TEST_F(HookTables, EmptySlotsAreNamedWithTheirFillerAsTheyAreWhenRead) {
    EXPECT_EQ(EmptyHookSlots(), (Names{"test.load (lib_load)", "test.show (lib_show)"}));
    slots.load.Set([] { return 1; });
    EXPECT_EQ(EmptyHookSlots(), Names{"test.show (lib_show)"});
    slots.show.Set([](int) {});
    EXPECT_TRUE(EmptyHookSlots().empty());
}

TEST_F(HookTables, StartUpLogsTheEmptySlotsInOneLineAndNothingWhenAllAreFilled) {
    file_testing::LogLines log;
    slots.load.Set([] { return 1; });
    LogEmptyHookSlots();
    EXPECT_EQ(log.Lines(), Names{"Hook slots empty: test.show (lib_show)"});
    slots.show.Set([](int) {});
    LogEmptyHookSlots();
    // The count stays at one because the second call, with both slots filled, adds no line.
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(HookTables, ASlotOfATableFilledTwiceIsAWiringFault) {
    slots.load.Set([] { return 1; });
    // Debug builds run this statement in a child process and expect it to die with the message;
    // with NDEBUG it is simply executed.
    EXPECT_DEBUG_DEATH(slots.load.Set([] { return 2; }),
                       "the hook slot \"test.load\" is filled twice");
}

}  // namespace
