/*
 * Builds a battle actor from its unit record and table row, then keeps its puppet in step with the
 * actor's position, size and opacity. make_actor_build translates the record into an
 * actor_build_t, whose remaining fields its caller supplies, and make_actor passes both to the
 * constructor, which sets up figure, position, facing, auras and floating in a fixed order. Later,
 * set_position and refresh_position write the drawn position to the puppet's origin unless the
 * actor is held. Methods outside the constructor check for a missing puppet before using it.
 */
#include "battle/presentation/interface/actor/battle_actor.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "base/log.h"
#include "battle/presentation/interface/actor/figure.h"
#include "battle/presentation/interface/actor/floating.h"
#include "battle/presentation/interface/hud_port.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "field/floor/floor.h"
#include "field/floor/grid.h"
#include "puppet/puppet.h"
#include "puppet/system.h"

namespace tavrin::Interface {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool any_nan(const D3DXVECTOR3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

}  // namespace

actor_build_t make_actor_build(implement_t* presentation, const unit_actor_init_t& init,
                               const actorinf_t* row) {
    actor_build_t build;
    build.presentation = presentation;
    build.row = row;
    build.cell = init.cell;
    build.anchor = stratum::cell_position({init.cell.x, init.cell.y});
    build.anchor.y = 0.0f;
    // Eighths of a turn in radians: direction 2 gives 2 x 2 x pi / 8 = pi / 2. Outside 0 to 7, the
    // NaN tells the constructor that no facing was given.
    build.facing =
        init.direction >= 0 && init.direction < 8
            ? static_cast<float>(init.direction) * 2.0f * std::numbers::pi_v<float> / 8.0f
            : kNaN;
    build.puppet_option = init.puppet_option;
    build.prewarm = init.prewarm;
    return build;
}

battle_actor_t::battle_actor_t(const std::shared_ptr<battle_actor_t>& self,
                               const unit_actor_init_t& init, const actor_build_t& build)
    : actor_t(init.unit),
      enable_pre_shared_from_this<battle_actor_t>(self),
      puppet_option(build.puppet_option),
      shadow_param(init.shadow_param),
      base_position(0.0f, 0.0f, 0.0f),
      offset(static_cast<float>(init.cells - 1) * 2.5f, 0.0f,
             -static_cast<float>(init.cells - 1) * 2.5f),
      drawn_position(base_position + offset),
      flag_a(init.flag_a),
      aura_params(init.aura),
      actor_id(init.actor_id),
      row_(build.row),
      base_size(init.size),
      current_size(init.size),
      presentation(build.presentation),
      footer_option(init.footer_option),
      cells(init.cells),
      rows_(build.rows),
      floor_(build.floor),
      puppets_(build.puppets),
      scene_(build.scene),
      marks_(build.marks) {
    residua = build.residua;
    // row_ must not be null here, and neither may puppets_ below; the null checks in width and
    // height do not extend to the constructor.
    const std::uint8_t flags = actor_row::flags(*row_);
    // 1. The marker and the prewarm flag.
    marker.base_category = init.category;
    // The row flag wins over the record: an actor of category 13 with the flag becomes 3 and is
    // not marked, though base_category still holds 13.
    marker.category = (flags & kActorCategory3) != 0 ? 3 : init.category;
    marker.marked = marker.category == 13;
    marker.first_marked = marker.category == 13;
    marker.unit = unit;
    prewarm = (flags & kActorNoPrewarm) != 0 ? false : build.prewarm;

    // 2. The figure.
    figure_t figure = make_figure(
        *puppets_, scene_, {*row_, prewarm, current_size, init.opacity, puppet_option, true});
    puppet = std::move(figure.puppet);
    opacity_factor = std::move(figure.opacity);

    // 3. The random yaw: 270 degrees plus or minus up to 60 in steps of 10.
    if ((flags & kActorRandomYaw) != 0) {
        // r runs from 0 to 12, and the cast to signed comes before the subtraction so that 0 - 6
        // cannot wrap. An r of 0 gives 210 degrees, 12 gives 330.
        const std::uint32_t r = build.yaw_random->uniform_below(13);
        yaw_offset = static_cast<float>(static_cast<std::int32_t>(r) - 6) * 0.17453292f + 4.712389f;
    }

    // 4. The idle animation runs as long as the actor.
    const std::string_view idle = actor_row::idle(*row_);
    if (puppet && !idle.empty()) {
        kept_handles.push_back(
            puppet->passive(basic_string_t<char>(idle), kIdleKey, true, false, {-1, false}));
    }

    // 5. The position.
    if (!any_nan(build.anchor)) {
        base_position = build.anchor;
        drawn_position = base_position + offset;
        if (puppet) {
            puppet::implement_t& impl = puppet->implement();
            impl.origin[0] = drawn_position.x;
            impl.origin[1] = drawn_position.y;
            impl.origin[2] = drawn_position.z;
        }
    }
    if (puppet) {
        puppet::implement_t& impl = puppet->implement();
        puppet::holder_t& holder = *impl.holder;
        // 6. The facing.
        if (!std::isnan(build.facing))
            holder.facing = yaw_offset + build.facing;
        else if (yaw_offset != 0.0f)
            holder.facing = yaw_offset;
        // 7. Centre offset, epsilon and value.
        impl.position[0] = 0.0f;
        impl.position[1] = actor_row::lift(*row_) * current_size;
        impl.position[2] = actor_row::depth(*row_);
        impl.holder_extra = 0.01f;
        impl.set_pull(actor_row::puppet_value(*row_), 1.0f);
        // 8. The model draw hook.
        const std::int32_t kind = actor_row::kind(*row_);
        if (kind == 'M' || kind == 'm')
            install_model_draw_hook();
        // 9. The blob shadow.
        const float shadow_offset[3] = {0.0f, 0.0f, -actor_row::depth(*row_)};
        impl.set_shadow(actor_row::shadow(*row_), static_cast<float>(shadow_param), shadow_offset);
        // 10. Lean and facing as the holder has them.
        lean = holder.view_angle;
        facing = holder.facing;
    }

    // 11. Auras: the record's, then the row's in flag order.
    if (init.aura.kind != 0)
        set_aura(init.aura, true);
    // These auras borrow a and b from aura_params, which starts as the record's aura; the row's
    // flags decide only the kind.
    if ((flags & kActorAura1) != 0)
        set_aura({1, aura_params.a, aura_params.b}, true);
    if ((flags & kActorAura3) != 0)
        set_aura({3, aura_params.a, aura_params.b}, true);
    if ((flags & kActorAura4) != 0)
        set_aura({4, aura_params.a, aura_params.b}, true);

    // 12. Floating.
    set_floating((flags & kActorFloats) != 0);

    // 13. The anchor cell and its room.
    remember_cell(build.cell);
}

// The geometry is stored before anything is torn down, because width and height read their scale
// from the live puppet. The weak residua may already be gone, and then nothing is stored.
battle_actor_t::~battle_actor_t() {
    // Hugs end with their actors once they exist; no actor is hugged yet.
    // The geometry as it is now stays behind for the orders that still aim
    // at the unit; an earlier snapshot of the unit is kept.
    if (const std::shared_ptr<residua_t> map = residua.lock())
        residuum_store(*map, unit, *this);
    while (!kept_handles.empty())
        kept_handles.pop_back();
    if (puppet) {
        puppet->implement().set_render_callback({});
        restore_render_state();
    }
}

scale2_t battle_actor_t::scale() const {
    if (!puppet)
        return {};
    const puppet::implement_t& impl = puppet->implement();
    return {impl.hscale, impl.vscale};
}

// A missing or NaN row width gives a flat 5 without scaling. A row width of 2 at horizontal scale
// 1.5 and size_ratio 1 gives 2 x 5 x 1.5 = 15.
float battle_actor_t::width() const {
    const float w = row_ != nullptr ? actor_row::width(*row_) : kNaN;
    return std::isnan(w) ? 5.0f : w * 5.0f * scale().h * size_ratio;
}

float battle_actor_t::height() const {
    const float h = row_ != nullptr ? actor_row::height(*row_) : kNaN;
    return std::isnan(h) ? 1.0f : scale().v * h * size_ratio;
}

float battle_actor_t::puppet_value() const {
    if (puppet)
        return puppet->implement().pull;
    return row_ != nullptr ? actor_row::puppet_value(*row_) : 0.0f;
}

std::shared_ptr<battle_actor_t> make_actor(const unit_actor_init_t& init,
                                           const actor_build_t& build) {
    return pre_shared::create<battle_actor_t>(init, build);
}

void battle_actor_t::remember_cell(const grid_cell_t& cell) {
    if (cell == marker.cell)
        return;
    marker.cell = cell;
    marker.room_index =
        floor_ != nullptr ? floor_->room_index_of(stratum::cell_index(cell.x, cell.y)) : -1;
}

void battle_actor_t::set_floating(bool on) {
    if (!on) {
        floating.reset();
        return;
    }
    // weak_from_this already works while the constructor runs, thanks to pre-shared creation.
    // Switching on an actor that already floats replaces its node with a fresh one.
    auto node = std::make_shared<floating_t>(weak_from_this());
    if (presentation != nullptr && presentation->core() != nullptr)
        presentation->core()->advancers().push_back(node);
    floating = std::move(node);
}

// Expired overrides stay in the list and are merely ignored; one live entry is enough to keep
// set_position and refresh_position off the puppet's origin.
bool battle_actor_t::held() const {
    for (const auto& entry : drawn_overrides) {
        if (!entry.expired())
            return true;
    }
    return false;
}

void battle_actor_t::set_position(const D3DXVECTOR3& p) {
    // A NaN never equals, so it always counts as a change.
    if (p.x == base_position.x && p.y == base_position.y && p.z == base_position.z)
        return;
    // The fade depends on height alone: full opacity up to y 10, 1 - (20 - 10) / 20 = 0.5 at y 20,
    // and 0 from y 30 up. At full opacity, or for a NaN, the factor is released instead of being
    // set to 1.
    if (p.y != base_position.y) {
        const float a = 1.0f - (p.y - 10.0f) / 20.0f;
        const double widened = a;
        if (widened >= 1.0 || std::isnan(widened)) {
            height_fade.reset();
        } else {
            const double value = widened > 0.0 ? widened : 0.0;
            if (height_fade)
                *height_fade = value;
            else if (puppet)
                height_fade = puppet->implement().add_alpha(value);
        }
    }
    base_position = p;
    drawn_position = base_position + offset;
    if (puppet && !held()) {
        puppet::implement_t& impl = puppet->implement();
        impl.origin[0] = drawn_position.x;
        impl.origin[1] = drawn_position.y;
        impl.origin[2] = drawn_position.z;
    }
    if (position_listener)
        position_listener->moved = 1;
}

// Works without the change test of set_position, so it also takes effect when only offset or the
// overrides have changed. The listener is not told.
void battle_actor_t::refresh_position() {
    drawn_position = base_position + offset;
    if (puppet && !held()) {
        puppet::implement_t& impl = puppet->implement();
        impl.origin[0] = drawn_position.x;
        impl.origin[1] = drawn_position.y;
        impl.origin[2] = drawn_position.z;
    }
}

// The actor keeps only a weak reference, so the caller must hold the factor for as long as it
// should count. Writing to it or dropping it shows only at the next recompute_scale. A factor of 1
// leaves the product alone, so the recompute is skipped.
std::shared_ptr<float> battle_actor_t::add_scale_factor(float f) {
    auto factor = std::make_shared<float>(f);
    scale_factors.push_back(factor);
    if (f != 1.0f)
        recompute_scale();
    return factor;
}

// Expired factors are removed on the way; erase returns the next entry, so only the live branch
// advances. With base_scale 2 and live factors 1.5 and 0.5, the puppet gets 1.5 both ways,
// overwriting its earlier scale.
void battle_actor_t::recompute_scale() {
    float product = base_scale;
    for (auto it = scale_factors.begin(); it != scale_factors.end();) {
        if (const std::shared_ptr<float> live = it->lock()) {
            product *= *live;
            ++it;
        } else {
            it = scale_factors.erase(it);
        }
    }
    if (puppet) {
        puppet->implement().hscale = product;
        puppet->implement().vscale = product;
    }
}

// Gives null without a puppet, so callers must check before writing through the result.
std::shared_ptr<double> battle_actor_t::add_opacity_factor(double a) {
    return puppet ? puppet->implement().add_alpha(a) : nullptr;
}

}  // namespace tavrin::Interface
