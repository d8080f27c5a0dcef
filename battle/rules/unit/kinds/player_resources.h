#pragma once

// The party's resources as the act code, the battle's game-data interface
// and the debug commands use them: the player's HP, MP, fullness and DP in
// the status record, their maxima and the clamps. Every write marks the
// status record changed.

#include <cstdint>

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::unit {

class unit_t;
class player_unit_t;

// The order of the status record's first fields.
struct resources_t {
    double hp = 0.0;
    std::int32_t mp = 0;
    std::int32_t fullness = 0;
    float dp = 0.0f;

    friend bool operator==(const resources_t&, const resources_t&) = default;
};

// Status HP := value; 1 when the battle's difficulty record has rule flag 4
// and the value is below 1.
void set_player_hp(const unit_t& unit, double value);

void set_player_mp(state_t& battle, std::int32_t value);
void set_player_hunger(state_t& battle, std::int32_t value);
void set_player_dp(state_t& battle, float value);
// The stored values.
std::int32_t player_mp(state_t& battle);
std::int32_t player_hunger(state_t& battle);
float player_dp_raw(state_t& battle);
// v when it is below the stored value, else the stored value raised to 0.
std::int32_t clamp_to_player_mp(state_t& battle, std::int32_t v);
std::int32_t clamp_to_player_hunger(state_t& battle, std::int32_t v);
float clamp_to_player_dp(state_t& battle, float v);
// The maximum when the stored value exceeds it, else the stored value
// raised to 0.
std::int32_t get_player_mp(state_t& battle);
std::int32_t get_player_hunger(state_t& battle);
float get_player_dp(state_t& battle);
// Integer variable 14 (0 without it).
std::int32_t get_player_max_mp(state_t& battle);
// a = btConfig cell 4 (1), b = cell 3 (1) + the dungeon record's fullness
// bonus: a when a < b, else b raised to 0.
std::int32_t get_player_max_hunger(state_t& battle);
// The maximum of the deviltry index of level 99, kept by value in the
// battle's kept values and built again after a reset of all game data.
float get_player_max_dp(state_t& battle);

// {max_hp, max MP, max fullness, max DP}.
resources_t player_limits(const unit_t& unit);
// {clamp_to_hp(cost.hp), and the three clamps above}.
resources_t payable_part(const unit_t& unit, const resources_t& cost);

// set_level (level, btConfig cell 6) on the player record; a change of the
// level drops the player's caches (clear_after_level_change).
void set_player_level(player_unit_t& player, std::int32_t level);

// The status record's cached kind-16 flags; when not computed (-1), the OR
// of the first values of the unit's kind-16 rows, cached.
std::int32_t kind16_flags(const unit_t& unit);

}  // namespace tavrin::battle::unit
