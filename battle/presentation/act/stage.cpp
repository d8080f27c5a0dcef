/*
 * Builds the node chains of one pass in the facade's main and sub containers and decides behind
 * which node each move or act starts. Both kinds of focus go through set_focus, which replaces the
 * shared focus state and reports what it displaced, and end in finish_focus, which adds a pending
 * stopper and records the unit's last node. An open warp and a pending camera move stay with the
 * stage until something closes them, at the latest its destructor.
 */
#include "battle/presentation/act/stage.h"

#include <limits>
#include <utility>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor_binding.h"
#include "battle/presentation/interface/camera_callbacks.h"
#include "battle/presentation/interface/interface.h"

namespace tavrin::battle::act {

using tavrin::Interface::is_actors_t;

stage_t::stage_t(tavrin::Interface::interface_t& facade) : interface(&facade) {}

stage_t::~stage_t() {
    // Each behind everything the sub container holds at that time, so the
    // warp release also follows the camera move.
    if (camera_pending)
        close_camera(interface->sub_container()->join());
    if (warp_token)
        release_warp(interface->sub_container()->join());
    warp_token.reset();
    moved_units.clear();
    focus_node.reset();
    pending_stop.reset();
    pending_warp_stop.reset();
    last_nodes.clear();
}

stage_t::focus_change_t stage_t::set_focus(std::int32_t mode, gameid::UNIT_ID unit,
                                           std::int32_t key) {
    focus_change_t change;
    // Tested before the insert below, which would make every move look like a repeat. After an act
    // of unit 7, moves of 3, 5 and 3 report previous 7, 0, 0 and was_moved false, false, true, so
    // only the first is also gated by 7's work.
    change.was_moved = mode == kMoveFocus && moved_units.contains(unit);
    change.previous = focus_mode == mode && mode != kActFocus ? 0 : focus_unit;
    focus_unit = unit;
    focus_mode = mode;
    focus_key = key;
    focus_node.reset();
    if (mode == kMoveFocus)
        moved_units.insert(unit);
    else
        moved_units.clear();
    return change;
}

node_ptr stage_t::focus_move(gameid::UNIT_ID unit) {
    tavrin::Interface::interface_t& facade = *interface;
    last_focus_mode = kMoveFocus;
    const focus_change_t change = set_focus(kMoveFocus, unit, 0);
    node_ptr focus;
    if (!change.was_moved && mirror_unit == 0) {
        const node_ptr gate = facade.find_pair_node_main(unit, change.previous);
        focus = facade.sub_container()->push(facade.wait_watch(gate));
    } else {
        // One focus uses the mirror up; left set, it would make later first moves skip the
        // main-container gate too.
        mirror_unit = 0;
        focus = facade.find_pair_node(unit, change.previous);
    }
    return finish_focus(focus, unit, false, false);
}

node_ptr stage_t::focus_act(gameid::UNIT_ID unit, const std::vector<gameid::UNIT_ID>& targets,
                            std::int32_t key, bool warp) {
    tavrin::Interface::interface_t& facade = *interface;
    const std::int32_t prior = last_focus_mode;
    last_focus_mode = kActFocus;
    node_ptr focus;
    // Read before set_focus, which overwrites the key and resets the weak node. Key 0 never
    // resumes, and if the node is already gone the lock gives null and a new focus is built.
    if (key != 0 && key == focus_key && focus_mode == kActFocus)
        focus = focus_node.lock();
    const bool resumed = focus != nullptr;
    const focus_change_t change = set_focus(kActFocus, unit, key);
    if (!resumed) {
        if (warp) {
            focus = facade.find_actor_node_main(unit);
        } else {
            std::vector<gameid::UNIT_ID> units{unit, change.previous};
            units.insert(units.end(), targets.begin(), targets.end());
            // Before the first focus of the pass the previous unit is 0, which names no unit.
            std::erase(units, 0);
            const is_actors_t involved(std::move(units));
            if (mirror_unit != 0) {
                focus = facade.sub_container()->join(involved);
            } else {
                const node_ptr gate = facade.container()->join(involved);
                focus = facade.sub_container()->push(facade.wait_watch(gate));
            }
        }
    }
    if (prior == kMoveFocus)
        focus = focus->push(facade.wait_time(0.25));
    mirror_unit = 0;
    // Stored before finish_focus adds its stoppers: an act that resumes here starts in front of
    // them and does not run them again.
    focus_node = focus;
    return finish_focus(focus, unit, resumed, warp);
}

node_ptr stage_t::finish_focus(node_ptr& node, gameid::UNIT_ID unit, bool resumed, bool warp) {
    if (!resumed) {
        const std::shared_ptr<tavrin::driver::stopper_t>& picked =
            warp && pending_warp_stop ? pending_warp_stop : pending_stop;
        if (picked) {
            const node_ptr fired = node->push(node_ptr(picked));
            // The argument is evaluated before the assignment, so the new stopper is aimed at the
            // old node.
            node = fired->push(node_ptr(tavrin::driver::make_stopper(node)));
        }
    }
    last_nodes[unit] = node;
    return std::move(node);
}

void stage_t::open_warp(const push_ptr& node, gameid::UNIT_ID unit, std::shared_ptr<void> warp) {
    // Closing first keeps one token open at a time and lets a null record act as a plain release.
    release_warp(node);
    if (!warp)
        return;
    if (!warp_token)
        warp_token = std::make_shared<std::int32_t>(0);
    node->push(interface->hold_warp(unit, std::move(warp), warp_token));
    warp_opened = true;
}

bool stage_t::release_warp(const push_ptr& node) {
    if (!warp_token)
        return false;
    node->push(interface->drop_handle(warp_token));
    warp_token.reset();
    return true;
}

bool stage_t::close_camera(const push_ptr& node) {
    if (!camera_pending)
        return false;
    // Cleared so that a later call, the destructor's included, does not push the same move twice.
    camera_pending = false;
    const node_ptr reset = node->push(tavrin::Interface::make_reset_callback(interface->state()));
    reset->push(interface->look_at_rect(camera_value, camera_rect,
                                        std::numeric_limits<float>::quiet_NaN()));
    return true;
}

}  // namespace tavrin::battle::act
