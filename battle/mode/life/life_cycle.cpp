// The battle's life cycle services and its saves.

#include "battle/mode/life/life_cycle.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "battle/mode/life/battle_body.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/floor/floor_identity.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/root.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "core/scene.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/bttext.h"
#include "platform/format.h"

namespace tavrin::battle {
namespace {

// Carries a battle from its making through its runs to its release, and takes the two saves. State
// passes through battle_env_t: the holder's body owns the system, the game link reaches the saved
// values, and the root's globals keep marks, such as the pending quick save, that outlast a
// system. initialize_battle comes first, since run_battle and save_interruption give up when the
// holder has no system. save_progress also works outside a battle, where a system flag decides.
constexpr std::size_t max_mp_var = 14;

constexpr std::int32_t text_group = 0;
constexpr std::int32_t interruption_title_key = 104;
constexpr std::int32_t untitled_key = 20;
constexpr std::int32_t automatic_slot = 0;
constexpr std::int32_t interruption_slot = 1;

// Raises the MP by one when it is below the maximum; whether the raise
// shows (the clamped new MP is above the old one).
bool raise_mp(game_link_t& game) {
    // With the variable at 0, top is 0 but m is 1: MP 0 is stored as 1, yet the clamp brings it
    // back to 0 and the result is false. With a maximum of 5, MP 4 becomes 5 and the result is
    // true, while MP 7 clamps to 5 and stays stored as 7.
    const std::int32_t top = std::max(game.int_value(max_mp_var), 0);
    const std::int32_t m = std::max(game.int_value(max_mp_var), 1);
    const std::int32_t c = std::clamp(game.status().mp, 0, top);
    if (c >= m) {
        return false;
    }
    game.status().mp = c + 1;
    game.status_changed();
    const std::int32_t raised = std::clamp(game.status().mp, 0, top);
    return c < std::min(m, raised);
}

void hide_operation_guide(battle_env_t& env) {
    env.root.hooks.hide_operation_guide();
}

// A key the table lacks gives an empty string, which the caller has to expect.
std::u16string text_of(std::int32_t key) {
    const bttext::text_t* text = bttext::find(text_group, key);
    return text != nullptr ? std::u16string(text->wide().c_str()) : std::u16string();
}

}  // namespace

bool initialize_battle(battle_env_t& env, bool init_flag, bool refresh) {
    // 1, 2.
    env.holder.release_body();
    hide_operation_guide(env);
    // 3.
    env.game.clear_battle_document();
    // 4.
    bool mp_raised = false;
    if (refresh) {
        // Raised before the system is made, because the maker takes the result. Neither this nor
        // the emptied document is undone when the making fails.
        mp_raised = raise_mp(env.game);
        data::set_scheduled_turn(env.game.dungeon_for_change(), 0);
    }
    // A new battle starts its per-battle values afresh (the rhythm of the
    // recorded steps among them); nothing else cleared them between battles.
    env.root.globals.reset_for_battle();
    // 5.
    const int made = create_battle_body(env.holder, [&]() -> std::shared_ptr<system_t> {
        env.game.touch_dungeon_record();
        return env.make ? env.make(init_flag, mp_raised) : nullptr;
    });
    // 6. A body that survived its release is still the old battle: the new
    // one was not made.
    if (made < 0) {
        LogPrintf("battle: the previous battle is still held; no new battle was made");
        return false;
    }
    return made != 0;
}

bool run_battle(battle_env_t& env) {
    process::stepping::detail::process_t& holder = env.holder;
    system_t* system = system_of(holder);
    if (holder.body == nullptr || system == nullptr) {
        return false;
    }
    try {
        // 2.
        holder.bring_body_to_top();
        // 3.
        if (!holder.running) {
            // While the holder stays marked running, later calls skip this block and go straight
            // to start, so a mode or freeze from set_active is left as it is.
            holder.running = true;
            holder.body->mode = 1;
            holder.body->frozen = false;
            holder.body->active = 1;
            system->resume();
        }
        // 4.
        system->start();
        return true;
    } catch (const std::exception& e) {
        LogPrintf("battle: the battle's start failed: %s", e.what());
        return false;
    }
}

void release_battle(battle_env_t& env) {
    // 1, 2.
    env.holder.release_body();
    hide_operation_guide(env);
    // 3.
    env.root.hooks.drop_kept_resources();
    // 4.
    env.game.reset_mode_globals();
    // The DP gauge switch lasts until the battle is released.
    env.root.globals.kept.dp_gauge_off = false;
}

void set_visible(battle_env_t& env, bool visible) {
    if (env.holder.body != nullptr) {
        env.holder.body->visible = visible ? 1 : 0;
    }
}

bool set_active(battle_env_t& env, bool active, bool hold) {
    auto* body = env.holder.body;
    if (body == nullptr) {
        return false;
    }
    // Active wins over hold: both set gives mode 1, unfrozen. Hold alone gives mode -1, frozen,
    // and still returns true because the body stays active.
    if (active || hold) {
        body->mode = active ? 1 : -1;
        body->frozen = !active;
        body->active = 1;
        return true;
    }
    body->mode = 0;
    body->frozen = false;
    body->active = 0;
    return false;
}

void save_progress(battle_env_t& env, bool take_now, bool follow_up) {
    // A reference into the root's globals, so clearing it below changes the kept mark itself.
    bool& pending = env.root.globals.kept.quick_save_pending;
    // 1.
    if (!take_now) {
        pending = true;
        return;
    }
    // 2.
    const system_t* system = system_of(env.holder);
    // A body without a system takes no save; the system flag counts only when there is no body.
    const bool save = env.holder.body != nullptr ? system != nullptr && !system->save_disabled
                                                 : env.game.system_flag(1);
    // 3.
    if (save) {
        env.game.take_snapshot(std::nullopt, std::nullopt, false, true, automatic_slot);
        if (follow_up && env.root.hooks.save_follow_up) {
            env.root.hooks.save_follow_up();
        }
    }
    // 4. Whatever was written, the battle's changes count as saved.
    pending = false;
    env.root.globals.kept.battle_changed = false;
}

void save_interruption(battle_env_t& env) {
    // 1.
    const system_t* system = system_of(env.holder);
    if (system == nullptr || system->save_disabled) {
        return;
    }
    // 2-4.
    const std::u16string name = floor_name_ex(env.game, env.game.int_value(data::floor_id_var));
    std::u16string title;
    // An empty name skips the format, and a missing format text gives an empty title; both end at
    // the untitled text below.
    if (!name.empty()) {
        title = platform::format(text_of(interruption_title_key).c_str(), name);
    }
    if (title.empty()) {
        title = text_of(untitled_key);
    }
    // 5.
    env.game.take_snapshot(title, env.root.globals.kept.resume_label, true, true,
                           interruption_slot);
}

std::vector<std::shared_ptr<void>> collect_kept_resources(system_t& system) {
    // 1.
    std::vector<std::shared_ptr<void>> kept;
    system.implement().backup_models(kept);
    // 2, 3. Each actor's figure: its holder's resources, its accessories'
    // models and its face textures.
    if (system.interface != nullptr && system.interface->state() != nullptr) {
        system.interface->state()->collect_actor_resources(kept);
    }
    return kept;
}

}  // namespace tavrin::battle
