#pragma once

// The orders that end a defeated unit's presence on screen: the death
// motion of its actor (dead_anime_t) and the hiding of a defeated unit's
// actor once its pending commands are done (dead_to_hide_t).
//
// User-interface thread only.

#include <array>
#include <cstdint>

#include "battle/act/order.h"
#include "battle/act/suborder.h"

namespace tavrin::battle::act {

// Plays the death motion of `target`'s actor after `delay` seconds.
class dead_anime_t : public toppable_t, public has_target_t {
public:
    dead_anime_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target, double delay)
        : toppable_t(key, wait_mode), has_target_t(target), delay(delay) {}
    ~dead_anime_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    double delay;
};

// Ends a defeated unit's presence: the actor of `target` is hidden and
// removed. `key` 0 with both chaining flags clear follows the unit's own
// pending commands; key = the serial with wait_in_main follows everything.
class dead_to_hide_t : public toppable_t, public has_target_t {
public:
    dead_to_hide_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~dead_to_hide_t() override;

    bool is_enabled() override { return enabled != 0; }
    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    // Two reserved words, kept zero.
    std::int32_t reserved_word = 0;
    const void* reserved_pointer = nullptr;
    std::uint8_t enabled = 1;
    // Id of the defeated unit's current unit record.
    std::int32_t unit_id = 0;
    // The defeated unit's footprint {x0, y0, x1, y1}, exclusive ends.
    std::array<std::int32_t, 4> footprint{};
    // The unit's `friendly` byte is non-zero.
    bool friendly = false;
    // The unit's `hostile` byte has bit 0x04.
    bool special = false;
    bool spare = false;
    // 3 for a companion that leaves, 0 otherwise.
    std::int32_t style = 0;
};

// A companion's turn change shown inside an act: {race, 0, first value,
// second value}. The HUD's body belongs to the HUD orders; it shows
// nothing here.
class show_valet_turn_t : public suborder_t {
public:
    ~show_valet_turn_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::RACE_ID race = 0;
    std::int32_t value_a = 0;
    std::int32_t value_b = 0;
    std::int32_t value_c = 0;
};

}  // namespace tavrin::battle::act
