#pragma once

// The hook slots of the reset of all game data (gamedata/saves/reset.h): the steps
// that belong to the folders above the game data, each installed by its own
// folder. The process-wide owner (gamedata/tables/process_data.h) keeps one slot
// per hook.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tavrin::data {

enum class reset_hook_t : std::uint8_t {
    mode_processes,
    hide_operation_guide,
    operation_guide_queue,
    item_selection,
    deviltry_cache,
    current_fieldinf,
    range_table,
    act_lookup_map,
    motion_table,
};
inline constexpr std::size_t reset_hook_count = 9;

// A step of another folder; empty: none installed.
using reset_step_t = std::function<void()>;

}  // namespace tavrin::data
