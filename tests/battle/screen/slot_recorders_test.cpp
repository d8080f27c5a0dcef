// The recorders of the hook slots a run leaves empty: one trace line per
// call, a plain answer, and the filled slots left alone; after them the
// battle's start names no empty slot.

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/screen/slot_recorders.h"
#include "battle/state/data/hooks.h"
#include "support/log_capture.h"

namespace {

TEST(SlotRecorders, EachCallOfAnEmptySlotLeavesOneLineAndAPlainAnswer) {
    tavrin::battle::battle_hooks_t hooks;
    std::vector<std::string> lines;
    hooks.camp_running.Set([] { return true; });
    const std::string filled = tavrin::battle::fill_empty_slots(
        hooks, [&lines](const std::string& line) { lines.push_back(line); });
    // Filled ones are kept and not named.
    EXPECT_EQ(filled.find("battle.camp_running"), std::string::npos);
    EXPECT_NE(filled.find("battle.floor_start"), std::string::npos);
    EXPECT_TRUE(hooks.camp_running());
    EXPECT_TRUE(lines.empty());

    EXPECT_EQ(hooks.active_player_listeners(), nullptr);
    hooks.hide_operation_guide();
    hooks.hide_operation_guide();
    EXPECT_EQ(lines, (std::vector<std::string>{"slot battle.active_player_listeners",
                                               "slot battle.hide_operation_guide",
                                               "slot battle.hide_operation_guide"}));
}

TEST(SlotRecorders, AfterThemNoSlotIsNamedEmpty) {
    tavrin::battle::battle_hooks_t hooks;
    tavrin::battle::fill_empty_slots(hooks, {});
    testing_support::log_capture log;
    tavrin::battle::log_empty_hooks(hooks);
    EXPECT_FALSE(log.has("not built yet")) << log.text();
    // The check itself: an empty slot is named.
    hooks.floor_start.Clear();
    tavrin::battle::log_empty_hooks(hooks);
    EXPECT_TRUE(log.has("not built yet, answered plainly: floor_start")) << log.text();
}

// The one list of slots covers the whole struct: every member is a slot
// (all slots have one size, whatever their signature), each is visited
// once, and each name is "battle." and the member's name.
TEST(SlotRecorders, TheSlotListCoversEverySlotOfTheHooksOnce) {
    tavrin::battle::battle_hooks_t hooks;
    std::set<std::string> names;
    std::size_t visits = 0;
    tavrin::battle::for_each_slot(hooks, [&](const auto& slot) {
        ++visits;
        names.insert(slot.Name());
        EXPECT_TRUE(std::string(slot.Name()).starts_with("battle.")) << slot.Name();
    });
    EXPECT_EQ(names.size(), visits);
    EXPECT_EQ(visits * sizeof(HookSlot<void()>), sizeof(tavrin::battle::battle_hooks_t));
    EXPECT_STREQ(tavrin::battle::short_slot_name(hooks.think_enemy.Name()), "think_enemy");
}

}  // namespace
