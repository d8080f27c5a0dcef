// Accessories: loading, showing by owners, placement on the attachment
// point, fading with the puppet and their own animations; the implement's
// accessory slots.

#include "puppet/accessory.h"

#include <string>
#include <utility>

#include "base/hresult.h"
#include "base/log.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "puppet/common/locater.h"
#include "puppet/definitions.h"
#include "puppet/model_holder.h"

namespace tavrin::puppet {

namespace {

constexpr double kAccessoryCrossFade = 0.1;
constexpr std::uint32_t kAccessoryCopyOptions = 272;

// Trims from the back and stops at the first live owner, so an expired one beneath a live one
// stays: {expired, live} keeps both, {live, expired} keeps one. Afterwards a non-empty list means
// that its last owner is alive.
void drop_expired_owners(std::vector<std::weak_ptr<void>>& owners) {
    while (!owners.empty() && owners.back().expired()) {
        owners.pop_back();
    }
}

// The comparison is exact, and the neutral scale is 1, not 0.
bool is_identity(const float (&position)[3], const float (&rotation)[3], const float (&scale)[3]) {
    for (int i = 0; i < 3; ++i) {
        if (position[i] != 0.0f || rotation[i] != 0.0f || scale[i] != 1.0f) {
            return false;
        }
    }
    return true;
}

}  // namespace

implement_t::accessory_t::accessory_t(system_t& system, std::int32_t slot,
                                      basic_string_t<char16_t> path, bool flag,
                                      std::unique_ptr<locater_t> locater)
    : slot(slot), path(std::move(path)), flag(flag), locater(std::move(locater)) {
    // The parameters of the same names have been moved from by now, hence this-> for the members.
    // Without a locater no model is loaded, and the other methods check for that.
    if (this->locater != nullptr) {
        model =
            model_t::load_model(system, this->path, flag ? 1 : 0, flag ? kAccessoryCopyOptions : 0);
    }
}

implement_t::accessory_t::~accessory_t() {
    // Must come while the model is still held: the object keeps a raw pointer to this accessory as
    // its callback user, and the object can outlive it through references handed out by
    // collect_models.
    end_animation();
    owners.clear();
    next = basic_string_t<char>();
    model = nullptr;
    local.reset();
    locater.reset();
}

void implement_t::accessory_t::end_animation() {
    if (model.get() == nullptr || model->object == nullptr) {
        return;
    }
    D3DObject& object = *model->object;
    // The callback is cleared just when it is still this accessory's, so another user's
    // registration on the same object survives.
    if (object.end_user == this) {
        object.end_callback = nullptr;
        object.end_user = nullptr;
    }
    if (object.controller != nullptr) {
        object.ResetAnimation();
    }
}

void implement_t::accessory_t::set_transform(const float (&position)[3], const float (&rotation)[3],
                                             const float (&scale)[3],
                                             const std::shared_ptr<void>& owner) {
    // Each call adds an owner, also when the transform turns out to be neutral; prepare shows the
    // accessory as long as the last owner left after trimming is alive.
    drop_expired_owners(owners);
    owners.push_back(owner);
    if (is_identity(position, rotation, scale)) {
        local.reset();
        return;
    }
    if (local == nullptr) {
        local = std::make_unique<local_t>();
    }
    D3DXMatrixTranslation(&local->translation, position[0], position[1], position[2]);
    // The three angles go in as yaw, pitch and roll in radians, so rotation[0] turns about the y
    // axis, not x.
    D3DXMatrixRotationYawPitchRoll(&local->rotation, rotation[0], rotation[1], rotation[2]);
    D3DXMatrixScaling(&local->scaling, scale[0], scale[1], scale[2]);
}

void implement_t::accessory_t::update() {
    if (!visible || model.get() == nullptr) {
        return;
    }
    const D3DXMATRIX* point = locater != nullptr ? locater->world_matrix() : nullptr;
    D3DXMATRIX world;
    if (point == nullptr) {
        D3DXMatrixIdentity(&world);
    } else {
        world = *point;
    }
    if (local != nullptr) {
        D3DXMATRIX m;
        // D3DX applies the left matrix first, so the order is translate, scale, rotate, then the
        // attachment point. The offset is therefore scaled too: an offset of 2 with a scale of 3
        // puts the model's origin 6 units from the point.
        D3DXMatrixMultiply(&m, &local->translation, &local->scaling);
        D3DXMatrixMultiply(&m, &m, &local->rotation);
        D3DXMatrixMultiply(&world, &m, &world);
    }
    model->SetMatrix(&world);
    model->Render(0.0, nullptr);
    placed = true;
}

void implement_t::accessory_t::prepare(std::int32_t alpha_byte) {
    // Runs before visibility is decided below, so it works with the state left by the previous
    // call. A hidden accessory that gains an owner gets kVisible in this call with placed still
    // false; the next call's update places it, and kAnimated follows.
    update();
    if (model.get() == nullptr) {
        return;
    }
    std::int32_t alpha = alpha_byte;
    if (alpha > 0) {
        drop_expired_owners(owners);
        if (!owners.empty()) {
            visible = true;
        } else {
            // Without a live owner the accessory is hidden whatever the puppet's alpha is.
            alpha = 0;
        }
    }
    if (alpha <= 0) {
        // The animation is ended once, on the change from visible to hidden, not on each hidden
        // call.
        if (visible) {
            visible = false;
            end_animation();
        }
        placed = false;
    }
    // Walking the mesh containers is skipped while the byte stays the same. The comparison uses
    // the caller's alpha_byte, not the local alpha that a missing owner sets to 0.
    if (static_cast<double>(alpha_byte) != last_alpha) {
        last_alpha = static_cast<double>(alpha_byte);
        if (model->object != nullptr) {
            std::int32_t value = alpha_byte;
            D3DObject::VisitMeshContainers(model->object->root, &D3DMesh::SetAlphaVisitor, &value);
        }
    }
    model->flags =
        static_cast<std::uint8_t>(model->flags & ~(CModel::kVisible | CModel::kAnimated));
    if (visible) {
        model->flags |= CModel::kVisible;
        if (placed) {
            model->flags |= CModel::kAnimated;
        }
    }
}

// The model and its object must exist; both callers check this first. An unknown name gives a
// negative index and is logged as E_FAIL, like a failed SetAnimation, and false lets the caller
// fall back.
bool implement_t::accessory_t::switch_to(const basic_string_t<char>& name) {
    D3DObject& object = *model->object;
    const std::int32_t index = object.FindAnimation(name.c_str());
    const HRESULT hr = index >= 0 ? object.SetAnimation(index, kAccessoryCrossFade) : E_FAIL;
    if (SUCCEEDED(hr)) {
        return true;
    }
    const std::u16string model_name =
        object.name.has_value() ? *object.name : std::u16string(u"(no name)");
    LogPrintfW(u"%S: %S \"%s:%S\"", "D3DObject::SetAnimation", GetHResultText(hr),
               model_name.c_str(), name.empty() ? "(NULL)" : name.c_str());
    return false;
}

void implement_t::accessory_t::animation_done(D3DObject*, std::int32_t kind, void* user) {
    if (kind != 0 || user == nullptr) {
        return;
    }
    auto& self = *static_cast<accessory_t*>(user);
    if (self.model.get() == nullptr || self.model->object == nullptr) {
        return;
    }
    // next is not cleared and the callback stays installed, so each later end of kind 0 starts the
    // same animation again, until animate_accessory replaces it or end_animation removes the
    // callback.
    if (!self.next.empty() && self.switch_to(self.next)) {
        return;
    }
    self.end_animation();
}

// --- The implement's slots ---------------------------------------------------------------

void implement_t::set_accessory(const accessory_request_t& request) {
    // The slot is resolved in two steps: the entry's slot list gives an index into its names, and
    // that name gives the locater. With a list of {5, 7, 9}, slot 2 uses names[9]. If any step
    // fails, or the path is empty, control falls through to remove_accessory and the slot is
    // cleared.
    const std::vector<std::uint32_t>* list =
        entry != nullptr ? entry->accessory_slots.get() : nullptr;
    if (!request.path.empty() && list != nullptr && request.slot >= 0 &&
        static_cast<std::size_t>(request.slot) < list->size()) {
        const std::uint32_t name = (*list)[static_cast<std::size_t>(request.slot)];
        if (name < entry->names.size()) {
            if (std::unique_ptr<locater_t> point = locater(entry->names[name])) {
                if (accessories == nullptr) {
                    accessories = std::make_shared<accessory_list_t>();
                }
                std::vector<std::shared_ptr<accessory_t>>& slots = accessories->slots;
                // Growing the list leaves null entries in the gaps, so readers of slots must test
                // for null.
                if (slots.size() <= static_cast<std::size_t>(request.slot)) {
                    slots.resize(static_cast<std::size_t>(request.slot) + 1);
                }
                // The new accessory is fully built, model included, before the assignment lets go
                // of the old one.
                slots[static_cast<std::size_t>(request.slot)] = std::make_shared<accessory_t>(
                    system, request.slot, request.path, request.flag, std::move(point));
                return;
            }
        }
    }
    remove_accessory(request.slot);
}

void implement_t::remove_accessory(std::int32_t slot) {
    if (accessories != nullptr && slot >= 0 &&
        static_cast<std::size_t>(slot) < accessories->slots.size()) {
        // The entry is emptied but not erased, so the other slots keep their indices.
        accessories->slots[static_cast<std::size_t>(slot)].reset();
    }
}

void implement_t::copy_accessory(std::int32_t slot, accessory_t& source) {
    if (slot < 0) {
        return;
    }
    if (accessories == nullptr) {
        accessories = std::make_shared<accessory_list_t>();
    }
    std::vector<std::shared_ptr<accessory_t>>& slots = accessories->slots;
    if (slots.size() <= static_cast<std::size_t>(slot)) {
        slots.resize(static_cast<std::size_t>(slot) + 1);
    }
    // The copy gets its own locater and loads its model anew from the path. The source's owners,
    // local transform and animation are not carried over, so it needs a set_transform call of its
    // own before prepare can show it.
    std::unique_ptr<locater_t> point = source.locater != nullptr ? source.locater->copy() : nullptr;
    slots[static_cast<std::size_t>(slot)] = std::make_shared<accessory_t>(
        system, source.slot, source.path, source.flag, std::move(point));
}

// The pointer is borrowed: it can dangle once the slot is replaced or removed.
implement_t::accessory_t* implement_t::accessory(std::int32_t slot) const {
    if (accessories == nullptr || slot < 0 ||
        static_cast<std::size_t>(slot) >= accessories->slots.size()) {
        return nullptr;
    }
    return accessories->slots[static_cast<std::size_t>(slot)].get();
}

void implement_t::animate_accessory(std::int32_t slot, const basic_string_t<char>& name,
                                    const basic_string_t<char>& next) {
    accessory_t* item = accessory(slot);
    if (item == nullptr || item->model.get() == nullptr || item->model->object == nullptr) {
        return;
    }
    // Stops the old animation and its callback before next changes, so the old run cannot chain
    // into the new follow-up.
    item->end_animation();
    item->next = next;
    D3DObject& object = *item->model->object;
    object.end_callback = &accessory_t::animation_done;
    // A raw pointer, kept valid by the accessory's destructor, which unregisters it.
    object.end_user = item;
    if (!name.empty() && item->switch_to(name)) {
        return;
    }
    // With no first animation, or one that fails to start, this acts as if it had just ended: an
    // empty name with next "idle" starts "idle" at once. If next cannot start either, the callback
    // is removed again.
    accessory_t::animation_done(&object, 0, item);
}

void implement_t::collect_models(std::vector<std::shared_ptr<void>>& keep) const {
    if (accessories == nullptr) {
        return;
    }
    for (const std::shared_ptr<accessory_t>& item : accessories->slots) {
        if (item == nullptr || item->model.get() == nullptr) {
            continue;
        }
        // The reference moves into the deleter of a type-erased pointer, so the model stays alive
        // until the last copy in keep is gone, even if the slot is emptied meanwhile. The raw
        // pointer is read first because the move empties kept.
        Ref<CModel> kept = item->model;
        CModel* raw = kept.get();
        keep.push_back(std::shared_ptr<void>(
            raw, [kept = std::move(kept)](void*) mutable { kept = nullptr; }));
    }
}

}  // namespace tavrin::puppet
