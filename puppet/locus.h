#pragma once

// Trails: the ribbon a swung weapon or a moving limb leaves behind. Between
// two points of the puppet a trail takes one sample per sub-step while it
// emits, lets each sample's far edge grow and its colour fade along easing
// curves, and draws the live samples as a triangle strip: a coloured layer
// blended normally and a white glow added on top. A trail is a render node
// of the scene (drawn in pass 4); the implement that began it samples and
// ages it every sub-step and drops it once it is no longer alive.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/driver/pre_shared.h"
#include "base/math/d3dx_math.h"
#include "device/render_container.h"
#include "puppet/common/strip.h"
#include "puppet/events.h"
#include "puppet/implement.h"

namespace tavrin::puppet {

class locater_t;

class implement_t::locus_t : public render::node_t,
                             public pre_shared::enable_pre_shared_from_this<locus_t> {
public:
    static constexpr float kDepthKey = 1.0f;
    static constexpr std::int32_t kPass = 4;
    // The vertex formats of a textured and of an untextured trail.
    static constexpr std::uint32_t kTexturedFvf = 0x142;
    static constexpr std::uint32_t kPlainFvf = 0x42;

    struct sample_t {
        D3DXVECTOR3 direction;  // unit vector from the base to the tip
        float length = 0.0f;
        double growth = 0.0;
        double fade = 0.0;
        double time = 0.0;  // elapsed when taken
    };

    // Takes the two points over (either may be empty) and registers the
    // trail in the scene's render container (none: not drawn).
    locus_t(const std::shared_ptr<locus_t>& self, const scene_t* scene,
            std::unique_ptr<locater_t> base, std::unique_ptr<locater_t> tip,
            std::shared_ptr<const locus_param_t> param, locus_texture_t texture);
    ~locus_t() override;
    locus_t(const locus_t&) = delete;
    locus_t& operator=(const locus_t&) = delete;

    // The parameters the trail was begun with.
    const locus_param_t& param() const { return *param_; }

    // One sample between the two points while the trail emits (the first
    // even with a zero step).
    virtual void sample(double dt);
    // Ages the samples by `dt`: texture coordinates, growth, fade; false
    // once nothing fades any more and the emitting time is over.
    virtual bool age(double dt);

    void prepare(const graphic::view_t&) override {}
    // Draws the live samples in pass 4 unless the pass's flag is set.
    void render(const render::context_t& pass) override;

    std::unique_ptr<locater_t> base;
    std::unique_ptr<locater_t> tip;
    std::shared_ptr<D3DTexture> texture;
    std::uint32_t mode;
    float factor;
    double elapsed = 0.0;
    double duration;
    std::vector<sample_t> samples;
    std::vector<strip_vertex_t> colour_strip;
    std::vector<strip_vertex_t> glow_strip;
    std::int32_t first_live = 0;

private:
    std::shared_ptr<const locus_param_t> param_;
};

// The trails of a puppet, made on its first trail, and the texture, mode
// and factor its definition's trail last gave.
struct implement_t::trail_list_t {
    std::vector<std::shared_ptr<locus_t>> trails;
    bool cached = false;
    locus_texture_t cache;
};

// A trail that knows its own shared handle (pre-shared creation).
std::shared_ptr<implement_t::locus_t> make_locus(
    const scene_t* scene, std::unique_ptr<locater_t> base, std::unique_ptr<locater_t> tip,
    std::shared_ptr<const implement_t::locus_param_t> param, implement_t::locus_texture_t texture);

// The shared trail texture "bmp\<name>.png" (else ".jpg"): the live one of
// that name, else loaded (3 mip levels with the "MipMap" option, else 1)
// and cached weakly in the owner object. Empty when it does not load.
std::shared_ptr<D3DTexture> trail_texture(system_t& system, const basic_string_t<char16_t>& name);

}  // namespace tavrin::puppet
