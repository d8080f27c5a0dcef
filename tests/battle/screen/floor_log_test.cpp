// The per-turn flow's processing of a collected item: its log batch goes to
// the battle log after the flow's chain, and a batch that queued lines is
// followed by a wait of half a second that the battle keeps.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "battle/kit/battle_env_rig.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/screen/screen_main.h"
#include "battle/state/system.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/saved_state.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/command_feed.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace battle = tavrin::battle;

constexpr std::int32_t floor_log_herb = 0x03000011;

class FloorLogFlush : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    FloorLogFlush() {
        rig_.game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
        tavrin::data::reset_latest_result();
        data_.texts({{9, {{0, "<item> goes into the bag"}}}, {114, {{0, "Here: <item>"}}}});
        script_.trace = [this](const std::string& line) { lines_.push_back(line); };
        EXPECT_TRUE(battle::initialize_battle(env_, true, true));
        herb_row_.set_i32_at(24, 9);
        add_player(2, 2);
    }
    ~FloorLogFlush() override {
        holder_.release_body();
        tavrin::data::reset_latest_result();
    }

    // A herb under the player, collected as phase 0 would.
    std::shared_ptr<tavrin::battle::main_t> screen_with_herb() {
        tavrin::data::item_t item(&herb_row_, 2);
        const auto added = current()->add_floor_item(&herb_row_, {2, 2}, 0, item, nullptr);
        EXPECT_NE(added.object, nullptr);
        auto screen = tavrin::battle::make_main(*current(), env_, script_);
        screen->pending_items.push_back(
            std::dynamic_pointer_cast<battle::unit::lower_t>(added.object));
        screen->turn_phase = 1;
        return screen;
    }
    bool traced(const std::string& line) const {
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }

    tavrin::info::unitinf_t herb_row_ = battle_kit::unit_row({.id = floor_log_herb, .kind = 6});
    battle_kit::screen_script_t script_;
    std::vector<std::string> lines_;
};

TEST_F(FloorLogFlush, APickedUpItemsLinesAreFollowedByAKeptWaitOfHalfASecond) {
    auto screen = screen_with_herb();
    const std::size_t kept = current()->kept_alive.size();
    EXPECT_TRUE(screen->is_working());
    screen->step_turn();
    EXPECT_EQ(screen->turn_phase, 1);
    EXPECT_TRUE(screen->pending_items.empty());
    // The pick-up replaced the stepped-on line by the picked-up one.
    EXPECT_TRUE(current()->lowers->entries().empty());
    EXPECT_TRUE(traced("floor log 1 lines, wait 0.5")) << testing::PrintToString(lines_);
    EXPECT_EQ(rig_.game.bag_list.entries.size(), 1u);
    ASSERT_EQ(current()->kept_alive.size(), kept + 1);
    auto wait = std::static_pointer_cast<tavrin::driver::node_t>(current()->kept_alive.back());
    ASSERT_NE(wait, nullptr);
    EXPECT_FALSE(wait->stopped());
    EXPECT_TRUE(screen->is_busy());
    // The list is done: the next call advances to the end of the turn.
    screen->step_turn();
    EXPECT_EQ(screen->turn_phase, 2);
}

TEST_F(FloorLogFlush, AnItemLeftLyingStillLogsItsSteppedLineAndWaits) {
    script_.pick_up = false;
    auto screen = screen_with_herb();
    const std::size_t kept = current()->kept_alive.size();
    screen->step_turn();
    EXPECT_TRUE(traced("floor log 1 lines, wait 0.5"));
    EXPECT_EQ(current()->kept_alive.size(), kept + 1);
    EXPECT_TRUE(rig_.game.bag_list.entries.empty());
}

TEST_F(FloorLogFlush, AnExpiredObjectIsSkippedAloneAndTheHerbBehindItIsPickedUp) {
    auto screen = screen_with_herb();
    // Taken from the back: the expired entry comes before the herb.
    screen->pending_items.push_back(std::weak_ptr<battle::unit::lower_t>());
    screen->step_turn();
    EXPECT_EQ(screen->turn_phase, 1);
    EXPECT_TRUE(screen->pending_items.empty());
    EXPECT_TRUE(traced("floor log 1 lines, wait 0.5"));
    EXPECT_EQ(rig_.game.bag_list.entries.size(), 1u);
    screen->step_turn();
    EXPECT_EQ(screen->turn_phase, 2);
}

TEST_F(FloorLogFlush, ABatchWithoutLinesQueuesNoWait) {
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    const std::size_t kept = current()->kept_alive.size();
    screen->flush_floor_log({}, 7, nullptr);
    EXPECT_EQ(current()->kept_alive.size(), kept);
    EXPECT_FALSE(traced("floor log 0 lines, wait 0.5"));
}

}  // namespace
