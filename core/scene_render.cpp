// The scene's camera application, render pass and stage callback.

#include <cstdint>
#include <optional>

#include "core/scene.h"
#include "device/common/shell_values.h"
#include "device/effect_runtime_port.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/texture/graphic_blend.h"
#include "device/texture/graphic_guards.h"
#include "device/texture/graphic_state.h"
#include "device/texture/view_snapshot.h"

namespace tavrin::core {

namespace {

using tavrin::graphic::render_state_guard_t;
using tavrin::graphic::sampler_state_guard_t;

// Layers, effects and the camera share the one device world matrix, so this runs before a draw
// that expects world-space coordinates; a matrix left by an earlier draw would otherwise move
// everything after it.
void set_world_identity() {
    D3D_SetTransform(D3DTS_WORLD, tavrin::graphic::identity_matrix().get());
}

// The index is not checked, so callers must pass a valid preset number. The preset stays applied
// after the call; callers that need the earlier blend back hold a blend_guard_t around it.
void apply_blend_preset(std::int32_t preset) {
    tavrin::graphic::raw_blend_ex_presets()[static_cast<std::size_t>(preset)]->apply();
}

// The owner's world transform, written back (to the owner's copy and the
// device) when the scope ends.
class world_guard_t {
public:
    world_guard_t() {
        // Without an application there is no matrix to save; ok_ then stays false and the
        // destructor leaves the device alone.
        if (g_D3DApplication) {
            saved_ = g_D3DApplication->world;
            ok_ = true;
        }
    }
    ~world_guard_t() {
        if (ok_)
            D3D_SetTransform(D3DTS_WORLD, &saved_);
    }
    world_guard_t(const world_guard_t&) = delete;
    world_guard_t& operator=(const world_guard_t&) = delete;

private:
    D3DXMATRIX saved_;
    bool ok_ = false;
};

// The effect runtime's 3D-scene flag set for a scope.
class scene_flag_t {
public:
    explicit scene_flag_t(tavrin::effect::runtime_port_t* effects) : effects_(effects) {
        if (effects_) {
            // The earlier value is kept rather than assumed false because scopes nest: render()
            // sets the flag, and an on_stage() call inside it saves true and puts true back, so
            // the rest of the pass still sees the flag set.
            saved_ = effects_->in_3d_scene();
            effects_->set_in_3d_scene(true);
        }
    }
    ~scene_flag_t() {
        if (effects_)
            effects_->set_in_3d_scene(saved_);
    }
    scene_flag_t(const scene_flag_t&) = delete;
    scene_flag_t& operator=(const scene_flag_t&) = delete;

private:
    tavrin::effect::runtime_port_t* effects_;
    bool saved_ = false;
};

}  // namespace

// Sets view, projection, world and viewport for the pass. The view depends on a ready field port;
// projection, identity world and default viewport are set without one too.
void has_3d_t::implement_t::apply_camera() {
    scene_t& scene = *scene_;
    if (field_port_t* const field_port = field_ready()) {
        // The seed is drawn only for a camera that shakes and has not been seeded, and before
        // set_view, which receives the random state.
        if (scene.current.shake != 0.0f && !scene.random_seeded)
            scene.seed_random(MakeRandomId128());
        field_port->set_view(scene.current, scene.random);
    }
    const tavrin::graphic::raw_perspective_t& p = scene.current.projection;
    D3D_SetProjection(p.fov, p.aspect, p.near_z, p.far_z);
    set_world_identity();
    D3D_SetViewport(tavrin::graphic::default_viewport().get());
}

void has_3d_t::implement_t::render_layer(std::int32_t layer) {
    // The context carries the snapshot, stamp_ and fog_ as render() left them, so a layer drawn
    // before render() has refreshed them would use the previous pass's values. Layers of one pass
    // share one stamp.
    render_container_.broadcast(tavrin::render::context_t{
        &tavrin::graphic::view_snapshot().current(), layer, stamp_, fog_, false});
}

void has_3d_t::implement_t::draw_effect_layer(std::int32_t layer) {
    if (tavrin::effect::runtime_port_t* const effect_port = effects())
        effect_port->draw_layer(layer, tavrin::effect::runtime_port_t::kAllDrawGroups);
}

// Containers draw before the effects of the same step, so the effects blend over them. The preset
// and the identity world remain set on return; the next step has to choose its own.
void has_3d_t::implement_t::draw_layer(std::int32_t preset, std::int32_t layer,
                                       std::int32_t effect_layer) {
    apply_blend_preset(preset);
    set_world_identity();
    render_layer(layer);
    draw_effect_layer(effect_layer);
}

// The form for stage callbacks: the guard puts the blend back, so the field renderer that
// continues after the stage does not inherit this layer's preset.
void has_3d_t::implement_t::guarded_draw_layer(std::int32_t preset, std::int32_t layer,
                                               std::int32_t effect_layer) {
    const tavrin::graphic::blend_guard_t blend;
    draw_layer(preset, layer, effect_layer);
}

void has_3d_t::implement_t::render(const std::function<void()>& before,
                                   const std::function<void(LAYER)>& layer) {
    tavrin::effect::runtime_port_t* const effect_port = effects_ready();
    field_port_t* const field_port = field();

    // 1.
    const scene_flag_t scene_flag(effect_port);
    // These guards live until the function returns, so the 3D state and blend hold for both
    // drawing paths and the closing effect layer, and are then undone in reverse order.
    const tavrin::graphic::auto_3d_state_t state_3d;
    const tavrin::graphic::blend_guard_t blend;

    // 2.
    apply_camera();
    if (field_port)
        field_port->apply(scene_->current);

    // 3, 4.
    tavrin::graphic::view_snapshot().refresh();
    // The stamp moves once per pass and before anything draws. Shadow batches compare it with the
    // last one they drew, so without the step they would be emptied undrawn. The snapshot is
    // refreshed after the camera is applied, so that prepare() sees this pass's view.
    ++stamp_;
    render_container_.prepare(tavrin::graphic::view_snapshot().current());

    // 5. An empty callable is skipped rather than raising bad_function_call.
    if (before)
        before();

    // 6.
    const std::uint32_t mip = MipMap ? D3DTEXF_LINEAR : D3DTEXF_NONE;
    const sampler_state_guard_t mip0(0, D3DSAMP_MIPFILTER, mip);
    const sampler_state_guard_t mip1(1, D3DSAMP_MIPFILTER, mip);
    // Given no value, this guard only remembers the fog state, so changes made later in the pass
    // are undone at its end.
    const render_state_guard_t fog_state(D3DRS_FOGENABLE);
    std::uint32_t fog = 0;
    // Fog is read after the field port's apply() and the `before` callable, so a change either
    // makes is counted. With no device or a failed read, fog_ is false and layers draw as without
    // fog.
    fog_ = D3D_CurrentDevice() &&
           SUCCEEDED(D3D_CurrentDevice()->GetRenderState(D3DRS_FOGENABLE, &fog)) && fog != 0;

    // 7.
    if (effect_port) {
        // The effect view and lights follow the camera set above and must be current before the
        // first effect layer is drawn.
        effect_port->refresh_view();
        effect_port->apply_lights();
    }

    // With a map, the field port runs the drawing and on_stage() adds the layers at their stages;
    // otherwise the layers are drawn here in a fixed order. Both paths pair layers, presets and
    // effect layers alike, for instance LAYER_3 with preset 3 and effect layer 6, so a change to
    // one belongs in the other.
    if (field_map_ && field_port) {
        // 8.
        layer_callback_ = layer;
        // Computed once and reused by later passes. A back buffer of 1280 by 720 gives the
        // rectangle 0, 0, 1280, 720.
        if (!full_screen_) {
            const D3DApplication* owner = g_D3DApplication;
            full_screen_ =
                owner ? RECT{0, 0,
                             static_cast<std::int32_t>(owner->present_parameters.BackBufferWidth),
                             static_cast<std::int32_t>(owner->present_parameters.BackBufferHeight)}
                      : RECT{0, 0, 0, 0};
        }
        field_port->render_scene(scene_->current, *full_screen_, *field_map_);
    } else {
        // 9.
        const world_guard_t world;
        // Together with the world and alpha guards, this confines the layers' state changes to the
        // branch, so the BAND_1 callback starts from the state that held before it.
        const tavrin::graphic::blend_guard_t layers_blend;
        const render_state_guard_t alpha_blend(D3DRS_ALPHABLENDENABLE, 1u);
        {
            // LAYER_0 is tested against depth but does not write it, so what is drawn later is not
            // hidden behind it. The inner scope ends before LAYER_1, which must not inherit these
            // states.
            const render_state_guard_t z_func(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
            const render_state_guard_t z_enable(D3DRS_ZENABLE, 1u);
            const render_state_guard_t z_write(D3DRS_ZWRITEENABLE, 0u);
            const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 0u);
            const render_state_guard_t fog_enable(D3DRS_FOGENABLE, fog_ ? 1u : 0u);
            const ScopedWorldTransform scoped_world;
            render_layer(LAYER_0);
        }
        // Blending is off for LAYER_1 and effect layer 0 and on again before the BAND_0 callback
        // and the later layers. Plain sets are enough because the branch's alpha guard restores
        // the state at the end.
        tavrin::graphic::set_render_state(D3DRS_ALPHABLENDENABLE, 0u);
        draw_layer(1, LAYER_1, 0);
        tavrin::graphic::set_render_state(D3DRS_ALPHABLENDENABLE, 1u);
        if (layer)
            layer(BAND_0);
        // LAYER_2 has no effect layer of its own, so its preset and world are set by hand instead
        // of through draw_layer().
        apply_blend_preset(5);
        set_world_identity();
        render_layer(LAYER_2);
        draw_layer(3, LAYER_3, 6);
        draw_layer(1, LAYER_4, 2);
        draw_layer(2, LAYER_5, 5);
        apply_blend_preset(1);
        set_world_identity();
        render_layer(LAYER_6);
        render_layer(LAYER_7);
    }

    // 10.
    if (layer)
        layer(BAND_1);

    // 11.
    {
        // Effect layer 8 goes over the finished picture on both paths: with depth testing off,
        // nearer geometry cannot hide it, and fog and lighting do not change its colour. A source
        // alpha of 64 out of 255 mixes about a quarter of the effect with three quarters of the
        // frame.
        const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 0u);
        const render_state_guard_t alpha_blend(D3DRS_ALPHABLENDENABLE, 1u);
        const render_state_guard_t source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        const render_state_guard_t destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        const render_state_guard_t fog_enable(D3DRS_FOGENABLE, 0u);
        const render_state_guard_t lighting(D3DRS_LIGHTING, 0u);
        const render_state_guard_t specular(D3DRS_SPECULARENABLE, 0u);
        const render_state_guard_t z_enable(D3DRS_ZENABLE, 0u);
        const render_state_guard_t z_write(D3DRS_ZWRITEENABLE, 0u);
        set_world_identity();
        draw_effect_layer(8);
    }

    // 12.
    if (effect_port)
        effect_port->end_view_frame();
}

// A plain function pointer cannot carry an object, so `user` must be the implement_t itself; any
// other pointer makes the cast invalid.
bool has_3d_t::implement_t::stage_callback(void* user, std::int32_t stage,
                                           std::uintptr_t argument) {
    return static_cast<implement_t*>(user)->on_stage(stage, argument);
}

bool has_3d_t::implement_t::on_stage(std::int32_t stage, std::uintptr_t argument) {
    // Only calls with a zero argument draw. The result is true on every path, including stages
    // with no case below.
    if (argument != 0)
        return true;
    // The layer draws replace the world matrix, and the field renderer goes on after this call, so
    // its transform is kept for the scope.
    const ScopedWorldTransform world;
    const scene_flag_t scene_flag(effects());
    switch (stage) {
        case 1:
        case 5:
            // Stages 1 and 5 share this body, but only the one equal to shadow_stage draws. With
            // shadow_stage at 5, stage 1 does nothing, so shadows and LAYER_1 are not drawn at
            // both.
            if (stage != shadow_stage)
                break;
            {
                const render_state_guard_t alpha_blend(D3DRS_ALPHABLENDENABLE, 1u);
                // Shadows come before LAYER_1 because they subtract from what is already in the
                // frame; drawn afterwards they would darken the layer's objects as well.
                if (!shadows_.empty())
                    render_shadows(shadows_, tavrin::render::context_t{
                                                 &tavrin::graphic::view_snapshot().current(), 0,
                                                 stamp_, fog_, false});
                const tavrin::graphic::blend_guard_t blend(
                    tavrin::graphic::raw_blend_ex_presets()[1]);
                tavrin::graphic::set_render_state(D3DRS_ALPHABLENDENABLE, 0u);
                set_world_identity();
                render_layer(LAYER_1);
                draw_effect_layer(0);
                tavrin::graphic::set_render_state(D3DRS_ALPHABLENDENABLE, 1u);
                // This is the copy render() stored before starting the field port; an empty one is
                // skipped.
                if (layer_callback_)
                    layer_callback_(BAND_0);
            }
            break;
        case 6: {
            const tavrin::graphic::blend_guard_t blend(tavrin::graphic::raw_blend_ex_presets()[5]);
            render_layer(LAYER_2);
            break;
        }
        case 9:
            guarded_draw_layer(1, LAYER_4, 2);
            break;
        case 13:
            guarded_draw_layer(2, LAYER_5, 5);
            break;
        case 14:
            guarded_draw_layer(3, LAYER_3, 6);
            break;
        case 15: {
            const tavrin::graphic::blend_guard_t blend(tavrin::graphic::raw_blend_ex_presets()[1]);
            render_layer(LAYER_6);
            render_layer(LAYER_7);
            break;
        }
        default:
            break;
    }
    return true;
}

}  // namespace tavrin::core
