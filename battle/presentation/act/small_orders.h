#pragma once

// The small orders of the runner: the end of a turn, and the refresh of the
// warp stop when a unit meets an enemy.

#include <cstdint>
#include <functional>

#include "battle/presentation/act/order.h"

namespace tavrin::battle {
struct battle_globals_t;
}

namespace tavrin::battle::act {

// The last order of a step, with the step driver's two counting flags.
// Builds no node.
class turnend_t : public base_t {
public:
    turnend_t(battle_globals_t& globals, bool count_step, bool count_turn)
        : count_step(count_step), count_turn(count_turn), globals_(&globals) {}
    ~turnend_t() override;

    // With count_turn, the rhythm of recorded moves starts over (run_step
    // 0); otherwise nothing.
    void perform(stage_t& stage) override;

    bool count_step;
    bool count_turn;

private:
    battle_globals_t* globals_;
};

// When a warp was opened in the pass and a stop is pending, runs that stop
// at once and again after `after`, and makes the pending stop a new stopper
// aimed at the second run; the result is that run. Otherwise it only passes
// `after` on.
class on_enemy_t : public toppable_t {
public:
    on_enemy_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    on_enemy_t(const tavrin::battle::unit::unit_t* unit, std::int32_t wait_mode)
        : toppable_t(unit, wait_mode) {}

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;
};

// The alert (or the silence) indicator switched on or off on the HUD;
// keyed by the acting unit or unkeyed. Later orders do not wait for it.
class show_alert_t : public toppable_t {
public:
    show_alert_t(gameid::UNIT_ID key, std::int32_t wait_mode, bool on)
        : toppable_t(key, wait_mode), on(on) {}
    ~show_alert_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    bool on;
};
class show_anacoustic_t : public toppable_t {
public:
    show_anacoustic_t(gameid::UNIT_ID key, std::int32_t wait_mode, bool on)
        : toppable_t(key, wait_mode), on(on) {}
    ~show_anacoustic_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    bool on;
};

// An item picked up: its display id popped at the player's top-left cell
// (kind 2 with `flag`, else 1).
class pop_item_t : public toppable_t {
public:
    pop_item_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~pop_item_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::int32_t item_id = 0;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::uint8_t flag = 1;
};

// The stopped world ends on the screen: the stored battle music plays
// again. `enabled` is what the rules record (false); the body reads it not.
class restore_the_world_t : public toppable_t {
public:
    restore_the_world_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~restore_the_world_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    bool enabled = false;
};

// The loss display switched on or off on the HUD.
class show_loss_t : public toppable_t {
public:
    show_loss_t(gameid::UNIT_ID key, std::int32_t wait_mode, bool on)
        : toppable_t(key, wait_mode), on(on) {}
    ~show_loss_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    bool on;
};

// The battle's pending defeat callback, run when the order is performed;
// then `after` is passed on.
class pending_defeat_t : public toppable_t {
public:
    pending_defeat_t(gameid::UNIT_ID key, std::int32_t wait_mode, std::function<void()> callback)
        : toppable_t(key, wait_mode), callback(std::move(callback)) {}
    ~pending_defeat_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::function<void()> callback;
};

}  // namespace tavrin::battle::act
