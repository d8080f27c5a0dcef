#pragma once

// The orders that change what the HUD and the actors show about a unit:
// its footer, its HP and level gauges, its conditions, the sight scope, and
// the act suborders that show an HP value, refresh condition icons and
// update the markers. The top-level bodies push their facade nodes behind
// `after`; all but change_lv_t answer `after` (later orders of their units
// start alongside them), change_lv_t answers its last node. The suborders
// push theirs behind the wait of their moment on the act's second holder.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "base/string.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/suborder.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::act {

// The text shown in a unit's footer.
class footer_t : public toppable_t, public has_target_t {
public:
    footer_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~footer_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    // Copies share it.
    basic_string_t<char16_t> footer;
};

// A unit's HP gauge change: the player's or a companion's gauge, the footer
// gauge and, with `pop`, the number popped over `rect`.
class change_hp_t : public toppable_t, public has_target_t {
public:
    change_hp_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~change_hp_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    hp_ex change;
    cell_rect rect{};
    bool is_player = false;
    bool is_valet = false;
    bool pop = false;
    // Seconds before the gauges move.
    double delay = 0.0;
};

// The HP change popped as a number over `rect`.
class pop_hp_t : public toppable_t, public has_target_t {
public:
    pop_hp_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~pop_hp_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    hp_ex change;
    cell_rect rect{};
    bool negative = false;
    double delay = 0.0;
};

// A level change: the level and HP gauges, a level pop while pop_count is
// above 0, and for other units the camera, log line and effect sequence.
class change_lv_t : public toppable_t, public has_target_t {
public:
    change_lv_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~change_lv_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::int32_t level = 0;
    double hp = 0.0;
    double max_hp = 0.0;
    std::int32_t pop_count = 0;
    cell_rect rect{};
    std::int32_t footer_arg = 0;
    bool is_player = false;
    bool is_valet = false;
    bool pop_flag = false;
    std::int32_t camera_arg = 0;
    // 0 none, -1 shown without regarding it.
    gameid::UNIT_ID other_unit = 0;
    // The act serial of the line; 0 without a line.
    std::uint64_t serial = 0;
    basic_string_t<char16_t> log_text;
    // Handed on to a callback by the body.
    std::shared_ptr<void> payload;
};

// A companion's turn change. The body reads none of its fields.
class change_valet_turn_t : public toppable_t {
public:
    change_valet_turn_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~change_valet_turn_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    // The companion race, always 0, and the emitter's two values.
    std::int32_t race = 0;
    std::int32_t zero = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
};

// The condition icons added to and removed from a unit.
class actor_condition_t : public toppable_t, public has_target_t {
public:
    actor_condition_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~actor_condition_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::vector<std::int32_t> added;
    std::vector<std::int32_t> removed;
};

// The cockpit's sight scope for `scope_id`.
class scope_t : public toppable_t {
public:
    scope_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~scope_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::int32_t scope_id = 0;
    std::weak_ptr<std::uint32_t> scope;
    bool flag = false;
};

// ---- Act suborders.

// An HP value shown at the act's end (at 0.0 with at_zero): the player's or
// a companion's gauge by `role`, then the snapshot unit's footer gauge.
class show_hp_t : public suborder_t, public unit_t {
public:
    show_hp_t() = default;
    ~show_hp_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    // Bit 0 the player, bit 1 a companion.
    std::uint32_t role = 0;
    gameid::UNIT_ID valet = 0;
    double hp = 0.0;
    double hp_max = 0.0;
    std::int32_t value = 0;
    bool at_zero = false;
};

// The condition icons of `unit`, at all_end (at_end), finish (at_finish) or
// the follow.
class actor_condition_so : public suborder_t {
public:
    ~actor_condition_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    bool at_finish = false;
    bool at_end = false;
    std::vector<std::int32_t> added;
    std::vector<std::int32_t> removed;
};

// Every actor's marker refreshed at the impact, or `delay` seconds after
// all_end when delay is not NaN.
class update_marker_t : public suborder_t {
public:
    ~update_marker_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    bool set_mode = false;
    gameid::UNIT_ID request = 0;
    bool refresh_all = false;
    double delay = __builtin_nan("");
};

}  // namespace tavrin::battle::act
