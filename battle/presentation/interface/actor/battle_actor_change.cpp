// The battle actor's changes after construction: its change of appearance,
// its keyed motions and its model draw hook.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/log.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/figure.h"
#include "battle/presentation/interface/actor/motions.h"
#include "battle/presentation/interface/hud_port.h"
#include "battle/presentation/interface/implement.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "puppet/accessory.h"
#include "puppet/puppet.h"
#include "puppet/system.h"

namespace tavrin::Interface {

// Changes a built actor in place: its figure, its keyed motions and the device lighting while its
// model is drawn. A change of appearance either touches only the opacity or builds the new figure
// first and then moves placement, facing, accessories and auras over to it, so a failed build
// leaves the old figure standing. Model figures get the draw hook again with each new puppet. The
// hook and restore_render_state share saved_render: every hook call undoes the previous one before
// it changes anything.
void battle_actor_t::modify(std::int32_t new_id, float new_size, float new_opacity,
                            std::int32_t category) {
    // Both sizes are compared exactly, and an actor without a row always takes the second branch.
    // The opacity-only path still runs steps 3 and 4, so a floating actor starts its bobbing
    // again.
    if (row_ != nullptr && new_id == actor_id && new_size == current_size) {
        // 1. Only the opacity changes.
        if (new_opacity == 1.0f)
            opacity_factor.reset();
        else
            opacity_factor = add_opacity_factor(new_opacity);
    } else {
        // 2. A new figure; nothing changes when there is no row for it.
        std::array<bool, kAuraKinds> filled{};
        // Notes which slots are on, because the loop further down makes those auras again for the
        // new puppet.
        for (std::size_t k = 0; k < auras.size(); ++k)
            filled[k] = auras[k] != nullptr;
        // Lookup and build come before any member changes. Either early return therefore leaves
        // the actor untouched, floating and marker category included.
        const actorinf_t* new_row = find_actorinf(*rows_, new_id);
        if (new_row == nullptr)
            return;
        figure_t figure = make_figure(
            *puppets_, scene_, {*new_row, prewarm, new_size, new_opacity, puppet_option, true});
        if (!figure.puppet)
            return;
        // The take-along holders re-apply their requests here once they
        // exist; no actor holds one yet.
        if (puppet) {
            puppet::implement_t& from = puppet->implement();
            puppet::implement_t& to = figure.puppet->implement();
            std::copy(std::begin(from.origin), std::end(from.origin), std::begin(to.origin));
            std::copy(std::begin(from.position), std::end(from.position), std::begin(to.position));
            // Facing and view angle have to be in the holder before snap_facing, which would
            // otherwise work on the new figure's initial values.
            to.holder->facing = from.holder->facing;
            to.holder->view_angle = from.holder->view_angle;
            to.holder->snap_facing();
            to.holder_extra = from.holder_extra;
            to.set_pull(from.pull, 1.0f);
            if (from.accessories != nullptr) {
                // Accessories are set up again from slot, path and flag; the new puppet does not
                // take over the old one's objects.
                for (const auto& accessory : from.accessories->slots) {
                    if (accessory != nullptr)
                        to.set_accessory({accessory->slot, accessory->path, accessory->flag});
                }
            }
            // The old figure's colour, brightness and opacity influences end.
            from.colour_factors.reset();
            from.brightness_factors.reset();
            from.alpha_factors.reset();
            // The callback captures this actor, and the old puppet may live on through another
            // owner, so it is detached. Its last call may have left a light or the ambient colour
            // changed, which is then put back.
            from.set_render_callback({});
            restore_render_state();
        }
        opacity_factor = std::move(figure.opacity);
        const float shadow_offset[3] = {0.0f, 0.0f, -actor_row::depth(*new_row)};
        figure.puppet->implement().set_shadow(actor_row::shadow(*new_row),
                                              static_cast<float>(shadow_param), shadow_offset);
        current_size = new_size;
        actor_id = new_id;
        row_ = new_row;
        puppet = std::move(figure.puppet);
        // The ratio is against the unchanged base size, so changes do not pile up: with base 1.0,
        // going to 1.5 and then 2.0 gives 2.0, not 3.0.
        size_ratio = current_size / base_size;
        puppet->refresh(0.0);
        const std::int32_t kind = actor_row::kind(*row_);
        // The hook installs itself on the member puppet, so this has to follow the assignment
        // above.
        if (kind == 'M' || kind == 'm')
            install_model_draw_hook();
        for (std::int32_t kind_index = 0; kind_index < kAuraKinds; ++kind_index) {
            set_aura({kind_index, aura_params.a, aura_params.b},
                     filled[static_cast<std::size_t>(kind_index)]);
        }
        // Until footers are shown, reattaching one is only recorded.
        LogPrintfW(u"actor %d: footer reattached", unit);
    }
    // 3. Floating follows the row.
    set_floating((actor_row::flags(*row_) & kActorFloats) != 0);
    // 4. The marker's category; one outside 1..6 clears the mark.
    marker.category = category == 0 ? marker.base_category : category;
    // These categories keep an existing mark: category 0 with base 3 resolves to 3 and returns
    // here, while 13 goes on to clear it.
    if (marker.category >= 1 && marker.category <= 6)
        return;
    marker.marked = false;
    if (presentation != nullptr)
        presentation->marked_units.get_for_change().erase(unit);
}

// Switching off drops the handle and never creates the table.
void battle_actor_t::set_keyed_state(std::int32_t key, bool on, bool restart) {
    if (!on) {
        if (keyed_state)
            keyed_state->erase(key);
        return;
    }
    if (!keyed_state) {
        keyed_state = std::make_unique<keyed_table_t>(8);
        keyed_state->max_load_factor(1.0f);
    }
    // The first request for a key creates an empty entry here, which the checks below treat as not
    // running.
    std::shared_ptr<void>& handle = (*keyed_state)[key];
    if (restart)
        handle.reset();
    // A key that still has its handle is left alone, so repeated requests do not start the motion
    // again.
    if (handle)
        return;
    current_holdings.clear();
    // Without a puppet the handle stays empty, and the next request tries again.
    if (puppet)
        handle = play_motion(*puppet, key, key, true, false);
}

void battle_actor_t::install_model_draw_hook() {
    puppet->implement().set_render_callback(
        [this](const puppet::render_callback_param_t& param) { return model_draw_hook(param); });
}

// Puts back only what was saved. The flags are cleared even without a device, so a saved value is
// used at most once.
void battle_actor_t::restore_render_state() {
    if (!saved_render.light_saved && !saved_render.ambient_saved)
        return;
    gfx::Device* device = puppets_->device ? puppets_->device() : nullptr;
    if (device != nullptr) {
        if (saved_render.ambient_saved)
            device->SetRenderState(D3DRS_AMBIENT, saved_render.ambient);
        if (saved_render.light_saved)
            device->LightEnable(static_cast<std::uint32_t>(saved_render.light), 1);
    }
    saved_render.light_saved = false;
    saved_render.ambient_saved = false;
}

bool battle_actor_t::model_draw_hook(const puppet::render_callback_param_t&) {
    // The puppets call the hook before each part of the model they draw and
    // not after the last; what the previous call changed is put back first,
    // so the override holds for the parts of this draw.
    restore_render_state();
    hud_port_t* hud = presentation != nullptr ? presentation->hud() : nullptr;
    if (hud == nullptr)
        return false;
    const lighting_override_t dark = hud->dark_state();
    if (!dark.active)
        return false;
    gfx::Device* device = puppets_->device ? puppets_->device() : nullptr;
    if (device == nullptr)
        return false;
    // Only a light found enabled is saved, so restoring can simply enable it and never lights one
    // that was already off.
    std::int32_t enabled = 0;
    const auto light = static_cast<std::uint32_t>(dark.light);
    if (SUCCEEDED(device->GetLightEnable(light, &enabled)) && enabled != 0) {
        saved_render.light = dark.light;
        saved_render.light_saved = true;
        device->LightEnable(light, 0);
    }
    // With ambient 0x404040 and an override of 0x101010, the first value is saved and the second
    // set; the next call restores 0x404040 before deciding again.
    std::uint32_t ambient = 0;
    if (SUCCEEDED(device->GetRenderState(D3DRS_AMBIENT, &ambient)) && ambient != dark.ambient) {
        saved_render.ambient = ambient;
        saved_render.ambient_saved = true;
        device->SetRenderState(D3DRS_AMBIENT, dark.ambient);
    }
    return false;
}

}  // namespace tavrin::Interface
