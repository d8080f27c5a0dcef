#pragma once

// Accessories: extra models a puppet carries on named frames of its body (a
// weapon in the hand). A slot holds at most one accessory, placed every
// frame at its attachment point times its own local transform, drawn only
// while one of its owners (the plays that showed it) lives, faded with the
// puppet and able to play its own model animations.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/ref.h"
#include "base/string.h"
#include "device/model/model_instance.h"
#include "puppet/implement.h"

class D3DObject;

namespace tavrin::puppet {

class locater_t;

class implement_t::accessory_t {
public:
    // The translation, rotation and scaling of a shown accessory, in that
    // order.
    struct alignas(16) local_t {
        D3DXMATRIX translation;
        D3DXMATRIX rotation;
        D3DXMATRIX scaling;
    };

    // The model "mesh\<path>.x" is loaded only when there is a locater:
    // with the copy flag and load options 272 when `flag` is set, else
    // plainly. Not visible until shown.
    accessory_t(system_t& system, std::int32_t slot, basic_string_t<char16_t> path, bool flag,
                std::unique_ptr<locater_t> locater);
    virtual ~accessory_t();
    accessory_t(const accessory_t&) = delete;
    accessory_t& operator=(const accessory_t&) = delete;

    // Adds `owner` (expired owners at the back dropped first) and sets the
    // local transform: none for position (0,0,0), rotation (0,0,0) and scale
    // (1,1,1), else translation, yaw-pitch-roll rotation and scaling.
    void set_transform(const float (&position)[3], const float (&rotation)[3],
                       const float (&scale)[3], const std::shared_ptr<void>& owner);
    // While visible: places the model on the locater (times the local
    // transform) and poses it at a zero step.
    void update();
    // The puppet's alpha byte: visible while an owner lives and the alpha
    // is above 0; hidden (its animation reset) otherwise; the alpha is
    // pushed into the meshes when it changed.
    void prepare(std::int32_t alpha_byte);
    // The model's animation-end callback: starts `next` again, or ends the
    // animation when there is no next one or it does not start.
    static void animation_done(D3DObject* object, std::int32_t kind, void* accessory);
    // Switches the model to `name` with the accessory cross-fade; false
    // (one log line) when the model lacks it or the switch fails.
    bool switch_to(const basic_string_t<char>& name);
    // Clears the end callback (when it is this accessory's) and resets the
    // animation when the model has a controller.
    void end_animation();

    std::int32_t slot;
    basic_string_t<char16_t> path;
    bool flag;
    std::unique_ptr<locater_t> locater;
    std::unique_ptr<local_t> local;
    Ref<CModel> model;
    basic_string_t<char> next;
    std::vector<std::weak_ptr<void>> owners;
    double last_alpha = -1.0;
    bool visible = false;
    bool placed = false;
};

// The accessory slots of a puppet (index = slot; empty slots hold null).
struct implement_t::accessory_list_t {
    std::vector<std::shared_ptr<accessory_t>> slots;
};

}  // namespace tavrin::puppet
