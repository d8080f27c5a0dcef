// The kit's headless battle screen under a scripted battle: made when the
// start has played, it takes the start's quick save at its first input
// moment and ends the battle by the end rules, so the script goes on.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "battle/api/battle_script.h"
#include "battle/globals.h"
#include "battle/kit/battle_env_rig.h"
#include "battle/kit/empty_field.h"
#include "battle/kit/floor_rows.h"
#include "battle/kit/headless_screen.h"
#include "battle/kit/system_harness.h"
#include "battle/kit/unit_rows.h"
#include "battle/party/battle_body.h"
#include "battle/party/life_cycle.h"
#include "battle/root.h"
#include "battle/system.h"
#include "battle/unit/kinds/player_unit.h"
#include "core/core.h"
#include "core/inputter.h"
#include "core/process_body.h"
#include "gamedata/saved_state.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_image.h"
#include "support/documents_folder.h"
#include "support/file_tree.h"

namespace {

namespace battle = tavrin::battle;
namespace unit = tavrin::battle::unit;
using battle::system_t;
using holder_t = tavrin::process::stepping::process_t;

constexpr double frame = 1.0 / 60.0;
constexpr int frame_limit = 600;

class HeadlessScreen : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    HeadlessScreen() : state_(luaL_newstate()) {
        rig_.game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
        battle_kit::headless_screen_hooks(rig_.root, env_, &events_);
        tavrin::data::reset_latest_result();
        luaL_openlibs(state_);
        battle::register_battle_script_functions(state_, env_);
    }
    ~HeadlessScreen() override {
        holder_.release_body();
        lua_close(state_);
        tavrin::data::reset_latest_result();
    }

    std::string eval(const std::string& expression) {
        luaL_dostring(state_, ("return tostring(" + expression + ")").c_str());
        std::string out = lua_tostring(state_, -1);
        lua_settop(state_, 0);
        return out;
    }
    void add_player(std::int32_t x, std::int32_t y) {
        unit::init_record_t init;
        init.system = current();
        init.serial = current()->take_serial();
        init.record = &player_row_;
        init.x = x;
        init.y = y;
        init.side.ally = unit::side_t::ally_player;
        current()->add_unit(std::make_shared<unit::player_unit_t>(init));
    }
    // Steps and draws the battle's core frame by frame until its draw
    // reports the battle finished; the frames it took, or -1.
    int frames_to_hand_back() {
        for (int n = 1; n <= frame_limit; ++n) {
            system_t* system = current();
            static_cast<tavrin::core::core_t*>(system)->step(holder_.body, false, frame);
            if (!static_cast<tavrin::core::core_t*>(system)->draw(holder_.body)) {
                return n;
            }
        }
        return -1;
    }

    std::vector<std::string> events_;
    lua_State* state_;
    tavrin::info::unitinf_t player_row_ = battle_kit::unit_row({.id = 10, .size = 1});
};

TEST_F(HeadlessScreen, TheBattleHandsBackWithItsResultAtTheFirstInputMoment) {
    rig_.game.system_flags = 0;
    ASSERT_EQ(eval("_BTL_Initialize(true)"), "true");
    add_player(3, 3);
    eval("BTL_Initialized()");
    // The start snapshot.
    ASSERT_EQ(rig_.game.snapshots.size(), 1u);
    eval("BTL_SetLatestResult(3)");
    ASSERT_EQ(eval("_BTL_Run()"), "true");
    // The start asked for a quick save; the screen comes when the start's
    // presentation has played.
    EXPECT_TRUE(rig_.root.globals.kept.quick_save_pending);
    EXPECT_GT(frames_to_hand_back(), 0);
    EXPECT_EQ(events_, (std::vector<std::string>{"screen made", "quick save", "end result 3"}));
    EXPECT_EQ(rig_.game.snapshots.size(), 2u);
    EXPECT_FALSE(rig_.root.globals.kept.quick_save_pending);
    EXPECT_TRUE(current()->screen.expired());
    EXPECT_EQ(eval("BTL_GetLatestResult()"), "3");
    eval("_BTL_Release()");
    EXPECT_EQ(current(), nullptr);
}

TEST_F(HeadlessScreen, WithoutAPlayerTheBattleHandsBackAtOnce) {
    ASSERT_EQ(eval("_BTL_Initialize(true)"), "true");
    eval("BTL_Initialized()");
    ASSERT_EQ(eval("_BTL_Run()"), "true");
    EXPECT_EQ(frames_to_hand_back(), 1);
    EXPECT_TRUE(events_.empty());
    // No result was set: the script reads none.
    EXPECT_EQ(eval("BTL_GetLatestResult()"), "0");
}

TEST_F(HeadlessScreen, AScreenWhoseBattleLostItsPlayerEndsQuietly) {
    ASSERT_EQ(eval("_BTL_Initialize(true)"), "true");
    system_t& system = *current();
    const std::size_t owned = system.owned_nodes.size();
    auto screen = battle_kit::make_headless_screen(system, env_, &events_);
    // Owned by the system's owner list, kept in its life list.
    ASSERT_EQ(system.owned_nodes.size(), owned + 1);
    EXPECT_EQ(system.owned_nodes.back(), screen);
    const auto keeps_screen = [&] {
        return std::any_of(system.life.entries.begin(), system.life.entries.end(),
                           [&](const std::weak_ptr<void>& entry) {
                               return !entry.expired() && entry.lock().get() == screen.get();
                           });
    };
    EXPECT_TRUE(keeps_screen());
    EXPECT_TRUE(screen->is_idle());
    rig_.root.globals.kept.quick_save_pending = true;
    EXPECT_FALSE(screen->is_idle());
    tavrin::inputter::state_t moment;
    screen->input(moment);
    EXPECT_EQ(events_, (std::vector<std::string>{"screen made", "quick save", "end no player"}));
    EXPECT_EQ(system.owned_nodes.size(), owned);
    // The result is left as it was.
    EXPECT_EQ(tavrin::data::latest_result().result, -1);
    std::weak_ptr<battle::main_t> watched = screen;
    screen.reset();
    EXPECT_TRUE(watched.expired());
}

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

TEST_F(HeadlessScreen, TheQuickSaveIsTakenByTheSaveFlow) {
    saving_game_t game;
    game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
    battle::battle_env_t env{holder_, game, rig_.root, env_.make};
    rig_.root.hooks.make_main.Clear();
    rig_.root.hooks.make_main.Set([&env, this](system_t& system) {
        return battle_kit::make_headless_screen(system, env, &events_);
    });
    ASSERT_TRUE(battle::initialize_battle(env, true, true));
    add_player(3, 3);
    tavrin::data::latest_result_for_change().result = 1;
    ASSERT_TRUE(battle::run_battle(env));
    EXPECT_GT(frames_to_hand_back(), 0);
    EXPECT_EQ(events_, (std::vector<std::string>{"screen made", "quick save", "end result 1"}));
    // Captured into the normal snapshot, not written to a slot.
    EXPECT_EQ(game.results, (std::vector<std::int32_t>{0}));
    EXPECT_FALSE(game.saves.Snapshot(0).data.empty());
    EXPECT_TRUE(game.saves.Snapshot(1).data.empty());
}

}  // namespace
