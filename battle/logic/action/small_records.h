#pragma once

// The small records of the act's bookkeeping.
//
// User-interface thread only.

#include <cstdint>
#include <deque>
#include <memory>

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle {
struct battle_globals_t;
struct reaction_t;
}  // namespace tavrin::battle

namespace tavrin::battle::unit {
class object_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

struct treatment_record_t;

// {weak handle, footprint x0 and y0, direction}; all zero for an empty
// handle.
struct position_memo_t {
    std::weak_ptr<unit::object_t> object;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t direction = 0;
};
position_memo_t make_position_memo(const std::shared_ptr<unit::object_t>& object,
                                   std::int32_t direction);

// Every cell field unset (0x80000000), every count 0.
struct cell_pair_t {
    std::int32_t first_x = static_cast<std::int32_t>(0x80000000u);
    std::int32_t first_y = static_cast<std::int32_t>(0x80000000u);
    std::int32_t second_x = static_cast<std::int32_t>(0x80000000u);
    std::int32_t second_y = static_cast<std::int32_t>(0x80000000u);
    std::int32_t first_count = 0;
    std::int32_t second_count = 0;
};

// Bit 0 always set, bit 1 = `first`, bit 2 = `second`, the other bits of
// `flags` kept.
std::uint8_t use_flag_byte(std::uint8_t flags, bool first, bool second);

// The configuration cell the signed tally answers, and its default.
inline constexpr std::int32_t tally_config_cell = 115;
inline constexpr std::int32_t tally_config_default = 10000;
// Adds `delta` to `total` (saturating at the 32-bit ends), first resetting
// the total to 0 when the two have opposite signs; answers configuration
// cell 115 (default 10000).
std::int32_t signed_tally(std::int32_t& total, std::int32_t delta);

// A reaction the act queues (the battle's reaction record): both unit
// references from the one unit, then the partner id, the skill record and
// the announce key.
std::unique_ptr<reaction_t> make_reaction_record(const std::shared_ptr<unit::unit_t>& unit,
                                                 std::int32_t partner_id,
                                                 const info::skillinf_t* skill,
                                                 std::int32_t announce_key);

// The shared route of a route: the route search's shared result, a cell
// treatment (1) over a copy of the route, entered on the battle's stack.
std::shared_ptr<treatment_record_t> shared_route(battle_globals_t& globals,
                                                 const std::deque<std::int32_t>& route);

}  // namespace tavrin::battle::logic
