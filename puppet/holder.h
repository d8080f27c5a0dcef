#pragma once

// The holder of a puppet: the one object that shows the puppet with one kind
// of resource (a model, a sprite or an effect). The implement plays, stops,
// advances, places and draws the puppet only through the operations below;
// the puppet's owners write `facing` and `view_angle` directly.
//
// A holder without its resource (a model or sprite that did not load) still
// exists: its plays report false, its lengths 0, and everything else does
// nothing. No holder operation throws or logs for a missing resource,
// animation or frame.
//
// User-interface thread only.

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "base/driver/advancer.h"
#include "base/noncopyable.h"
#include "base/string.h"
#include "puppet/common/render_param.h"

class CModel;

namespace tavrin::graphic {
struct view_t;
}
namespace tavrin::render {
struct context_t;
}

namespace tavrin::puppet {

class implement_t;
class locater_t;
struct system_t;

// The render callback of a puppet (set_render_callback): told of every model
// subset drawn; true takes the subset's drawing over.
struct render_callback_param_t;
using render_callback_t = std::function<bool(const render_callback_param_t&)>;

// The sprite holder's choice of a directional variant: its inputs start so
// that the first check always recomputes.
struct direction_selector_t {
    std::int32_t kind = 0;
    float reference = 0.0f;
    std::int32_t chosen = -1;
    bool flip = false;
    // The animation name last asked for.
    basic_string_t<char> base_name;
    // Reference angle, view angle and facing of the last choice.
    float last_inputs[3] = {-FLT_MAX, FLT_MAX, FLT_MAX};
};

// Advancer nodes spawned on behalf of a puppet (the effects of its events),
// advanced with the puppet. Destroying the list hands every node still alive
// to the scene's advancer container, so that they play to their end after
// the puppet is gone.
class child_nodes_t : private noncopyable {
public:
    explicit child_nodes_t(advancer::container_t* scene_nodes) : scene_nodes_(scene_nodes) {}
    ~child_nodes_t();

    void push_back(const std::shared_ptr<advancer::node_t>& node);
    bool empty() const { return nodes_.empty(); }
    // Advances every live node in list order that was in the list when the
    // walk began; expired entries go as they are met.
    void advance(const advancer::state_t& state);

private:
    std::vector<std::weak_ptr<advancer::node_t>> nodes_;
    advancer::container_t* scene_nodes_;
};

class holder_t : private noncopyable {
public:
    virtual ~holder_t();

    // Appends one handle that keeps the holder's resource loaded, or
    // nothing.
    virtual void collect_resources(std::vector<std::shared_ptr<void>>& keep) = 0;
    // The next facing update jumps straight to `facing`.
    virtual void snap_facing() {}
    // The facing the puppet shows now.
    virtual float shown_facing() { return facing; }
    virtual bool late_body() { return false; }
    virtual void set_late_body(bool) {}
    // Told after the implement stored a new render callback.
    virtual void on_render_callback(implement_t&, const render_callback_t&) {}
    // An independent copy, or empty when the holder cannot be copied (the
    // implement then refuses to clone).
    virtual std::unique_ptr<holder_t> clone() { return {}; }
    // A locater of the named point, valid while `owner` lives; empty when
    // there is no such point.
    virtual std::unique_ptr<locater_t> locater(const std::shared_ptr<const void>& owner,
                                               const basic_string_t<char>& name);
    // The model render hooks (model holders only).
    virtual void alpha_hook(CModel*) {}
    virtual void unlit_request(std::weak_ptr<void>) {}
    virtual void unlit_hook(bool) {}
    virtual void set_fogged(bool) {}
    virtual bool fogged() { return true; }
    // Seconds of the named animation (directional variants too, for
    // sprites), of exactly that name; 0 when there is none.
    virtual double anime_length(const basic_string_t<char>& name) = 0;
    virtual double exact_anime_length(const basic_string_t<char>& name) = 0;
    // Start the animation looping from its beginning (or a random point),
    // from `offset`, or for `passes` whole passes from `start` and then
    // stop. True when it was found and started. `blend` is a cross-fade
    // request (NaN: the holder's own).
    virtual bool play(const basic_string_t<char>& name, double blend, bool random_start) = 0;
    virtual bool play_from(const basic_string_t<char>& name, double blend, double offset) = 0;
    virtual bool play_passes(const basic_string_t<char>& name, double blend, double start,
                             std::int32_t passes) = 0;
    // Stops where it is and clears `playing`.
    virtual void stop() = 0;
    // Sub-steps per second the holder needs; 0: none.
    virtual std::int32_t frame_rate() { return 0; }
    // Advances the animation by `dt` (0 while not playing).
    virtual void advance(double dt) = 0;
    // Places the puppet for the next draw: position, horizontal and vertical
    // scale, tilt (radians) about a height in units of the puppet's scale,
    // a holder-specific extra (NaN: none) and the ARGB colour.
    virtual void set_transform(const graphic::view_t* view, const float (&position)[3],
                               const float (&scale)[2], float tilt, float tilt_height, float extra,
                               std::uint32_t colour) = 0;
    // Draws (or marks for drawing) in one render pass with the opacity
    // 0-255.
    virtual void render(const render::context_t& pass, std::uint32_t opacity,
                        render_param_t& params) = 0;

    // The list of child nodes, made on first use with the scene's advancer
    // container as their heir.
    child_nodes_t& child_nodes(advancer::container_t* scene_nodes);
    child_nodes_t* children() const { return children_.get(); }

    bool playing = false;
    direction_selector_t selector;
    // The direction the puppet faces (radians), written by its owner.
    float facing = 0.0f;
    // A second angle written by the owner; the sprite direction reads it.
    float view_angle = std::numbers::pi_v<float> / 180.0f;
    bool mirror_request = false;
    bool flipped = false;
    // Always mirror_request XOR flipped.
    bool mirrored = false;

protected:
    holder_t() = default;

private:
    std::unique_ptr<child_nodes_t> children_;
};

// What the model holder maker is asked for: the model of `name` loaded with
// the definition's model flag and `load_options`, turning at `turn_speed`,
// with the implement's model render callback installed in the model when it
// loaded.
struct model_holder_request_t {
    const basic_string_t<char16_t>& name;
    std::int32_t model_flag;
    std::uint32_t load_options;
    float turn_speed;
    implement_t& implement;
};

// What the sprite holder maker is asked for: with `load`, the sprite of
// `name` (loader option 3), whose flag bit 0 is cleared when it loaded;
// without, a sprite holder without a sprite. `name_format` is the holder's
// name-format index (the definition's sprite flag). `implement` is the
// implement asking; the sprite holder does not read it, so makers that are
// not asked on an implement's behalf pass null.
struct sprite_holder_request_t {
    const basic_string_t<char16_t>& name;
    bool load;
    std::int32_t name_format;
    std::int32_t loader_option;
    implement_t* implement;
};

// What the effect holder maker is asked for: the effect factory's number and
// parameters, and whether the effect keeps its own update group.
struct effect_request_t {
    std::int32_t number = 0;
    bool own_group = false;
    std::int32_t parameter = 0;
    float variant = 0.0f;
    float second = 0.0f;
};

// The holder of a model or sprite definition: 'M' (77) a model holder (load
// options 272, turning at 10.0 with `fast_turn`, else 5.0); 'S' (83) a sprite
// holder whose name format is the sprite flag; any other kind a sprite holder
// without a sprite. The holders are made by `system`'s makers; while a maker
// is not installed the absence is logged once per system and the holder is
// one without a resource (plays false, lengths 0).
std::unique_ptr<holder_t> make_holder(system_t& system, std::int32_t kind,
                                      const basic_string_t<char16_t>& name, bool fast_turn,
                                      std::int32_t model_flag, std::int32_t sprite_flag,
                                      implement_t& implement);

// The holder of an effect puppet, made alike by `system`'s effect maker.
std::unique_ptr<holder_t> make_effect_holder(system_t& system, const effect_request_t& request,
                                             implement_t& implement);

// A holder that has no resource: plays report false, lengths 0, it collects
// nothing, and everything else does nothing.
std::unique_ptr<holder_t> make_bare_holder();

// Makes `system`'s model and sprite holder makers the model holder
// (puppet/model_holder.h) and the sprite holder (puppet/sprite_holder.h).
void use_model_and_sprite_holders(system_t& system);

}  // namespace tavrin::puppet
