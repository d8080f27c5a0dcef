/*
 * Drives a light in one of the scene's light slots for as long as a key object lives. Construction
 * looks up a free slot and switches it on, add_light hands the node to the core's advancers, and
 * each running step then advances the fade and writes the colours to the slot. When the last owner
 * drops the key, the light fades to black and removes itself, which switches the slot off.
 */
#include "battle/presentation/interface/camera/lights.h"

#include <cmath>
#include <utility>

#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "core/field_port.h"
#include "core/scene.h"

namespace tavrin::Interface {
namespace {

// A NaN time would make every colour NaN for good.
double fade_time(double seconds) {
    return std::isnan(seconds) ? 0.0 : seconds;
}

D3DCOLORVALUE scaled(const D3DCOLORVALUE& c, float f) {
    return D3DCOLORVALUE{c.r * f, c.g * f, c.b * f, c.a * f};
}

// from + (0 - from) x f.
D3DCOLORVALUE toward_black(const D3DCOLORVALUE& from, float f) {
    return D3DCOLORVALUE{from.r + (0.0f - from.r) * f, from.g + (0.0f - from.g) * f,
                         from.b + (0.0f - from.b) * f, from.a + (0.0f - from.a) * f};
}

// Where a point light without a position component stands.
constexpr D3DVECTOR kDefaultPosition{0.0f, 0.0f, 0.0f};

}  // namespace

light_t::light_t(tavrin::core::has_3d_t& scene, const std::shared_ptr<const void>& key,
                 const D3DLIGHT9& light, double fade_in, double fade_out)
    : tavrin::advancer::node_t(0),
      scene_(scene),
      slot_(scene.implement().find_free_light()),
      key_(key),
      target_(light),
      current_(light),
      fade_in_(fade_time(fade_in)),
      fade_out_(fade_time(fade_out)) {
    // A fade-in of zero, a negative one or NaN skips this block, so the light starts at its full
    // colours.
    if (fade_in_ > 0.0) {
        state_ = kFadingIn;
        current_.Diffuse = scaled(current_.Diffuse, 0.0f);
        current_.Specular = scaled(current_.Specular, 0.0f);
        current_.Ambient = scaled(current_.Ambient, 0.0f);
    }
    if (has_slot()) {
        apply();
        scene_.implement().scene().current.light_switches[slot_] = 1;
    }
}

void light_t::apply() {
    // Only current_ is patched. target_ may keep its NaN, and copying it back at the end of the
    // fade-in brings the NaN along, so the check is repeated at each write.
    if (target_.Type == D3DLIGHT_POINT) {
        if (std::isnan(target_.Position.x))
            current_.Position.x = kDefaultPosition.x;
        if (std::isnan(target_.Position.y))
            current_.Position.y = kDefaultPosition.y;
        if (std::isnan(target_.Position.z))
            current_.Position.z = kDefaultPosition.z;
    }
    scene_.implement().set_light(slot_, current_);
}

void light_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.running)
        return;
    const double dt = step.step_time;
    if (!key_.expired()) {
        // Once the fade-in is over nothing changes while the key lives, and the slot keeps what
        // was last written.
        if (state_ != kFadingIn)
            return;
        elapsed_ += dt;
        if (elapsed_ >= fade_in_) {
            state_ = kSteady;
            current_ = target_;
        } else {
            // With fade_in_ = 0.5 and steps of 0.25, the first step gives f = 0.5 and half the
            // colours; the second takes the branch above and copies the target exactly.
            const auto f = static_cast<float>(elapsed_ / fade_in_);
            current_.Diffuse = scaled(target_.Diffuse, f);
            current_.Specular = scaled(target_.Specular, f);
            current_.Ambient = scaled(target_.Ambient, f);
        }
    } else {
        // Runs once, on the first step without the key. Fading starts from the colours reached so
        // far, so a key dropped at 40% of the fade-in dims from 40% without a jump. The test needs
        // kFadingOut to order after the other states.
        if (state_ < kFadingOut) {
            target_ = current_;
            elapsed_ = 0.0;
            state_ = kFadingOut;
        }
        elapsed_ += dt;
        // A fade-out of zero ends here on its first step, before the division below could use it.
        if (elapsed_ >= fade_out_) {
            suicide();
            return;
        }
        const auto f = static_cast<float>(elapsed_ / fade_out_);
        current_.Diffuse = toward_black(target_.Diffuse, f);
        current_.Specular = toward_black(target_.Specular, f);
        current_.Ambient = toward_black(target_.Ambient, f);
    }
    if (owner() != nullptr)
        apply();
}

void light_t::on_suicide(bool) {
    if (has_slot())
        scene_.implement().scene().current.light_switches[slot_] = 0;
}

std::shared_ptr<light_t> add_light(tavrin::core::core_t& core, tavrin::core::has_3d_t& scene,
                                   const std::shared_ptr<const void>& key, const D3DLIGHT9& light,
                                   double fade_in, double fade_out) {
    // A null key would count as expired from the start, and the light would go straight to fading
    // out.
    if (!key)
        return nullptr;
    auto node = std::make_shared<light_t>(scene, key, light, fade_in, fade_out);
    // Without a free slot the node is still returned but never joins the advancers, so a non-null
    // result does not mean that a light is shown.
    if (node->has_slot()) {
        core.advancers().push_back(node);
        tavrin::suicider::attach(core.owned_nodes, node);
    }
    return node;
}

node_ptr make_light_node(implement_t* state, std::shared_ptr<const void> key,
                         const D3DLIGHT9& light, double fade_in, double fade_out) {
    // The closure shares ownership of the key, so the fade-out cannot begin while this callback
    // still exists, even if the caller has dropped its own handle.
    return make_callback(state, [state, key = std::move(key), light, fade_in, fade_out] {
        if (!key || state == nullptr || state->scene() == nullptr)
            return;
        add_light(*state->core(), *state->scene(), key, light, fade_in, fade_out);
    });
}

}  // namespace tavrin::Interface
