#pragma once

// The top-level HUD orders of the battle's presentation that the acting
// library does not declare: the DP drawer, a companion's cockpit entry, the
// flash over a unit and the darkness. Each pushes one facade node behind
// `after` and answers `after`: later orders of the same units do not wait
// for it.
//
// User-interface thread only.

#include <cstdint>

#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/order.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::act {

// The DP drawer shows `dp` (never negative).
class change_dp_t : public toppable_t {
public:
    change_dp_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~change_dp_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::int32_t dp = 0;
};

// A companion's cockpit entry, as add_valet_cockpit_so pushes it.
class add_valet_cockpit_t : public toppable_t {
public:
    add_valet_cockpit_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~add_valet_cockpit_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    valet_cockpit_t cockpit;
};

// Single effect 25 at the target's actor.
class flash_unit_t : public toppable_t, public has_target_t {
public:
    flash_unit_t(gameid::UNIT_ID key, std::int32_t wait_mode, gameid::UNIT_ID target)
        : toppable_t(key, wait_mode), has_target_t(target) {}
    ~flash_unit_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;
};

// The darkness display at `darkness` (the rules store dark_arg 1).
class show_dark_t : public toppable_t {
public:
    show_dark_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~show_dark_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    float darkness = 0.0f;
    std::int32_t dark_arg = 1;
};

}  // namespace tavrin::battle::act
