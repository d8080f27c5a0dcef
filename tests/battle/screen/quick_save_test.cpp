// The quick save that the battle's start leaves pending: the headless
// screen takes it at its first input moment through the real save flow
// into a temporary documents folder, and the snapshot reads back.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/battle_env_rig.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/root.h"
#include "battle/state/system.h"
#include "core/core.h"
#include "gamedata/state/saved_state.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_image.h"
#include "support/documents_folder.h"
#include "tools/battle_kit/command_feed.h"
#include "tools/battle_kit/state/game_seeder.h"

namespace {

namespace battle = tavrin::battle;
using battle::system_t;

constexpr double quick_save_frame = 1.0 / 60.0;
constexpr int quick_save_frame_limit = 600;

// The game data's side whose snapshots are the save flow's own, captured in
// a temporary documents folder.
class saving_game_t : public battle_kit::game_seeder_t {
public:
    void take_snapshot(const std::optional<std::u16string>& title,
                       const std::optional<std::string>& label, bool write_now, bool overwrite,
                       std::int32_t kind) override {
        results.push_back(saves.TakeSaveSnapshot(title, label, write_now, overwrite, kind));
    }

    testing_support::documents_folder documents;
    SaveFlow saves{PlainSaveScenario()};
    std::vector<std::int32_t> results;
};

class HeadlessQuickSave : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    HeadlessQuickSave() {
        game_.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
        tavrin::data::reset_latest_result();
        script_.trace = [this](const std::string& line) { lines_.push_back(line); };
    }
    ~HeadlessQuickSave() override {
        holder_.release_body();
        tavrin::data::reset_latest_result();
    }

    int frames_to_hand_back() {
        for (int n = 1; n <= quick_save_frame_limit; ++n) {
            auto* core = static_cast<tavrin::core::core_t*>(current());
            core->step(holder_.body, false, quick_save_frame);
            if (!core->draw(holder_.body)) {
                return n;
            }
        }
        return -1;
    }

    saving_game_t game_;
    battle::battle_env_t env_saving_{holder_, game_, rig_.root, env_.make};
    battle_kit::screen_script_t script_;
    tavrin::battle::main_port_t screen_port_{env_saving_, script_};
    PortInstallation<battle::screen_port_t> screen_installed_{screen_port_};
    std::vector<std::string> lines_;
};

TEST_F(HeadlessQuickSave, ThePendingQuickSaveIsASnapshotThatReadsBack) {
    ASSERT_TRUE(battle::initialize_battle(env_saving_, true, true));
    add_player(3, 3);
    // The result as the rules keep it: in the battle's own game link.
    current()->game()->latest_result_for_change().result = 1;
    ASSERT_TRUE(battle::run_battle(env_saving_));
    EXPECT_GT(frames_to_hand_back(), 0);
    ASSERT_GE(lines_.size(), 3u);
    EXPECT_EQ(lines_[0], "screen made");
    EXPECT_EQ(lines_[1], "quick save");
    EXPECT_EQ(lines_.back(), "end result 1");
    // The first turn's end has asked for the next one (taken at the next
    // input moment, which the result leaves out).
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), "pending save"), 1);
    EXPECT_TRUE(rig_.root.globals.kept.quick_save_pending);
    // Captured into the normal snapshot, not written to a slot.
    ASSERT_EQ(game_.results, (std::vector<std::int32_t>{0}));
    const SaveSnapshot& taken = game_.saves.Snapshot(0);
    ASSERT_FALSE(taken.data.empty());
    EXPECT_TRUE(game_.saves.Snapshot(1).data.empty());
    // The save image of the snapshot parses back to the same document.
    const std::vector<std::uint8_t> image = BuildSaveImage(taken);
    SaveSnapshot read;
    ASSERT_TRUE(ParseSaveImage(image, 65001, &read));
    EXPECT_FALSE(read.DataRejected());
    const auto document = taken.Document();
    const auto read_document = read.Document();
    EXPECT_FALSE(document.empty());
    EXPECT_TRUE(
        std::equal(document.begin(), document.end(), read_document.begin(), read_document.end()));
}

}  // namespace
