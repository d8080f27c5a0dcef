#pragma once

// What can change about an enemy, kept in one block with its saved image:
// the live state, built on first use, and the bytes of its saved form,
// rewritten only when the state changed since the last save.
//
// The saved image ("npc" of the enemy's saved record) is a value-format
// document whose root is an array of nine elements:
//   0 groups       the passive group table: an array of three arrays (ids,
//                  variants, values)
//   1 level        int, default 1
//   2 best_level   int, default 1
//   3 hp           double, default DBL_MAX
//   4 legacy item  int 0 when written; an older form ends right after
//                  element 5 and names its one carried item here
//   5 transform    int, default 0
//   6 carried      null when empty, one item's array for one item, else
//                  ["", item, item, ...] front to back
//   7 spawn_level  int, default the level read
//   8 money        int when set, else null
// A missing element, or one of another type where a number is expected,
// reads as its default; bytes that are no document are logged and read as
// the defaults. Experience is not saved.

#include <cfloat>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "gamedata/sections/level_exp.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/unit_tables/condition_table.h"

namespace tavrin::battle::unit {

struct enemy_state_t {
    // Level, highest level reached and experience.
    data::level_exp_t levels;
    // The level the enemy was made with, moved by every later level change.
    std::int32_t spawn_level = 0;
    // Raw HP; DBL_MAX stands for full until the enemy is made.
    double hp = DBL_MAX;
    data::condition_table_t groups;
    // Front first; new items go to the front.
    std::deque<data::item_t> carried;
    std::int32_t money = 0;
    // While false the money is given by the row that takes it.
    bool has_money = false;
    // The current record's id when it differs from the origin record's.
    std::int32_t transform = 0;
};

// The live state with its saved image. `image_valid`: the image matches
// the live state; `loaded`: the live state has been built from it.
struct enemy_state_block_t {
    enemy_state_t live;
    bool loaded = false;
    std::vector<std::uint8_t> image;
    bool image_valid = false;

    // The live state, built first when not loaded: the defaults, then the
    // image when it is valid. Never clears image_valid.
    enemy_state_t& get();
    // get() for a change: image_valid is cleared.
    enemy_state_t& change();
    // The image, rebuilt from the live state when stale; then valid.
    const std::vector<std::uint8_t>& saved_image();
};

// Fills `state` (at its defaults) from a saved image.
void read_enemy_image(enemy_state_t& state, std::span<const std::uint8_t> image);
// The saved image of `state`.
std::vector<std::uint8_t> write_enemy_image(const enemy_state_t& state);

}  // namespace tavrin::battle::unit
