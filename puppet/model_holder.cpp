// The model holder: loading, plays with cross-fades and history, turning,
// placement, and the model render hooks.

#include "puppet/model_holder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "base/files/file_kinds.h"
#include "base/math/math_helpers.h"
#include "core/field_port.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "puppet/accelerator.h"
#include "puppet/common/locater.h"
#include "puppet/player.h"
#include "puppet/system.h"

namespace tavrin::puppet {

namespace {

// Drives one CModel instance: loads it, starts its animation sets, turns it and places it. A play
// call looks the name up with find_anime, takes a fade time from blend_time and passes both to
// start_anime, in that order, because blend_time uses the model unchecked and may switch the
// current set. advance moves the animation and the yaw, set_transform builds the matrix from that
// yaw, and the hooks apply alpha and lights. The alpha cells and the list of darkened lights live
// in system_t and are shared between holders.
constexpr std::int32_t kModelKind = 20;  // "mesh\%s", ".x"
constexpr double kResumeWithin = 0.1;
constexpr double kResumeAfter = 0.25;
constexpr double kLongestBlend = 0.25;
constexpr float kSnap = 0.001745329f;  // 0.1 degree
constexpr std::uint32_t kEndModeMask = 0xFu << D3DObject::kEndModeShift;
constexpr std::uint32_t kHighestLight = 64;

// The end mode is a four-bit field inside flags. It is cleared before the masked value goes in, so
// the neighbouring bits survive; a mode of 0x12 would store 2.
void set_end_mode(D3DObject& object, std::uint32_t mode) {
    object.flags = (object.flags & ~kEndModeMask) | ((mode & 0xFu) << D3DObject::kEndModeShift);
}

// The user pointer is the holder that start_anime stored in end_user. It is a raw pointer, so the
// holder has to be alive whenever the object calls back.
void on_count_pass(D3DObject*, std::int32_t kind, void* user) {
    static_cast<model_t*>(user)->count_pass(kind);
}

void on_stop_at_end(D3DObject*, std::int32_t kind, void* user) {
    static_cast<model_t*>(user)->stop_at_end(kind);
}

// Restores the device layer's mip-level setting when it goes.
class mip_levels_scope_t {
public:
    // The old value is saved in the initialiser list, before the body overwrites the setting.
    mip_levels_scope_t(std::int32_t& levels, std::int32_t value) : levels_(levels), saved_(levels) {
        levels_ = value;
    }
    ~mip_levels_scope_t() { levels_ = saved_; }
    mip_levels_scope_t(const mip_levels_scope_t&) = delete;
    mip_levels_scope_t& operator=(const mip_levels_scope_t&) = delete;

private:
    std::int32_t& levels_;
    std::int32_t saved_;
};

}  // namespace

// 32-bit FNV-1a over the bytes of the pointer, not of the object it points to. The value depends
// on pointer size and byte order, so it only has meaning within the running process.
std::size_t object_address_hash_t::operator()(const D3DObject* object) const {
    unsigned char bytes[sizeof object];
    std::memcpy(bytes, &object, sizeof object);
    std::uint32_t h = 2166136261u;
    for (const unsigned char b : bytes) {
        h = (h ^ b) * 16777619u;
    }
    return h;
}

model_t::model_t(system_t& system, Ref<CModel> model, std::int32_t model_flag, float turn_speed)
    : system_(system),
      model_(std::move(model)),
      model_flag_(model_flag),
      yaw_(std::numeric_limits<float>::quiet_NaN()),
      turn_speed_(turn_speed) {}

model_t::~model_t() {
    // The cell is given up first, so that expired() below tells whether this was the last holder
    // over the mesh data; only then does the map entry go.
    alpha_cell_.reset();
    if (model_.get() != nullptr && model_->object != nullptr) {
        D3DObject* object = model_->object;
        const auto entry = system_.alpha_cells.find(object);
        if (entry != system_.alpha_cells.end() && entry->second.expired()) {
            system_.alpha_cells.erase(entry);
        }
        // Another holder over the same mesh data may have installed its own callback since, so
        // only this holder's is removed. Left in place, it would call into a destroyed holder.
        if (object->end_user == this) {
            object->end_callback = nullptr;
            object->end_user = nullptr;
        }
    }
    unlit_requests_.clear();
    history_.clear();
}

// The mip setting is changed for the length of the call and put back on each return. With an
// accelerator storage the field map is made once and reused by later loads; without one a map is
// made for this load alone.
Ref<CModel> model_t::load_model(system_t& system, const basic_string_t<char16_t>& name,
                                std::int32_t flag, std::uint32_t load_options) {
    const mip_levels_scope_t levels(system.texture_mip_levels, system.mip_map != 0 ? 3 : 1);
    if (!system.field) {
        return {};
    }
    core::field_port_t& field = system.field();
    const std::shared_ptr<load_accelerator_storage_t> storage =
        load_accelerator_storage_t::current(system);
    Ref<CFieldMap> map;
    if (storage != nullptr) {
        // Busy covers both the making of the map and the load, and is cleared below whether or not
        // the model loaded.
        storage->busy = true;
        if (storage->field_map.get() == nullptr) {
            storage->field_map = field.make_map();
        }
        map = storage->field_map;
    } else {
        map = field.make_map();
    }
    Ref<CModel> model;
    if (map.get() != nullptr) {
        const std::u16string path(CreateFileName(system.read_kinds, kModelKind, name.c_str()));
        model = field.load_model(*map, path.c_str(), flag == 1, load_options);
    }
    if (model.get() != nullptr) {
        // A new model starts hidden and still: render() sets the visible bit, and advance() and
        // start_anime() set the animated bit just around their Render calls.
        model->flags &= static_cast<std::uint8_t>(~(CModel::kVisible | CModel::kAnimated));
    }
    if (storage != nullptr) {
        storage->busy = false;
    }
    return model;
}

// Hands out a handle whose deleter owns a reference to the model and deletes nothing itself.
// Clearing the reference inside the deleter releases it when the last shared handle goes, even if
// weak handles still keep the control block.
void model_t::collect_resources(std::vector<std::shared_ptr<void>>& keep) {
    if (model_.get() == nullptr) {
        return;
    }
    Ref<CModel> kept = model_;
    // Read before the move below, which empties kept.
    CModel* raw = kept.get();
    keep.push_back(
        std::shared_ptr<void>(raw, [kept = std::move(kept)](void*) mutable { kept = nullptr; }));
}

// NaN marks a yaw to be taken afresh: the next advance or set_transform jumps to the facing
// instead of turning toward it.
void model_t::snap_facing() {
    yaw_ = std::numeric_limits<float>::quiet_NaN();
}

std::unique_ptr<locater_t> model_t::locater(const std::shared_ptr<const void>& owner,
                                            const basic_string_t<char>& name) {
    if (model_.get() == nullptr || model_->object == nullptr) {
        return {};
    }
    D3DXFRAME* frame = D3DObject::FindFrame(model_->object->root, name.c_str());
    if (frame == nullptr) {
        return {};
    }
    return make_model_locater(owner, frame);
}

// The cell holds the alpha last written into the mesh data, whichever holder wrote it. If two
// holders over one mesh want 255 and 128, each hook finds the other's value and writes its own;
// with equal values the walk over the mesh containers is skipped.
void model_t::alpha_hook(CModel* model) {
    if (model == nullptr || model->object == nullptr) {
        return;
    }
    if (alpha_cell_ == nullptr) {
        std::weak_ptr<std::int32_t>& entry = system_.alpha_cells[model->object];
        alpha_cell_ = entry.lock();
        if (alpha_cell_ == nullptr) {
            // -1 lies outside the 0 to 255 that set_transform yields, so the first hook always
            // writes. The map keeps only a weak reference; the holders own the cell.
            alpha_cell_ = std::make_shared<std::int32_t>(-1);
            entry = alpha_cell_;
        }
    }
    if (*alpha_cell_ == alpha_) {
        return;
    }
    *alpha_cell_ = alpha_;
    std::int32_t alpha = alpha_;
    D3DObject::VisitMeshContainers(model->object->root, &D3DMesh::SetAlphaVisitor, &alpha);
    model->Render(0.0, nullptr);
}

void model_t::unlit_request(std::weak_ptr<void> request) {
    unlit_requests_.push_back(std::move(request));
}

// Each call first switches the lights recorded by an earlier call back on, whichever holder
// recorded them, and only then decides whether to darken again. Without that order lights would
// stay off after the last request ends.
void model_t::unlit_hook(bool second_object) {
    gfx::Device* device = system_.device ? system_.device() : nullptr;
    if (device != nullptr) {
        for (const std::uint32_t light : system_.unlit_lights) {
            device->LightEnable(light, 1);
        }
    }
    system_.unlit_lights.clear();
    if (!second_object || device == nullptr) {
        return;
    }
    // One live request is enough, so only expired ones at the back are dropped; those further
    // forward stay until they reach the back.
    while (!unlit_requests_.empty() && unlit_requests_.back().expired()) {
        unlit_requests_.pop_back();
    }
    if (unlit_requests_.empty()) {
        return;
    }
    for (std::uint32_t light = 0; light < kHighestLight; ++light) {
        std::int32_t enabled = 0;
        const HRESULT hr = device->GetLightEnable(light, &enabled);
        if (hr == D3DERR_INVALIDCALL) {
            break;
        }
        // Only lights found on are recorded, so a light that was already off is not switched on by
        // the next call.
        if (SUCCEEDED(hr) && enabled != 0) {
            device->LightEnable(light, 0);
            system_.unlit_lights.push_back(light);
        }
    }
}

double model_t::anime_length(const basic_string_t<char>& name) {
    if (model_.get() == nullptr || model_->object == nullptr) {
        return 0.0;
    }
    D3DObject& object = *model_->object;
    // An unknown name (-1) gives the current animation's period.
    const double period = object.GetAnimationPeriod(object.FindAnimation(name.c_str()));
    // A negative or NaN period fails the comparison and is reported as 0.
    return period > 0.0 ? period : 0.0;
}

double model_t::exact_anime_length(const basic_string_t<char>& name) {
    return anime_length(name);
}

// Unlike anime_length, an unknown name is refused here: the index stays -1 and the play calls go
// no further.
model_t::anime_t model_t::find_anime(const basic_string_t<char>& name) {
    if (model_.get() == nullptr || model_->object == nullptr) {
        return {};
    }
    D3DObject& object = *model_->object;
    const std::int32_t index = object.FindAnimation(name.c_str());
    if (index < 0) {
        return {};
    }
    const double period = object.GetAnimationPeriod(index);
    return {index, period > 0.0 ? period : 0.0};
}

// Needs a model with an object, which a successful find_anime guarantees. It also stores how far
// the current animation got in the front history record, so it must run before start_anime pushes
// the next one.
double model_t::blend_time(const anime_t& record) {
    D3DObject& object = *model_->object;
    double t = object.elapsed;
    if (object.current_index >= 0) {
        // Mended: a current period of 0 (or one not finite) made the
        // remainder NaN and with it every cross-fade time; it counts as 0.
        t = object.period > 0.0 && std::isfinite(object.period) ? std::fmod(t, object.period) : 0.0;
    }
    if (!history_.empty()) {
        history_.front().elapsed = t;
    }
    // An animation cut off this early is a poor source for a fade, so the history is searched for
    // one that ran longer. The front record has just received this small time and is passed over
    // by the same test.
    if (t < kResumeWithin) {
        for (const history_record_t& earlier : history_) {
            if (earlier.elapsed < kResumeAfter) {
                continue;
            }
            object.end_callback = nullptr;
            object.end_user = nullptr;
            set_end_mode(object, earlier.end_mode);
            if (FAILED(object.SetAnimation(earlier.index, 0.0))) {
                continue;
            }
            model_->Render(earlier.elapsed, nullptr);
            // The fade may take nine tenths of the new period or of what the earlier animation had
            // left, whichever is shorter. With a period of 1.0 stopped at 0.9 and a longer new
            // one, that is 0.09; the result stays between 0 and 0.25.
            return std::max(
                0.0, std::min(kLongestBlend,
                              0.9 * std::min(record.period, earlier.period - earlier.elapsed)));
        }
    }
    // After 0.2 s of the current animation and a new period of 1.0, the fade is 0.18 s; from about
    // 0.28 s on the 0.25 limit holds.
    return std::min(kLongestBlend, 0.9 * std::min(record.period, t));
}

// Callback and end mode are set before SetAnimation and Render, so they are already in force if
// the first step reaches the end. On failure stop() takes them out again and the history gets no
// record.
bool model_t::start_anime(const anime_t& record, std::uint32_t end_mode, end_function_t end,
                          double blend, double start) {
    D3DObject& object = *model_->object;
    playing = true;
    object.end_callback = end;
    object.end_user = end != nullptr ? this : nullptr;
    set_end_mode(object, end_mode);
    if (FAILED(object.SetAnimation(record.index, blend))) {
        stop();
        return false;
    }
    if (history_.size() >= kHistoryLength) {
        history_.pop_back();
    }
    history_.push_front({record.index, record.period, end_mode, 0.0});
    current_ = record.index;
    model_->flags |= CModel::kAnimated;
    // The step is kept above zero even for a start of 0. A NaN start also becomes DBL_MIN, because
    // std::max returns its first argument when the comparison fails.
    model_->Render(std::max(DBL_MIN, start), nullptr);
    model_->flags &= static_cast<std::uint8_t>(~CModel::kAnimated);
    return true;
}

bool model_t::play(const basic_string_t<char>& name, double blend, bool) {
    const anime_t record = find_anime(name);
    if (record.index < 0) {
        return false;
    }
    double b = blend_time(record);
    // NaN means the caller sets no limit; a number can only shorten the computed fade.
    if (!std::isnan(blend)) {
        b = std::min(b, blend);
    }
    return start_anime(record, 0, nullptr, b, DBL_MIN);
}

bool model_t::play_from(const basic_string_t<char>& name, double blend, double offset) {
    const anime_t record = find_anime(name);
    if (record.index < 0) {
        // Here an unknown name stops the current play, whereas play and play_passes leave it
        // running.
        stop();
        return false;
    }
    double b = blend_time(record);
    if (!std::isnan(blend)) {
        b = std::min(b, blend);
    }
    double start = 0.0;
    if (record.period > 0.0 && std::isfinite(record.period)) {
        // An offset of 2.5 in a period of 1.0 starts at 0.5. DBL_MAX or infinity asks for the end
        // itself, and the remainder of an infinite offset would be NaN.
        start = offset >= DBL_MAX ? record.period : std::fmod(offset, record.period);
    }
    return start_anime(record, 0, nullptr, b, start);
}

bool model_t::play_passes(const basic_string_t<char>& name, double blend, double start,
                          std::int32_t passes) {
    const anime_t record = find_anime(name);
    if (record.index < 0) {
        return false;
    }
    double b = blend_time(record);
    if (!std::isnan(blend)) {
        b = std::min(b, blend);
    }
    const normalised_start_t n = normalise_start(start, passes, record.period);
    if (n.passes > 0 && n.start < record.period) {
        // Set before the start, because the first Render may already report an end to count_pass.
        remaining_passes_ = n.passes;
        return start_anime(record, 0, &on_count_pass, b, n.start);
    }
    // Put at the very end of the animation and held there.
    return start_anime(record, 1, &on_stop_at_end, b,
                       std::nextafter(record.period, std::numeric_limits<double>::infinity()));
}

// Only kind 0 counts as a finished pass. With two passes the first end leaves 1 and the second
// reaches 0 and stops the play.
void model_t::count_pass(std::int32_t kind) {
    if (kind != 0) {
        return;
    }
    --remaining_passes_;
    if (remaining_passes_ <= 0) {
        stop();
    }
}

void model_t::stop_at_end(std::int32_t kind) {
    if (kind == 0) {
        stop();
    }
}

// The history and current_ are kept, so a later play can still work out its fade from them.
void model_t::stop() {
    if (model_.get() != nullptr && model_->object != nullptr) {
        D3DObject& object = *model_->object;
        object.end_callback = nullptr;
        object.end_user = nullptr;
        set_end_mode(object, 1);
        model_->flags &= static_cast<std::uint8_t>(~CModel::kAnimated);
    }
    playing = false;
}

void model_t::advance(double dt) {
    if (model_.get() != nullptr) {
        model_->flags |= CModel::kAnimated;
        model_->Render(playing ? dt : 0.0, nullptr);
        model_->flags &= static_cast<std::uint8_t>(~CModel::kAnimated);
    }
    if (std::isnan(yaw_)) {
        yaw_ = shown_yaw_ = facing;
        return;
    }
    if (yaw_ != facing) {
        constexpr float pi = std::numbers::pi_v<float>;
        // Adding pi before the wrap and taking it off after gives the shorter way round: for a
        // wrap into 0 to 2 pi, facing 3.0 from yaw -3.0 is a turn of about -0.28, not 6.0.
        const float d = angle_period.wrap(facing - yaw_ + pi) - pi;
        yaw_ += static_cast<float>(dt) * d * turn_speed_;
        // Each step covers a share of the remaining gap, so the yaw would only creep toward the
        // facing. The snap ends the turn and lets set_transform find its placement unchanged.
        if (std::fabs(angle_period.wrap(facing - yaw_ + pi) - pi) < kSnap) {
            yaw_ = facing;
        }
        shown_yaw_ = yaw_;
    }
}

void model_t::set_transform(const graphic::view_t*, const float (&position)[3],
                            const float (&scale)[2], float tilt, float tilt_height, float,
                            std::uint32_t colour) {
    // Taken before the early returns, so that a change of alpha alone still reaches alpha_hook. A
    // colour of 0x80FFFFFF gives 128.
    alpha_ = static_cast<std::int32_t>(colour >> 24);
    if (model_.get() == nullptr) {
        return;
    }
    // A NaN yaw would never equal the cached one and would spoil the matrix, so it is settled
    // first.
    if (std::isnan(yaw_)) {
        yaw_ = shown_yaw_ = facing;
    }
    if (std::equal(std::begin(position), std::end(position), cache_.position) &&
        scale[0] == cache_.scale[0] && scale[1] == cache_.scale[1] && yaw_ == cache_.yaw &&
        tilt == cache_.tilt && tilt_height == cache_.tilt_height) {
        return;
    }
    std::copy(std::begin(position), std::end(position), cache_.position);
    cache_.scale[0] = scale[0];
    cache_.scale[1] = scale[1];
    cache_.yaw = yaw_;
    cache_.tilt = tilt;
    cache_.tilt_height = tilt_height;

    constexpr float pi = std::numbers::pi_v<float>;
    D3DXMATRIX m;
    D3DXMATRIX step;
    // D3DX matrices apply from left to right: scale, then rotation, then position. The first scale
    // serves both x and z, the second the height.
    D3DXMatrixScaling(&m, scale[0], scale[1], scale[0]);
    if (tilt == 0.0f) {
        D3DXMatrixRotationYawPitchRoll(&step, yaw_ + pi, 0.0f, 0.0f);
        D3DXMatrixMultiply(&m, &m, &step);
    } else {
        // The model tilts about a point h above its feet.
        const float h = std::isnan(tilt_height) ? 0.0f : tilt_height * scale[1];
        D3DXMatrixTranslation(&step, 0.0f, h, 0.0f);
        D3DXMatrixMultiply(&m, &m, &step);
        D3DXMatrixRotationYawPitchRoll(&step, yaw_ + pi, tilt, 0.0f);
        D3DXMatrixMultiply(&m, &m, &step);
        D3DXMatrixTranslation(&step, 0.0f, -h, 0.0f);
        D3DXMatrixMultiply(&m, &m, &step);
    }
    D3DXMatrixTranslation(&step, position[0], position[1], position[2]);
    D3DXMatrixMultiply(&m, &m, &step);
    model_->SetMatrix(&m);
    model_->Render(0.0, nullptr);
}

void model_t::render(const render::context_t&, std::uint32_t opacity, render_param_t&) {
    if (model_.get() == nullptr) {
        return;
    }
    if (opacity > 0) {
        model_->flags |= CModel::kVisible;
    } else {
        model_->flags &= static_cast<std::uint8_t>(~CModel::kVisible);
    }
}

// A model that fails to load still yields a holder, just an empty one. The callback receives the
// implement's address unowned, so the implement must outlive the model's rendering.
std::unique_ptr<holder_t> make_model_holder(system_t& system,
                                            const model_holder_request_t& request) {
    Ref<CModel> model =
        model_t::load_model(system, request.name, request.model_flag, request.load_options);
    if (model.get() != nullptr) {
        model->render_callback = &implement_t::model_render_callback;
        model->render_user = &request.implement;
    }
    return std::make_unique<model_t>(system, std::move(model), request.model_flag,
                                     request.turn_speed);
}

}  // namespace tavrin::puppet
