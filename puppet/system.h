#pragma once

// The puppets' owner object: the pieces of the process that every puppet
// shares, handed to each one (and to whatever reads the definitions) instead
// of being reached as process-wide values. puppet/puppet_install.cpp builds
// the process's one system from the process's owners; a test builds its own.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include <string>
#include <unordered_map>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/math/random.h"
#include "puppet/implement.h"

class D3DObject;
class D3DTexture;
namespace gfx {
class Device;
}
namespace tavrin::core {
class field_port_t;
namespace ROUND_SHADOW {
class shadow_t;
}
}  // namespace tavrin::core
namespace tavrin::effect {
class runtime_port_t;
}

namespace tavrin::puppet {

class holder_t;
struct effect_request_t;
struct load_accelerator_storage_t;
struct model_holder_request_t;
struct sprite_holder_request_t;

// Hashes a model's mesh data by its address: 32-bit FNV-1a over the
// pointer's bytes.
struct object_address_hash_t {
    std::size_t operator()(const D3DObject* object) const;
};

// The makers of the holders, by kind of resource (puppet/holder.h).
struct holder_makers_t {
    std::function<std::unique_ptr<holder_t>(const model_holder_request_t&)> model;
    std::function<std::unique_ptr<holder_t>(const sprite_holder_request_t&)> sprite;
    std::function<std::unique_ptr<holder_t>(const effect_request_t&, implement_t&)> effect;
};

struct system_t {
    system_t(const ReadKindTable& read_kinds, const std::int32_t& mip_map,
             std::int32_t& texture_mip_levels)
        : read_kinds(read_kinds), mip_map(mip_map), texture_mip_levels(texture_mip_levels) {}
    system_t(const system_t&) = delete;
    system_t& operator=(const system_t&) = delete;

    // The live definitions store, while some puppet holds it
    // (implement_t::shared_t::get).
    std::weak_ptr<implement_t::shared_t> store;
    // Where "btPuppet" and the face images are looked for.
    const ReadKindTable& read_kinds;
    // The "MipMap" option (non-zero: textures get mip levels) and the device
    // layer's mip-level count for new textures, which face texture loads set
    // for their own loads.
    const std::int32_t& mip_map;
    std::int32_t& texture_mip_levels;
    // The live load-accelerator storage, while some owner keeps it
    // (load_accelerator_storage_t::current).
    std::weak_ptr<load_accelerator_storage_t> accelerator;
    // What makes the puppets' holders. A maker not installed is logged once
    // (the flag) and its puppets get holders without a resource.
    holder_makers_t holder_makers;
    bool holder_absence_logged = false;

    // The one generator of the sprite holders' random starts. A battle
    // seeds it from its seed block at its start, so that a rerun starts
    // alike; before any battle it holds a fresh random seed.
    Xorshift::xorshift_t<64> random;
    // The field the model holders load their models through (a field map
    // per load, or the accelerator's); none: models do not load.
    std::function<core::field_port_t&()> field;
    // The effect runtime the effect holders spawn through.
    std::function<effect::runtime_port_t&()> effects;
    // The device the model render hooks switch lights on; none: no device.
    std::function<gfx::Device*()> device;
    // The alpha cell of each model's mesh data that model holders share:
    // the alpha last applied to that mesh data (puppet/model_holder.h).
    std::unordered_map<const D3DObject*, std::weak_ptr<std::int32_t>, object_address_hash_t>
        alpha_cells;
    // The device lights the unlit hook switched off, to switch on again at
    // its next call.
    std::vector<std::uint32_t> unlit_lights;
    // The live round-shadow batch every puppet shadow shares, while some
    // shadow holds it, and the batch generation whose overflow was last
    // logged.
    std::weak_ptr<core::ROUND_SHADOW::shadow_t> round_shadow;
    std::int32_t round_shadow_full_generation = std::numeric_limits<std::int32_t>::min();
    // The live trail textures by name (puppet/locus.h).
    std::unordered_map<std::u16string, std::weak_ptr<D3DTexture>> trail_textures;
    // Plays a sound once by name at a volume (the sound events); none:
    // silent.
    std::function<void(const basic_string_t<char16_t>& name, float volume)> sound;
};

// The process's puppet system, built on first use (safely against
// concurrent first use) and destroyed at exit (puppet/puppet_install.cpp).
system_t& process_system();

}  // namespace tavrin::puppet
