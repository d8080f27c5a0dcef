#pragma once

// The orders that end a defeated unit's presence on screen: the death
// motion of its actor (dead_anime_t) and the hiding of a defeated unit's
// actor once its pending commands are done (dead_to_hide_t).
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "base/math/horizontal.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/suborder.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle::act {

// ---- The defeat chain shared by the defeat orders and the act performer.
//
// A defeat kind of 0 or below is a kill, 1 to 5 a seize: kind 3 plays no
// death motion, kinds 1 and 4 give the result 1 (a kill gives the unit's
// kill flag), kinds 4 and 5 add single effect 31 at the unit. The script
// hears "kill" or "seize" through the facade's event queue, whose handler
// stores "BtlParam" (the unit's kind id) and "BtlResult" (1 or 0); the
// chain then waits until the queue is empty.

// The two death flags of a unit kind's table row: the death motion is
// waited for (bit 0x04 of byte 70), and exactly (bit 0x20 of byte 69). Both
// false without a row.
struct death_wait_t {
    bool wait_for_death = false;
    bool exact_wait = false;
};
death_wait_t death_wait_of(std::int32_t kind_id);
death_wait_t death_wait_of(const info::unitinf_t* row);

// The handler of a "kill" or "seize" event: "BtlParam" = param, "BtlResult"
// = 1 for a true result, else 0.
void store_defeat_result(std::int32_t param, bool result);

// Builds the defeat chain of `unit` after `after` and sets `out` to its
// last node (also returned):
//  1. unless skipped: the death motion (motion 7, held by a weak handle to
//     `token`) with the actor keeping `token`, kind 3 excepted; unless
//     `no_event`, the event ("kill" for kinds <= 0, else "seize") and a
//     wait for the empty event queue; with `wait_for_death`, a wait of the
//     motion's length (+ 0.5 s unless `exact_wait`);
//  2. kinds 4 and 5: single effect 31 at `rect`, beside the rest;
//  3. `dead` with `skip`, then a callback that drops a copy of `token`.
push_ptr perform_defeat(push_ptr& out, tavrin::Interface::interface_t& facade,
                        const push_ptr& after, gameid::UNIT_ID unit, std::int32_t param,
                        const tavrin::h_rect_t<std::int32_t>& rect, bool no_event, bool kill_result,
                        bool skip, const std::shared_ptr<std::int32_t>& token,
                        std::int32_t defeat_kind, bool wait_for_death, bool exact_wait);
// The tail of a defeat chain: unless `dead_flag`, the wait for the death
// motion as above; then `dead` with `dead_flag` and the callback that drops
// a copy of `token`.
push_ptr finish_defeat(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after,
                       gameid::UNIT_ID unit, bool dead_flag,
                       const std::shared_ptr<std::int32_t>& token, bool wait_for_death,
                       bool exact_wait);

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

    // The body runs the defeat chain with: unit_id as the kind id (the
    // table row of the death flags and "BtlParam"), footprint as the
    // rectangle, friendly as "no event" (the player's party raises none),
    // special as the kill result, spare as the skip flag and style as the
    // defeat kind.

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
