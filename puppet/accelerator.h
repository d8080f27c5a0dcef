#pragma once

// The load accelerator of the model holders: one field map that every model
// load uses while some owner (the battle, for its life) keeps the storage.
// The puppet system holds it only weakly.

#include <memory>

#include "base/ref.h"
#include "core/field_port.h"

namespace tavrin::puppet {

struct system_t;

struct load_accelerator_storage_t {
    // The field map the loads go through, made by the first load.
    Ref<CFieldMap> field_map;
    // A load is using the map.
    bool busy = false;

    // The live storage of `system`, or empty when no owner keeps one.
    static std::shared_ptr<load_accelerator_storage_t> current(system_t& system);
    // The live storage of `system`, or a new empty one that `system` then
    // holds weakly; the caller keeps it alive.
    static std::shared_ptr<load_accelerator_storage_t> obtain(system_t& system);
};

}  // namespace tavrin::puppet
