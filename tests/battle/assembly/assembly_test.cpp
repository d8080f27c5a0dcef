/*
 * Checks which hook slots the battle's assembly fills and who is named as filling them. Each test
 * starts from a fresh set of hooks, runs an installer on it and walks the slots, comparing the
 * names left empty or the recorded fillers. The rules-only installer is measured against the full
 * one, so the two lists of empty slots stay tied together. Installing twice on one set of hooks is
 * expected to abort in debug builds.
 */
#include "battle/assembly/battle_assembly.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "battle/state/data/hooks.h"

namespace battle_assembly {

using names_t = std::set<std::string>;

// A slot converts to false while nothing fills it. Collecting short names in a set makes the
// comparison independent of the order in which the slots are visited.
names_t empty_slots(const tavrin::battle::battle_hooks_t& hooks) {
    names_t names;
    tavrin::battle::for_each_slot(hooks, [&names](const auto& slot) {
        if (!slot) {
            names.insert(tavrin::battle::short_slot_name(slot.Name()));
        }
    });
    return names;
}

TEST(BattleAssembly, FillsEveryRulesSlotButThoseOfOtherFillersAndThoseNotBuiltYet) {
    tavrin::battle::battle_hooks_t hooks;
    tavrin::battle::install_battle_rules(hooks);
    // Equality works both ways: a listed slot that gains a filler fails here just as an unlisted
    // slot left empty does, so the list must change along with the assembly.
    EXPECT_EQ(
        empty_slots(hooks),
        (names_t{// the script engine (the resources kept between battles,
                 // the stage rank and the opened kotodama)
                 "backup_resources", "drop_kept_resources", "script_stage_rank", "opened_kotodama",
                 // the screen and the camp
                 "load_stage", "floor_start", "hide_operation_guide", "register_player_controller",
                 "pick_up", "camp_running", "active_player_listeners",
                 // not built yet
                 "save_follow_up", "prepare_item_use", "query_listeners_use", "query_listeners_dp",
                 "emit_orders", "hp_change_reports"}));
}

TEST(BattleAssembly, EverySlotItFillsNamesARulesOrActingLibraryAsItsFiller) {
    tavrin::battle::battle_hooks_t hooks;
    tavrin::battle::install_battle_rules(hooks);
    tavrin::battle::for_each_slot(hooks, [](const auto& slot) {
        if (!slot) {
            return;
        }
        // A std::string must not be built from a null pointer, so a missing filler becomes an
        // empty text, which matches none of the accepted names and fails with the slot's name.
        const std::string filler = slot.Filler() != nullptr ? slot.Filler() : "";
        EXPECT_TRUE(filler.rfind("battle_rules_", 0) == 0 ||
                    filler == "battle_presentation_perform" || filler == "battle_assembly")
            << slot.Name() << " (" << filler << ")";
    });
}

// The rules' part alone leaves the mode's and the performer's slots to the
// battle's assembly and fills every other slot the battle's assembly fills.
TEST(BattleAssembly, TheRulesPartLeavesOnlyTheEnteringActorsRecordAndThePerformer) {
    tavrin::battle::battle_hooks_t whole;
    tavrin::battle::install_battle_rules(whole);
    tavrin::battle::battle_hooks_t rules;
    tavrin::battle::install_rules_hooks(rules);
    names_t expected = empty_slots(whole);
    expected.insert({"unit_actor_init", "perform_action"});
    EXPECT_EQ(empty_slots(rules), expected);
}

TEST(BattleAssembly, ASecondAssemblyOnTheSameSlotsIsAWiringFault) {
    tavrin::battle::battle_hooks_t hooks;
    tavrin::battle::install_battle_rules(hooks);
    // Without debug assertions (NDEBUG) this macro only runs the statement and expects no death.
    EXPECT_DEBUG_DEATH(tavrin::battle::install_battle_rules(hooks), "is filled twice");
}

}  // namespace battle_assembly
