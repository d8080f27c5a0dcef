/*
 * Moves a mode's 3D scene forward in time, loads its field and keeps the work queued for after a
 * render pass. has_3d_t is a thin front that forwards to one shared implement_t, so a core's
 * containers can share ownership of the scene. Camera setters write targets and rates; the
 * rendered environment is `scene_t::current`, which `advance` glides toward those targets before
 * it applies the camera and steps models and effects. load_field overwrites `loaded`, `current`
 * and the camera and projection targets together, so a fresh field starts at rest on its own view.
 * attach has to come first for a core to step the scene.
 */
#include "core/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/hresult.h"
#include "base/log.h"
#include "core/core.h"
#include "core/core_globals.h"
#include "device/effect_runtime_port.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/texture/graphic_state.h"

std::int32_t CFieldMap::Release() {
    // The count is copied to a local because `delete this` ends the member; at a return of 0 the
    // caller's pointer is dead.
    const std::int32_t left = --reference_count;
    if (left == 0)
        delete this;
    return left;
}

namespace tavrin::core {

using tavrin::graphic::raw_camera_t;
using tavrin::graphic::raw_perspective_t;

// --- Rendered functions ------------------------------------------------------------

has_3d_t::rendered_function_t::rendered_function_t(std::function<void()> function,
                                                   std::shared_ptr<rendered_function_t> previous)
    : function_(std::move(function)), previous_(std::move(previous)) {}

has_3d_t::rendered_function_t::~rendered_function_t() {
    // An empty function is skipped rather than raising bad_function_call
    // here, where it could only end the program.
    if (function_)
        function_();
    // The older nodes go one by one, so a long chain does not recurse; each
    // still runs its function before the next older one.
    std::shared_ptr<rendered_function_t> older = std::move(previous_);
    // Goes on while this chain is the sole owner. A node someone else still holds stops the walk:
    // the local reference is dropped and that node, with everything older, runs when its other
    // owner lets go.
    while (older && older.use_count() == 1) {
        // The link is taken out before the node dies, so the node's own destructor finds no older
        // chain and does not recurse. With A, B, C added in that order, C runs first, then B, then
        // A.
        std::shared_ptr<rendered_function_t> next = std::move(older->previous_);
        older.reset();
        older = std::move(next);
    }
}

// --- The mixin ---------------------------------------------------------------------

has_3d_t::has_3d_t() : holder_(std::make_shared<implement_t>()), implement_(holder_.get()) {}

has_3d_t::~has_3d_t() {
    // Pending functions run here while `holder_` still keeps the scene alive, so they can use it.
    rendered_.reset();
}

void has_3d_t::attach(core_t& core) {
    implement_->attach(core);
}

void has_3d_t::render(const std::function<void()>& before,
                      const std::function<void(LAYER)>& layer) {
    implement_->render(before, layer);
    // reset empties the member before the old chain is destroyed, so a function that adds another
    // one while running starts a new chain, which waits for the next pass.
    rendered_.reset();
}

void has_3d_t::add_rendered_function(std::function<void()> function) {
    // The current head becomes the new node's predecessor, so the member points at the newest
    // function and owns the rest through it.
    rendered_ = std::make_shared<rendered_function_t>(std::move(function), std::move(rendered_));
}

void has_3d_t::set_camera_point(const D3DXVECTOR3& point, const D3DXVECTOR3& rates) {
    implement_->set_camera_point(point, rates);
}

void has_3d_t::set_camera_point_uniform(float rate, const D3DXVECTOR3& point) {
    implement_->set_camera_point(point, D3DXVECTOR3(rate, rate, rate));
}

void has_3d_t::set_camera_point_default(const D3DXVECTOR3& point) {
    // The rates reuse the camera struct: target_x, target_y and target_z are per-axis rates here,
    // not a position.
    const raw_camera_t& rates = *implement_->default_camera_rates();
    implement_->set_camera_point(point,
                                 D3DXVECTOR3(rates.target_x, rates.target_y, rates.target_z));
}

// --- Scene state -------------------------------------------------------------------

scene_t::scene_t()
    : loaded(tavrin::graphic::default_perspective()->aspect),
      current(loaded),
      target_camera(tavrin::graphic::default_camera()),
      default_camera_rates(
          std::make_shared<raw_camera_t>(raw_camera_t{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f})),
      target_projection(tavrin::graphic::default_perspective()),
      default_projection_rates(
          std::make_shared<raw_perspective_t>(raw_perspective_t{1.0f, 1.0f, 1.0f, 1.0f})) {
    // The camera and projection defaults are copied from the target objects, then into `current`,
    // so all three agree before any field is loaded.
    loaded.camera = *target_camera;
    loaded.projection = *target_projection;
    current = loaded;
}

// Without a flight, the whole camera approaches its target. During a flight the look-at still
// does, but the eye travels on its own path and yaw, pitch and distance are derived from the two
// points.
void scene_t::advance(double t) {
    raw_camera_t& camera = current.camera;
    const raw_camera_t target = *target_camera;
    constexpr double kStep = SFieldEnvironment::kReferenceStep;
    if (!camera_move) {
        current.ApproachCamera(target, t, kStep);
    } else {
        // Must be read before ApproachCamera: the eye is computed from the look-at and orientation
        // which that call changes.
        D3DXVECTOR3 eye = tavrin::graphic::camera_eye(camera);
        current.ApproachCamera(target, t, kStep);
        camera_move_t& move = *camera_move;
        SFieldEnvironment::ApproachValue(eye.x, move.eye.x, move.rates.x, t, kStep);
        SFieldEnvironment::ApproachValue(eye.y, move.eye.y, move.rates.y, t, kStep);
        SFieldEnvironment::ApproachValue(eye.z, move.eye.z, move.rates.z, t, kStep);
        // Tested per axis, not by distance: an eye off by 0.009 on all three axes counts as
        // arrived, though it is about 0.0156 away.
        const bool arrived = std::fabs(eye.x - move.eye.x) <= 0.01f &&
                             std::fabs(eye.y - move.eye.y) <= 0.01f &&
                             std::fabs(eye.z - move.eye.z) <= 0.01f;
        if (arrived) {
            // The eye is the orbit of the move's orientation about the
            // target look-at: that orientation is taken as it is rather
            // than recomputed with rounding.
            raw_camera_t* writable = tavrin::graphic::writable_camera(target_camera);
            writable->yaw = move.axis;
            writable->pitch = move.angle;
            writable->distance = move.distance;
            camera.yaw = move.axis;
            camera.pitch = move.angle;
            camera.distance = move.distance;
            // Comes last in this branch, since `move` refers to the object freed here.
            camera_move.reset();
        } else {
            // The vector runs from the eye to the look-at. For an eye at (0, 10, -10) looking at
            // the origin it is (0, -10, 10): distance 14.14, yaw atan2(0, 10) = 0, pitch asin(10 /
            // 14.14) = 45 degrees, so an eye above its look-at has a positive pitch.
            const double dx = static_cast<double>(camera.target_x) - eye.x;
            const double dy = static_cast<double>(camera.target_y) - eye.y;
            const double dz = static_cast<double>(camera.target_z) - eye.z;
            const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            // An eye on the look-at point has no direction: the previous
            // orientation stays instead of a division by 0.
            if (distance > 0.0) {
                camera.distance = static_cast<float>(distance);
                camera.yaw = static_cast<float>(std::atan2(dx, dz));
                // Rounding can push the quotient slightly past 1, for which asin gives NaN; the
                // clamp prevents that.
                camera.pitch = static_cast<float>(std::asin(std::clamp(-dy / distance, -1.0, 1.0)));
            }
        }
    }
    current.ApproachPerspective(*target_projection, t, kStep);

    // When the last shake expires the list was still filled on entry, so the amplitude is set to 0
    // in that same call. Later calls with an empty list leave it alone.
    if (!shakes.empty()) {
        float largest = 0.0f;
        bool any = false;
        for (std::size_t i = 0; i < shakes.size();) {
            shake_t& s = shakes[i];
            s.elapsed += t;
            // Also drops a shake of duration 0 before the division below. The index stays put
            // after the erase, because the next entry has moved into this slot.
            if (!(s.elapsed < s.duration)) {
                shakes.erase(shakes.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Linear fade: amplitude 2 over 0.5 seconds gives 1.5 after 0.125 seconds.
            s.current = static_cast<float>(s.amplitude * (1.0 - s.elapsed / s.duration));
            // Overlapping shakes do not add up; the largest current value wins. The first survivor
            // sets the start value, so 0 does not take part in the comparison.
            largest = any ? std::max(largest, s.current) : s.current;
            any = true;
            ++i;
        }
        current.shake = any ? largest : 0.0f;
    }
}

// --- The implement -----------------------------------------------------------------

has_3d_t::implement_t::implement_t()
    : tavrin::advancer::node_t(kAdvancePriority),
      tavrin::inputter::node_t(kInputPriority),
      scene_(std::make_unique<scene_t>()) {}

field_port_t* has_3d_t::implement_t::field() {
    return FindPort<field_port_t>();
}

tavrin::effect::runtime_port_t* has_3d_t::implement_t::effects() {
    return FindPort<tavrin::effect::runtime_port_t>();
}

// Uses the lookups that do not log, so a scene going away without a field or effect runtime stays
// quiet. Models are detached from the field while the list still holds them.
has_3d_t::implement_t::~implement_t() {
    const bool frozen = CModel::LayerOrdersFrozen();
    CModel::FreezeLayerOrders(true);
    field_port_t* const field_port = field();
    if (field_port) {
        for (Ref<CModel>& model : models_) {
            if (model)
                field_port->detach_model(*model);
        }
    }
    if (tavrin::effect::runtime_port_t* const effect_port = effects())
        effect_port->clear_all();
    models_.clear();
    CModel::FreezeLayerOrders(frozen);
    // If layer orders were already frozen on entry, the update is left to whoever froze them;
    // otherwise one update covers all the dropped models.
    if (!frozen)
        CModel::UpdateLayerOrders();
    // The field would otherwise call a scene that is gone.
    if (field_port && field_port->stage.user == this)
        field_port->stage = {};
}

field_port_t* has_3d_t::implement_t::field_ready() {
    if (field_port_t* const field_port = field())
        return field_port;
    if (!field_absence_logged_) {
        field_absence_logged_ = true;
        LogPrintfW(u"error: has_3d_t: the field is not installed");
    }
    return nullptr;
}

tavrin::effect::runtime_port_t* has_3d_t::implement_t::effects_ready() {
    if (tavrin::effect::runtime_port_t* const effect_port = effects())
        return effect_port;
    if (!effects_absence_logged_) {
        effects_absence_logged_ = true;
        LogPrintfW(u"error: has_3d_t: the effect runtime is not installed");
    }
    return nullptr;
}

void has_3d_t::implement_t::attach(core_t& core) {
    // Activation attaches again: the nodes join each core once, or they
    // would advance twice per sub-step.
    const std::weak_ptr<core_t>& self = core.weak_from_this();
    // Equal addresses are not enough, since a new core may be allocated where an old one was. The
    // two owner_before tests check that both weak pointers share one owner, and `attached_` keeps
    // that owner record from being reused. A core not held by a shared_ptr has an expired `self`
    // and is joined again on each call.
    if (core_ == &core && !self.expired() && !attached_.expired() &&
        !attached_.owner_before(self) && !self.owner_before(attached_))
        return;
    core_ = &core;
    attached_ = self;
    // Needs the scene to be owned by a shared_ptr already, so attach cannot be called from the
    // constructor.
    const std::shared_ptr<implement_t> me = shared_from_this();
    core.advancers().push_back(std::static_pointer_cast<tavrin::advancer::node_t>(me));
    core.inputters().push_back(std::static_pointer_cast<tavrin::inputter::node_t>(me));
    if (const auto& overlay = core.debug_overlay()) {
        if (overlay->implement() && overlay->implement()->text())
            overlay->implement()->text()->attach(
                std::static_pointer_cast<tavrin::debugdraw::supplier_t>(me));
    }
}

bool has_3d_t::implement_t::load_field(const loader_t& loader) {
    const bool frozen = CModel::LayerOrdersFrozen();
    CModel::FreezeLayerOrders(true);

    field_port_t* const field_port = field_ready();
    if (field_port) {
        for (Ref<CModel>& model : models_) {
            if (model)
                field_port->detach_model(*model);
        }
    }
    // Old models go before the old map, which is released when the new one is assigned.
    models_.clear();
    Ref<CFieldMap> map = field_port ? field_port->make_map() : Ref<CFieldMap>();
    field_map_ = std::move(map);

    // Stays false without a field port as well, as there is no map to fill. A failed load does not
    // return early: the steps below still run with whatever the loader left.
    bool result = false;
    if (loader && field_map_)
        result = loader(load_t{*scene_, *field_map_, models_});

    // At 4:3 the ratio is 1.333 and the factor about 1.294, so a fov of 0.5 becomes about 0.647.
    // An aspect of 0 or less is skipped, which avoids the division.
    const double aspect = Shell.ContentAspect;
    constexpr double kWide = 16.0 / 9.0;
    if (aspect > 0.0 && aspect < kWide)
        scene_->loaded.projection.fov =
            static_cast<float>(scene_->loaded.projection.fov * std::pow(kWide / aspect, 0.895));

    // Has to follow the widening, so that `current` and the projection target take the widened
    // fov.
    scene_->current = scene_->loaded;
    *tavrin::graphic::writable_camera(scene_->target_camera) = scene_->loaded.camera;
    *tavrin::graphic::writable_projection(scene_->target_projection) = scene_->loaded.projection;

    // The animation loop below dereferences each entry unchecked, so empty ones must be gone
    // first.
    models_.erase(
        std::remove_if(models_.begin(), models_.end(), [](const Ref<CModel>& m) { return !m; }),
        models_.end());

    for (Ref<CModel>& model : models_) {
        D3DObject* object = model->object;
        if (!object || !object->controller)
            continue;
        // A failure is only logged; the remaining models still start and the result is unaffected.
        const HRESULT hr = object->SetAnimation(0, 0.0);
        if (FAILED(hr)) {
            const std::u16string name =
                object->name && !object->name->empty() ? *object->name : u"(no name)";
            LogPrintf("%S: %S \"%s:%S\"", u"D3DObject::SetAnimation", GetHResultText(hr), name,
                      u"(NULL)");
        }
    }

    // Takes the stages over from any scene registered before. That scene's destructor compares
    // `user` with itself and so leaves this registration in place.
    if (field_port)
        field_port->stage = stage_pair_t{&stage_callback, this};
    CModel::FreezeLayerOrders(frozen);
    if (!frozen)
        CModel::UpdateLayerOrders();
    return result;
}

void has_3d_t::implement_t::backup_models(std::vector<std::shared_ptr<void>>& keep) const {
    auto objects = std::make_shared<std::map<std::u16string, Ref<D3DObject>>>();
    for (const Ref<CModel>& model : models_) {
        if (!model || !model->object)
            continue;
        const std::u16string name = model->object->name ? *model->object->name : std::u16string();
        // The first model with a name wins. Objects without a name share the empty one, so one of
        // them at most is kept.
        if (objects->find(name) == objects->end())
            objects->emplace(name, Ref<D3DObject>::share(model->object));
    }
    // Stored as shared_ptr<void>, which still destroys the map correctly. A caller that keeps it
    // across load_field keeps the objects alive after the model list is cleared.
    keep.push_back(std::move(objects));
}

void has_3d_t::implement_t::set_camera_point(const D3DXVECTOR3& point, const D3DXVECTOR3& rates) {
    raw_camera_t* target = tavrin::graphic::writable_camera(scene_->target_camera);
    target->target_x = point.x;
    target->target_y = point.y;
    target->target_z = point.z;
    // The rates live in `current`, so the next load_field replaces them with the loaded ones; yaw,
    // pitch and distance keep their own.
    raw_camera_t& r = scene_->current.camera_damping;
    r.target_x = rates.x;
    r.target_y = rates.y;
    r.target_z = rates.z;
}

void has_3d_t::implement_t::move_camera_eye(const raw_camera_t& orientation,
                                            const D3DXVECTOR3& rates) {
    raw_camera_t* target = tavrin::graphic::writable_camera(scene_->target_camera);
    target->yaw = orientation.yaw;
    target->pitch = orientation.pitch;
    target->distance = orientation.distance;
    if (!scene_->camera_move)
        scene_->camera_move = std::make_unique<camera_move_t>();
    camera_move_t& move = *scene_->camera_move;
    move.axis = orientation.yaw;
    move.angle = orientation.pitch;
    move.distance = orientation.distance;
    // Computed from the target look-at as it is now. A look-at change meant for the same flight
    // must be set before this call, since a later one does not move the stored eye.
    move.eye = tavrin::graphic::camera_eye(*target);
    move.rates = rates;
}

// Reserves nothing: repeated calls return the same slot until its switch is set.
std::int32_t has_3d_t::implement_t::find_free_light() const {
    for (std::int32_t i = 0; i < SFieldEnvironment::kLights; ++i) {
        if (scene_->current.light_switches[i] == 0)
            return i;
    }
    return -1;
}

bool has_3d_t::implement_t::set_light(std::int32_t index, const D3DLIGHT9& light) {
    // Refuses negative indices too: -1 is find_free_light's "none free".
    if (index < 0 || index >= SFieldEnvironment::kLights)
        return false;
    // The slot's switch is not touched, so filling a light does not enable it.
    scene_->current.lights[index] = light;
    return true;
}

tavrin::graphic::raw_perspective_t* has_3d_t::implement_t::writable_projection() {
    return tavrin::graphic::writable_projection(scene_->target_projection);
}

void has_3d_t::implement_t::UpdateEffects(double dt) {
    if (tavrin::effect::runtime_port_t* const effect_port = effects_ready())
        effect_port->update(dt);
}

void has_3d_t::implement_t::render_shadows(SHADOW::shadow_list_t& list,
                                           const tavrin::render::context_t& context) {
    SHADOW::render_shadows(list, context);
}

void has_3d_t::implement_t::invert_hook(std::int32_t stage) {
    const auto invert = invert_token.lock();
    if (!invert)
        return;
    // Done at every stage, so going from stage 3 to 4 ends the inversion and stage 8 begins a new
    // one.
    invert->reset();
    const bool inverted = (stage >= 1 && stage <= 3) || (stage >= 8 && stage <= 11);
    if (inverted)
        invert->emplace();
}

// --- Advance -----------------------------------------------------------------------

void has_3d_t::implement_t::update_masked(tavrin::effect::runtime_port_t& effects, double seconds,
                                          std::int32_t mask) {
    // Both settings belong to the shared runtime, so they are saved here and put back after the
    // update.
    const bool in_scene = effects.in_3d_scene();
    const std::int32_t saved = effects.update_mask();
    effects.set_in_3d_scene(true);
    effects.set_update_mask(mask);
    effects.update(seconds);
    effects.set_update_mask(saved);
    effects.set_in_3d_scene(in_scene);
}

void has_3d_t::implement_t::advance(const tavrin::advancer::state_t& state) {
    // Only the camera changes clock when frozen; models and effects take the step time in either
    // case.
    const double camera_time = state.frozen ? state.frame_time : state.step_time;
    scene_->advance(camera_time);
    apply_camera();

    tavrin::effect::runtime_port_t* const effects = effects_ready();
    // With a live freeze token AdvanceAll is not called and effects run under kFreezeMask; the
    // script check is skipped too.
    if (!freeze_token.expired()) {
        if (effects) {
            effects->refresh_view();
            effects->apply_lights();
            update_masked(*effects, state.step_time, kFreezeMask);
        }
    } else {
        CModel::AdvanceAll(state.step_time, field_map_ ? field_map_->render_context() : nullptr);
        bool masked = false;
        if (core_) {
            CProcess* own = core_->current_body();
            CProcess* top = CProcess::Top();
            // True when another process named "Script" is on top of this core's body. With the
            // body itself on top, no body, or no core attached, effects update under the mask
            // already set.
            masked = own && top && top != own && top->IsName("Script");
        }
        if (effects) {
            effects->refresh_view();
            effects->apply_lights();
            if (masked)
                update_masked(*effects, state.step_time, kScriptMask);
            else
                effects->update(state.step_time);
        }
    }
    // Closes the refresh_view of either branch, so it stays outside both.
    if (effects)
        effects->end_view_frame();
}

void has_3d_t::implement_t::input(tavrin::inputter::state_t&) {}

// The returned pointer belongs to a member string and holds until the same index is asked for
// again. Yaw and pitch are shown in degrees, the fov as stored; null marks an index without a
// line.
const char16_t* has_3d_t::implement_t::text(std::int32_t index) {
    const SFieldEnvironment& env = scene_->current;
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    if (index == 0) {
        const raw_camera_t& c = env.camera;
        const D3DXVECTOR3 eye = tavrin::graphic::camera_eye(c);
        debug_lines_[0] = platform::format(u"At(%f,%f,%f)  Axis:%f Angle:%f Dis:%f  Orth(%f,%f,%f)",
                                           c.target_x, c.target_y, c.target_z, c.yaw * kDegrees,
                                           c.pitch * kDegrees, c.distance, eye.x, eye.y, eye.z);
        return debug_lines_[0].c_str();
    }
    if (index == 1) {
        const raw_perspective_t& p = env.projection;
        debug_lines_[1] = platform::format(u"Fov:%f Aspect:%f Near:%f Far:%f", p.fov, p.aspect,
                                           p.near_z, p.far_z);
        return debug_lines_[1].c_str();
    }
    return nullptr;
}

}  // namespace tavrin::core
