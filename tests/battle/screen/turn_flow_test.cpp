// The per-turn flow after a player use: the collection under the player,
// one floor object per call (picked up, left with the skip key, refused by
// the bag, a vanished one skipped alone), and the end of the player's turn
// while the enemies still owe acts.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/io/io_fixture.h"
#include "battle/kit/state/fixed_clock.h"
#include "battle/state/data/globals.h"
#include "core/inputter.h"

namespace {

using namespace battle_io_kit;

// Puts the player on cell (3, 3) and records the script's trace lines, so tests can drive
// step_turn() by setting turn_phase themselves. Phase 0 gathers the objects under the player into
// pending_items and moves to phase 1. Each phase 1 call then handles one live object from the back
// of that list, and a call that finds the list empty moves to phase 2.
class TurnFlow : public battle_io_test_t {
protected:
    TurnFlow() {
        player_ = battle_.player(3, 3);
        // No cell has index -1, so the first collection of a test counts as arriving on a new
        // cell.
        system().player_cell = -1;
        script_.trace = [this](const std::string& line) { lines_.push_back(line); };
        texts({{9, {{0, "Picked up <object>."}}}});
    }

    // rfind with position 0 can match only at index 0, so this is a prefix test: "turn end" finds
    // "turn end 4,4", but text further inside a line is missed.
    bool traced(const std::string& start) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }
    // `from` is the length of the built list taken before the action under test, which keeps
    // sounds queued earlier out of the result.
    std::vector<std::string> sounds(std::size_t from) const {
        std::vector<std::string> out;
        for (const std::string& line : built_ops("se", from)) {
            out.push_back(line);
        }
        return out;
    }
    static bool names(const std::vector<std::string>& lines, const std::string& what) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(what) != std::string::npos;
        });
    }

    battle_kit::fixed_clock_t clock_{1.0};
    std::shared_ptr<battle::unit::player_unit_t> player_;
    std::vector<std::string> lines_;
};

TEST_F(TurnFlow, SteppingTwiceOnTheSameCellCollectsNothingTheSecondTime) {
    lay(entry(herb, 1), 3, 3);
    auto screen = headless();
    screen->turn_phase = 0;
    screen->step_turn();
    EXPECT_EQ(screen->pending_items.size(), 1u);
    EXPECT_EQ(screen->turn_phase, 1);
    // The herb still lies on the cell, since only phase 0 has run. With the list emptied and the
    // phase wound back, only the remembered cell can keep the second collection empty.
    screen->pending_items.clear();
    screen->turn_phase = 0;
    screen->step_turn();
    EXPECT_TRUE(screen->pending_items.empty());
}

TEST_F(TurnFlow, TheCollectedItemIsPickedUpWithSb050AndTheGroup9Line) {
    const auto item = lay(entry(herb, 1), 3, 3);
    auto screen = headless();
    screen->turn_phase = 0;
    screen->step_turn();
    // Taken between the two steps, so the sound check covers the pick-up call and not the
    // collection.
    const std::size_t from = battle_.built().size();
    screen->step_turn();
    EXPECT_TRUE(items_at(3, 3).empty());
    EXPECT_EQ(bag().entries.size(), 1u);
    EXPECT_TRUE(names(sounds(from), "sb050"));
    EXPECT_TRUE(traced("floor log 1 lines"));
}

TEST_F(TurnFlow, WithTheSkipKeyHeldTheItemStaysAndNoSb050IsQueued) {
    lay(entry(herb, 1), 3, 3);
    // A run's "pickup off" stands for the held skip key.
    script_.pick_up = false;
    auto screen = headless();
    screen->turn_phase = 0;
    screen->step_turn();
    const std::size_t from = battle_.built().size();
    screen->step_turn();
    EXPECT_EQ(items_at(3, 3).size(), 1u);
    EXPECT_TRUE(bag().entries.empty());
    EXPECT_FALSE(names(sounds(from), "sb050"));
    // The marker stands inside the line, after other text, so traced() with its prefix match would
    // not find it.
    EXPECT_TRUE(std::any_of(lines_.begin(), lines_.end(), [](const std::string& line) {
        return line.find(": skipped") != std::string::npos;
    }));
}

TEST_F(TurnFlow, ABagThatRefusesTheItemLeavesItLyingWithIndexMinusOneAndNoLines) {
    const auto item = lay(entry(sword), 3, 3);
    // The bag is full: limit 1, one entry.
    bag().limit = 1;
    bag().entries = {entry(herb, 1)};
    auto screen = headless();
    std::vector<std::u16string> lines;
    std::shared_ptr<tavrin::driver::node_t> chain;
    // Starts at 7 so that the -1 expected below must have been written by the refused call.
    std::int32_t index = 7;
    const std::size_t from = battle_.built().size();
    EXPECT_FALSE(screen->pick_up_item(*item, lines, chain, index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(items_at(3, 3).size(), 1u);
    EXPECT_FALSE(names(sounds(from), "sb050"));
    EXPECT_TRUE(built_ops("erase_actor", from).empty());
}

TEST_F(TurnFlow, AVanishedEntryMidListIsSkippedAndTheObjectsBehindItAreProcessed) {
    const auto first = lay(entry(herb, 1), 3, 3);
    const auto last = lay(entry(sword), 3, 3);
    auto screen = headless();
    std::weak_ptr<battle::unit::lower_t> gone;
    {
        // The stray object's only lasting owners are the floor list and this local. Erasing it by
        // serial and leaving the scope frees it, so the weak pointer expires as the assertion
        // after the block requires.
        auto stray = lay(entry(herb, 1), 5, 5);
        system().lowers->erase_by_serial(stray->serial);
        gone = stray;
    }
    ASSERT_TRUE(gone.expired());
    // Taken from the back: the herb, the vanished one, then the sword.
    screen->pending_items = {last, gone, first};
    screen->turn_phase = 1;
    screen->step_turn();
    EXPECT_EQ(screen->turn_phase, 1);
    // The first call took the herb. This one passes over the expired entry and still takes the
    // sword, so two calls empty the cell, and the phase stays 1 until a third call finds nothing
    // left.
    screen->step_turn();
    EXPECT_EQ(screen->turn_phase, 1);
    EXPECT_TRUE(items_at(3, 3).empty());
    EXPECT_EQ(bag().entries.size(), 2u);
    screen->step_turn();
    EXPECT_EQ(screen->turn_phase, 2);
}

TEST_F(TurnFlow, WithTheEnemiesBehindTheEndOfTheTurnOnlyRunsThePlainStep) {
    auto screen = headless();
    auto& state = system().state();
    state.turn_pc = 5;
    state.turn_en = 3;
    // The seen counters start at 1, unlike 5 and 3, so a snapshot stored by mistake would show.
    state.seen_turn_pc = 1;
    state.seen_turn_en = 1;
    screen->end_player_turn();
    EXPECT_TRUE(traced("step 1 plain 1"));
    EXPECT_FALSE(traced("turn end"));
    EXPECT_EQ(state.seen_turn_pc, 1u);
    EXPECT_EQ(state.seen_turn_en, 1u);
}

TEST_F(TurnFlow, TheEndOfTheTurnStoresTheSnapshotWhenTheCountersAgree) {
    auto screen = headless();
    auto& state = system().state();
    state.turn_pc = 4;
    state.turn_en = 4;
    // With both counters at 4 no enemy act is owed, so the turn closes: the pair 4,4 is stored as
    // seen and no plain step is opened.
    screen->end_player_turn();
    EXPECT_TRUE(traced("turn end 4,4"));
    EXPECT_EQ(state.seen_turn_pc, 4u);
    EXPECT_EQ(state.seen_turn_en, 4u);
    EXPECT_FALSE(traced("step 1 plain 1"));
}

}  // namespace
