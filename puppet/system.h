#pragma once

// The puppets' owner object: the pieces of the process that every puppet
// shares, handed to each one (and to whatever reads the definitions) instead
// of being reached as process-wide values. puppet/puppet_install.cpp builds
// the process's one system from the process's owners; a test builds its own.

#include <cstdint>
#include <memory>

#include "base/files/file_kinds.h"
#include "puppet/implement.h"

namespace tavrin::puppet {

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
};

// The process's puppet system, built on first use (safely against
// concurrent first use) and destroyed at exit (puppet/puppet_install.cpp).
system_t& process_system();

}  // namespace tavrin::puppet
