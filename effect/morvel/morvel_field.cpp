// The field map object: its maps, its frame step, its render and the pass
// callback that draws the effect layers and the objects in the field's
// passes.

#include "effect/morvel/morvel_field.h"

#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/texture/graphic_guards.h"
#include "effect/morvel/morvel_model.h"
#include "effect/morvel/morvel_world.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/effect_light.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"

namespace tavrin::morvel {

namespace {

using graphic::render_state_guard_t;
using graphic::set_render_state;

constexpr std::uint32_t kBlack = 0xFF000000u;

// RECT's right and bottom are exclusive: {100, 50, 740, 530} gives X 100, Y 50, width 640, height
// 480. Left and top must not be negative, as the fields are unsigned. Depth covers the full 0 to
// 1.
D3DVIEWPORT9 ViewportOf(const RECT& r) {
    return D3DVIEWPORT9{static_cast<std::uint32_t>(r.left),
                        static_cast<std::uint32_t>(r.top),
                        static_cast<std::uint32_t>(r.right - r.left),
                        static_cast<std::uint32_t>(r.bottom - r.top),
                        0.0f,
                        1.0f};
}

// Null when the runtime has no effect device yet; Render then draws nothing.
gfx::Device* DrawDevice(effect::runtime_t& runtime) {
    return runtime.device() ? runtime.device()->draw_device() : nullptr;
}

}  // namespace

CFieldObj::CFieldObj(world_t& world, const char* class_name) : CObject(world, class_name) {
    property.kind = kKindField;
}

void CFieldObj::Unload() {
    maps_.clear();
}

// Gives either both map and model or an empty pair, so callers need to test the model only. The
// file name is resolved and the mesh loaded inside the reduction scope, which ends before the
// result is checked.
CFieldObj::map_t CFieldObj::LoadMap(const char16_t* path, bool animated) {
    Ref<::CFieldMap> map = world().field.make_map();
    if (!map)
        return {};
    Ref<CModel> model;
    {
        const reduction_scope_t reduction(world(), world().field_reduce);
        const std::u16string resolved = ResolveFile(world(), kMeshFileKind, path);
        model = world().field.load_model(*map, resolved.c_str(), animated, kManagedMeshFlags);
    }
    if (!model)
        return {};
    return {std::move(map), std::move(model)};
}

bool CFieldObj::Load(const char16_t* name) {
    CObject::Load(name);
    // Emptied before the load: after a failure the object has no maps, and Update and Render
    // return early on that.
    Unload();
    map_t loaded = LoadMap(name, false);
    if (!loaded.model)
        return false;
    // An animated mesh starts from its first animation at time 0.
    if (D3DObject* object = loaded.model->object; HasAnimations(object))
        object->SetAnimation(0, 0.0);
    maps_.push_back(std::move(loaded));
    return true;
}

// Adds to the maps already there, whereas Load replaces them. An empty reference means the load
// failed and the list is unchanged.
Ref<::CFieldMap> CFieldObj::AddMap(const char16_t* path, const D3DXMATRIX& transform) {
    map_t loaded = LoadMap(path, false);
    if (!loaded.model)
        return {};
    CModel& model = *loaded.model;
    // The load's own placement: the mesh's base matrix, then the transform.
    D3DXMATRIX local;
    // Direct3D multiplies row vectors, so the left matrix acts first. With a base that moves x by
    // 10 and a transform that scales by 2, the origin ends at 20; the other order would give 10.
    D3DXMatrixMultiply(&local, &model.local_matrix, &transform);
    model.local_matrix = local;
    model.SetMatrix(&model.model_matrix);
    // Taken before `loaded` is moved into the list, since the caller needs its own reference.
    Ref<::CFieldMap> map = loaded.map;
    maps_.push_back(std::move(loaded));
    return map;
}

void CFieldObj::Update(double dt) {
    // The base step runs even when the object is disabled or has no maps; only the scene's step
    // below depends on them.
    CObject::Update(dt);
    if ((flags & kEnabled) == 0 || maps_.empty())
        return;
    effect::runtime_t& runtime = world().runtime;
    // One call advances the models, with the first map's render context; the check for an empty
    // list above makes front() valid.
    CModel::AdvanceAll(dt, maps_.front().map->render_context());
    // The view is refreshed before the lights and effects are stepped, so both work from the
    // current camera.
    if (runtime.device())
        runtime.view.Refresh(*runtime.device());
    effect::ApplyEffectLights(runtime);
    effect::UpdateAllEffects(runtime, dt);
    // Cleared once the step is done; Render calls Refresh again after it has set its own
    // projection and view.
    runtime.view.refreshed = 0;
}

// Decides whether PassCallback draws in this pass: false would skip its layers and objects, though
// the world matrix is still restored.
bool CFieldObj::PassHook(std::int32_t, std::uint32_t, std::uint32_t) {
    return true;
}

void CFieldObj::Render(const RECT* rectangle, std::uint32_t) {
    if ((flags & kVisible) == 0 || maps_.empty())
        return;
    world_t& w = world();
    effect::runtime_t& runtime = w.runtime;
    gfx::Device* const device = DrawDevice(runtime);
    if (!device)
        return;
    D3DVIEWPORT9 previous{};
    // Remembered as a flag because a failed read leaves `previous` zeroed, and setting that at the
    // end would give an empty viewport.
    const bool had_viewport = SUCCEEDED(device->GetViewport(&previous));
    const RECT area = rectangle ? *rectangle : w.screen;

    // 2. A rectangle off the corner: the whole target black first.
    if (area.left != 0 || area.top != 0) {
        // Clear reaches only the current viewport, so it is widened to the screen first; otherwise
        // the border outside the area would keep old pixels. An area starting at 0, 0 skips this
        // step.
        const D3DVIEWPORT9 whole = ViewportOf(w.screen);
        D3D_SetViewport(&whole);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    }

    // 1. The viewport and the environment.
    const D3DVIEWPORT9 viewport = ViewportOf(area);
    D3D_SetViewport(&viewport);
    SFieldEnvironment& environment = w.environment;
    w.field.apply(environment);
    // A height of 0 would divide by zero. An area of 640 by 480 gives an aspect of 1.333, so the
    // picture keeps its proportions in any rectangle.
    if (runtime.device() && viewport.Height != 0) {
        const float aspect =
            static_cast<float>(viewport.Width) / static_cast<float>(viewport.Height);
        runtime.device()->set_projection(environment.projection.fov, aspect,
                                         environment.projection.near_z,
                                         environment.projection.far_z);
    }
    w.field.set_view(environment, w.shake_random);
    // The matrices world-drawn sprites project with.
    D3D_UpdateSceneMatrices();

    // 3. The scene, or a clear when the program has no field map.
    if (!w.field_map_count || w.field_map_count() == 0) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    } else {
        if (runtime.device())
            runtime.view.Refresh(*runtime.device());
        effect::ApplyEffectLights(runtime);
        // The callback is installed for this one render_scene call and the former one put back, so
        // `this` does not stay behind in the shared field state.
        const core::stage_pair_t saved = w.field.stage;
        w.field.stage = core::stage_pair_t{&PassCallback, this};
        w.field.render_scene(environment, area, *maps_.front().map);
        w.field.stage = saved;
    }

    // 4. The states the scene leaves, and the viewport before it.
    set_render_state(D3DRS_ALPHATESTENABLE, 0);
    set_render_state(D3DRS_ALPHABLENDENABLE, 1);
    set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    set_render_state(D3DRS_FOGENABLE, 0);
    set_render_state(D3DRS_LIGHTING, 0);
    set_render_state(D3DRS_SPECULARENABLE, 0);
    set_render_state(D3DRS_ZENABLE, 0);
    set_render_state(D3DRS_ZWRITEENABLE, 0);
    if (had_viewport)
        D3D_SetViewport(&previous);
}

void CFieldObj::DrawObjects(std::int32_t pass) {
    // A copy: an object's draw may not change the list under the walk.
    const std::vector<std::shared_ptr<CObject>> objects = world().objects;
    for (const std::shared_ptr<CObject>& object : objects) {
        if (object)
            object->Draw(pass, 1);
    }
}

void CFieldObj::DrawLayer(std::int32_t layer) {
    effect::DrawEffectLayer(world().runtime, layer, 0xFFFFFFFFu);
}

// Called by the scene for its passes while Render has it installed; `user` is the field object
// given there. It returns true on every path, also when it draws nothing.
bool CFieldObj::PassCallback(void* user, std::int32_t pass, std::uintptr_t flags) {
    auto* const self = static_cast<CFieldObj*>(user);
    if (!self || (flags & kSkippedPasses) != 0)
        return true;
    effect::effect_device_t* const fx = self->world().runtime.device();
    effect::device_transforms_t saved;
    // True only with a device and a successful read, so the restore at the end needs no null
    // check.
    const bool had_world = fx && fx->transforms(saved);
    if (fx) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // Layers and objects start from an identity world matrix, not from the last one the field
        // left.
        fx->set_world(identity);
    }
    if (self->PassHook(pass, static_cast<std::uint32_t>(flags), 0)) {
        // Maps scene passes to effect layers: 8 to 1, 9 to 0 and then 2, 12 to 4, 13 to 5, 14 to
        // 6, 15 to 8. Other passes draw nothing here.
        switch (pass) {
            case 8:
                self->DrawLayer(1);
                break;
            case 9: {
                // Fog stays off for the whole pass, while the guards in the inner block end before
                // layer 2, which is drawn with the depth and alpha states found on entry.
                const render_state_guard_t fog(D3DRS_FOGENABLE, 0);
                {
                    const render_state_guard_t depth(D3DRS_ZENABLE, 1);
                    const render_state_guard_t depth_write(D3DRS_ZWRITEENABLE, 1);
                    const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 0);
                    // No value is given here: the guard only remembers the state, which is set
                    // further down, and puts it back at the end of the block.
                    const render_state_guard_t alpha_ref(D3DRS_ALPHAREF);
                    const render_state_guard_t alpha_func(D3DRS_ALPHAFUNC);
                    self->DrawLayer(0);
                    // The objects are drawn twice, split by alpha. Pixels at or above kOpaqueAlpha
                    // come first and write depth; a pixel exactly at the limit belongs to this
                    // draw.
                    set_render_state(D3DRS_ALPHATESTENABLE, 1);
                    set_render_state(D3DRS_ALPHAREF, kOpaqueAlpha);
                    set_render_state(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
                    self->DrawObjects(0);
                    // Pixels below the limit still test depth but no longer write it, so they do
                    // not hide what is drawn behind them later.
                    set_render_state(D3DRS_ZWRITEENABLE, 0);
                    set_render_state(D3DRS_ALPHAFUNC, D3DCMP_LESS);
                    self->DrawObjects(1);
                }
                self->DrawLayer(2);
                break;
            }
            case 12:
                self->DrawLayer(4);
                break;
            case 13:
                self->DrawObjects(2);
                self->DrawLayer(5);
                break;
            case 14: {
                // Not DrawObjects, because each object's shadow has to follow directly on its own
                // draw. The list is copied for the same reason as there.
                const std::vector<std::shared_ptr<CObject>> objects = self->world().objects;
                for (const std::shared_ptr<CObject>& object : objects) {
                    if (!object)
                        continue;
                    object->Draw(3, 1);
                    object->DrawShadow();
                }
                self->DrawLayer(6);
                break;
            }
            case 15: {
                // Layer 8 is blended over the picture without a depth test, so nothing drawn
                // earlier can cover it. The guards put the former states back when the case ends.
                const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 0);
                const render_state_guard_t blend(D3DRS_ALPHABLENDENABLE, 1);
                const render_state_guard_t source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                const render_state_guard_t destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                const render_state_guard_t fog(D3DRS_FOGENABLE, 0);
                const render_state_guard_t lighting(D3DRS_LIGHTING, 0);
                const render_state_guard_t specular(D3DRS_SPECULARENABLE, 0);
                const render_state_guard_t depth(D3DRS_ZENABLE, 0);
                const render_state_guard_t depth_write(D3DRS_ZWRITEENABLE, 0);
                self->DrawLayer(8);
                break;
            }
            default:
                break;
        }
    }
    // Also reached when PassHook refused the pass, because the identity matrix was set before it
    // was asked.
    if (had_world)
        fx->set_world(saved.world);
    return true;
}

CEffFieldObj::CEffFieldObj(world_t& world) : CFieldObj(world, "morvel::CEffFieldObj") {}

bool CEffFieldObj::PassHook(std::int32_t, std::uint32_t, std::uint32_t) {
    // The effect test's outlines of attached effects would go here; no
    // operation attaches effects, so there is nothing to outline.
    return true;
}

}  // namespace tavrin::morvel
