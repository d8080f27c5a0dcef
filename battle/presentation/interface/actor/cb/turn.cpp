// Turning and leaning: the lean from the screen quarter the figure stands
// in, the yaw from a direction or an angle.

#include <cmath>
#include <limits>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/cb/cb.h"
#include "device/texture/view_snapshot.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"

namespace tavrin::Interface::actor_cb {

namespace {

constexpr std::int32_t kDefaultWidth = 1280;
constexpr std::int32_t kDefaultHeight = 720;

// The holder the turn may write: none when the actor has no figure, its row
// turns its figure at random or its hug places the figure.
puppet::holder_t* turnable_holder(battle_actor_t& actor) {
    if (!actor.puppet)
        return nullptr;
    if (actor.row() != nullptr && (actor_row::flags(*actor.row()) & kActorRandomYaw) != 0)
        return nullptr;
    if (actor.is_hugged())
        return nullptr;
    return actor.puppet->implement().holder.get();
}

void turn_to(battle_actor_t& actor, const screen_view_t& screen, float yaw, bool lean,
             bool refresh) {
    // 1.
    if (lean && screen.view != nullptr) {
        actor.lean = lean_at(screen, actor.drawn_position);
        if (puppet::holder_t* holder = turnable_holder(actor)) {
            holder->view_angle = actor.lean;
            if (refresh)
                holder->snap_facing();
        }
    }
    // 2.
    if (std::isnan(yaw))
        return;
    // 3.
    actor.facing = yaw;
    if (puppet::holder_t* holder = turnable_holder(actor)) {
        holder->facing = actor.facing + actor.yaw_offset;
        if (refresh)
            holder->snap_facing();
    }
}

}  // namespace

float lean_at(const screen_view_t& screen, const D3DXVECTOR3& p) {
    if (screen.view == nullptr)
        return kLean;
    const graphic::view_t& view = *screen.view;
    D3DXVECTOR3 projected;
    D3DXVec3Project(&projected, &p, &view.viewport, &view.projection, &view.view, nullptr);
    const std::int32_t width =
        screen.screen_width != nullptr ? *screen.screen_width : kDefaultWidth;
    const std::int32_t height =
        screen.screen_height != nullptr ? *screen.screen_height : kDefaultHeight;
    // Halves as the settings give them; a point on a half line is right or
    // bottom (a NaN projection counts as right-bottom).
    const float half_width = static_cast<float>(width) * 0.5f;
    const float half_height = static_cast<float>(height) * 0.5f;
    const bool left = projected.x < half_width;
    const bool top = projected.y < half_height;
    return left == top ? -kLean : kLean;
}

float direction_yaw(std::uint32_t direction) {
    if (direction > 7)
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(direction) * 6.2831855f * 0.125f;
}

node_ptr turn(implement_t* state, const screen_view_t& screen, unit_t unit, std::uint32_t direction,
              bool lean, bool refresh) {
    return make_actor_callback(state, unit, [screen, direction, lean, refresh](battle_actor_t& a) {
        turn_to(a, screen, direction_yaw(direction), lean, refresh);
    });
}

node_ptr face_angle(implement_t* state, const screen_view_t& screen, unit_t unit, float yaw,
                    bool lean, bool refresh) {
    return make_actor_callback(state, unit, [screen, yaw, lean, refresh](battle_actor_t& a) {
        turn_to(a, screen, yaw, lean, refresh);
    });
}

}  // namespace tavrin::Interface::actor_cb
