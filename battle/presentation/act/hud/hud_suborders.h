#pragma once

// The act suborders that update what surrounds the actors: the marker
// refreshes, the radar's detection, the HUD gauges (DP, level), the
// companions' cockpit entries, the screen-wide indicators (alert,
// anacoustic, loss, darkness) and the stopped-world effect. Each picks a
// moment of the act's timing record, takes that moment's wait from the
// act's second wait holder and pushes its facade node behind it.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/suborder.h"
#include "battle/presentation/interface/values.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::act {

// The marker mode (with set_mode) and then a refresh of the markers of the
// requested units, at the impact.
class reset_marker_t : public suborder_t {
public:
    ~reset_marker_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    bool set_mode = true;
    std::int32_t marker_mode = 0;
    std::set<std::int32_t> request;
};

// The marker of `unit` hidden while `hider` lives, at the later of the
// impact - 0.1 s and 0.0; nothing when the hider is already gone.
class hide_marker_t : public suborder_t {
public:
    ~hide_marker_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    std::weak_ptr<const void> hider;
};

// The radar's detection display for the listed cells, just before the
// act's result on a wait of its own.
class update_detect_so : public suborder_t {
public:
    ~update_detect_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    std::vector<std::int32_t> cells;
};

// The DP drawer at the act's end.
class show_dp_t : public suborder_t {
public:
    ~show_dp_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    std::int32_t dp = 0;
};

// A level change at the act's end: the player's or a companion's level and
// HP (by `role`), the level pop when `result_kind` is not 0, and in every
// case the unit's footer gauge.
class show_levelup_t : public suborder_t {
public:
    ~show_levelup_t() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    // Bit 0 the player, bit 1 a companion.
    std::uint32_t role = 0;
    gameid::UNIT_ID unit = 0;
    cell_rect cell{};
    std::int32_t level = 0;
    double hp = 0.0;
    double hp_max = 0.0;
    std::int32_t footer_style = 0;
    // The kind of the level result; 0 the level did not change.
    std::int32_t result_kind = 0;
    bool pop_flag = false;
};

// A companion's cockpit entry: the companion's unit, its key, level, HP,
// maximum HP and place in the cockpit's order.
struct valet_cockpit_t {
    gameid::UNIT_ID valet = 0;
    std::int32_t valet_key = 0;
    std::int32_t level = 0;
    double hp = 0.0;
    double hp_max = 0.0;
    tavrin::Interface::valet_order_t order;
};

// The companion's cockpit entry added at the follow.
class add_valet_cockpit_so : public suborder_t {
public:
    ~add_valet_cockpit_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    valet_cockpit_t cockpit;
};

// The indicators at the impact: the alert, the anacoustic state, the loss
// display (shown with its second flag false) and the darkness.
class show_alert_so : public suborder_t {
public:
    ~show_alert_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    bool on = false;
};

class show_anacoustic_so : public suborder_t {
public:
    ~show_anacoustic_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    bool on = false;
};

class show_loss_so : public suborder_t {
public:
    ~show_loss_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    bool on = false;
};

class show_dark_so : public suborder_t {
public:
    ~show_dark_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    float level = 0.0f;
    std::int32_t mode = 1;
};

// Where the battle keeps the stopped-world effect: the effect lives as
// long as the slot holds its handle.
using world_effect_slot_t = std::shared_ptr<void>;

// The stopped-world effect started at the finish; its handle goes into the
// holder's slot.
class the_world_so : public suborder_t {
public:
    ~the_world_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    // Mended: the holder was kept by a raw pointer and written through when
    // the node ran, later; it is held weakly, and a gone holder (or an
    // empty handle) is ignored.
    std::weak_ptr<world_effect_slot_t> holder;
};

// An item popped at moment N of the act (0, 3 or 6): kind 2 when
// `second_kind` is not 0, else 1.
template <std::int32_t N>
class burn_item_t;

template <>
class burn_item_t<0> : public timing_suborder_t<0> {
public:
    explicit burn_item_t(std::int32_t moment = 0) : timing_suborder_t<0>(moment) {}
    ~burn_item_t() override;

    void body(tavrin::Interface::interface_t& facade,
              const std::shared_ptr<tavrin::driver::has_push_t>& at) override;

    std::int32_t second_kind = 0;
    // The two item values, passed to the pop-up as they are.
    tavrin::Interface::grid_cell_t item;
    gameid::UNIT_ID unit = 0;
};

template <std::int32_t N>
class burn_item_t final : public burn_item_t<0> {
    static_assert(N == 3 || N == 6, "a burn moment");

public:
    burn_item_t() : burn_item_t<0>(N) {}
};

}  // namespace tavrin::battle::act
