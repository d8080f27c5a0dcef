#pragma once

// The stage of one performing pass: what the orders of the pass share. It
// keeps the last node recorded for each unit (so the orders of one unit form
// a chain), decides where a unit's move or act begins (its focus: an act
// waits for the units it involves, while consecutive moves of several units
// run side by side), keeps the warp of an act alive across the following
// acts of the pass, and carries a pending camera move. Its destructor ends
// the pass: whatever is still pending is pushed behind everything the sub
// container holds.
//
// Nothing here waits for time: every operation only builds node chains in
// the facade's containers. A stage lives for one pass on the user-interface
// thread and is never shared between passes.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/noncopyable.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/interface/values.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::driver {
class node_t;
class stopper_t;
}  // namespace tavrin::driver

namespace tavrin::battle::act {

using node_ptr = std::shared_ptr<tavrin::driver::node_t>;

class stage_t : private tavrin::noncopyable {
public:
    // Focus modes.
    static constexpr std::int32_t kNoFocus = 0;
    static constexpr std::int32_t kMoveFocus = 1;
    static constexpr std::int32_t kActFocus = 2;

    // What set_focus reports.
    struct focus_change_t {
        // The unit of the focus before, when the focus changed kind or is an
        // act; 0 otherwise.
        gameid::UNIT_ID previous = 0;
        // A move of a unit that already moved since the last act focus.
        bool was_moved = false;
    };

    explicit stage_t(tavrin::Interface::interface_t& facade);
    // Ends the pass: a pending camera move, then the release of an open warp
    // token, each behind a join over everything the sub container holds at
    // that time; then lets go of the token, the moved units, the focus, both
    // pending stoppers and the last nodes, in that order.
    ~stage_t();

    // The node at which a move of `unit` begins (the start of move and still
    // orders). The first move of a unit after other work opens a new branch
    // of the sub container, gated by the main-container work of the unit and
    // of the previous focus unit; further moves of units already moving (and
    // any move right after a mirror) chain behind their sub-container nodes.
    node_ptr focus_move(gameid::UNIT_ID unit);
    // The node at which an act of `unit` on `targets` begins. An act with
    // the previous act's non-zero chain key resumes its focus; an act with
    // warp information waits only for the user's main-container work; after
    // a mirror it chains in the sub container; right after a move it begins
    // 0.25 s later.
    node_ptr focus_act(gameid::UNIT_ID unit, const std::vector<gameid::UNIT_ID>& targets,
                       std::int32_t key, bool warp);
    // Releases the previous warp token, then, for a non-empty warp record,
    // pushes a hold of the unit's warp behind `node` that lasts until the
    // stage's token is released.
    void open_warp(const push_ptr& node, gameid::UNIT_ID unit, std::shared_ptr<void> warp);
    // Pushes the release of the open token behind `node` and forgets it;
    // false (nothing pushed) when none is open.
    bool release_warp(const push_ptr& node);
    // Pushes the pending camera move behind `node` (the camera stops
    // following, then looks at camera_rect); false when none is pending.
    bool close_camera(const push_ptr& node);

    // The two steps of a focus change.
    focus_change_t set_focus(std::int32_t mode, gameid::UNIT_ID unit, std::int32_t key);
    // Unless resumed, runs the pending stopper (the warp one for a warp act,
    // when set) behind `node` and makes the focus a stopper behind it aimed
    // at `node`; records the focus as the unit's last node and returns it,
    // leaving `node` empty.
    node_ptr finish_focus(node_ptr& node, gameid::UNIT_ID unit, bool resumed, bool warp);

    // The facade the pass builds on; not owned.
    tavrin::Interface::interface_t* interface;
    // The last node recorded for each unit in this pass.
    std::map<gameid::UNIT_ID, push_ptr> last_nodes;
    // Run when the next focus begins; the act performer replaces them for
    // every act it presents.
    std::shared_ptr<tavrin::driver::stopper_t> pending_stop;
    std::shared_ptr<tavrin::driver::stopper_t> pending_warp_stop;
    // A warp hold was opened in this pass.
    bool warp_opened = false;
    gameid::UNIT_ID focus_unit = 0;
    std::int32_t focus_mode = kNoFocus;
    // The chain key of the act in focus; 0 for moves.
    std::int32_t focus_key = 0;
    // Where the current act focus began; not owned.
    std::weak_ptr<tavrin::driver::node_t> focus_node;
    // Set by a mirror to its target: the next focus chains in the sub
    // container, and clears it.
    gameid::UNIT_ID mirror_unit = 0;
    // The units that had a move focus since the last act focus.
    std::set<gameid::UNIT_ID> moved_units;
    // The mode of the most recent focus; 0 before the first.
    std::int32_t last_focus_mode = kNoFocus;
    // Where the camera looks when the act's focus closes, the value handed
    // on with it, and whether that move is still to be shown.
    tavrin::Interface::grid_rect_t camera_rect;
    std::int32_t camera_value = 0;
    bool camera_pending = false;
    // The token whose release ends the warp holds of the pass.
    std::shared_ptr<std::int32_t> warp_token;
};

}  // namespace tavrin::battle::act
