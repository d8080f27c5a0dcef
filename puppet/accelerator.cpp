/*
 * Hands out one shared storage through the system's weak pointer; once the last outside holder
 * lets go, lock() comes back empty and obtain() makes a fresh storage.
 */
#include "puppet/accelerator.h"

#include "puppet/system.h"

namespace tavrin::puppet {

std::shared_ptr<load_accelerator_storage_t> load_accelerator_storage_t::current(system_t& system) {
    return system.accelerator.lock();
}

std::shared_ptr<load_accelerator_storage_t> load_accelerator_storage_t::obtain(system_t& system) {
    if (std::shared_ptr<load_accelerator_storage_t> live = system.accelerator.lock()) {
        return live;
    }
    auto storage = std::make_shared<load_accelerator_storage_t>();
    system.accelerator = storage;
    return storage;
}

}  // namespace tavrin::puppet
