// Making, removing and fitting out actors; the mark points over cells; the
// watcher.

#include <cmath>
#include <utility>
#include <vector>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/facade/facade.h"
#include "battle/presentation/interface/actor/figure.h"
#include "battle/presentation/interface/actors_port.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "core/holders.h"
#include "field/floor/grid.h"
#include "puppet/implement.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

namespace {

// Two kinds of function stand here. The makers return nodes that add, remove or equip an actor
// when they run, finding it by unit at that moment, while the mark points and the watcher are
// worked out at once for the caller. Both mark points share one path: grid rectangles become a
// world position, which is then raised by the height of the unit's actor.
stratum::cell_rect_t as_cells(const grid_rect_t& rect) {
    return {rect.x0, rect.y0, rect.x1, rect.y1};
}

// `position` raised by the height of the unit's actor with `lift`.
D3DXVECTOR3 raised(implement_t& state, D3DXVECTOR3 position, unit_t unit, float lift) {
    // Without an actors port the position comes back as it was given.
    if (actors_port_t* actors = state.actors()) {
        const float height = actors->actor_extent(unit, lift).height;
        // A NaN height is left out, since adding it would make y NaN as well.
        if (!std::isnan(height))
            position.y += height;
    }
    return position;
}

}  // namespace

node_ptr make_create_actor(implement_t* state, const std::shared_ptr<actor_init_t>& init) {
    // The shared pointer is copied into the callback, so the init record lives at least as long as
    // the callback does.
    return make_callback(state, [state, init] {
        // The registry keeps the actor; the callback does not.
        if (state != nullptr)
            state->add_actor(init);
    });
}

node_ptr make_erase_actor(implement_t* state, unit_t unit) {
    return make_callback(state, [state, unit] {
        if (state != nullptr)
            state->remove_actor(unit);
    });
}

node_ptr make_attach_model(implement_t* state, actor_table_t& rows, unit_t unit, std::int32_t slot,
                           std::int32_t actor_id) {
    // The table is captured by address and must outlive the node. The row is looked up when the
    // node runs, so changes made to the table before then are seen.
    return make_callback(state, [state, rows = &rows, unit, slot, actor_id] {
        const actorinf_t* row = find_actorinf(*rows, actor_id);
        if (row == nullptr)
            return;
        const std::shared_ptr<battle_actor_t> actor = find_battle_actor(state, unit);
        // The actor may be gone by now or have no puppet; either way there is nothing to attach
        // to.
        if (!actor || !actor->puppet)
            return;
        // The attach flag is read from the model's row, the one found by actor_id, not from the
        // row of the actor that receives it.
        actor->puppet->implement().set_accessory(
            {.slot = slot,
             .path = figure_path(*row).path,
             .flag = (actor_row::flags2(*row) & kActorAttachFlag) != 0});
    });
}

node_ptr make_hold_actor(implement_t* state, unit_t unit, std::weak_ptr<const void> token) {
    return make_actor_callback(state, unit, [token = std::move(token)](battle_actor_t& actor) {
        // Locking keeps the token alive through this body, so the entry cannot expire before it is
        // added.
        const std::shared_ptr<const void> alive = token.lock();
        if (!alive)
            return;
        // The entries are weak and do not prolong the token. Ask them with expired(): locking one
        // gives a null pointer even while its token lives.
        std::vector<std::weak_ptr<int>>& tokens = actor.move_tokens;
        // Trimming stops at the first live entry from the back, so expired ones further forward
        // remain.
        while (!tokens.empty() && tokens.back().expired())
            tokens.pop_back();
        // Only the token's lifetime counts: the entry shares its owner and
        // points at nothing.
        tokens.push_back(std::shared_ptr<int>(alive, nullptr));
    });
}

D3DXVECTOR3 mark_point(implement_t& state, const grid_rect_t& rect, unit_t unit, float lift) {
    return raised(state, stratum::rect_center_position(as_cells(rect)), unit, lift);
}

D3DXVECTOR3 mark_point_between(implement_t& state, const grid_rect_t& from, const grid_rect_t& to,
                               unit_t unit) {
    // The midpoint is a fractional grid point, so it may fall between cells; point_position is
    // used for that reason.
    const stratum::point_t middle = stratum::rects_midpoint(as_cells(from), as_cells(to));
    return raised(state, stratum::point_position(middle), unit, 0.0f);
}

std::shared_ptr<tavrin::general::watcher_1_t> make_watcher(tavrin::core::core_t& core,
                                                           std::shared_ptr<void> object,
                                                           std::weak_ptr<const void> watched) {
    // The watcher only asks whether the handle has expired; an expired one
    // stays expired.
    std::weak_ptr<void> handle;
    // The lock is needed because the const can only be cast away on a shared pointer. If it fails,
    // the handle stays empty, and an empty handle also counts as expired.
    if (const std::shared_ptr<const void> alive = watched.lock())
        handle = std::const_pointer_cast<void>(alive);
    return tavrin::general::watcher_1_t::make(core, std::move(handle), std::move(object));
}

}  // namespace tavrin::Interface
