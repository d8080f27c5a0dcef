#pragma once

// The orders that change what the player's view shows about the floor:
// which units the radar marks, whether the marker drawing follows an
// unlimited or a limited sight, the marker mode, and the act suborders of
// the sight scope, the marks and the sight switch.
//
// marker_t, marker_blind_t and upd_marker_t answer the last node they
// pushed, so a second order of the same unit follows the first. The
// suborders push behind the wait of their moment on the act's second
// holder. The sight switch and the marker mode are the facade's state.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <set>

#include "battle/presentation/act/order.h"
#include "battle/presentation/act/suborder.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::act {

// The radar's marked units.
class marker_t : public toppable_t {
public:
    marker_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~marker_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::set<std::int32_t> units;
};

// The process-wide sight switch the actors' marker drawing reads: true for
// an unlimited sight.
class marker_blind_t : public toppable_t {
public:
    marker_blind_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~marker_blind_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    bool unlimited = false;
};

// The marker mode (when set_mode) and a refresh of every actor's marker.
class upd_marker_t : public toppable_t {
public:
    upd_marker_t(gameid::UNIT_ID key, std::int32_t wait_mode) : toppable_t(key, wait_mode) {}
    ~upd_marker_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    bool set_mode = true;
    std::int32_t mode = 0;
    bool refresh_all = false;
};

// ---- Act suborders.

// The cockpit's sight scope of `unit` (the scope id: the sight radius) at
// the follow.
class scope_so : public suborder_t {
public:
    ~scope_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    std::int32_t unit = 0;
    std::weak_ptr<std::uint32_t> scope;
    bool flag = false;
};

// The radar's marked units at the impact when `early`, else at the follow.
class marker_so : public suborder_t {
public:
    ~marker_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    std::set<std::int32_t> units;
    bool early = false;
};

// The sight switch at the follow: true for an unlimited sight.
class marker_blind_so : public suborder_t {
public:
    ~marker_blind_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    bool blind = false;
};

}  // namespace tavrin::battle::act
